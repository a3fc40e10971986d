#pragma once
// Loading, saving and the chip reset as the user asks for them: the name asked for in a
// window, a file that fails told in a message box (chip/register_file.h does the work).

namespace zintu {

const char* ask_register_file_name(const char* verb);
void load_register_file(const char* name);
void save_register_file(const char* name);
// The reset values applied and the registers read again as at a stop.
void chip_reset();

} // namespace zintu
