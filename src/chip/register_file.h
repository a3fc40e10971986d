#pragma once
// Register dump files and the chip's reset values (zt00.rst): what their lines mean and
// do. The dialogs that ask for a name and report a file that fails are
// chip_window/register_file_dialogs.h.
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

constexpr const char* reset_file_name = "zt00.rst";

// Applies a register file's lines; false when it cannot be read. Nothing before it is
// kept to go back to.
bool apply_register_file(const char* name);
// Whether the name holds nothing, or only lines a register file holds (so a save may
// replace it without asking).
bool register_dump_or_nothing(const char* name);
enum class DumpWrite { written, cannot_open, not_a_regular_file, cannot_write };
// Writes every register and setting to the file, beside the old one until complete.
DumpWrite write_register_dump(const char* name);
// The reset values: zt00.rst's lines where it is found (true), else the shipped ones
// built into the program (false).
bool apply_reset_lines();

} // namespace zintu
