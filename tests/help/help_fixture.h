#pragma once
// Help files written into a fresh working folder, the program started with keys that
// open a topic, and the page window read back row by row.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "help/help_index_builder.h"
#include "support/harness.h"
#include "support/temp_folder.h"

namespace zintu::test {

constexpr const char* footer_more = " Esc to quit help, PgUp for previous screen, any other key to continue...";
constexpr const char* footer_last = " End of help, PgUp for previous screen, any other key to continue...";

inline void write_file(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
}

// A topic tagged %name% with its pages split by ".cp" and ended by "*END*".
inline std::string help_topic(const std::string& name, const std::vector<std::vector<std::string>>& pages) {
    std::string text = "%" + name + "%\n";
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) text += ".cp\n";
        for (const std::string& line : pages[p]) text += line + "\n";
    }
    return text + "*END*\n";
}

class HelpTest : public ::testing::Test {
protected:
    // The help text, with the index the project's tool makes of it (faults and all).
    void write_help(const std::string& text) {
        write_file("zt.hlp", text);
        write_file("zt.ndx", build_help_index(text).index);
    }

    // Help on the bar, then the topic's hot key (g for %started%).
    Harness& open_topic(char hot_key) { return h.press({letter_key('h'), letter_key(hot_key)}); }

    // Runs the program through all queued keys and checks; fails when the program ended
    // before the last check was reached.
    void run_all() {
        bool reached = false;
        h.then([&] { reached = true; });
        h.run();
        EXPECT_TRUE(reached) << "the program ended before the last key\n" << h.screen_dump();
    }

    // Row r of the page window, blanks at its end dropped.
    std::string row(int r) const {
        std::string s = h.text(r + 1, 1, 78);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string footer() const { return row(22); }
    // The page window covers the whole screen while it is open.
    bool page_open() const { return h.char_at(0, 0) == 201 && h.char_at(24, 79) == 188 && h.attr_at(0, 0) == 0x17; }

    TempFolder folder;
    Harness h;
};

} // namespace zintu::test
