/*
 * Hands back Enter without blocking, and lets terminate end the whole process.
 */
#include "batch/headless_console.h"

#include <cstdlib>

#include "platform/keys.h"

namespace zintu {

uint16_t HeadlessConsole::take_key() { return key::enter; }

void HeadlessConsole::terminate(int status) { std::exit(status); }

} // namespace zintu
