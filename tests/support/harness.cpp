/*
 * Puts a simulated machine behind the program's bus, history and console hooks, queues keys and
 * checks on a scripted console, and calls the program's entry point in this process. The hooks
 * point into the Harness object, so they hold only while it lives. Steps still queued after a run,
 * or when the object goes, are passed to a replaceable reporter. The screen readers look straight
 * into video memory, so they show what the machine holds at the moment of the call.
 */
#include "support/harness.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "platform/bus.h"
#include "platform/console.h"
#include "platform/history.h"
#include "screen/video.h"
#include "screen/window.h"

namespace zintu::test {

Harness::Harness(sim::MachineSettings settings)
    : machine_(std::make_unique<sim::Machine>(std::move(settings))),
      history_(std::make_unique<sim::MachineHistory>(*machine_)) {
    install_bus(history_.get());
    install_history(history_.get());
    install_console(&console_);
    console_.clock = [this] { return machine_->now(); };
    reset_program_state();
}

// Leftover steps are reported first, because the report dumps the screen and so needs the machine.
// The hooks are cleared here, before the members they point to are destroyed.
Harness::~Harness() {
    report_unreached_steps();
    reset_program_state();
    install_console(nullptr);
    install_history(nullptr);
    install_bus(nullptr);
}

Harness& Harness::press(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) console_.press(k);
    return *this;
}

Harness& Harness::type(const std::string& text) {
    for (char c : text) console_.press(key_word_for_char(uint8_t(c)));
    return *this;
}

Harness& Harness::later(uint16_t key) {
    console_.press(key, 1);
    return *this;
}

// The condition is called after this function has returned, so it holds its own copy of the time;
// when_on_screen copies its text for the same reason.
Harness& Harness::at_time(uint64_t time, uint16_t key) {
    return when([this, time] { return machine_->now() >= time; }, key, "time " + std::to_string(time));
}

Harness& Harness::when_running(uint16_t key) {
    return when([this] { return machine_->siop().running(); }, key, "the chip is running");
}

Harness& Harness::when_stopped(uint16_t key) {
    return when([this] { return !machine_->siop().running(); }, key, "the chip has stopped");
}

Harness& Harness::when_on_screen(const std::string& text, uint16_t key) {
    return when([this, text] { return on_screen(text); }, key, "\"" + text + "\" on the screen");
}

Harness& Harness::when(std::function<bool()> condition, uint16_t key, std::string what) {
    console_.press_when(key, std::move(condition), std::move(what));
    return *this;
}

Harness& Harness::then(std::function<void()> check) {
    console_.then(std::move(check));
    return *this;
}

namespace {

// Outside the tests (a benchmark) a script that was not run through is a broken run.
void stop_on_unreached_steps(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

} // namespace

UnreachedStepsReporter unreached_steps_reporter = stop_on_unreached_steps;

void Harness::report_unreached_steps() {
    std::string unreached = console_.unreached_steps();
    if (unreached.empty()) return;
    unreached_steps_reporter("The program never got to these steps of the script:\n" + unreached + screen_dump());
    // Reached only if the reporter returns. Emptying the queue makes the destructor's call after
    // run() find nothing.
    console_.clear_steps();
}

RunResult Harness::run(std::vector<std::string> args) {
    args.insert(args.begin(), "zintu");
    RunResult result;
    try {
        result.status = program_main(args);
    } catch (const ScriptFinished&) {
        // No status was returned on this path, so result.status keeps its default 0; out_of_keys
        // tells it from a normal end with 0.
        result.out_of_keys = true;
    } catch (const ProgramExit& e) {
        result.status = e.status;
    }
    // Read before the report, which clears the console's steps.
    result.stalled = console_.stalled();
    report_unreached_steps();
    return result;
}

void Harness::start_screen() { wn_init(); }

uint8_t Harness::char_at(int row, int col) const {
    // A cell is two bytes, character then attribute, 80 cells to a row: row 1, column 2 has its
    // character at (80 + 2) * 2 = 164 and its attribute at 165.
    return machine_->memory_block(video_memory_address, screen_bytes)[(row * 80 + col) * 2];
}

uint8_t Harness::attr_at(int row, int col) const {
    return machine_->memory_block(video_memory_address, screen_bytes)[(row * 80 + col) * 2 + 1];
}

std::string Harness::text(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len && c < 80; ++c) s += char(char_at(row, c));
    return s;
}

// Unlike text(), this does not stop at column 80: a longer span goes on into the next row. A
// length of 0 gives true.
bool Harness::attr_span(int row, int col, int len, uint8_t attr) const {
    for (int c = col; c < col + len; ++c)
        if (attr_at(row, c) != attr) return false;
    return true;
}

std::string Harness::screen_dump() const {
    std::string s;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            uint8_t ch = char_at(r, c);
            s += ch >= 0x20 && ch < 0x7F ? char(ch) : ch == 176 ? ':' : ch >= 0xB3 && ch <= 0xDA ? '#' : '?';
        }
        s += '\n';
    }
    return s;
}

bool Harness::on_screen(const std::string& text) const {
    const uint8_t* cells = machine_->memory_block(video_memory_address, screen_bytes);
    for (int r = 0; r < 25; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c) row += char(cells[(r * 80 + c) * 2]);
        // Each row is searched by itself, so text that wraps from one row to the next is not
        // found.
        if (row.find(text) != std::string::npos) return true;
    }
    return false;
}

uint16_t letter_key(char letter) { return key_word_for_char(uint8_t(std::tolower(letter))); }
uint16_t shift_key(char letter) { return key_word_for_char(uint8_t(std::toupper(letter))); }
// Letters map to 1 to 26: 'C' becomes 'c', and 99 - 97 + 1 = 3.
uint16_t ctrl_key(char letter) { return key_word_for_char(uint8_t(std::tolower(letter) - 'a' + 1)); }
uint16_t alt_key(char letter) { return alt_key_word(uint8_t(std::tolower(letter))); }

} // namespace zintu::test
