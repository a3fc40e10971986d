#pragma once
// The screen the field tests edit on: row 1 of a borderless window at the top of the
// screen, the field after the prompt "P> ".
#include <gtest/gtest.h>

#include "screen/window.h"
#include "support/harness.h"

namespace zintu::test {

class FieldOnScreen : public ::testing::Test {
protected:
    static constexpr int row = 1;
    static constexpr int field_col = 3;  // after the prompt "P> "

    void SetUp() override {
        h.start_screen();
        w = wn_open(page_no_border, 0, 0, 80, 3, 0x70, 0x70);
    }

    Harness h;
    WindowHandle w = nullptr;
    char buffer[256] = {};  // room for the longest template, a path
};

} // namespace zintu::test
