#include "listing/loader.h"

#include <cstdio>

namespace zintu {

std::vector<std::string> load_message_lines(const LoadMessage& m, const std::string& name) {
    switch (m.kind) {
    case LoadMessage::Kind::missing_file: return {missing_file_words + name};
    case LoadMessage::Kind::not_a_listing: return {not_a_listing_heading, m.text};
    case LoadMessage::Kind::failure: return {error_heading, m.text, load_not_completed};
    case LoadMessage::Kind::line_limit: return {error_heading, m.text};
    }
    return {};
}

std::vector<std::string> load_figure_lines(const LoadReport& report) {
    char used[64], start[64];
    std::snprintf(used, sizeof used, "64K mem was avail, script uses %4.1fK", report.kilobytes_used);
    std::snprintf(start, sizeof start, "code starts at SEG=%04x OFF=%04x", report.code_start.segment,
                  report.code_start.offset);
    return {used, start};
}

std::vector<std::string> load_report_lines(const LoadReport& report, const std::string& name) {
    std::vector<std::string> lines;
    for (const LoadMessage& m : report.messages)
        for (std::string& line : load_message_lines(m, name)) lines.push_back(std::move(line));
    if (report.loaded)
        for (std::string& line : load_figure_lines(report)) lines.push_back(std::move(line));
    return lines;
}

} // namespace zintu
