#pragma once
// A console for tests: keys come from a script, the screen stays in video memory for
// the test to read, nothing waits. Asking for a key after the last one ends the run.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

namespace zintu {

// Thrown when the program waits for a key and the script has none left.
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
    // Runs when the program next looks at the keyboard with this step at the front.
    void then(std::function<void()> check);
    size_t keys_left() const;

    void open() override;
    void close() override;
    void show(const uint8_t* cells, const HardwareCursor& cursor) override;
    bool key_ready() override;
    uint16_t take_key() override;
    int wait_input(int max_ms) override;
    void bell() override { ++bells; }
    void pause_ms(int) override {}
    void sleep_second() override { ++seconds_slept; }
    int run_shell(const char* command) override;
    [[noreturn]] void terminate(int status) override;

    bool is_open = false;
    int times_opened = 0;
    int times_shown = 0;
    int bells = 0;
    int seconds_slept = 0;
    std::vector<std::string> shell_commands;
    HardwareCursor last_cursor;
    std::function<int(const char*)> shell_hook;  // what "running" a shell does

private:
    struct Step {
        uint16_t key = 0;
        int polls_first = 0;
        std::function<void()> check;
    };
    void run_checks();
    std::deque<Step> steps_;
};

} // namespace zintu
