#include "platform/terminal_console.h"

#include <cstdlib>

namespace zintu {

namespace {
// Placeholder until the ncurses backend lands.
class PlainConsole final : public Console {
public:
    void open() override {}
    void close() override {}
    void show(const uint8_t*, const HardwareCursor&) override {}
    bool key_ready() override { return false; }
    uint16_t take_key() override { return 0; }
    int wait_input(int) override { std::exit(0); }
    void bell() override {}
    void pause_ms(int) override {}
    void sleep_second() override {}
    int run_shell(const char*) override { return 0; }
    [[noreturn]] void terminate(int status) override { std::exit(status); }
};
} // namespace

std::unique_ptr<Console> make_terminal_console() { return std::make_unique<PlainConsole>(); }

} // namespace zintu
