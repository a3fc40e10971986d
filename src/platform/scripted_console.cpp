#include "platform/scripted_console.h"

namespace zintu {

void ScriptedConsole::press(uint16_t key_word, int polls_first) {
    steps_.push_back(Step{key_word, polls_first, nullptr});
}

void ScriptedConsole::then(std::function<void()> check) { steps_.push_back(Step{0, 0, std::move(check)}); }

size_t ScriptedConsole::keys_left() const {
    size_t n = 0;
    for (const Step& s : steps_) n += s.check ? 0 : 1;
    return n;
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
        auto check = std::move(steps_.front().check);
        steps_.pop_front();
        check();
    }
}

bool ScriptedConsole::key_ready() {
    run_checks();
    if (steps_.empty()) return false;
    if (steps_.front().polls_first > 0) {
        --steps_.front().polls_first;
        return false;
    }
    return true;
}

uint16_t ScriptedConsole::take_key() {
    uint16_t key = steps_.front().key;
    steps_.pop_front();
    return key;
}

int ScriptedConsole::wait_input(int max_ms) {
    if (steps_.empty()) throw ScriptFinished{};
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
