/*
 * Copies a machine's state into a MachineState, puts it back, and hashes a live machine without
 * making a copy. All three walk memory through page_in, whose page order ties a saved page to its
 * address. The remaining state goes through StateAccess into Parts, apart from the DMA controller,
 * which is assigned directly. A default-made MachineState has neither pages nor Parts: it can be
 * copied and assigned, but restore, instructions and fixed_bytes need one that capture filled.
 */
#include "sim/machine/machine_state.h"

#include <cstring>
#include <type_traits>

#include "sim/machine/machine.h"
#include "sim/machine/state_access.h"

namespace zintu::sim {

namespace {

// The division counts whole pages, so both memory areas must be multiples of the page size for the
// copy to cover them.
constexpr uint32_t ram_pages = Machine::ram_end / MachineState::page_size;
constexpr uint32_t video_pages = (Machine::video_end - Machine::video_start) / MachineState::page_size;
constexpr uint32_t page_count = ram_pages + video_pages;

// The machine's memory at page k of the copy: RAM first, then video memory.
uint8_t* page_in(Machine& machine, uint32_t k) {
    // The gap between RAM and video memory is skipped: page ram_pages - 1 is the last of RAM and
    // page ram_pages starts at video_start.
    uint32_t physical = k < ram_pages ? k * MachineState::page_size
                                      : Machine::video_start + (k - ram_pages) * MachineState::page_size;
    return machine.memory_block(physical, MachineState::page_size);
}

// FNV-1a, 64 bits: plenty to tell two states of one machine apart in a test.
class Hasher {
public:
    // The running value carries over between calls, so the result depends on the bytes and their
    // order but not on how they were split into calls. The product wraps modulo 2^64.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (std::size_t k = 0; k < size; ++k) value_ = (value_ ^ p[k]) * 0x100000001B3ull;
    }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    uint64_t result() const { return value_; }

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

} // namespace

// Defined here so that the header needs no StateAccess types. The constructors and destructor are
// in this file too, because unique_ptr needs the complete type to destroy it.
struct MachineState::Parts {
    StateAccess::ChipCopy chip;
    DmaController dma;
    StateAccess::BusCopy bus;
    std::vector<StateAccess::TargetCopy> targets;
    StateAccess::MachineCopy machine;
};

MachineState::MachineState() = default;
MachineState::~MachineState() = default;
// Pages are shared by pointer, which works because they are const once stored; Parts is
// duplicated. With no move constructor declared, moving a MachineState ends up here as well.
MachineState::MachineState(const MachineState& other)
    : pages_(other.pages_), parts_(other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr) {}
MachineState& MachineState::operator=(const MachineState& other) {
    if (this != &other) {
        pages_ = other.pages_;
        parts_ = other.parts_ ? std::make_unique<Parts>(*other.parts_) : nullptr;
    }
    return *this;
}

MachineState MachineState::capture(Machine& machine, const MachineState* previous) {
    MachineState state;
    state.pages_.resize(page_count);
    // A previous copy without the full set of pages, such as a default-made one, cannot be indexed
    // below and is treated as none.
    bool share = previous != nullptr && previous->pages_.size() == page_count;
    for (uint32_t k = 0; k < page_count; ++k) {
        const uint8_t* now = page_in(machine, k);
        // Contents are compared, so a page written with the bytes it already had is still shared.
        if (share && std::memcmp(previous->pages_[k]->data(), now, page_size) == 0) {
            state.pages_[k] = previous->pages_[k];
            continue;
        }
        auto page = std::make_shared<Page>();
        std::memcpy(page->data(), now, page_size);
        state.pages_[k] = std::move(page);
    }
    state.parts_ = std::make_unique<Parts>();
    Parts& parts = *state.parts_;
    parts.chip = StateAccess::copy_chip(machine.siop());
    parts.dma = machine.dma();
    parts.bus = StateAccess::copy_bus(machine.scsi_bus());
    parts.targets = StateAccess::copy_targets(machine);
    parts.machine = StateAccess::copy_machine(machine);
    return state;
}

void MachineState::restore(Machine& machine) const {
    for (uint32_t k = 0; k < page_count; ++k) {
        uint8_t* now = page_in(machine, k);
        // Pages that already match are left unwritten.
        if (std::memcmp(now, pages_[k]->data(), page_size) != 0) std::memcpy(now, pages_[k]->data(), page_size);
    }
    // This has to accompany the memory writes above: restore_chip also tells the engine that the
    // words it has decoded may be stale.
    StateAccess::restore_chip(machine.siop(), parts_->chip);
    machine.dma() = parts_->dma;
    StateAccess::restore_bus(machine.scsi_bus(), parts_->bus);
    StateAccess::restore_targets(machine, parts_->targets);
    StateAccess::restore_machine(machine, parts_->machine);
}

uint64_t MachineState::instructions() const { return parts_->chip.engine_instructions(); }

std::size_t MachineState::own_bytes(const MachineState* previous) const {
    std::size_t bytes = 0;
    for (uint32_t k = 0; k < pages_.size(); ++k) {
        // Compares pointers, not contents: an equal page stored separately counts as this copy's
        // own. Three unshared pages give 12288 bytes, and without a previous copy all pages count.
        bool shared = previous != nullptr && k < previous->pages_.size() && previous->pages_[k] == pages_[k];
        if (!shared) bytes += page_size;
    }
    return bytes;
}

std::size_t MachineState::fixed_bytes() const {
    // Counts the table of page pointers but not the pages, whose bytes own_bytes reports.
    std::size_t bytes = sizeof(MachineState) + sizeof(Parts) + pages_.size() * sizeof(pages_[0]);
    for (const auto& target : parts_->targets) bytes += StateAccess::target_bytes(target);
    return bytes;
}

// The order of the feeds is part of the result, so two hashes compare only if made by the same
// sequence.
uint64_t machine_state_hash(Machine& machine) {
    Hasher h;
    for (uint32_t k = 0; k < page_count; ++k) h.bytes(page_in(machine, k), MachineState::page_size);
    StateAccess::hash_chip(machine.siop(), [&](const void* p, std::size_t n) { h.bytes(p, n); });
    DmaController& dma = machine.dma();
    for (int channel = 4; channel < 8; ++channel) {
        h.value(dma.mode(channel));
        h.value(dma.masked(channel));
        h.value(dma.base_address(channel));
        h.value(dma.base_count(channel));
    }
    // Fed once, outside the loop, because the channels share it.
    h.value(dma.flip_flop());
    StateAccess::Feed feed = [&](const void* p, std::size_t n) { h.bytes(p, n); };
    StateAccess::hash_bus(machine.scsi_bus(), feed);
    // Reads every block of every target's disk, so the time a hash takes grows with the disks'
    // size.
    StateAccess::hash_targets(machine, feed);
    return h.result();
}

} // namespace zintu::sim
