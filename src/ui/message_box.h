#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zintu {

// A piece of a line shown in a message box, in its own attribute or the box's.
constexpr int box_text_attr = -1;
struct BoxRun {
    std::string text;
    int attr = box_text_attr;
};
using BoxLine = std::vector<BoxRun>;

// Shows text in a popup and waits for a key; each of the lines follows on a line of
// its own (its line break in the attribute of its first run). Returns the key's scan
// code, or 0 when the box could not be opened.
uint8_t message_box(const char* text, int attr, const std::vector<BoxLine>& lines = {});

} // namespace zintu
