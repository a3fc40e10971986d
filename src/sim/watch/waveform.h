#pragma once
// A machine's waveform (ZINTU_VCD, zintu-run --vcd): the VCD writer hears the SCSI bus
// as its monitor, and looks at the chip whenever the bus moved or the chip may have
// changed (after each slice of its time, after each access to its registers). The
// bus's other monitor, if any (the trace's), hears everything through it.
//
// The waveform is the record of the machine's furthest run: after going back, what the
// machine does again up to the time the waveform has already reached (the history's
// re-run, the reads after it, the same instructions run forward again) writes nothing,
// so a waveform ends where the run ended and never shows a moment twice.
#include <cstdint>
#include <memory>

#include "sim/scsi/bus_monitor.h"
#include "sim/engine/siop.h"
#include "sim/watch/vcd_writer.h"

namespace zintu::sim {

class Waveform final : public BusMonitor, public ChipObserver {
public:
    Waveform(std::unique_ptr<VcdWriter> writer, const Siop& chip, BusMonitor* also = nullptr)
        : writer_(std::move(writer)), chip_(chip), also_(also != nullptr ? *also : no_bus_monitor()) {}

    void lines_changed(uint64_t time, const BusLines& lines) override {
        if (reached(time)) writer_->lines_changed(time, lines);
        look_at_chip(time);
        also_.lines_changed(time, lines);
    }
    void event(uint64_t time, const BusEvent& event) override {
        if (event.kind == BusEventKind::selection && reached(time))
            writer_->selection(time, event.initiator, event.target, event.attention);
        also_.event(time, event);
    }
    void look_at_chip(uint64_t time) {
        using namespace siop_offset;
        if (!reached(time)) return;
        writer_->chip_changed(time, ChipView{chip_.peek(ISTAT), chip_.peek(DSTAT), chip_.peek(SSTAT0), chip_.reg32(DSP)});
    }
    void chip_stopped(uint64_t time) override { look_at_chip(time); }
    void flush() { writer_->flush(); }
    const VcdWriter& writer() const { return *writer_; }

private:
    // Whether the machine is at or past the furthest time written: only then is it new.
    bool reached(uint64_t time) {
        if (time < furthest_) return false;
        furthest_ = time;
        return true;
    }

    uint64_t furthest_ = 0;
    std::unique_ptr<VcdWriter> writer_;
    const Siop& chip_;
    BusMonitor& also_;
};

} // namespace zintu::sim
