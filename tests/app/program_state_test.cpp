// A fresh program starts clean: every owner of program-wide state is registered where
// it is defined and put back by reset_program_state(), and no owner escapes that.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/program.h"
#include "chip/chip_access.h"
#include "chip/register_file.h"
#include "chip/register_table.h"
#include "chip_window/register_window.h"
#include "debug/breakpoints.h"
#include "debug/code_window.h"
#include "debug/listing_search.h"
#include "help/help_viewer.h"
#include "listing/loader.h"
#include "memory/memory_watches.h"
#include "memory/memory_window.h"
#include "platform/program_owner.h"
#include "screen/video.h"
#include "screen/window.h"
#include "support/harness.h"
#include "ui/ui_state.h"

namespace zintu {

// An owner as one added later would be: defined and registered in one line, listed nowhere.
struct LateOwnerState {
    // A start value other than zero tells a reset to the initialisers from plain clearing; the
    // vector adds a member that owns memory.
    int value = 3;
    std::vector<int> history;
};
ZINTU_PROGRAM_OWNER(LateOwnerState, late_owner);

namespace {

using test::Harness;

TEST(FreshProgram, EveryOwnerChangedBeforeIsBackAtItsStart) {
    // Declared outside the block because the handle is still needed once the first Harness is
    // gone, to ask whether its window was closed.
    WindowHandle left_open = nullptr;
    {
        // Each value set below differs from the start value checked further down; one equal to it
        // would pass without any reset. The block ends this Harness before the next one is made.
        Harness used;
        used.start_screen();
        ui.mono_mode = 1;
        ui.linear_addresses = 1;
        main_menus.main_bar.current = 4;
        chip.chip_base = 0x0340;
        chip.chip_mem_mapped = 0;
        register_table[0].last_low_byte = 0x5A;
        register_window_state.search_text[0] = 'X';
        register_files.poll_speed = 9;
        std::strcpy(register_files.register_file_name, "OLD.RST");
        listing.line_count = 12;
        listing.emit_ptr.offset = 0x100;
        code_window.top_line = 40;
        code_window.loop_counter = 7;
        breakpoints.breakpoint_slots[2].line = 30;
        std::strcpy(listing_search.listing_search_text, "SELECT");
        memory_window.fill_step = 0x22;
        memory_watches.count = 3;
        register_window_state.show_changes = true;
        help_viewer.help_ready = 1;
        set_cursor(0, 3, 9);
        set_cursor_shape(0, 0, 4);
        left_open = wn_open(page_no_border, 2, 2, 10, 3, 0x07, 0x07);
        // The window must really have opened, or finding it not open at the end would prove
        // nothing.
        ASSERT_NE(left_open, nullptr);
        late_owner.value = 8;
        late_owner.history = {1, 2};
    }

    // Making a Harness is what starts the program afresh; the test does not call the reset itself.
    Harness fresh;
    EXPECT_EQ(ui.mono_mode, 0);
    EXPECT_EQ(ui.linear_addresses, 0);
    EXPECT_EQ(main_menus.main_bar.current, 0);
    // Six bar words counted from 0 make 5 the last; a plain MenuRecord{} would have 0 here.
    EXPECT_EQ(main_menus.main_bar.last, 5) << "the menus are set up again, not zeroed";
    EXPECT_EQ(chip.chip_base, 0xD800);
    EXPECT_EQ(chip.chip_mem_mapped, 1);
    EXPECT_EQ(register_table[0].last_low_byte, 0);
    EXPECT_EQ(register_table[0].chip_offset, 0x14) << "the table is put back to its start value";
    EXPECT_EQ(register_window_state.search_text[0], ' ');
    EXPECT_EQ(register_files.poll_speed, 1);
    EXPECT_STREQ(register_files.register_file_name, "");
    EXPECT_EQ(listing.line_count, 0);
    EXPECT_EQ(listing.emit_ptr.offset, 0);
    EXPECT_EQ(code_window.top_line, 1);
    EXPECT_EQ(code_window.loop_counter, 0);
    EXPECT_EQ(breakpoints.breakpoint_slots[2].line, 0);
    EXPECT_STREQ(listing_search.listing_search_text, "");
    EXPECT_EQ(memory_window.fill_step, 0x11);
    EXPECT_EQ(memory_watches.count, 0u);
    EXPECT_FALSE(register_window_state.show_changes);
    EXPECT_EQ(help_viewer.help_ready, 0);
    EXPECT_EQ(hardware_cursor().row, 0);
    EXPECT_EQ(hardware_cursor().col, 0);
    EXPECT_EQ(hardware_cursor().start_line, 6);
    EXPECT_FALSE(wn_is_open(left_open));
    EXPECT_EQ(late_owner.value, 3) << "an owner registered where it is defined needs no list";
    EXPECT_TRUE(late_owner.history.empty());
}

TEST(FreshProgram, OwnersDefinedInAnyFileAreRegistered) {
    // The names are looked up one by one, so their order does not matter and further owners can be
    // added without touching this list.
    std::vector<std::string> names = program_owner_names();
    for (const char* name : {"ui", "main_menus", "video", "windows", "chip", "register_table", "config_state", "register_files",
                             "register_window_state", "listing", "code_window", "breakpoints", "listing_search",
                             "memory_window", "memory_watches", "help_viewer", "late_owner"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// A file that cannot be opened gives an empty string, not an error.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An owner defined as a plain global must at least be put back by hand; one that is
// neither registered nor put back would survive from one program to the next.
TEST(FreshProgram, NoOwnerIsDefinedWithoutBeingPutBack) {
    std::string program = file_text(std::filesystem::path(ZINTU_SOURCE_DIR) / "app/program.cpp");
    // The function is found by the exact text of its first line, so rewording that line fails the
    // ASSERT. Its body ends at the first closing brace in column 0; braces of inner blocks do not
    // cut it short as long as they are indented.
    size_t body = program.find("void reset_program_state() {");
    ASSERT_NE(body, std::string::npos);
    std::string reset_body = program.substr(body, program.find("\n}", body) - body);

    // Matches a definition that starts its line and whose type name ends in State, such as UiState
    // ui; or static UiState ui{}; in any source. A ZINTU_PROGRAM_OWNER line does not match, nor
    // does an extern declaration or an indented member, so what is found here was defined without
    // being registered.
    const std::regex plain_owner(R"(^(?:static\s+)?([A-Z]\w*State)\s+(\w+)\s*(?:\{\s*\})?;)", std::regex::multiline);
    int sources_read = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZINTU_SOURCE_DIR)) {
        if (entry.path().extension() != ".cpp") continue;
        std::string text = file_text(entry.path());
        ++sources_read;
        for (std::sregex_iterator m(text.begin(), text.end(), plain_owner), end; m != end; ++m) {
            // For UiState ui, the reset body is searched for "ui = ", and the defining file's
            // whole text for "ui = UiState{}"; either one is enough.
            std::string type = (*m)[1], name = (*m)[2];
            // Listed in reset_program_state(), or put back by a reset function of its own file.
            bool put_back = reset_body.find(name + " = ") != std::string::npos ||
                            text.find(name + " = " + type + "{}") != std::string::npos;
            EXPECT_TRUE(put_back) << type << " " << name << " in " << entry.path().filename().string()
                << " is put back by nobody: define it with ZINTU_PROGRAM_OWNER(" << type << ", " << name << ");";
        }
    }
    // A walk that met no .cpp file would otherwise pass with nothing checked.
    EXPECT_GT(sources_read, 0) << "the sources were not found at " << ZINTU_SOURCE_DIR;
}

} // namespace
} // namespace zintu
