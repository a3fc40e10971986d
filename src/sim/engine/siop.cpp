#include "sim/engine/siop.h"

#include <algorithm>

namespace zintu::sim {

namespace {

using namespace siop_offset;

constexpr uint8_t scntl0_target_mode = 0x01;
constexpr uint8_t scntl1_connected = 0x10;
constexpr uint8_t scntl1_enable_reselection = 0x20;
constexpr uint8_t scntl1_assert_rst = 0x08;
constexpr uint8_t sstat1_rst_signal = 0x02;
constexpr uint8_t ctest1_lanes_empty = 0xF0;
constexpr uint8_t dmode_manual_start = 0x01;
constexpr uint8_t dcntl_single_step = 0x10;
constexpr uint8_t dcntl_start = 0x04;
constexpr uint8_t dcntl_software_reset = 0x01;
constexpr uint8_t dsp_top_byte = DSP + 3;

bool writes_lost(uint8_t offset) {
    RegisterKind kind = register_kind(offset);
    return kind == RegisterKind::status || kind == RegisterKind::gap;
}

} // namespace

Siop::Siop(BusMasterMemory& memory, ScsiBus& scsi, const BusGrant& grant)
    : scsi_(scsi), grant_(grant), engine_(*this, memory, scsi) {
    power_up();
}

// Every register at its power-up value: the chip stopped, idle, off the bus (its ATN
// and ACK released), at ID 7, with nothing of a script in progress.
void Siop::power_up() {
    state_.regs.fill(0);
    state_.regs[SCID] = power_up_scid;
    state_.dstat_causes = 0;
    state_.sstat0 = 0;
    state_.sstat0_while_halted = 0;
    state_.abort_requested = false;
    state_.sigp = false;
    state_.scsi_fifo_count = 0;
    state_.input_latch = 0;
    state_.latched_phase = 0;
    state_.running = false;
    state_.held_in_reset = false;
    state_.start_address = 0;
    state_.watch.clear_hit();
    engine_.reset();
    scsi_.set_attention(false);
    if (scsi_.ack_held()) scsi_.release_acknowledge();
}

uint8_t Siop::read(uint8_t offset) {
    offset &= 0x3F;
    switch (offset) {
    case DSTAT: {
        uint8_t value = dstat_value();
        state_.dstat_causes = 0;
        return value;
    }
    case SSTAT0: {
        uint8_t value = state_.sstat0;
        state_.sstat0 = 0;
        state_.sstat0_while_halted = 0;
        return value;
    }
    case CTEST3: return pop_scsi_fifo();
    default: return peek(offset);
    }
}

uint8_t Siop::peek(uint8_t offset) const {
    offset &= 0x3F;
    switch (offset) {
    case SIDL: return state_.input_latch;
    case SBDL: return scsi_.data_lines();
    case SBCL: return scsi_.control_lines();
    case DSTAT: return dstat_value();
    case SSTAT0: return state_.sstat0;
    case SSTAT1: return sstat1_value();
    case SSTAT2: return sstat2_value();
    case CTEST0: return 0;  // initiator mode, no transfer direction
    case CTEST1: return ctest1_lanes_empty;
    case CTEST2: return 0;
    case CTEST3: return state_.scsi_fifo.empty() ? 0 : state_.scsi_fifo.front();
    case CTEST9: return chip_version;
    case ISTAT: return istat_value();
    case SCNTL1: return connected() ? state_.regs[SCNTL1] : uint8_t(state_.regs[SCNTL1] & ~scntl1_connected);
    default: return register_kind(offset) == RegisterKind::gap ? 0 : state_.regs[offset];
    }
}

void Siop::write(uint8_t offset, uint8_t value) {
    offset &= 0x3F;
    if (state_.held_in_reset && offset != DCNTL) return;  // only the release gets through
    if (writes_lost(offset)) return;
    switch (offset) {
    case SCNTL1: write_scntl1(value); break;
    case ISTAT: write_istat(value); break;
    case DCNTL: write_dcntl(value); break;
    case dsp_top_byte:  // each byte of DSP lands at once; the top one, written last, completes it
        state_.regs[offset] = value;
        if (!(state_.regs[DMODE] & dmode_manual_start)) start();
        break;
    default: state_.regs[offset] = value; break;
    }
}

// A started chip fetches only while its DMA channel lets it master the PC's bus; until
// then it waits, and the watchdog counts that wait like any other.
void Siop::advance(uint32_t units) {
    if (advancing_) return;
    if (!state_.running && !state_.held_in_reset) notice_bus_while_idle();
    if (!state_.running || state_.held_in_reset) return;
    advancing_ = true;
    units = std::min(units, ScriptEngine::max_slice_units);
    if (bus_granted()) engine_.run(units);
    else engine_.wait_for_bus(units);
    advancing_ = false;
}

void Siop::notice_bus_while_idle() {
    if (scsi_.take_reset_by_target()) scsi_reset_received();
    if (scsi_.reselecting() && (state_.regs[SCNTL1] & scntl1_enable_reselection) && answer_reselection())
        raise_scsi_cause(sstat0_bit::reselected);
}

// The reselection's data lines hold the target's ID bit and the initiator's it chose.
bool Siop::reselection_for_chip() const {
    if (!scsi_.reselecting()) return false;
    uint8_t initiator = scsi_.reselection_ids() & uint8_t(~(1u << scsi_.reselecting_id()));
    return (initiator & state_.regs[SCID]) != 0;
}

bool Siop::answer_reselection() {
    uint8_t ids = scsi_.reselection_ids();
    if (!reselection_for_chip() || !scsi_.answer_reselection()) return false;
    set_connected(true);
    state_.regs[SFBR] = ids;
    return true;
}

void Siop::scsi_reset_received() {
    engine_.note("SCSI RST driven by a target");
    set_connected(false);
    state_.scsi_fifo_count = 0;
    state_.input_latch = 0;
    raise_scsi_cause(sstat0_bit::scsi_reset);
}

void Siop::start() {
    if (state_.running || state_.held_in_reset) return;
    state_.running = true;
    state_.start_address = reg32(DSP);
    state_.watch.clear_hit();
    engine_.reset();
    if (state_.abort_requested) halt(dstat_bit::aborted);
    if (state_.sstat0 & state_.sstat0_while_halted) {  // a cause raised while halted, unread: stop at once
        engine_.note("stop: SCSI cause pending");
        state_.running = false;
        engine_.reset();
    }
}

// Any stop drops the instruction in progress (a selection lets go of SEL); a new start
// fetches at DSP.
void Siop::halt(uint8_t dma_causes) {
    state_.running = false;
    state_.dstat_causes |= dma_causes & dstat_bit::causes;
    tell_stop();
    engine_.reset();
}

// A stop inside the engine's time is told with its own moment; the program's own
// accesses are stamped by whoever makes them.
void Siop::tell_stop() {
    if (observer_ != nullptr && advancing_) observer_->chip_stopped(engine_.now());
}

void Siop::raise_scsi_cause(uint8_t scsi_causes) {
    state_.sstat0 |= scsi_causes;
    if (scsi_causes == 0) return;
    if (!state_.running) state_.sstat0_while_halted |= scsi_causes;
    state_.running = false;
    tell_stop();
    engine_.reset();
}

void Siop::push_scsi_fifo(uint8_t byte) {
    if (state_.scsi_fifo_count < scsi_fifo_depth) state_.scsi_fifo[state_.scsi_fifo_count++] = byte;
}

uint8_t Siop::pop_scsi_fifo() {
    if (state_.scsi_fifo_count == 0) return 0;
    uint8_t byte = state_.scsi_fifo[0];
    std::copy(state_.scsi_fifo.begin() + 1, state_.scsi_fifo.begin() + state_.scsi_fifo_count, state_.scsi_fifo.begin());
    --state_.scsi_fifo_count;
    return byte;
}

void Siop::set_connected(bool connected) {
    if (connected) state_.connected_frees = scsi_.frees();
    if (connected) state_.regs[SCNTL1] |= scntl1_connected;
    else state_.regs[SCNTL1] &= uint8_t(~scntl1_connected);
}

bool Siop::connection_latched() const { return state_.regs[SCNTL1] & scntl1_connected; }

// The bit drops when the bus goes free, whatever the chip does: it stands only while
// no connection has ended since it was set.
bool Siop::connected() const { return connection_latched() && state_.connected_frees == scsi_.frees(); }

bool Siop::single_step_mode() const { return state_.regs[DCNTL] & dcntl_single_step; }

bool Siop::target_mode() const { return state_.regs[SCNTL0] & scntl0_target_mode; }

uint32_t Siop::reg32(uint8_t offset) const {
    uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = value << 8 | state_.regs[(offset + k) & 0x3F];
    return value;
}

void Siop::set_reg32(uint8_t offset, uint32_t value) {
    for (int k = 0; k < 4; ++k) state_.regs[(offset + k) & 0x3F] = uint8_t(value >> (8 * k));
}

uint8_t Siop::dstat_value() const { return uint8_t(dstat_bit::dma_fifo_empty | state_.dstat_causes); }

uint8_t Siop::istat_value() const {
    uint8_t value = 0;
    if (state_.abort_requested) value |= istat_bit::abort;
    if (state_.sigp) value |= istat_bit::sigp;
    if (connected()) value |= istat_bit::connected;
    if (state_.sstat0 != 0) value |= istat_bit::scsi_interrupt;
    if (state_.dstat_causes != 0) value |= istat_bit::dma_interrupt;
    return value;
}

// The RST line is shown for as long as the chip drives it; the rest is an idle bus.
uint8_t Siop::sstat1_value() const { return state_.regs[SCNTL1] & scntl1_assert_rst ? sstat1_rst_signal : 0; }

// FIFO flags: the number of bytes in the SCSI FIFO; MSG C/D I/O latched at the last
// phase mismatch.
uint8_t Siop::sstat2_value() const { return uint8_t(state_.scsi_fifo_count << 4 | state_.latched_phase); }

// Bit 4 is the connected flag itself: the chip sets it when it connects, and a write
// forces it. A 1 written to bit 3 drives SCSI RST for as long as it stays 1; the rising
// edge resets the bus, and the chip sees its own reset on the bus like any device does.
void Siop::write_scntl1(uint8_t value) {
    bool rst_rising = (value & scntl1_assert_rst) && !(state_.regs[SCNTL1] & scntl1_assert_rst);
    state_.regs[SCNTL1] = value;
    if (value & scntl1_connected) state_.connected_frees = scsi_.frees();
    if (rst_rising) reset_scsi_bus();
}

// Every device lets go of the bus: nothing is connected, the lines are idle and what
// was in flight on the SCSI side is gone, the instruction that was using it included.
void Siop::reset_scsi_bus() {
    engine_.note("SCSI RST");
    set_connected(false);
    state_.scsi_fifo_count = 0;
    state_.input_latch = 0;
    scsi_.reset();
    raise_scsi_cause(sstat0_bit::scsi_reset);
    engine_.reset();
}

// Bits 7 (abort) and 5 (SIGP) hold what was written; the others are status. Every
// write with bit 7 aborts: a running script stops, an idle chip is flagged the same.
void Siop::write_istat(uint8_t value) {
    state_.abort_requested = value & istat_bit::abort;
    state_.sigp = value & istat_bit::sigp;
    if (state_.abort_requested && state_.running) engine_.note("stop: aborted");
    if (state_.abort_requested) halt(dstat_bit::aborted);
}

// Bit 0 holds the chip in reset while it is 1. The start bit is a command, not a state:
// it reads back 0.
void Siop::write_dcntl(uint8_t value) {
    if (value & dcntl_software_reset) {
        if (!state_.held_in_reset) engine_.note("software reset");
        power_up();
        state_.held_in_reset = true;
        state_.regs[DCNTL] = dcntl_software_reset;
        return;
    }
    state_.held_in_reset = false;
    state_.regs[DCNTL] = value & uint8_t(~dcntl_start);
    if (value & dcntl_start) start();
}

} // namespace zintu::sim
