// The simulated machine's settings from the environment, and the start-up check that
// refuses settings the machine cannot run with.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/machine/machine.h"

namespace zintu::sim {

namespace {

// Gives uppercase digits with no prefix, so 0xD800 becomes "D800", a form parse takes back in base
// 16. The values passed here are at most 32 bits wide: eight digits and the terminator fit the
// buffer.
std::string hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lX", value);
    return text;
}

// A variable's text, or null when it is unset or empty (both mean "the default").
const char* variable(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? text : nullptr;
}

// A whole number in the given base ("D800" or "0xD800" in base 16) within its range.
bool parse(const char* text, int base, unsigned long long low, unsigned long long high,
           unsigned long long& out) {
    // strtoull would skip leading blanks and take a sign, turning "-1" into the largest 64-bit
    // value, so the first character is checked before it.
    if (*text == '-' || *text == '+' || std::isspace(static_cast<unsigned char>(*text))) return false;
    // strtoull sets errno on overflow but does not clear it on success; an old error left there
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, base);
    // Refuses overflow, text without digits, anything left after the number, and values out of
    // range. In base 10 "0x5" is refused too: the number read is 0 and the rest starts at the x.
    // The caller's out is written only after all of this passes.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// The end is the first address past the area, so two areas that merely touch share no byte.
struct Area {
    uint32_t start, end;  // [start, end)
    const char* name;
};

// What the card's register block must never lie over.
constexpr Area program_memory[] = {
    {Machine::script_image_start, Machine::script_image_start + Machine::script_image_size, "the script image"},
    {Machine::table_area_start, Machine::table_area_start + Machine::table_area_size, "the table area"},
    {Machine::video_start, Machine::video_end, "video memory"},
    {Machine::bios_start, Machine::memory_size, "the BIOS area"},
};

// Whether a segment cannot hold the card, and why. The card decodes only its register
// block, so that is what must stay clear of the program's memory.
bool segment_unusable(uint16_t segment, std::string& why) {
    // A real-mode segment counts in units of 16 bytes: D800 stands for address D8000, and the
    // register block lies at its offset from there.
    uint32_t start = uint32_t(segment) * 16 + Machine::register_block_offset;
    uint32_t end = start + Machine::register_block_size;
    // A block that ends exactly at the top of memory still fits, since end is one past its last
    // byte.
    if (end > Machine::memory_size) {
        why = "would put the card's registers above the first MiB, out of the program's reach";
        return true;
    }
    for (const Area& area : program_memory) {
        // Two half-open ranges overlap exactly when each starts before the other ends. The first
        // area hit, in table order, is the one named; the message shows end - 1 because readers
        // expect the last address used.
        if (start < area.end && area.start < end) {
            why = "would put the card's registers (" + hex(start) + "-" + hex(end - 1) + ") over " + area.name;
            return true;
        }
    }
    return false;
}

// Half-open like Area: the last port taken is DF, as the warning text says.
constexpr uint32_t dma_ports_start = 0xC0, dma_ports_end = 0xE0;

// Each numeric reader leaves its argument alone when the variable is unset or refused, so the
// value the caller put there stays in force. That is also why a warning can print the argument as
// the value in use. The list of warnings is held by reference and must outlive the reader.
class SettingsReader {
public:
    explicit SettingsReader(std::vector<std::string>& warnings) : warnings_(warnings) {}

    void card_segment(uint16_t& out) {
        const char* text = variable("ZINTU_CARD_SEGMENT");
        if (text == nullptr) return;
        unsigned long long value = 0;
        std::string why;
        // The range check has to come first: it guarantees that the casts to 16 bits below lose
        // nothing, so the segment checked is the segment typed.
        if (!parse(text, 16, 0, 0xFFFF, value))
            warn("ZINTU_CARD_SEGMENT", text, "is not a hexadecimal segment from 0 to FFFF", hex(out));
        else if (segment_unusable(uint16_t(value), why))
            warn("ZINTU_CARD_SEGMENT", text, why, hex(out));
        else
            out = uint16_t(value);
    }

    void card_port(uint16_t& out) {
        const char* text = variable("ZINTU_CARD_PORT");
        if (text == nullptr) return;
        unsigned long long value = 0;
        // The highest start at which the whole block still lies within the 64K ports: from there
        // its last port is FFFF.
        uint32_t limit = 0x10000 - Machine::register_block_size;
        if (!parse(text, 16, 0, limit, value)) {
            // A block that ends just below C0 or starts at E0 is accepted; one sharing even a
            // single port with C0-DF is refused.
            warn("ZINTU_CARD_PORT", text, "is not a hexadecimal port from 0 to " + hex(limit), hex(out));
        } else if (value < dma_ports_end && value + Machine::register_block_size > dma_ports_start) {
            warn("ZINTU_CARD_PORT", text, "would put the card's ports over the DMA controller's (C0-DF)", hex(out));
        } else {
            out = uint16_t(value);
        }
    }

