#pragma once
// A console for tests: keys come from a script, the screen stays in video memory for
// the test to read, nothing waits. Asking for a key after the last one ends the run.
//
// The script is a queue of steps taken in order: keys, and checks run when the
// program next looks at the keyboard. A key may be held back until the program has
// polled the keyboard a number of times, or until a condition holds (a simulated time
// has come, the chip has stopped, a text is on the screen). A held key that never
// comes within the stall limit of simulated time ends the run as stalled.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

namespace zintu {

// Thrown when the program waits for a key and the script has none left, or when a
// held key's condition did not come true within the stall limit.
struct ScriptFinished {};
// Thrown where the real console would end the process.
struct ProgramExit {
    int status;
};

class ScriptedConsole final : public Console {
public:
    // A key, pressed when the program has looked at the keyboard `polls_first` more
    // times after the key before it was taken (0: waiting already).
    void press(uint16_t key_word, int polls_first = 0);
    // A key pressed once `condition` holds, judged each time the program looks at the
    // keyboard after the step before it was done. `what` names the condition for the
    // message when it never comes true.
    void press_when(uint16_t key_word, std::function<bool()> condition, std::string what);
    // Runs when the program next looks at the keyboard with this step at the front.
    void then(std::function<void()> check);
    size_t keys_left() const;
    size_t checks_left() const;
    // What is still queued and why it never came: one line per held key and a count of
    // the checks, empty when no check or held key is left.
    std::string unreached_steps() const;
    // Forgets every step still queued.
    void clear_steps() { steps_.clear(); }
    // True when the last run ended because a held key's condition never came true.
    bool stalled() const { return stalled_; }

    // Simulated time, for the stall limit of held keys (units of one busy-loop pass).
    // The time waited for keys counts too, at 1000 units a millisecond: a halted chip's
    // clock stands still while the program waits for a key.
    std::function<uint64_t()> clock;
    uint64_t stall_limit = 600'000'000;  // ten simulated minutes

    void open() override;
    void close() override;
    void show(const uint8_t* cells, const HardwareCursor& cursor) override;
    bool key_ready() override;
    uint16_t take_key() override;
    int wait_input(int max_ms) override;
    void bell() override { ++bells; }
    void pause_ms(int ms) override { ms_paused += ms; }  // counted, never waited
    void sleep_second() override { ++seconds_slept; }
    int run_shell(const char* command) override;
    [[noreturn]] void terminate(int status) override;

    bool is_open = false;
    int times_opened = 0;
    int times_shown = 0;
    int bells = 0;
    int seconds_slept = 0;
    long ms_paused = 0;
    std::vector<std::string> shell_commands;
    HardwareCursor last_cursor;
    std::function<int(const char*)> shell_hook;  // what "running" a shell does

private:
    struct Step {
        uint16_t key = 0;
        int polls_first = 0;
        std::function<void()> check;
        std::function<bool()> condition;  // a held key: pressed once this holds
        std::string what;
        bool waiting = false;  // its condition has been tried since it came to the front
        uint64_t waiting_since = 0;
    };
    void run_checks();
    bool front_key_ready();
    uint64_t now() const { return (clock ? clock() : 0) + waited_ms_ * 1000; }
    std::deque<Step> steps_;
    bool stalled_ = false;
    uint64_t waited_ms_ = 0;  // asked for in wait_input, never waited
};

} // namespace zintu
