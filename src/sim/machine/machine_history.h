#pragma once
// The simulated machine's history: the bus the program is given, in front of the
// machine, that keeps enough to put the whole machine back at any earlier instruction
// of the last 10 million (or of what 256 MiB hold, whichever is less).
//
// The machine is deterministic: nothing in it reads host time or host randomness, so
// its next state depends only on its state and on what the program does to it. That is
// (1) every access through the primitives (register reads and writes: they advance
// time, abort, set SIGP, clear causes), (2) the time the program hands out, and (3)
// what the program writes through pointers into its own memory (the screen, the script
// image). The history logs these inputs in order, each with the chip's instruction
// count, and keeps a whole copy of the machine (sim/machine/machine_state.h) at the start of a
// history, at every start key, and after every million instructions (or 100 000
// inputs). When what it keeps grows past what it may hold, the oldest inputs go, with
// the copies they would be replayed from, but a copy made at a start key stays for as
// long as it lies within the instructions kept: going back to a start restores it and
// replays nothing, so Backspace reaches where a long loop run (L) began, however many
// inputs its iterations logged. Going back restores the nearest copy before the point and feeds the logged
// inputs to the machine again, the last slice of time only up to the fetch of the
// instruction the point comes before; the chip then stands still between instructions,
// no cause raised. The blocks the targets wrote go back through an undo log
// (sim/scsi/disk_undo_log.h), so a disk image file is as it was at that point. What comes
// after the point is dropped: the next start runs it again, the same way.
//
// Pointer writes: the program reaches its own memory only through `memory_block`. A
// page handed out is copied aside and compared from then on, before every slice of
// time a running chip gets (the chip reads memory only then), every access through the
// primitives to such a page and every kept state; what changed is logged.
//
// What stays as it is on going back: the screen the program shows (the first page of
// video memory is put back as it was, so every window stays whole; the machine re-runs
// with the screen as it was then) but for the bytes the chip wrote there after the
// point, which go back with the machine (Machine::chip_wrote_screen_at); the bus
// monitor; and the trace, which is silent while the history re-runs and gets a line for
// each step back and for the first start after it.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/history.h"
#include "platform/write_watch.h"
#include "sim/scsi/disk_undo_log.h"
#include "sim/engine/write_probe.h"
#include "sim/machine/machine_state.h"

namespace zintu::sim {

class Machine;

class MachineHistory final : public Bus, public History, public WriteWatchPort {
public:
    struct Limits {
        uint64_t instructions = 10'000'000;          // how far back it reaches
        std::size_t bytes = std::size_t(256) << 20;  // what it may hold
        uint64_t instructions_between_states = 1'000'000;
        std::size_t inputs_between_states = 100'000;
    };

    explicit MachineHistory(Machine& machine) : MachineHistory(machine, Limits{}) {}
    MachineHistory(Machine& machine, Limits limits);
    ~MachineHistory() override;
    MachineHistory(const MachineHistory&) = delete;
    MachineHistory& operator=(const MachineHistory&) = delete;

    // The program's side.
    uint8_t port_read(uint16_t port) override;
    void port_write(uint16_t port, uint8_t value) override;
    uint8_t mem_read(uint32_t physical) override;
    void mem_write(uint32_t physical, uint8_t value) override;
    void advance(uint32_t units) override;
    void wait_for_key(uint32_t units) override;  // an advance while the chip runs, else nothing
    uint8_t* memory_block(uint32_t physical, uint32_t size) override;
    std::string take_notice() override;  // the machine's own: nothing the history keeps
    // Write watches are the debugger's: set as inputs (so a re-run meets the ones set
    // then), and after going back the ones set now are set again.
    WriteWatchPort* write_watch_port() override;
    void set_write_watches(const WatchRange* ranges, size_t count) override;
    std::optional<WatchHit> write_watch_hit() const override;

    void start_new() override;
    void mark_start() override;
    void program_state_changed() override;
    BackResult step_back() override;
    BackResult back_to_last_start() override;
    BackResult back_instructions(uint64_t count) override;
    BackResult look_back_instructions(uint64_t count) override;
    uint64_t instructions() const override;
    // Going back to a cause (machine_history_questions.cpp).
    void mark_stop() override;
    BackResult back_to_last_stop(const std::vector<uint32_t>& breakpoints) override;
    ByteWriteAnswer find_last_write(uint32_t physical) override;
    ByteWriteAnswer back_to_last_write(uint32_t physical) override;

