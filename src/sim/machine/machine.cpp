#include "sim/machine/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/far_memory.h"
#include "sim/scsi/scsi_disk.h"
#include "sim/watch/bus_trace.h"

namespace zintu::sim {

namespace {

// A small ROM: the reset jump, a date and the model byte where a PC BIOS keeps them,
// and a signature; the rest is empty ROM space.
void fill_bios(std::vector<uint8_t>& memory) {
    std::memset(&memory[Machine::bios_start], 0xFF, Machine::memory_size - Machine::bios_start);
    const char signature[] = "ZINTU SIMULATED PC BIOS";
    std::memcpy(&memory[0xFE000], signature, sizeof signature - 1);
    const uint8_t reset_jump[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};  // jmp far F000:E05B
    std::memcpy(&memory[0xFFFF0], reset_jump, sizeof reset_jump);
    const char date[] = "12/22/26";
    std::memcpy(&memory[0xFFFF5], date, sizeof date - 1);
    memory[0xFFFFE] = 0xFC;  // AT class machine
}

// Text video memory as DOS leaves it: blanks in light grey on black.
void clear_video(std::vector<uint8_t>& memory) {
    for (uint32_t a = Machine::video_start; a < Machine::video_end; a += 2) {
        memory[a] = ' ';
        memory[a + 1] = 0x07;
    }
}

} // namespace

// The chip's bus-master view: RAM directly, the rest of the map (video, BIOS, the
// card's own register window, nothing) as the CPU sees it, with no time attached.
class Machine::ChipMemory final : public BusMasterMemory {
public:
    explicit ChipMemory(Machine& machine) : BusMasterMemory(machine.memory_.data(), ram_end), machine_(machine) {}

protected:
    uint8_t read_other(uint32_t physical) override { return machine_.mem_read(physical); }
    void write_other(uint32_t physical, uint8_t value) override {
        if (physical - video_start < screen_page_bytes)
            machine_.chip_screen_writes_[physical - video_start] = machine_.siop().engine().instructions();
        machine_.mem_write(physical, value);
    }

private:
    Machine& machine_;
};

Machine::Machine(MachineSettings settings)
    : settings_(std::move(settings)), memory_(memory_size, 0xFF) {
    std::memset(memory_.data(), 0, ram_end);
    clear_video(memory_);
    fill_bios(memory_);
    chip_memory_ = std::make_unique<ChipMemory>(*this);
    siop_ = std::make_unique<Siop>(*chip_memory_, scsi_bus_, grant_);
    put_targets_on_bus();
    scsi_bus_.reset();
    if (!settings_.trace_file.empty()) {
        trace_ = std::make_unique<ScriptTrace>(settings_.trace_file, settings_.trace_bytes);
        if (trace_->is_open()) siop_->set_trace(trace_.get());
        if (trace_->is_open() && !settings_.bus_file.empty()) {
            bus_trace_ = std::make_unique<BusTrace>(*trace_);
            scsi_bus_.set_monitor(bus_trace_.get());
        }
    }
    if (!settings_.vcd_file.empty()) {
        std::string why;
        if (std::unique_ptr<VcdWriter> writer = VcdWriter::create(settings_.vcd_file, why, Waveform::view_of(*siop_))) {
            waveform_ = std::make_unique<Waveform>(std::move(writer), *siop_, bus_trace_.get());
            scsi_bus_.set_monitor(waveform_.get());
            siop_->set_observer(waveform_.get());
        }
    }
}

Machine::~Machine() {
    scsi_bus_.set_monitor(nullptr);
    siop_->set_observer(nullptr);
}

std::string Machine::trace_problem() const {
    if (trace_ == nullptr || trace_->incomplete().empty()) return {};
    return "trace file " + trace_->path() + " is incomplete: " + trace_->incomplete();
}

ScriptCoverage& Machine::keep_coverage() {
    if (coverage_ == nullptr) coverage_ = std::make_unique<ScriptCoverage>();
    siop_->engine().set_coverage(coverage_.get());
    return *coverage_;
}

std::string Machine::waveform_problem() const {
    if (waveform_ == nullptr || waveform_->writer().incomplete().empty()) return {};
    return "waveform file " + settings_.vcd_file + " is incomplete: " + waveform_->writer().incomplete();
}

// Each lost output said once, the trace's first.
std::string Machine::take_notice() {
    if (!trace_problem_told_ && !trace_problem().empty()) {
        trace_problem_told_ = true;
        return "WARNING:\nThe chip's trace file is incomplete:\n" + trace_->incomplete();
    }
    if (!waveform_problem_told_ && !waveform_problem().empty()) {
        waveform_problem_told_ = true;
        return "WARNING:\nThe waveform file is incomplete:\n" + waveform_->writer().incomplete();
    }
    return {};
}

// The bus description's targets, or without one the disk of the settings at ID 0. A
// description or image that cannot be used (check_machine_settings refuses those
// before a machine is made) leaves the disk in memory and says why in disk_problem.
void Machine::put_targets_on_bus() {
    std::vector<TargetSetup> setups;
    if (!settings_.bus_file.empty() || settings_.bus) {
        std::optional<BusDescription> bus =
            settings_.bus ? settings_.bus : read_bus_description(settings_.bus_file, disk_problem_);
        if (bus) setups = bus->targets;
    }
    if (setups.empty()) {
        TargetSetup disk;
        disk.id = ScsiDisk::default_id;
        disk.image = settings_.disk_image;
        disk.blocks = settings_.disk_blocks;
        setups.push_back(disk);
    }
    for (const TargetSetup& setup : setups) {
        std::string problem;
        std::unique_ptr<DiskStorage> storage = open_disk_storage(setup.image, setup.blocks, problem, setup.block_size);
        if (storage == nullptr) {
            if (disk_problem_.empty()) disk_problem_ = problem;
            storage = std::make_unique<MemoryDisk>(setup.blocks, setup.block_size);
        }
        targets_.push_back(std::make_unique<ScsiDisk>(std::move(storage), setup));
        scsi_bus_.attach(setup.id, *targets_.back());
    }
}

void Machine::note_in_trace(const std::string& text) {
    if (trace_ != nullptr && trace_->is_open()) trace_->line("          t=" + std::to_string(now_) + " " + text);
}

Target* Machine::target(int id) {
    for (auto& t : targets_)
        if (t->setup().id == id) return t.get();
    return nullptr;
}

// The card decodes only the first MiB, like everything else on the bus: a segment that
// puts the block above it leaves the card unreachable in memory (its ports still answer).
uint32_t Machine::register_block_start() const {
    return physical_address(settings_.card_segment, 0) + register_block_offset;
}

bool Machine::in_register_block(uint32_t physical) const {
    uint32_t start = register_block_start();
    return physical >= start && physical < start + register_block_size && physical < memory_size;
}

bool Machine::in_card_ports(uint16_t port) const {
    return port >= settings_.card_port && port < settings_.card_port + register_block_size;
}

// A read of the card may clear its causes, a write may start or stop it.
uint8_t Machine::read_card(uint8_t offset) {
    uint8_t value = siop_->read(offset);
    if (waveform_ != nullptr) waveform_->look_at_chip(now_);
    return value;
}

void Machine::write_card(uint8_t offset, uint8_t value) {
    siop_->write(offset, value);
    if (waveform_ != nullptr) waveform_->look_at_chip(now_);
}

uint8_t Machine::port_read(uint16_t port) {
    if (in_card_ports(port)) return read_card(uint8_t(port - settings_.card_port));
    if (DmaController::answers(port)) return dma_.read(port);
    return 0xFF;
}

void Machine::port_write(uint16_t port, uint8_t value) {
    if (in_card_ports(port)) write_card(uint8_t(port - settings_.card_port), value);
    else if (DmaController::answers(port)) dma_.write(port, value);
}

uint8_t Machine::mem_read(uint32_t physical) {
    if (in_register_block(physical)) {
        return read_card(uint8_t(physical - register_block_start()));
    }
    if (physical >= memory_size) return 0xFF;
    return memory_[physical];
}

void Machine::mem_write(uint32_t physical, uint8_t value) {
    if (in_register_block(physical)) {
        write_card(uint8_t(physical - register_block_start()), value);
        return;
    }
    bool writable = physical < ram_end || (physical >= video_start && physical < video_end);
    if (writable) memory_[physical] = value;
}

// The chip's time is handed out in pieces that end where the bus has something to do
// (a reselection due, one timing out), so the bus acts at its own moments.
void Machine::advance(uint32_t units) {
    const uint64_t end = now_ + units;
    scsi_bus_.advance_to(now_);
    while (now_ < end) {
        uint64_t next = std::min(end, std::max(scsi_bus_.next_event_time(), now_ + 1));
        uint64_t start = now_;
        now_ = next;
        siop_->advance(uint32_t(next - start));
        if (siop_->engine().at_fetch_limit()) {  // re-run to an earlier point: time stops there
            now_ -= siop_->engine().unspent_units();
            return;
        }
        scsi_bus_.advance_to(now_);
    }
    if (waveform_ != nullptr) {
        waveform_->look_at_chip(now_);
        if (!siop_->running()) waveform_->flush();  // whole up to each stop
    }
}

void Machine::wait_for_key(uint32_t units) {
    if (siop_->running()) advance(units);
}

uint64_t Machine::chip_wrote_screen_at(uint32_t offset) const {
    return offset < screen_page_bytes ? chip_screen_writes_[offset] : 0;
}

void Machine::forget_chip_screen_writes_after(uint64_t count) {
    for (uint64_t& at : chip_screen_writes_)
        if (at > count) at = 0;
}

uint8_t* Machine::memory_block(uint32_t physical, uint32_t size) {
    uint64_t end = uint64_t(physical) + size;
    bool in_ram = end <= ram_end;
    bool in_video = physical >= video_start && end <= video_end;
    return in_ram || in_video ? &memory_[physical] : nullptr;
}

void Machine::set_write_watches(const WatchRange* ranges, size_t count) { siop_->write_watch().set(ranges, count); }

std::optional<WatchHit> Machine::write_watch_hit() const {
    if (siop_->running()) return std::nullopt;
    return siop_->write_watch().hit();
}

} // namespace zintu::sim
