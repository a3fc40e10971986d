/*
 * Runs the program from its arguments to its exit code, and can put the global state back to its
 * initial values. program_main reads the options into shell before it touches the screen, passes a
 * named listing to ask_listing_name, then hands over to main_menu. Once wn_init has run, both ways
 * out go through wn_exit.
 */
#include "shell/program.h"

#include <cstdio>

#include "chip/chip_access.h"
#include "chip/hardware_config.h"
#include "chip/register_file.h"
#include "chip/register_table.h"
#include "chip/register_window.h"
#include "debug/breakpoints.h"
#include "debug/code_window.h"
#include "debug/listing_search.h"
#include "listing/loader.h"
#include "memory/memory_window.h"
#include "screen/video.h"
#include "screen/window.h"
#include "shell/main_menu.h"
#include "shell/shell_state.h"

namespace zintu {

namespace {

void print_usage() {
    std::printf("%s Command line options:\n\n", version_string);
    std::printf("M,m        = Mono Screen Option\n");
    std::printf("L,l        = Use linear addresses when displaying memory\n");
    std::printf("-filename  = Compiled list file\n");
}

} // namespace

void reset_program_state() {
    shell = ShellState{};
    reset_video_state();
    reset_window_state();
    chip = ChipState{};
    reset_register_table();
    register_window_state = RegisterWindowState{};
    reset_hardware_config_state();
    register_files = RegisterFileState{};
    listing = ListingState{};
    code_window = CodeWindowState{};
    memory_window = MemoryWindowState{};
    breakpoints = BreakpointState{};
    listing_search = ListingSearchState{};
}

int program_main(const std::vector<std::string>& args) {
    const std::string* listing_argument = nullptr;
    for (size_t i = 1; i < args.size(); ++i) {
        // Only the first character decides, so "m" and "Mono" act alike; an empty argument falls
        // through to default.
        switch (args[i].empty() ? '\0' : args[i][0]) {
        case 'M':
        case 'm': shell.mono_mode = 1; break;
        case 'L':
        case 'l': shell.linear_addresses = 1; break;
        // The string is passed on with its dash, and the last such argument wins.
        case '-': listing_argument = &args[i]; break;
        case '?':
            // Returns before wn_init, so the text screen is never opened for the usage text.
            print_usage();
            return 0;
        default: break;
        }
    }

    wn_init();
    hide_cursor();
    wn_retrace(0);
    if (listing_argument != nullptr && !ask_listing_name(listing_argument->c_str())) {
        wn_exit();
        return 0;
    }
    main_menu(listing_argument != nullptr);
    wn_exit();
    return 0;
}

} // namespace zintu
