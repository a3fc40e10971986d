#include "chip/register_file.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "chip/chip_access.h"
#include "chip/dma_channel.h"
#include "chip/register_table.h"
#include "chip/shipped_reset.h"
#include "platform/dos.h"
#include "platform/history.h"
#include "platform/number_parser.h"
#include "platform/program_files.h"
#include "platform/program_owner.h"
#include "ui/ui_state.h"  // version_string

namespace zintu {

ZINTU_PROGRAM_OWNER(RegisterFileState, register_files);

namespace {

constexpr int line_size = 256;     // a line is read up to 255 characters
constexpr int key_limit = 10;      // characters of a key that are looked at
constexpr int key_too_long = 9;    // a key this long names nothing
constexpr const char* dump_header = ";VKM SIOP Register Dump file";  // the first line a save writes

// The settings a key can name before the registers, in lookup order.
enum Setting { setting_speed, setting_dma, setting_io_map, setting_mem_map, setting_count };
const char* const setting_names[setting_count] = {"SPEED", "DMA", "IO_MAP", "MEM_MAP"};
constexpr int no_meaning = -1;

// The first of the settings and then the register mnemonics that contains the key:
// a setting's number, or setting_count + k for register k, or no_meaning.
int meaning_of(const char* key) {
    for (int s = 0; s < setting_count; ++s)
        if (std::strstr(setting_names[s], key) != nullptr) return s;
    for (int k = 0; k < register_count; ++k)
        if (std::strstr(register_mnemonics[k], key) != nullptr) return setting_count + k;
    return no_meaning;
}

void apply(int meaning, int32_t value) {
    uint16_t low16 = uint16_t(uint32_t(value) & 0xFFFF);
    switch (meaning) {
    case setting_speed: register_files.poll_speed = int16_t(low16); break;
    case setting_dma: setup_dma_channel(low16); break;
    case setting_io_map:
        chip.chip_mem_mapped = 0;
        chip.chip_base = low16;
        break;
    case setting_mem_map:
        chip.chip_mem_mapped = 1;
        chip.chip_base = low16;
        break;
    default: {
        int k = meaning - setting_count;
        write_register(k, uint32_t(value));
        read_register(k);
        break;
    }
    }
}

// The key at p: up to 10 characters before a blank, "=" or the line's end, in upper
// case. Returns its length.
int key_at(const char* p, char (&key)[key_limit + 1]) {
    int n = 0;
    while (n < key_limit && p[n] != '\0' && p[n] != '\n' && p[n] != ' ' && p[n] != '=') {
        key[n] = char(std::toupper(uint8_t(p[n])));
        ++n;
    }
    key[n] = '\0';
    return n;
}

// Where a line stands, for the reports of what it could not do.
struct LineSource {
    const char* file;
    int line;
};

void report(const LineSource& at, const std::string& what) {
    if (register_files.reporter == nullptr) return;
    register_files.reporter((std::string(at.file) + ":" + std::to_string(at.line) + ": " + what).c_str());
}

// A register takes the low bytes of a value; a value that needs more of them than the
// register has is worth a word. A negative value fits when it fits as a signed one.
bool fits_register(int k, int32_t value) {
    int bits = 8 * register_table[size_t(k)].width;
    if (bits >= 32) return true;
    return int64_t(value) < (int64_t(1) << bits) && int64_t(value) >= -(int64_t(1) << (bits - 1));
}

// The text of a word in the line: up to a blank, ";" or the line's end.
std::string word_at(const char* p) {
    size_t n = std::strcspn(p, " ;\r\n");
    return std::string(p, n);
}

// One line: blanks, a key, anything, "=", blanks, a number. Only the space is a blank.
void apply_line(const char* line, const LineSource& at) {
    const char* p = line;
    while (*p == ' ') ++p;
    if (*p == ';') return;
    char key[key_limit + 1];
    int n = key_at(p, key);
    const char* equals = std::strchr(p + n, '=');
    if (equals == nullptr) return;
    std::string name(p, std::strcspn(p, " ="));
    int meaning = n >= key_too_long ? no_meaning : meaning_of(key);
    if (meaning == no_meaning) {
        report(at, name + " is no register; the line is passed over");
        return;
    }
    const char* number = equals + 1;
    while (*number == ' ') ++number;
    int32_t value = parse_number(number);
    int k = meaning - setting_count;
    if (k >= 0 && !fits_register(k, value)) {
        int bits = 8 * register_table[size_t(k)].width;
        char written[16];
        std::snprintf(written, sizeof written, "0x%X", uint32_t(value) & ((1u << bits) - 1));
        report(at, name + " = " + word_at(number) + " is too wide for the register's " + std::to_string(bits) +
                       " bits; " + written + " is written");
    }
    apply(meaning, value);
}

// Reads the next line of at most 255 characters; `cut` tells that the line goes on
// beyond them.
bool next_line(char (&line)[line_size], bool& cut, std::FILE* file) {
    line[line_size - 1] = 1;  // read_text_line ends a full-length read with the terminator here
    if (!read_text_line(line, line_size, file)) return false;
    cut = line[line_size - 1] == '\0' && line[line_size - 2] != '\n';
    return true;
}

void skip_rest_of_line(std::FILE* file) {
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
    }
}


// Whether a line is one a register file holds: blank, a comment, or a key that names
// a setting or a register, with its "=".
bool register_file_line(const char* line) {
    const char* p = line;
    while (*p == ' ') ++p;
    if (*p == ';' || *p == '\n' || *p == '\0') return true;
    char key[key_limit + 1];
    int n = key_at(p, key);
    return n > 0 && n < key_too_long && std::strchr(p + n, '=') != nullptr && meaning_of(key) != no_meaning;
}

} // namespace

