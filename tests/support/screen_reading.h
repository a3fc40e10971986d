#pragma once
// The debugger's screen read back in its fixed places: the register window's values
// and the message box, as the tests that drive the program by keys check them.
#include <string>
#include <vector>

#include "support/harness.h"

namespace zintu::test {

// The hex digits the register window shows for register `index` (of the register table).
std::string register_value_shown(const Harness& h, int index);

// The message box: its rows trimmed at the right, joined by '\n', the empty rows at its
// end left out.
std::string message_box_text(const Harness& h);

// A key 'x' held until a message box shows this text; the whole box is kept in boxes.
void close_message_box(Harness& h, const std::string& text, std::vector<std::string>& boxes);

} // namespace zintu::test
