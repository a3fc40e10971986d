#pragma once

namespace zintu {

void ask_dump_address();

} // namespace zintu
