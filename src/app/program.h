#pragma once
#include <string>
#include <vector>

namespace zintu {

// The whole program: command line, start-up, the menu bar until eXit. args[0] is the
// program's name. Returns the exit status.
int program_main(const std::vector<std::string>& args);

// Puts every part of the program back as at start-up (the machine is the caller's).
void reset_program_state();

} // namespace zintu
