#pragma once
// Register dump files and the chip reset from zt00.rst.
#include <cstdint>

namespace zintu {

struct RegisterFileState {
    char register_file_name[13] = "";
    int16_t poll_speed = 1;
};

extern RegisterFileState register_files;

const char* ask_register_file_name(const char* verb);
void load_register_file(const char* name);
void save_register_file(const char* name);
void chip_reset();

} // namespace zintu
