/*
 * Tells from a SCSI message's first byte how long it is and what to call it, and supplies the
 * monitor that ignores everything. While watched, the bus gathers message bytes one at a time,
 * asks message_complete after each, and calls message_name once the message is whole. Names come
 * from two tables of codes, while IDENTIFY and extended messages are worked out from their fields.
 */
#include "sim/scsi/bus_monitor.h"

#include <cstdio>

namespace zintu::sim {

BusMonitor& no_bus_monitor() {
    static BusMonitor quiet;
    return quiet;
}

bool message_complete(const std::vector<uint8_t>& message) {
    if (message.empty()) return false;
    uint8_t first = message[0];
    if (first == 0x01) {
        if (message.size() < 2) return false;
        // A length byte of 0 stands for 256, so 01 00 is whole at 258 bytes; 01 03 01 19 08 is
        // whole at 2 + 3 = 5.
        size_t length = message[1] == 0 ? 256 : message[1];
        return message.size() == 2 + length;
    }
    if (first >= 0x20 && first <= 0x2F) return message.size() == 2;
    return true;
}

namespace {

struct NamedMessage {
    uint8_t code;
    const char* name;
};

constexpr NamedMessage one_byte_messages[] = {
    {0x00, "COMMAND COMPLETE"}, {0x02, "SAVE DATA POINTERS"}, {0x03, "RESTORE POINTERS"},
    {0x04, "DISCONNECT"}, {0x05, "INITIATOR DETECTED ERROR"}, {0x06, "ABORT"},
    {0x07, "MESSAGE REJECT"}, {0x08, "NO OPERATION"}, {0x09, "MESSAGE PARITY ERROR"},
    {0x0A, "LINKED COMMAND COMPLETE"}, {0x0C, "BUS DEVICE RESET"}, {0x0D, "ABORT TAG"},
    {0x0E, "CLEAR QUEUE"},
};

constexpr NamedMessage two_byte_messages[] = {
    {0x20, "SIMPLE QUEUE TAG"}, {0x21, "HEAD OF QUEUE TAG"}, {0x22, "ORDERED QUEUE TAG"},
    {0x23, "IGNORE WIDE RESIDUE"},
};

std::string hex_byte(uint8_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

std::string extended_name(const std::vector<uint8_t>& m) {
    if (m.size() == 5 && m[1] == 3 && m[2] == 0x01)
        return "SDTR period " + std::to_string(m[3]) + " offset " + std::to_string(m[4]);
    if (m.size() == 4 && m[1] == 2 && m[2] == 0x03) return "WDTR width " + std::to_string(m[3]);
    return "EXTENDED MESSAGE " + (m.size() > 2 ? hex_byte(m[2]) : std::string("(cut short)"));
}

} // namespace

std::string message_name(const std::vector<uint8_t>& m) {
    if (m.empty()) return "no message";
    uint8_t first = m[0];
    // Bit 7 marks IDENTIFY, bit 6 allows disconnecting and the low three bits are the LUN: 0xC2
    // gives LUN 2 with disconnect allowed.
    if (first & 0x80)
        return "IDENTIFY LUN " + std::to_string(first & 7) + ((first & 0x40) ? " (disconnect allowed)" : "");
    if (first == 0x01) return extended_name(m);
    for (const NamedMessage& n : one_byte_messages)
        if (n.code == first) return n.name;
    for (const NamedMessage& n : two_byte_messages)
        if (n.code == first) {
            std::string name = n.name;  // appended: " " + a temporary draws a false -Wrestrict from GCC 12 at -O3
            if (m.size() > 1) name += ' ' + std::to_string(m[1]);
            return name;
        }
    return "MESSAGE " + hex_byte(first);
}

} // namespace zintu::sim
