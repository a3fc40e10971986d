#pragma once
// The simulated PC: 1 MiB of physical address space with RAM below 0xA0000, text video
// memory at 0xB8000, a read-only BIOS area at 0xF0000, the SIOP card's register block
// in its memory window and in I/O space, and the second DMA controller. Everything
// else reads 0xFF and ignores writes, as a bus with nothing on it does.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/write_watch.h"
#include "sim/engine/bus_master_memory.h"
#include "sim/engine/script_coverage.h"
#include "sim/machine/dma_controller.h"
#include "sim/scsi/bus_description.h"
#include "sim/scsi/bus_monitor.h"
#include "sim/scsi/scsi_bus.h"
#include "sim/watch/script_trace.h"
#include "sim/scsi/target.h"
#include "sim/engine/siop.h"
#include "sim/watch/waveform.h"

namespace zintu::sim {

struct MachineSettings {
    uint16_t card_segment = 0xD800;  // the card's memory window; registers at +0x7E00
    uint16_t card_port = 0x300;      // the card's I/O base
    int card_dma_channel = 5;        // the channel the card masters the bus through
    std::string disk_image;          // file behind the simulated disk; empty: in memory
    uint64_t disk_blocks = 2048;     // size of a disk in memory or of an image made anew
    std::string trace_file;          // where the chip appends its trace; empty: none
    uint32_t trace_bytes = ScriptTrace::default_bytes_shown;  // bytes of each transfer the trace shows
    std::string bus_file;            // bus description (sim/scsi/bus_description.h); empty: the one disk above
    std::string vcd_file;            // where the bus's waveform is written; empty: none
    // The bus description as a value (a fault sweep's run adds one fault to the file's);
    // when set, bus_file is not read but still names the bus in messages.
    std::optional<BusDescription> bus;
};

// Settings from the environment (ZINTU_CARD_SEGMENT, ZINTU_CARD_PORT, ZINTU_CARD_DMA,
// ZINTU_DISK_IMAGE, ZINTU_DISK_BLOCKS, ZINTU_TRACE, ZINTU_BUS, ZINTU_VCD). A value that
// cannot be used keeps its default, and warnings gets one line for it naming the value
// used instead.
MachineSettings settings_from_environment(std::vector<std::string>& warnings);
MachineSettings settings_from_environment();

// What keeps these settings from running at all: a disk image that cannot be opened
// read-write or is not a whole number of blocks, a trace file that cannot be opened for
// appending, a bus description that cannot be read or is wrong ("FILE:LINE: ..."), one
// of its images that cannot be used, a waveform file that cannot be opened for writing.
// One line each; none when the machine can start. A missing disk image is created here,
// at its number of zero blocks.
std::vector<std::string> check_machine_settings(const MachineSettings& settings);

class Machine final : public Bus, public WriteWatchPort {
public:
    static constexpr uint32_t memory_size = 0x100000;
    static constexpr uint32_t ram_end = 0xA0000;
    static constexpr uint32_t video_start = 0xB8000;
    static constexpr uint32_t video_end = 0xC0000;
    static constexpr uint32_t bios_start = 0xF0000;
    static constexpr uint32_t register_block_offset = 0x7E00;
    static constexpr uint32_t register_block_size = 0x40;
    // The program's own memory, which the card must never cover: the script image and
    // the table area where the listing loader puts them, video memory, the BIOS.
    static constexpr uint32_t script_image_start = 0x20000, script_image_size = 0x10000;
    static constexpr uint32_t table_area_start = 0x30000, table_area_size = 0x400;

    explicit Machine(MachineSettings settings = {});
    ~Machine() override;

    uint8_t port_read(uint16_t port) override;
    void port_write(uint16_t port, uint8_t value) override;
    uint8_t mem_read(uint32_t physical) override;
    void mem_write(uint32_t physical, uint8_t value) override;
    void advance(uint32_t units) override;
    // The chip's time runs from a start to its stop: a key waited for while it is
    // halted passes no time at all (a target's timers stand still with it).
    void wait_for_key(uint32_t units) override;
    uint8_t* memory_block(uint32_t physical, uint32_t size) override;
    // That the chip's trace lost lines, or the waveform changes, the first time it is
    // asked after they were lost (one each).
    std::string take_notice() override;
    WriteWatchPort* write_watch_port() override { return this; }
    void set_write_watches(const WatchRange* ranges, size_t count) override;
    std::optional<WatchHit> write_watch_hit() const override;

