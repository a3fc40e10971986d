/*
 * Plays a queue of scripted steps to a program in place of a keyboard. Each key_ready call first
 * runs the checks at the front of the queue, then judges whether the key behind them may come yet;
 * take_key removes that key. wait_input never sleeps: it adds the time asked for to the simulated
 * clock and throws once the queue is empty.
 */
#include "platform/scripted_console.h"

namespace zintu {

void ScriptedConsole::press(uint16_t key_word, int polls_first) {
    Step step;
    step.key = key_word;
    step.polls_first = polls_first;
    steps_.push_back(std::move(step));
}

void ScriptedConsole::press_when(uint16_t key_word, std::function<bool()> condition, std::string what) {
    Step step;
    step.key = key_word;
    step.condition = std::move(condition);
    step.what = std::move(what);
    steps_.push_back(std::move(step));
}

void ScriptedConsole::then(std::function<void()> check) {
    Step step;
    step.check = std::move(check);
    steps_.push_back(std::move(step));
}

size_t ScriptedConsole::keys_left() const {
    size_t n = 0;
    for (const Step& s : steps_) n += s.check ? 0 : 1;
    return n;
}

size_t ScriptedConsole::checks_left() const { return steps_.size() - keys_left(); }

std::string ScriptedConsole::unreached_steps() const {
    std::string text;
    for (const Step& s : steps_)
        if (s.condition) text += "a key held for \"" + s.what + "\" never came\n";
    if (size_t checks = checks_left(); checks != 0)
        text += std::to_string(checks) + " queued check(s) never ran\n";
    return text;
}

void ScriptedConsole::open() {
    is_open = true;
    ++times_opened;
}

void ScriptedConsole::close() { is_open = false; }

void ScriptedConsole::show(const uint8_t*, const HardwareCursor& cursor) {
    ++times_shown;
    last_cursor = cursor;
}

void ScriptedConsole::run_checks() {
    while (!steps_.empty() && steps_.front().check) {
        // Taken off the queue before it runs, so a check may itself queue or clear steps.
        auto check = std::move(steps_.front().check);
        steps_.pop_front();
        check();
    }
}

bool ScriptedConsole::front_key_ready() {
    Step& front = steps_.front();
    // With polls_first 2, two looks at the keyboard find nothing and the third finds the key.
    if (front.polls_first > 0) {
        --front.polls_first;
        return false;
    }
    if (!front.condition || front.condition()) return true;
    // The stall limit counts from the first failed try at the front, not from when the key was
    // queued.
    if (!front.waiting) {
        front.waiting = true;
        front.waiting_since = now();
    } else if (now() - front.waiting_since > stall_limit) {
        // Nothing the program does will make it come: end the run rather than spin.
        stalled_ = true;
        throw ScriptFinished{};
    }
    return false;
}

bool ScriptedConsole::key_ready() {
    run_checks();
    if (steps_.empty()) return false;
    return front_key_ready();
}

uint16_t ScriptedConsole::take_key() {
    // Needs a key at the front, which a true key_ready has just ensured.
    uint16_t key = steps_.front().key;
    steps_.pop_front();
    return key;
}

int ScriptedConsole::wait_input(int max_ms) {
    if (steps_.empty()) throw ScriptFinished{};
    // Waiting moves now() on, so a held key can stall even while the program's own clock stands
    // still.
    waited_ms_ += uint64_t(max_ms > 0 ? max_ms : 0);
    return max_ms;
}

int ScriptedConsole::run_shell(const char* command) {
    shell_commands.emplace_back(command);
    return shell_hook ? shell_hook(command) : 0;
}

void ScriptedConsole::terminate(int status) {
    close();
    throw ProgramExit{status};
}

} // namespace zintu
