#include "memory/memory_window.h"

namespace zintu {

// The memory dump and edit window is not built yet.
void ask_dump_address() {}

} // namespace zintu
