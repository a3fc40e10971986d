#pragma once
// Going back in time on the hardware. Hardware that keeps a history of itself (the
// simulated PC does) can be taken back one instruction, to where the last start began,
// or a number of instructions; hardware that keeps none answers every such request with
// "no earlier state". Installed beside the bus; the debugger reaches it only here.
//
// What the program keeps of its own and must go back with the machine (the breakpoint
// slots, whose planted instructions lie in the machine's memory) takes part through
// ZINTU_HISTORY_PARTICIPANT: the history saves it with every state it keeps and when
// the program says it changed, and puts it back with the machine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zintu {

enum class BackResult : uint8_t {
    done,              // the machine (and every participant) now stands at the earlier point
    no_earlier_state,  // nothing kept reaches that far back: nothing changed
};

// A write into a byte, as the history found it.
struct ByteWrite {
    enum class By : uint8_t {
        chip,       // an instruction of the script (a move into memory, a register stored)
        access,     // a write through the hardware primitives (a poke, a batch host's write)
        program,    // the program's write into its own memory (a load, a breakpoint, a patch)
    };
    By by = By::chip;
    uint32_t address = 0;
    uint8_t old_value = 0, new_value = 0;
    uint64_t instructions = 0;  // the chip's count then (for the chip: its instruction's)
    uint32_t instruction = 0;   // the chip: where the writing instruction was fetched
};

struct ByteWriteAnswer {
    enum class Result : uint8_t {
        found,
        before_history,    // not written since the history began (a load, a reset)
        further_back,      // not within what the history still keeps
        not_memory,        // the address is no plain memory (a card register, nothing)
    };
    Result result = Result::further_back;
    ByteWrite write;
};

class History {
public:
    virtual ~History() = default;

    // A chip reset, a listing load or a register-file load: what was kept is dropped and
    // the history starts again at the machine as it is now.
    virtual void start_new() {}
    // A start key is about to start the chip: the point `back_to_last_start` returns to.
    virtual void mark_start() {}
    // A participant's state changed (between two accesses to the hardware).
    virtual void program_state_changed() {}

    // Back to just before the chip fetched its latest instruction.
    virtual BackResult step_back() { return BackResult::no_earlier_state; }
    // Back to where the latest start (mark_start) before now began.
    virtual BackResult back_to_last_start() { return BackResult::no_earlier_state; }
    // Back to just before the instruction `count` instructions before the latest was
    // fetched; 0 changes nothing.
    virtual BackResult back_instructions(uint64_t count) {
        return count == 0 ? BackResult::done : BackResult::no_earlier_state;
    }
    // The same for a look at the earlier machine only (a report): the files behind it
    // (disk images) are left as they stand now, so the look changes no file. The machine
    // is then for reading only: its disks no longer match it.
    virtual BackResult look_back_instructions(uint64_t count) { return back_instructions(count); }

    // The chip's count of instructions fetched, as the machine now stands (after a step
    // back, one fewer).
    virtual uint64_t instructions() const { return 0; }

    // The user is shown a stop on a breakpoint or a watch where the machine stands: that
    // stop is not one `back_to_last_stop` goes back to.
    virtual void mark_stop() {}
    // A reverse continue: back to where the breakpoints at these code addresses (as
    // they are planted now) or the write watches (as they are set now) last stopped the
    // chip, or would have, since the latest start before now; with none, to that start.
    // A breakpoint's hit is the chip about to fetch its instruction, a watch's just
    // after the instruction that wrote into its range.
    virtual BackResult back_to_last_stop(const std::vector<uint32_t>& breakpoints) {
        (void)breakpoints;
        return BackResult::no_earlier_state;
    }

    // The last write into one byte of memory before where the machine stands: asked
    // again for the same byte, with the machine not moved on since, the write before
    // the one found last. `find_last_write` leaves the machine where it is;
    // `back_to_last_write` takes it to just after that write (after the writing
    // instruction, or the program's write).
    virtual ByteWriteAnswer find_last_write(uint32_t) { return {}; }
    virtual ByteWriteAnswer back_to_last_write(uint32_t) { return {}; }
};

// The installed history; one that keeps nothing when none is installed.
History& history();
void install_history(History* history);

// Program state that goes back with the machine: `save` gives a copy of it, `restore`
// puts such a copy back.
struct HistoryParticipant {
    std::string name;
    std::function<std::shared_ptr<const void>()> save;
    std::function<void(const void*)> restore;
};

// Called by ZINTU_HISTORY_PARTICIPANT while the program's globals are made; returns true.
bool register_history_participant(HistoryParticipant participant);
const std::vector<HistoryParticipant>& history_participants();

} // namespace zintu

// A copy-assignable state `Type` made by `make` (a callable giving a Type from the
// program's owners) and put back by `apply` (a callable taking const Type&).
#define ZINTU_HISTORY_PARTICIPANT(Type, tag, make, apply)                                          \
    [[maybe_unused]] static const bool tag##_goes_back_with_the_machine =                         \
        ::zintu::register_history_participant(::zintu::HistoryParticipant{                        \
            #tag, [] { return std::shared_ptr<const void>(std::make_shared<const Type>(make())); }, \
            [](const void* saved) { apply(*static_cast<const Type*>(saved)); }})