bool register_dump_or_nothing(const char* name) {
    FileHandle existing = open_for_reading(name);
    if (existing == nullptr) return true;  // nothing there; what is no regular file the writer refuses
    char line[line_size];
    bool cut = false;
    bool dump = true;
    while (dump && next_line(line, cut, existing.get())) {
        dump = register_file_line(line);
        if (cut) skip_rest_of_line(existing.get());
    }
    return dump;
}

// A line longer than 255 characters is taken on its first 255 only: the rest belongs
// to the same line (a comment's tail stays a comment) and is passed over.
void apply_lines(std::FILE* file, const char* name) {
    char line[line_size];
    bool cut = false;
    LineSource at{name, 0};
    while (next_line(line, cut, file)) {
        ++at.line;
        apply_line(line, at);
        if (cut) skip_rest_of_line(file);
    }
}

bool apply_register_file(const char* name) {
    FileHandle file = open_for_reading(name);
    if (file == nullptr) return false;
    apply_lines(file.get(), name);
    history().start_new();  // nothing before a register file is kept to go back to
    return true;
}

// The file is written beside the old one and takes its name only once it is complete,
// so a save that fails leaves the old file as it was.
DumpWrite write_register_dump(const char* name) {
    std::string now = ctime_text();
    SafeFileWriter out(name);
    if (!out.is_open()) return out.not_a_regular_file() ? DumpWrite::not_a_regular_file : DumpWrite::cannot_open;
    std::FILE* f = out.file();
    std::fprintf(f, "%s\n", dump_header);
    std::fprintf(f, ";Software version= %s\n", version_string);
    std::fprintf(f, ";%s;\n", now.c_str());
    if (chip.chip_mem_mapped == 1) std::fprintf(f, "MEM_MAP = 0x%4x;\n", chip.chip_base);
    else std::fprintf(f, "IO_MAP = 0x%4x;\n", chip.chip_base);
    std::fprintf(f, "SPEED = %d;\n", register_files.poll_speed);
    for (int k = 0; k < register_count; ++k) {
        uint32_t value = read_register(k);
        std::fprintf(f, "%s = 0x%lX;\n", register_mnemonics[k], static_cast<unsigned long>(value));
    }
    return out.commit() ? DumpWrite::written : DumpWrite::cannot_write;
}

// Without a zt00.rst the shipped one's lines, built into the program, so that the chip
// gets its DMA channel and a script runs from any folder.
bool apply_reset_lines() {
    if (FileHandle file = open_for_reading(find_program_file(reset_file_name))) {
        apply_lines(file.get(), reset_file_name);
        return true;
    }
    FileHandle shipped(::fmemopen(const_cast<char*>(shipped_reset_text), std::strlen(shipped_reset_text), "r"));
    if (shipped != nullptr) apply_lines(shipped.get(), "built-in reset values");
    return false;
}

} // namespace zintu
