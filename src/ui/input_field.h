#pragma once
// A one-line prompt with an edit field shaped by a template: t and T are editable
// positions (typing clears the run of t after the cursor), anything else is literal.
#include "screen/window.h"

namespace zintu {

constexpr int input_enter = 13;
constexpr int input_escape = 27;

// Returns 13 for Enter, 27 for Esc (the buffer holds the edited text either way, fill
// characters turned into blanks), 0 when the window could not come to the top.
int input_field(WindowHandle window, int row, int col, const char* prompt, const char* templ, char fill,
                int attr, char* buffer, const char* help);

// The same field over a template longer than its room on the screen: `shown` positions
// are drawn, and the view moves sideways to keep the cursor in it. End goes just past
// the text (the last position when the text fills the field).
int input_field(WindowHandle window, int row, int col, const char* prompt, const char* templ, char fill,
                int attr, char* buffer, const char* help, int shown);

// The longest file name a name field takes: a Linux path component's limit.
constexpr int longest_file_name = 255;

} // namespace zintu