    void card_dma_channel(int& out) {
        const char* text = variable("ZINTU_CARD_DMA");
        if (text == nullptr) return;
        unsigned long long value = 0;
        // On a PC, channels 5 to 7 are the 16-bit ones open to cards, while channel 4 links the
        // two controllers.
        if (!parse(text, 10, 5, 7, value))
            warn("ZINTU_CARD_DMA", text, "is not a DMA channel from 5 to 7", std::to_string(out));
        else
            out = int(value);
    }

    void disk_blocks(uint64_t& out) {
        const char* text = variable("ZINTU_DISK_BLOCKS");
        if (text == nullptr) return;
        unsigned long long value = 0;
        // The upper limit is itself allowed: 4294967296 blocks have 4294967295 as their last
        // address, which still fits 32 bits. Zero blocks are refused.
        if (!parse(text, 10, 1, max_disk_blocks, value))
            warn("ZINTU_DISK_BLOCKS", text,
                 "is not a number of blocks from 1 to " + std::to_string(max_disk_blocks), std::to_string(out));
        else
            out = value;
    }

    void trace_bytes(uint32_t& out) {
        const char* text = variable("ZINTU_TRACE_BYTES");
        if (text == nullptr) return;
        unsigned long long value = 0;
        // Zero is a valid answer here, unlike for the disk's size.
        if (!parse(text, 10, 0, ScriptTrace::max_bytes_shown, value))
            warn("ZINTU_TRACE_BYTES", text,
                 "is not a number of bytes from 0 to " + std::to_string(ScriptTrace::max_bytes_shown),
                 std::to_string(out));
        else
            out = uint32_t(value);
    }

    // Any non-empty text is accepted, so there is nothing to warn about and no reader object is
    // needed. Whether the file can be used is found out later, in check_machine_settings.
    static void file_name(const char* name, std::string& out) {
        if (const char* text = variable(name)) out = text;
    }

private:
    // Block addresses are 32 bits wide in every command the disk knows.
    static constexpr unsigned long long max_disk_blocks = 0x100000000ull;

    // The caller formats the value kept, so it appears in the base the variable is written in:
    // hexadecimal for segment and port, decimal for the rest.
    void warn(const char* name, const char* text, const std::string& why, const std::string& used) {
        warnings_.push_back(std::string("zintu: ") + name + "=" + text + " " + why + "; using " + used);
    }

    std::vector<std::string>& warnings_;
};

} // namespace

// A bad variable does not stop the reading: it adds one warning, its setting keeps the value
// MachineSettings starts with, and the next variable is read.
MachineSettings settings_from_environment(std::vector<std::string>& warnings) {
    MachineSettings settings;
    SettingsReader reader(warnings);
    reader.card_segment(settings.card_segment);
    reader.card_port(settings.card_port);
    reader.card_dma_channel(settings.card_dma_channel);
    SettingsReader::file_name("ZINTU_DISK_IMAGE", settings.disk_image);
    reader.disk_blocks(settings.disk_blocks);
    SettingsReader::file_name("ZINTU_TRACE", settings.trace_file);
    reader.trace_bytes(settings.trace_bytes);
    SettingsReader::file_name("ZINTU_BUS", settings.bus_file);
    SettingsReader::file_name("ZINTU_VCD", settings.vcd_file);
    return settings;
}

// For callers with nowhere to show warnings: refused values fall back in the same way, but
// silently.
MachineSettings settings_from_environment() {
    std::vector<std::string> ignored;
    return settings_from_environment(ignored);
}

// Gathers every problem found instead of stopping at the first; an empty result means that none
// was found.
std::vector<std::string> check_machine_settings(const MachineSettings& settings) {
    std::vector<std::string> problems;
    // A bus file takes precedence: when one is named, disk_image is not looked at, so a bad image
    // there goes unreported.
    if (!settings.bus_file.empty()) {
        std::string why;
        std::optional<BusDescription> bus = read_bus_description(settings.bus_file, why);
        if (!bus) {
            problems.push_back("zintu: " + why);
        } else {
            for (const TargetSetup& target : bus->targets) {
                // A target may be described without an image, and then there is no file to try.
                if (target.image.empty()) continue;
                // Only whether the image opens matters here. The message names the target and
                // where its image was given, since one bus file can list several.
                if (ImageFileDisk::open(target.image, target.blocks, why, target.block_size) == nullptr)
                    problems.push_back("zintu: " + target.image_origin + ": disk image " + target.image + " of target " +
                                       std::to_string(target.id) + " " + why);
            }
        }
    } else if (!settings.disk_image.empty()) {
        std::string why;
        if (ImageFileDisk::open(settings.disk_image, settings.disk_blocks, why) == nullptr)
            problems.push_back("zintu: disk image " + settings.disk_image + " " + why);
    }
    std::string why;
    // An empty name means the output is not wanted, and the test before && keeps it from being
    // opened. Both output files are tried even when a disk has already failed.
    if (!settings.trace_file.empty() && !open_trace_file_ahead(settings.trace_file, why))
        problems.push_back("zintu: trace file " + settings.trace_file + " " + why);
    if (!settings.vcd_file.empty() && !waveform_file_writable(settings.vcd_file, why))
        problems.push_back("zintu: waveform file " + settings.vcd_file + " " + why);
    return problems;
}

} // namespace zintu::sim