    // Figures: what it holds (kept states, inputs, undo blocks), how many states, the
    // earliest instruction count one can still go back to.
    std::size_t held_bytes() const;
    std::size_t kept_states() const { return kept_.size(); }
    uint64_t earliest_instruction() const;
    // Instructions re-run by the latest step back.
    uint64_t last_rerun() const { return last_rerun_; }
    // Re-run inputs that came out otherwise than the first time (a read giving another
    // value, an advance ending at another count): 0 on a deterministic machine.
    uint64_t divergences() const { return divergences_; }

private:
    enum class Input : uint8_t {
        port_read, port_write, mem_read, mem_write,
        advance,
        advance_to_fetch,  // an advance cut short before the fetch after instruction `after`
        pause,             // the chip stood still there
        pointer_write,     // bytes the program wrote through a pointer
        program_state,     // the participants' state changed
        watches,           // the write watches were set
    };
    struct Payload {
        std::vector<uint8_t> bytes;
        std::vector<std::shared_ptr<const void>> program;
        std::vector<WatchRange> watches;
    };
    struct Entry {
        Input kind = Input::advance;
        uint8_t value = 0;       // the byte written or read
        uint32_t address = 0;    // port, physical address, first byte of a pointer write
        uint32_t units = 0;      // time handed; bytes of a pointer write
        uint64_t before = 0;     // the chip's instruction count when the input came
        uint64_t after = 0;      // ... when it was done
        std::shared_ptr<const Payload> payload;
    };
    struct Kept {
        uint64_t entry = 0;      // inputs logged before it
        MachineState machine;
        std::vector<std::shared_ptr<const void>> program;
        uint64_t undo_mark = 0;
        bool start_mark = false;
        std::size_t bytes = 0;   // what it holds that the one before it does not
        WrittenPages chip_pages; // what the chip wrote from here to the next state
    };
    struct StopMark {
        uint64_t entry = 0;         // inputs logged before it
        uint64_t instructions = 0;  // the chip's count there
    };
    // A write (or, for a reverse continue, a fetch at a breakpoint) a search found, and
    // where in the log it came.
    struct FoundWrite {
        ByteWrite write;
        bool fetch = false;  // a fetch at write.instruction with write.instructions fetched before
        uint64_t entry = 0;  // the input during which it came
        uint64_t order = 0;  // its place among what the probe saw during that input
        bool operator<(const FoundWrite& o) const { return entry != o.entry ? entry < o.entry : order < o.order; }
    };
    struct LastAnswer {
        uint32_t address = 0;
        FoundWrite found;
    };
    class Probe;

    uint64_t count() const;
    uint64_t end_entry() const { return first_entry_ + log_.size(); }
    const Entry& entry_at(uint64_t index) const { return log_[index - first_entry_]; }

    void before_input();
    void log(Entry entry);
    void watch(uint32_t physical, uint32_t size);
    void log_pointer_writes();
    bool in_handed_out_page(uint32_t physical) const;
    void resync_shadows();
    void keep_state(bool start_mark, const MachineState* pages_from = nullptr);
    void trim();
    bool replayable(const Kept& kept) const;  // the inputs after it are still logged
    bool forget_oldest_inputs();
    void forget_inputs_from(uint64_t entry);
    void drop_oldest();
    std::vector<std::shared_ptr<const void>> save_participants() const;
    static void restore_participants(const std::vector<std::shared_ptr<const void>>& saved);

    BackResult back_to_instruction(uint64_t target);
    // Machine as after the inputs before `index`; with `cut`, also input `index` up to
    // the fetch after that instruction count. Later inputs are dropped when `index` lies
    // before the end (nothing is, for the end itself: the machine as it stands).
    void go_to(uint64_t index, std::optional<uint64_t> cut);
    std::optional<FoundWrite> search_writes(uint32_t physical, std::size_t& lowest_restored, bool& searched_all);
    std::optional<FoundWrite> replay_with_probe(std::size_t kept, uint64_t to, Probe& probe);
    void note_program_write(const Entry& entry, Probe& probe);
    bool program_writes_in(uint64_t from, uint64_t to, uint32_t physical) const;
    void replay_forward(std::size_t from_kept, uint64_t to);
    void settle_after(const FoundWrite& found);
    void land_on(const FoundWrite& found, uint64_t from);
    ByteWriteAnswer answer_about(uint32_t physical, bool go_there);
    const Kept* latest_kept_at_or_before(uint64_t entry) const;
    static constexpr std::size_t no_kept = ~std::size_t(0);
    std::size_t kept_index_at_or_before(uint64_t entry) const;  // a replayable one, or no_kept
    static bool writes_byte(const Entry& entry, uint32_t physical);
    void forget_unreachable_stops();
    void restore(const Kept& kept);
    void replay(const Entry& entry);
    void truncate(uint64_t entry);
    void mark_trace(uint64_t from, uint64_t to, uint64_t kept_at);
    struct ProgramsScreen {
        std::vector<uint8_t> cells;          // the screen's page as the program shows it
        std::vector<uint64_t> chip_wrote_at; // when the chip last wrote each byte of it
    };
    ProgramsScreen programs_screen();
    void keep_the_programs(const ProgramsScreen& screen);
    static std::size_t payload_bytes(const Payload& payload);
    static std::size_t entry_bytes(const Entry& entry);

    Machine& machine_;
    Limits limits_;
    std::deque<Entry> log_;
    uint64_t first_entry_ = 0;
    std::size_t log_bytes_ = 0;
    std::deque<Kept> kept_;
    std::size_t kept_bytes_ = 0;
    DiskUndoLog undo_;

    // Pages of the program's own memory ever handed out, and what they held when last
    // compared.
    static constexpr uint32_t pages = 0x100000 / MachineState::page_size;
    std::bitset<pages> handed_out_;
    std::vector<uint32_t> handed_out_list_;
    std::vector<uint8_t> shadow_;

    std::vector<WatchRange> watches_;  // as the program set them last
    bool went_back_ = false;  // the trace gets a line at the next start
    std::deque<StopMark> stop_marks_;
    std::optional<LastAnswer> last_answer_;  // the write found last, while the machine stands there
    bool dropped_ = false;  // what the history began with is no longer all kept
    uint64_t last_rerun_ = 0;
    uint64_t divergences_ = 0;
};

} // namespace zintu::sim
