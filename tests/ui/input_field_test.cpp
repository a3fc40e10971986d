/*
 * Pins how the one-line input field answers keys, both on the screen and in the text it returns.
 * Keys and checks are queued in the harness before the call to edit, which works through them in
 * order while the field waits for input. After the call the tests look at the buffer, where places
 * shown as fill come back as blanks. Keys typed ahead are lost after a refused key, so a key that
 * must still arrive after one is queued with later.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "screen/video.h"
#include "screen/window.h"
#include "support/harness.h"
#include "ui/field_on_screen.h"
#include "ui/input_field.h"

namespace zintu {
namespace {

using test::Harness;

class InputField : public test::FieldOnScreen {
protected:
    int edit(const char* templ, char fill, const char* value, const char* help = "some help") {
        // The field writes its result over the buffer it starts from, so the value is copied in
        // first; it must fit there with its terminating zero.
        std::strcpy(buffer, value);
        return input_field(w, row, 0, "P> ", templ, fill, 0x07, buffer, help);
    }

    // Checks where the cursor stands when the program next reads a key.
    void expect_cursor_at(int position, int start_line = 4) {
        // Captured by copy, because the check runs inside a later edit, when this call's
        // parameters are gone.
        h.then([=, this] {
            EXPECT_EQ(get_cursor(0).row, row);
            EXPECT_EQ(get_cursor(0).col, field_col + position);
            EXPECT_EQ(hardware_cursor().start_line, start_line);
        });
    }
    void expect_field(const std::string& shown) {
        h.then([=, this] { EXPECT_EQ(h.text(row, field_col, int(shown.size())), shown); });
    }

};

TEST_F(InputField, TypingClearsTheRestOfTheRunUpToALiteral) {
    expect_field("D000:0000");
    expect_cursor_at(0);
    h.type("1");
    expect_field("1   :0000");
    expect_cursor_at(1);
    // From position 1 two steps reach 3, the end of the first run; the next step lands on 5, as
    // position 4 is the colon.
    h.press({key::right, key::right});
    expect_cursor_at(3);
    h.press(key::right);
    expect_cursor_at(5);  // over the colon
    h.press(key::enter);
    EXPECT_EQ(edit("tttt:tttt", '_', "D000:0000"), input_enter);
    EXPECT_STREQ(buffer, "1   :0000");
}

TEST_F(InputField, EmptyValueShowsFillAndReturnsTypedTextPaddedWithBlanks) {
    h.then([&] {
        EXPECT_EQ(h.text(row, 0, 3), "P> ");
        EXPECT_TRUE(h.attr_span(row, 0, 3, 0x70));
        EXPECT_TRUE(h.attr_span(row, field_col, 12, 0x07));
    });
    h.type("ab").press(key::enter);
    EXPECT_EQ(edit("tttttttttttt", ' ', ""), input_enter);
    EXPECT_STREQ(buffer, "ab          ");
}

TEST_F(InputField, BackspaceShowsFillButReturnsBlank) {
    h.type("12");
    h.press(key::backspace);
    expect_field("1_  ");
    expect_cursor_at(1);
    h.press(key::enter);
    edit("tttt", '_', "");
    EXPECT_STREQ(buffer, "1   ");  // typing the 1 had cleared the rest to blanks
}

TEST_F(InputField, TypingPastTheEndBeepsWithUpperHalfCursorAndBackspaceErasesTheLast) {
    h.type("abc");
    expect_cursor_at(2, 4);  // past the end the cursor sits on the last position
    h.type("d");
    h.then([&] {
        EXPECT_EQ(hardware_cursor().start_line, 0);
        EXPECT_EQ(hardware_cursor().end_line, 4);
        EXPECT_EQ(h.console().bells, 1);
    });
    // Queued with later because refusing the d drops whatever was typed ahead. The backspace then
    // erases the c under the cursor, not the b before it.
    h.later(key::backspace);
    expect_field("ab_");
    expect_cursor_at(2, 0);
    h.press(key::enter);
    edit("ttt", '_', "");
    EXPECT_STREQ(buffer, "ab ");
}

TEST_F(InputField, TypedAheadKeysAreLostAfterARefusedKey) {
    h.type("ab").press(key::tab).type("xy").press(key::enter);
    // With Enter gone, the field asks for a key the script no longer has, and the harness throws
    // instead of letting edit return.
    EXPECT_THROW(edit("ttt", '_', ""), ScriptFinished) << "the Enter typed ahead was lost too";
    EXPECT_EQ(h.text(row, field_col, 3), "ab ");
}

TEST_F(InputField, EndGoesToTheLastPositionWhereTypingReplacesIt) {
    h.press(key::end);
    expect_cursor_at(8);
    h.type("7");
    expect_field("D000:0007");
    expect_cursor_at(8);
    h.press(key::enter);
    edit("tttt:tttt", '_', "D000:0000");
    EXPECT_STREQ(buffer, "D000:0007");
    EXPECT_EQ(h.console().bells, 0);
}

TEST_F(InputField, EmptyTemplateTakesEndAndKeysWithoutLeavingIt) {
    h.press({key::end, key::home, key::left, key::right, key::end});
    expect_cursor_at(0);  // on the field's place, not back on the prompt
    h.type("7");
    // The 7 has no position to go to, so the keys after it must not be typed ahead.
    h.later(key::backspace).later(key::del).later(key::enter);
    EXPECT_EQ(edit("", '_', "abc"), input_enter);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(h.text(row, 0, 4), "P>  ") << "nothing was written beside the prompt";
}

// Esc differs from Enter only in the return value here: the buffer is overwritten too, so a caller
// that wants the old text must keep its own copy.
TEST_F(InputField, EscReturnsTheEditedText) {
    h.type("5").press(key::esc);
    EXPECT_EQ(edit("tttt", '_', "D800"), input_escape);
    EXPECT_STREQ(buffer, "5   ");
}

TEST_F(InputField, DelBlanksTheRunUnderTheCursorAndStays) {
    h.press({key::right, key::del});
    expect_field("D   :0000");
    expect_cursor_at(1);
    h.press(key::enter);
    edit("tttt:tttt", '_', "D800:0000");
    EXPECT_STREQ(buffer, "D   :0000");
}

// Clearing stops at the T, so the c behind it survives as well, although its own place is a small
// t.
TEST_F(InputField, CapitalTIsNeverClearedByTypingBeforeIt) {
    h.type("9").press(key::enter);
    edit("tTt", '_', "abc");
    EXPECT_STREQ(buffer, "9bc");
}

TEST_F(InputField, HomeLeftAndRightMoveOverEditablePositionsOnly) {
    h.press({key::end, key::left});
    expect_cursor_at(7);
    h.press({key::left, key::left, key::left});
    expect_cursor_at(3);  // the colon is passed over
    h.press(key::home);
    expect_cursor_at(0);
    h.press({key::left, key::enter});  // nothing before the first position
    edit("tttt:tttt", '_', "D000:0000");
    EXPECT_STREQ(buffer, "D000:0000");
}

TEST_F(InputField, ControlCharactersBeepAndExtendedKeysDoNothing) {
    // Extended keys have a zero low byte, as in 0x3C00, and are ignored without a beep.
    h.press({key::up, key::pgdn, 0x3C00 /* F2 */});
    h.then([&] { EXPECT_EQ(h.console().bells, 0); });
    h.press(test::ctrl_key('a'));
    h.then([&] { EXPECT_EQ(h.console().bells, 1); });
    h.later(key::enter);
    edit("tt", '_', "12");
    EXPECT_STREQ(buffer, "12");
}

