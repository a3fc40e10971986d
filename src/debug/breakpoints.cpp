#include "debug/breakpoints.h"

namespace zintu {

// Breakpoints are planted from the code window, which comes with the script engine.
void list_breakpoints() {}

} // namespace zintu
