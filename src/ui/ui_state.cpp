/*
 * Provides the ui object that the header declares as extern.
 */
#include "ui/ui_state.h"

#include "platform/program_owner.h"

namespace zintu {

ZINTU_PROGRAM_OWNER(UiState, ui);

} // namespace zintu
