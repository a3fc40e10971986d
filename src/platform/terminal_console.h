#pragma once
#include <memory>

#include "platform/console.h"

namespace zintu {

// The console on the terminal the program was started from.
std::unique_ptr<Console> make_terminal_console();

} // namespace zintu
