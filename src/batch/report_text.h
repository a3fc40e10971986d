#pragma once
// A text for one line of a report on a terminal: line ends, tabs and other control
// bytes written as escapes ("\n", "\t", "\x1b"), so a name holding them stays on its
// line and sends the terminal nothing.
#include <string>

namespace zintu {

std::string one_line(const std::string& text);

} // namespace zintu
