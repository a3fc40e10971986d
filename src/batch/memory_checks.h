#pragma once
// What a batch run shows of memory after the stop and what it checks there: dumps
// (`ADDR,LEN`) and expected bytes (`ADDR=HEX`). ADDR is `seg:off` (hexadecimal), a
// physical address (decimal, 0x hexadecimal or 0 octal) or a name of the listing (a
// label or a definition), found once the listing is loaded.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zintu {

// The PC memory the program reaches: the first MiB.
constexpr uint32_t pc_memory_size = 0x100000;

struct MemoryDump {
    std::string address;  // as given
    uint32_t length = 0;
};

struct ExpectedBytes {
    std::string address;  // as given
    std::vector<uint8_t> bytes;
};

// From the command line's forms; false with the reason (to follow the argument in a
// message) when the text is not of that form.
bool parse_memory_dump(const std::string& text, MemoryDump& dump, std::string& problem);
bool parse_expected_bytes(const std::string& text, ExpectedBytes& expected, std::string& problem);

// The physical address ADDR names, with the loaded listing's names; nothing, with the
// reason, when it names none or `length` bytes from it leave the PC's memory.
std::optional<uint32_t> resolve_memory_address(const std::string& address, uint32_t length, std::string& problem);

// Every ADDR of the dumps and expected bytes, resolved before the run: a line for each
// that names nothing ("--dump: nosuch is no label or definition of the listing"); the
// script's own expectations are named by the listing.
std::vector<std::string> unresolved_addresses(const std::vector<MemoryDump>& dumps,
                                              const std::vector<ExpectedBytes>& expected,
                                              const std::vector<ExpectedBytes>& own, const std::string& listing);

// The bytes from a physical address, read through the hardware primitives.
std::vector<uint8_t> read_memory(uint32_t physical, uint32_t length);

// Rows of 16 bytes: the address, the bytes in hexadecimal, the printable characters.
std::string hex_dump(uint32_t physical, const std::vector<uint8_t>& bytes);

// An expectation compared with memory: empty when memory holds the bytes, else a line
// saying which byte differs first and how many do.
std::string compare_expected_bytes(const ExpectedBytes& expected, uint32_t physical, const std::vector<uint8_t>& found);

} // namespace zintu
