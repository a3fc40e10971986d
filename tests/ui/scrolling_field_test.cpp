// A field whose template is longer than its room on the screen: the view moves sideways
// with the cursor, and the whole text comes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/video.h"
#include "screen/window.h"
#include "support/harness.h"
#include "ui/field_on_screen.h"
#include "ui/input_field.h"

namespace zintu {
namespace {

using test::Harness;

class ScrollingField : public test::FieldOnScreen {
protected:
    static constexpr int shown = 12;

    int edit(const std::string& value, int length = 40) {
        templ = std::string(size_t(length), 't');
        std::strcpy(buffer, value.c_str());
        return input_field(w, row, 0, "P> ", templ.c_str(), '_', 0x07, buffer, "help", shown);
    }

    // The field's 12 places and the cell after them, and where the cursor stands, when
    // the program next reads a key.
    void expect_view(const std::string& places, int cursor_place) {
        h.then([=, this] {
            EXPECT_EQ(h.text(row, field_col, shown), places);
            EXPECT_EQ(h.char_at(row, field_col + shown), ' ') << "drawn beyond the field's places";
            EXPECT_EQ(get_cursor(0).col, field_col + cursor_place);
        });
    }

    std::string templ;
};

TEST_F(ScrollingField, TypingOnScrollsTheTextAndKeepsAllOfIt) {
    h.type("abcdefghijk");
    expect_view("abcdefghijk ", 11);
    h.type("l");
    expect_view("bcdefghijkl ", 11);  // the next place is past the view: it follows
    h.type("mnop");
    expect_view("fghijklmnop ", 11);
    h.press(key::enter);
    EXPECT_EQ(edit(""), input_enter);
    EXPECT_EQ(std::string(buffer), "abcdefghijklmnop" + std::string(24, ' '));
}

TEST_F(ScrollingField, HomeEndAndTheArrowsBringTheCursorIntoView) {
    std::string name = "/home/user/scripts/disk-test.rst";  // 32 characters
    expect_view("/home/user/s", 0);
    h.press(key::end);
    expect_view("sk-test.rst_", 11);  // just past the text, where typing goes on
    h.press(key::right);
    expect_view("k-test.rst__", 11);
    h.press(key::home);
    expect_view("/home/user/s", 0);
    h.press({key::end, key::left});
    expect_view("sk-test.rst_", 10);
    h.press(key::backspace);
    expect_view("sk-test.r_t_", 9);
    h.type("x").press(key::enter);
    edit(name);
    EXPECT_EQ(std::string(buffer), "/home/user/scripts/disk-test.rx" + std::string(9, ' '));
}

TEST_F(ScrollingField, AFullFieldEndsOnItsLastPlaceAndRefusesMore) {
    h.press(key::end);
    expect_view("901234567890", 11);
    h.type("z");
    expect_view("90123456789z", 11);
    h.type("y");
    h.then([&] { EXPECT_EQ(h.console().bells, 1); });
    h.later(key::enter);
    edit("1234567890123456789012345678901234567890");
    EXPECT_EQ(std::string(buffer), "123456789012345678901234567890123456789z");
}

TEST_F(ScrollingField, TakesTheLongestFileName) {
    std::string longest(size_t(longest_file_name), 'n');
    h.type(longest).press(key::enter);
    EXPECT_EQ(edit("", longest_file_name), input_enter);
    EXPECT_EQ(std::string(buffer), longest);
    EXPECT_EQ(h.console().bells, 0);
}

} // namespace
} // namespace zintu