TEST_F(InputField, F1ShowsTheHelpLineUntilAKey) {
    h.press(key::f1);
    h.then([&] {
        EXPECT_EQ(h.text(24, 0, 9), "some help");
        EXPECT_EQ(h.attr_at(24, 0), 0x70);
    });
    // Had this space reached the field, it would have replaced the 1 and cleared the 2.
    h.press(key::space);  // closes the help line only
    h.press(key::enter);
    edit("tt", '_', "12");
    EXPECT_STREQ(buffer, "12");
    EXPECT_NE(h.text(24, 0, 9), "some help");
}

TEST_F(InputField, F1WithoutUsableHelpShowsNothing) {
    // 81 characters are one more than a screen line holds. The x lands in the field at once, which
    // shows that no help line was waiting for a key.
    for (std::string help : {std::string(), std::string(81, 'h')}) {
        h.press(key::f1).type("x").press(key::enter);
        edit("tt", '_', "12", help.c_str());
        EXPECT_STREQ(buffer, "x ");
    }
}

TEST_F(InputField, LeavingRestoresCursorShapeAndFollowFlag) {
    // Parked away from the field's row, so a restored position cannot be mistaken for one the
    // editing left behind.
    set_cursor(0, 9, 9);
    h.press(key::enter);
    edit("tt", '_', "");
    EXPECT_EQ(get_cursor(0).row, 9);
    EXPECT_EQ(get_cursor(0).col, 9);
    EXPECT_EQ(hardware_cursor().start_line, 6);
    EXPECT_EQ(hardware_cursor().end_line, 7);
    EXPECT_FALSE(w->sync);
}

TEST_F(InputField, ShortValueLeavesTheRestOfTheFieldEmpty) {
    h.press(key::enter);
    edit("tttt", '_', "ab");
    EXPECT_STREQ(buffer, "ab  ");
}

} // namespace
} // namespace zintu
