#include "help/help_viewer.h"

namespace zintu {

// The help viewer is not built yet.
void help_menu() {}

} // namespace zintu
