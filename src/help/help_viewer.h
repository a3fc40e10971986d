#pragma once

namespace zintu {

void help_menu();

} // namespace zintu
