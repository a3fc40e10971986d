#pragma once
// The simulated SCSI bus between the chip (always the initiator) and its targets. The
// bus owns the lines: what the target drives (BSY, REQ, MSG, C/D, I/O and the data in
// in phases) and what the initiator drives (SEL, ATN, ACK and the data in out phases)
// come together here, so SBCL and SBDL always show the bus as it is at this moment.
//
// Arbitration and selection take no time here: the engine owns time. A selection that
// nobody answers leaves SEL and both IDs on the bus until the initiator gives up
// (`end_selection`, a new selection or a reset), as a chip waiting out its timeout does.
//
// Reselection: whoever owns time calls `advance_to`; a disconnected target whose
// reselection is due arbitrates when the bus is free (the highest ID wins) and puts
// SEL, I/O, its ID bit and the initiator's on the bus. The initiator answers
// (`answer_reselection`), and the target goes on in MESSAGE IN; unanswered after
// `reselection_timeout_units` the target lets go and tries again after its delay.
// A target that drives RST resets the bus and everyone on it at once; the initiator
// learns it from `take_reset_by_target`.
//
// A `BusMonitor` (sim/scsi/bus_monitor.h) hears every change of the lines and every protocol
// event, stamped with the bus's time: the simulated time that whoever owns time (the
// machine, the engine) last set with `set_time`.
#include <array>
#include <cstdint>
#include <vector>

namespace zintu::sim {

namespace scsi_line {  // SBCL's layout
constexpr uint8_t req = 0x80, ack = 0x40, bsy = 0x20, sel = 0x10, atn = 0x08, msg = 0x04, cd = 0x02, io = 0x01;
constexpr uint8_t phase_lines = msg | cd | io;
} // namespace scsi_line

// MSG, C/D, I/O as bits 2..0, as block moves and conditions encode a phase.
enum class ScsiPhase : uint8_t { data_out = 0, data_in = 1, command = 2, status = 3,
                                 reserved_out = 4, reserved_in = 5, message_out = 6, message_in = 7 };
constexpr bool is_input(ScsiPhase p) { return (static_cast<uint8_t>(p) & 1) != 0; }

class ScsiTarget;
class BusMonitor;
struct BusEvent;

class ScsiBus {
public:
    static constexpr int id_count = 8;
    static constexpr uint64_t reselection_timeout_units = 250'000;  // 250 ms

    ScsiBus();

    void attach(uint8_t id, ScsiTarget& target);   // id 0..7
    void detach(uint8_t id);
    void reset();                                  // SCSI RST: every target reset, every line released
    // Arbitration and selection of the target whose bit is in target_id_mask by the
    // initiator at initiator_id_mask; true when a target answered (it is then connected
    // and BSY). false: nobody there (or the bus is not free); the caller lets its
    // selection timeout run out and then calls end_selection.
    bool select(uint8_t target_id_mask, uint8_t initiator_id_mask, bool attention);
    void end_selection();                          // the initiator releases SEL and the IDs
    void set_attention(bool asserted);             // initiator's ATN (kept across phases)
    void set_initiator_data(uint8_t byte);         // what the initiator drives in out phases (SODL)
    // The initiator drives even (bad) parity with its bytes (SCNTL1 bit 2): the target
    // sees a parity error on each.
    void set_initiator_parity_bad(bool bad) { s_.initiator_parity_bad = bad; }
    void acknowledge();                            // assert ACK for the byte now on the bus
    void release_acknowledge();
    bool ack_held() const { return s_.ack; }
    bool attention() const { return s_.atn; }
    bool selecting() const { return s_.selecting; }  // SEL held by an unanswered selection
    bool connected() const;                        // some target holds BSY
    uint32_t frees() const { return s_.frees; }      // how often a connection has ended (bus free, RST)
    int connected_id() const;                      // its ID, -1 when none
    bool requesting() const;
    ScsiPhase phase() const;
    uint8_t control_lines() const;                 // SBCL: REQ ACK BSY SEL ATN MSG C/D I/O as now
    uint8_t data_lines() const;                    // SBDL: target's byte in in phases, initiator's in out phases

    // Reselection and the time it depends on.
    void advance_to(uint64_t time);                // starts due reselections, times out unanswered ones
    uint64_t next_event_time() const;              // when advance_to has something to do; never: nothing
    bool reselecting() const { return s_.reselecting_id >= 0; }
    int reselecting_id() const { return s_.reselecting_id; }
    // The connection came by a reselection the initiator answered (not by its selection).
    bool reselected_connection() const { return connected() && s_.by_reselection; }
    uint8_t reselection_ids() const { return s_.reselection_ids; }  // on the data lines: both IDs
    bool answer_reselection();                     // the initiator answers: the target is connected
    // Faults on the lines, for the initiator.
    bool parity_error() const;                     // the byte on the bus now has bad parity
    // Whether a data transfer with this SXFER offset (its low four bits) disagrees
    // with what the connected target agreed.
    bool transfer_mode_mismatch(uint8_t sxfer) const;
    bool take_reset_by_target();                   // true once after a target drove RST
    // A target tells what fault it applies (for the monitor).
    void report_fault(int target_id, const char* what);

    // Simulated time, in the engine's units; events are stamped with it.
    void set_time(uint64_t units) { s_.time = units; }
    uint64_t time() const { return s_.time; }
    // Null puts back the monitor that does nothing. The monitor is told the lines as
    // they are at once.
    void set_monitor(BusMonitor* monitor);
    BusMonitor& monitor() const { return *monitor_; }

    // The lines' whole state as a value (the targets keep their own, TargetState):
    // put back with `restore`, the bus goes on from there. The monitor is not part of
    // it; it is told the lines as restored.
    struct State {
        int connected_id = -1;
        bool atn = false, ack = false, target_acknowledged = false, selecting = false;
        uint8_t selection_ids = 0, initiator_data = 0;
        uint64_t time = 0;
        int reselecting_id = -1;
        uint8_t reselection_ids = 0;
        uint64_t reselection_started = 0;
        bool reset_by_target = false;
        bool by_reselection = false, initiator_parity_bad = false;
        uint32_t frees = 0;
    };
    State state() const;
    void restore(const State& state);

private:
    friend struct StateAccess;  // a machine snapshot copies the bus whole but its monitor
    ScsiTarget* connected_target() const;
    void notice_bus_free();

    // Monitoring: called after anything that may have moved a line.
    void observe() {
        if (monitored_) observe_changes();
    }
    void observe_changes();
    bool lines_parity_bad() const;  // what the monitor is told of the parity line
    void after_target_call(int id);
    void reset_by_target(int id);
    void reset_lines();
    void start_due_reselection();
    void record_byte(uint8_t byte, ScsiPhase phase);
    void flush_transfer();
    void tell(BusEvent event);

    std::array<ScsiTarget*, id_count> targets_{};
    State s_;  // the lines, as one value

    // What the monitor was last told.
    BusMonitor* monitor_;
    bool monitored_ = false;
    uint8_t told_control_ = 0, told_data_ = 0;
    bool told_bad_parity_ = false;
    int told_id_ = -1;
    ScsiPhase told_phase_ = ScsiPhase::data_out;
    std::vector<uint8_t> phase_bytes_;    // bytes of the phase in progress
    std::vector<uint8_t> message_bytes_;  // the message in progress, in or out
    bool disconnect_message_ = false;     // the last message in was DISCONNECT
};

} // namespace zintu::sim
