#pragma once
// zintu's host program (ZINTU_HOST=FILE.lua): the Lua host zintu-run runs, heard at
// the debugger's stops. Before the first start after a load it runs on_start (a resume
// there loads DSP, as the start then begins there); after a stop's boxes close it runs
// on_stop and applies the answer (registers and memory as it wrote them, DSP loaded as
// D loads it), shown in one line ("host: resumed at wait_reselect"). The chip does not
// start: the user's next start key does. Each load starts the program afresh. Timers
// (after_us) fire only in zintu-run, where the chip's time runs on its own.
#include <string>

namespace zintu {

// Checks the program (a syntax error is "FILE:LINE: what") and installs it in the run
// core and the stop analysis; false, with the error, when it cannot be used.
bool install_debugger_host(const std::string& path, std::string& error);
void remove_debugger_host();

} // namespace zintu
