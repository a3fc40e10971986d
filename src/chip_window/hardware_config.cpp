/*
 * Lets the user choose how the chip is reached or which DMA channel it uses. A memory or I/O pick
 * sets the access mode in the shared chip state, asks for the base, then reads all registers again
 * through the result. A DMA pick opens a second menu and programs the chosen channel at once.
 */
#include "chip_window/hardware_config.h"

#include <cstdio>

#include "chip/chip_access.h"
#include "chip/dma_channel.h"
#include "platform/hardware.h"
#include "platform/hex_digits.h"
#include "platform/program_owner.h"
#include "screen/window.h"
#include "ui/colors.h"
#include "ui/input_field.h"
#include "ui/pick_menu.h"

namespace zintu {

namespace {

enum ConfigCode : uint16_t { config_memory = 1, config_io = 2, config_dma = 3 };

const MenuItem config_items[] = {
    {0, 0, "Memory mapped", config_memory, 0x32},
    {1, 0, "I/o mapped   ", config_io, 0x17},
    {2, 0, "Set dma chanl", config_dma, 0x1F},
    menu_end,
};

// Each item's code is the channel number itself, so a pick goes to setup_dma_channel unconverted.
const MenuItem dma_items[] = {
    {0, 0, " dma 5 ", 5, 0x06},
    {1, 0, " dma 6 ", 6, 0x07},
    {2, 0, " dma 7 ", 7, 0x08},
    menu_end,
};

struct HardwareConfigState {
    MenuRecord config_menu;
    MenuRecord dma_menu;
    HardwareConfigState() {
        config_menu.last = 2;
        config_menu.items = config_items;
        dma_menu.last = 2;
        dma_menu.items = dma_items;
    }
};

ZINTU_PROGRAM_OWNER(HardwareConfigState, config_state);

// At most four hexadecimal digits after leading blanks, up to the first other
// character; the base stays as it was when no digit stands there.
void take_base(const char* text) {
    while (*text == ' ') ++text;
    int digits = 0;
    uint16_t value = 0;
    // Four digits fill the 16 bits exactly: "D800" grows as 0xD, 0xD8, 0xD80, 0xD800.
    for (; digits < 4 && hex_digit(text[digits]) >= 0; ++digits)
        value = uint16_t(value << 4 | hex_digit(text[digits]));
    if (digits > 0) chip.chip_base = value;
}

void ask_base(const char* prompt, const char* help, int attr) {
    char text[5];
    // The field starts with the current base, so text left unchanged parses back to the same
    // value.
    std::snprintf(text, sizeof text, "%04X", chip.chip_base);
    WindowHandle w = wn_open(page_growing, 8, 2, 76, 8, attr, attr);
    if (w != nullptr) {
        input_field(w, 5, 10, prompt, "tttt", '_', 0x07, text, help);
        take_base(text);
        wn_close(w);
    }
    // Runs even when the window did not open, because the caller has already switched the access
    // mode.
    read_all_registers();  // the registers as seen through the new mapping
}

} // namespace

int hardware_config() {
    int a = make_attr(1, 7, 0, 0);
    uint16_t code = pick_menu(0, 9, 63, 13, 3, a, a, &config_state.config_menu, menu_close_after_pick);
    switch (code) {
    case config_memory:
        chip.chip_mem_mapped = 1;
        ask_base("SIOP Segment Address> ", "Enter Segment of SIOP card", a);
        break;
    case config_io:
        chip.chip_mem_mapped = 0;
        ask_base("SIOP I/O Base Port Address> ", "Enter 4 Hex Digits", a);
        break;
    case config_dma: {
        uint16_t channel = pick_menu(0, 9, 63, 7, 3, a, a, &config_state.dma_menu, menu_close_after_pick);
        if (channel != menu_escape) setup_dma_channel(channel);
        break;
    }
    default: break;
    }
    // The first menu's code, even when the DMA menu was left by escape.
    return code;
}

} // namespace zintu
