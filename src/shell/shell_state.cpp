#include "shell/shell_state.h"

#include "platform/program_owner.h"

namespace zintu {

// Its menus are set up by ShellState::ShellState() beside the menu tables in main_menu.cpp.
ZINTU_PROGRAM_OWNER(ShellState, shell);

} // namespace zintu
