// Placeholders for the chip subsystem while it is being built; each goes as its real
// file lands.
#include "chip/chip_access.h"
#include "chip/hardware_config.h"
#include "chip/register_file.h"
#include "chip/register_table.h"
#include "chip/register_window.h"

namespace zintu {

// Every entry is zero: titles are null and widths are 0, so a loop over a register's bytes does
// nothing.
std::array<RegisterDef, register_count> register_table{};
// All pointers here and in bit_descriptions are null, so they must not be handed to string
// functions.
const char* const register_mnemonics[register_count] = {};
const char* const bit_descriptions[single_byte_register_count][8] = {};
void reset_register_table() { register_table = {}; }

// chip_access.cpp defines the same names, and a program may hold one definition of each, so the
// two cannot be linked together.
ChipState chip;
void write_register(int, uint32_t) {}
// Neither updates last_low_byte nor calls the read observer.
uint32_t read_register(int) { return 0; }
uint32_t read_all_registers() { return 0; }

RegisterWindowState register_window_state;
RegisterWindowState::RegisterWindowState() : search_text("                    ") {}
int register_window() { return 99; }
void edit_register(int) {}
// Returning the index it was given leaves the caller where it stood.
int search_bit_descriptions(int current) { return current; }

int hardware_config() { return 99; }
void setup_dma_channel(int) {}
void reset_hardware_config_state() {}

RegisterFileState register_files;
// Gives back the stored name without asking for one.
const char* ask_register_file_name(const char*) { return register_files.register_file_name; }
void load_register_file(const char*) {}
void save_register_file(const char*) {}
void chip_reset() {}

} // namespace zintu
