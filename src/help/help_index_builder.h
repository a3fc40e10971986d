#pragma once
// Builds the topic index zt.ndx from the help text zt.hlp. In the help text a topic
// starts with a tag line outside any topic, "%name%" with optional words after it; its
// pages follow, split by ".cp" lines and ended by an "*END*" line. The index holds, per
// topic, "%name%" and on the next line the byte offset just after the tag line.
#include <string>
#include <vector>

namespace zintu {

struct HelpIndexBuild {
    std::string index;                // the index text, LF line ends
    std::vector<std::string> errors;  // empty when the help text is sound
};

// Checks as it goes that every topic ends with "*END*" before the next tag line, that names are unique and fit
// the index's 24 characters, that there are at most 255 topics, and that every page
// fits the viewer: at most 22 lines of at most 78 printable characters.
HelpIndexBuild build_help_index(const std::string& help_text);

} // namespace zintu
