#pragma once

namespace zintu {

void list_breakpoints();

} // namespace zintu
