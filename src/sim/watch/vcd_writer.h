#pragma once
// A waveform of the SCSI bus as a Value Change Dump (IEEE 1364), for waveform viewers:
// the bus lines as the chip and the targets drive them, and the chip's view beside
// them. Scope `scsi`: BSY, SEL, RST, ATN, MSG, C_D, I_O, REQ, ACK (1 is asserted), DB
// (the data lines, 8 bits) and DBP (their odd parity, driven with the data while BSY
// or SEL holds the bus). Scope `siop`: phase (MSG C/D I/O, 3 bits), ISTAT, DSTAT,
// SSTAT0 (as the program would read them, read here without clearing anything) and
// DSP (as the register holds it: past the instruction in progress). Time is in ns: one
// engine unit (sim/engine/script_engine.h) is 1000 ns. The bus changes more than once within a
// unit (a byte's REQ and ACK, both edges); each change of its lines after the first in
// a unit follows the one before by `ns_between_edges`, so that a viewer shows every
// edge of a handshake. Nothing is ever written back in time.
//
// Only changes are written, each at the time it happened, into a buffer that goes to
// the file in large writes and at the end; the file is whole once the writer is gone.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/scsi/bus_monitor.h"

namespace zintu::sim {

// What the chip shows of itself, read without side effects.
struct ChipView {
    uint8_t istat = 0, dstat = 0, sstat0 = 0;
    uint32_t dsp = 0;
    bool operator==(const ChipView&) const = default;
};

// Whether the file can be opened for writing, without truncating it; a named pipe
// nobody reads is refused rather than waited for.
bool waveform_file_writable(const std::string& path, std::string& why);

class VcdWriter final : public BusMonitor {
public:
    static constexpr uint64_t ns_per_unit = 1000;
    static constexpr uint64_t ns_between_edges = 100;

    // Creates (or truncates) the file and writes the header; null, with why, when the
    // file cannot be opened for writing.
    static std::unique_ptr<VcdWriter> create(const std::string& path, std::string& why);
    ~VcdWriter() override;
    VcdWriter(const VcdWriter&) = delete;
    VcdWriter& operator=(const VcdWriter&) = delete;

    // New lines. Where the bus changed several lines at one moment that the protocol
    // orders (an ACK answering a REQ and the REQ it releases; the ACK released and the
    // target's next REQ, or its BSY released after the last message; a target's BSY
    // answering a selection and the SEL released), they are written one after the other
    // as the protocol has them.
    void lines_changed(uint64_t time, const BusLines& lines) override;
    // An arbitration and a selection, which the bus makes at once: the initiator's BSY
    // and ID, then SEL with both IDs (and ATN), then the initiator's BSY released; the
    // target's answer follows as the bus's next lines. IDs -1 where none applies.
    void selection(uint64_t time, int initiator, int target, bool attention);
    // The chip as it is at this time (in engine units); only what changed is written. The
    // phase follows the lines.
    void chip_changed(uint64_t time, const ChipView& chip);
    // Everything buffered goes to the file.
    void flush();
    uint64_t changes_written() const { return changes_; }
    // Why changes were lost ("lost changes (No space left on device)"); empty while the
    // file is whole. After a failed write the rest is dropped; the run goes on.
    const std::string& incomplete() const { return lost_; }

private:
    explicit VcdWriter(int fd);
    void write_header();
    void at(uint64_t ns);
    void write_lines(uint64_t time, const BusLines& lines);
    void scalar(char id, bool value);
    void vector(char id, uint32_t value, int bits);
    void put(const char* text, size_t size);
    void reserve(size_t size) {
        if (used_ + size > sizeof buffer_) flush();
    }

    int fd_;
    std::string lost_;
    uint64_t changes_ = 0;
    uint64_t time_ns_ = 0;
    bool lines_written_ = false;  // lines_ns_ holds the time of the last change of the lines
    uint64_t lines_ns_ = 0;
    BusLines lines_;
    ChipView chip_;
    bool parity_ = false;
    size_t used_ = 0;
    char buffer_[1 << 16];
};

} // namespace zintu::sim
