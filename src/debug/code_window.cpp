#include "debug/code_window.h"

namespace zintu {

CodeWindowState code_window;

// The code window's screen and run keys come with the script engine.
void open_code_window() {}

} // namespace zintu