    const MachineSettings& settings() const { return settings_; }
    DmaController& dma() { return dma_; }
    ScsiBus& scsi_bus() { return scsi_bus_; }
    Siop& siop() { return *siop_; }
    // The memory map as the card sees it when it masters the bus.
    BusMasterMemory& bus_master_memory() { return *chip_memory_; }
    Target& disk() { return *targets_.front(); }  // the first target: the disk at ID 0 without a bus file
    Target* target(int id);                        // the target at an ID, null when none
    // Why the disk image of the settings could not be used (the disk is then kept in
    // memory); empty when it is in use. check_machine_settings refuses such settings
    // before a machine is made.
    const std::string& disk_problem() const { return disk_problem_; }
    uint64_t now() const { return now_; }
    // "trace file PATH is incomplete: why" when the chip's trace lost lines; empty while
    // it is whole (or there is none).
    std::string trace_problem() const;
    // The same for the waveform (ZINTU_VCD, --vcd): "waveform file PATH is incomplete:
    // why", as far as its writes so far tell.
    std::string waveform_problem() const;
    // A line for the chip's trace from whoever drives the machine (a batch host's rule),
    // with the time; nothing without a trace.
    void note_in_trace(const std::string& text);
    // When the chip last wrote each byte of the screen's page of video memory (its
    // instruction count then; 0 for never, or before a point gone back to): going back
    // keeps the program's screen but not what the chip wrote into it since.
    static constexpr uint32_t screen_page_bytes = 4096;
    uint64_t chip_wrote_screen_at(uint32_t offset) const;
    void forget_chip_screen_writes_after(uint64_t count);
    // From now on the chip's runs are counted by instruction (zintu-run --coverage);
    // the counts, or null while none are kept.
    ScriptCoverage& keep_coverage();
    const ScriptCoverage* coverage() const { return coverage_.get(); }
    // The waveform being written (ZINTU_VCD), or null.
    Waveform* waveform() { return waveform_.get(); }

private:
    friend struct StateAccess;  // a machine snapshot copies the time and reaches the trace
    uint32_t register_block_start() const;  // physical address of the card's 64 registers
    class ChipMemory;

    bool in_register_block(uint32_t physical) const;
    bool in_card_ports(uint16_t port) const;
    uint8_t read_card(uint8_t offset);
    void write_card(uint8_t offset, uint8_t value);
    void put_targets_on_bus();

    // The card may master the bus while its DMA channel is in cascade mode.
    struct CardGrant final : BusGrant {
        CardGrant(const DmaController& dma, int channel) : dma(dma), channel(channel) {}
        bool granted() const override { return dma.cascade_enabled(channel); }
        const DmaController& dma;
        int channel;
    };

    MachineSettings settings_;
    std::vector<uint8_t> memory_;
    DmaController dma_;
    CardGrant grant_{dma_, settings_.card_dma_channel};
    ScsiBus scsi_bus_;
    std::string disk_problem_;
    std::vector<std::unique_ptr<Target>> targets_;
    std::unique_ptr<BusMasterMemory> chip_memory_;
    std::unique_ptr<ScriptTrace> trace_;
    bool trace_problem_told_ = false;
    bool waveform_problem_told_ = false;
    std::unique_ptr<BusMonitor> bus_trace_;
    std::unique_ptr<Siop> siop_;
    std::unique_ptr<Waveform> waveform_;
    std::unique_ptr<ScriptCoverage> coverage_;
    uint64_t now_ = 0;
    std::vector<uint64_t> chip_screen_writes_ = std::vector<uint64_t>(screen_page_bytes, 0);
};

} // namespace zintu::sim
