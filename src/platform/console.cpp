/*
 * Holds a borrowed pointer to the program's console; console() aborts until install_console has
 * supplied one.
 */
#include "platform/console.h"

#include <cstdlib>

namespace zintu {

namespace {
Console* installed_console = nullptr;
}

void install_console(Console* console) { installed_console = console; }

Console& console() {
    if (installed_console == nullptr) std::abort();  // start-up installs one first
    return *installed_console;
}

} // namespace zintu
