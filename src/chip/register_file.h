#pragma once
// Register dump files and the chip reset from zt00.rst.
#include <cstdint>

namespace zintu {

// Told, one line at a time ("regs.rst:3: SFBX is no register; ..."), what a register
// file holds that cannot do what it says: a name that is no register or setting, a
// value too wide for its register. The lines still have the effect the format gives
// them; the debugger installs no reporter.
using RegisterFileReporter = void (*)(const char* text);

struct RegisterFileState {
    char register_file_name[256] = "";  // a path of up to 255 characters
    int16_t poll_speed = 1;
    RegisterFileReporter reporter = nullptr;
};

extern RegisterFileState register_files;

const char* ask_register_file_name(const char* verb);
void load_register_file(const char* name);
void save_register_file(const char* name);
void chip_reset();

} // namespace zintu
