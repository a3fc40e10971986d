#include "app/program.h"

#include <cstdio>

#include "build_info.h"

#include "app/load_window.h"
#include "app/main_menu.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "ui/ui_state.h"

namespace zintu {

namespace {

void print_usage() {
    std::printf("%s Command line options:\n\n", version_string);
    std::printf("M,m        = Mono Screen Option\n");
    std::printf("L,l        = Use linear addresses when displaying memory\n");
    std::printf("-filename  = Compiled list file\n");
}

// --help: the usage text, then the two options told whole.
void print_help() {
    print_usage();
    std::printf("--help     = These lines\n");
    std::printf("--version  = The program's version\n");
}

} // namespace

// The single entry point: every owner is defined through ZINTU_PROGRAM_OWNER beside its
// declaration, which registers how it is put back.
void reset_program_state() { reset_program_owners(); }

int program_main(const std::vector<std::string>& args) {
    const std::string* listing_argument = nullptr;
    for (size_t i = 1; i < args.size(); ++i) {
        // The two long options are told whole: any other dash names a listing.
        if (args[i] == "--help") {
            print_help();
            return 0;
        }
        if (args[i] == "--version") {
            std::printf("zintu %s\n", ZINTU_VERSION);
            return 0;
        }
        switch (args[i].empty() ? '\0' : args[i][0]) {
        case 'M':
        case 'm': ui.mono_mode = 1; break;
        case 'L':
        case 'l': ui.linear_addresses = 1; break;
        case '-': listing_argument = &args[i]; break;
        case '?':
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
        return 1;  // the listing asked for is not there: a failure, not a normal end
    }
    main_menu(listing_argument != nullptr);
    wn_exit();
    return 0;
}

} // namespace zintu
