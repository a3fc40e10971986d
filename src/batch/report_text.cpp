/*
 * Copies the text byte by byte, putting a printable escape in place of each control byte.
 */
#include "batch/report_text.h"

#include <cstdio>

namespace zintu {

std::string one_line(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control codes.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else out += c;
    }
    return out;
}

} // namespace zintu
