#pragma once
// A console for runs without a screen: nothing is shown, and every wait for a key is
// answered at once with Enter, so the debugger's own procedures (the listing load, a
// register file's messages) go through without anyone at the keyboard.
#include "platform/console.h"

namespace zintu {

class HeadlessConsole final : public Console {
public:
    void open() override {}
    void close() override {}
    void show(const uint8_t*, const HardwareCursor&) override {}
    bool key_ready() override { return true; }
    uint16_t take_key() override;
    int wait_input(int) override { return 0; }
    void bell() override {}
    void pause_ms(int) override {}
    void sleep_second() override {}
    int run_shell(const char*) override { return -1; }
    [[noreturn]] void terminate(int status) override;
};

} // namespace zintu
