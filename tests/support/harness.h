#pragma once
// Runs the whole program on a fresh simulated PC with keys from a script, and reads
// back the 80x25 cells it left in video memory. The program reaches the PC through its
// history, as it does in the debugger and the batch runner.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/scripted_console.h"
#include "sim/machine/machine.h"
#include "sim/machine/machine_history.h"

namespace zintu::test {

struct RunResult {
    int status = 0;
    bool out_of_keys = false;  // the program was still waiting for a key
    bool stalled = false;      // a held key's condition never came true
};

// Told of the queued checks and held keys a run never reached. The tests install one
// that fails the current test (tests/harness/unreached_steps.cpp); the library itself
// links no test framework, so the benchmarks use the harness without one.
using UnreachedStepsReporter = void (*)(const std::string& text);
extern UnreachedStepsReporter unreached_steps_reporter;

class Harness {
public:
    explicit Harness(sim::MachineSettings settings = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Queues keys: key words, or text typed key by key (see type()).
    Harness& press(std::initializer_list<uint16_t> keys);
    Harness& press(uint16_t key) { return press({key}); }
    Harness& type(const std::string& text);
    // A key pressed only after the program has looked at the keyboard once more, so
    // that it is not among the typed-ahead keys a refused key throws away.
    Harness& later(uint16_t key);
    // Keys held until something has happened, judged from when the step before them
    // is done: a simulated time (machine().now(), in busy-loop passes) has come; the
    // chip is running; the chip is not running (it has stopped, or never started); a
    // text stands anywhere on the screen; or any condition of the test's own.
    Harness& at_time(uint64_t time, uint16_t key);
    Harness& when_running(uint16_t key);
    Harness& when_stopped(uint16_t key);
    Harness& when_on_screen(const std::string& text, uint16_t key);
    Harness& when(std::function<bool()> condition, uint16_t key, std::string what = "a condition of the test");
    // A check run when the program next looks at the keyboard. A check that is never
    // run, and a held key that never came, fail the test at the end of run() (or when
    // the harness goes, for a test that never calls run()).
    Harness& then(std::function<void()> check);

    // Runs the program with these arguments (the program name is added) until it ends
    // or waits for a key the script does not have.
    RunResult run(std::vector<std::string> args = {});
    // Starts the screen services alone, for tests of a single dialog.
    void start_screen();

    uint8_t char_at(int row, int col) const;
    uint8_t attr_at(int row, int col) const;
    // The characters of a row from col, len cells long.
    std::string text(int row, int col = 0, int len = 80) const;
    // True when every cell of the span has this attribute.
    bool attr_span(int row, int col, int len, uint8_t attr) const;
    std::string screen_dump() const;  // the whole screen as text, for failure messages
    bool on_screen(const std::string& text) const;

    sim::Machine& machine() { return *machine_; }
    sim::MachineHistory& history() { return *history_; }
    ScriptedConsole& console() { return console_; }

private:
    // Reports every queued check or held key the run never reached (the current test
    // fails), and forgets them, so each is reported once.
    void report_unreached_steps();

    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<sim::MachineHistory> history_;
    ScriptedConsole console_;
};

// Key words of letters with Shift, Ctrl and Alt.
uint16_t shift_key(char letter);
uint16_t ctrl_key(char letter);
uint16_t alt_key(char letter);
uint16_t letter_key(char letter);

} // namespace zintu::test
