#pragma once
// Loading a compiled .LIS listing into the script image and the line tables. The load
// says what it found as data (LoadReport); the load window (app/load_window.h) draws
// it and zintu-run prints it, each in the load box's words (load_report_lines).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "listing/load_state.h"
#include "listing/loaded_listing.h"

namespace zintu {

// A listing holds at most this many lines, END OF SCRIPTS included: reading line 1999
// ends the load.
constexpr uint16_t line_limit_line = max_listing_lines - 1;
constexpr uint32_t table_entry_size = 8;

// Something a load has to say, with the listing line it concerns (0 for the file as a
// whole). `text` is in the load box's words.
struct LoadMessage {
    enum class Kind {
        missing_file,   // the file cannot be opened: nothing was replaced
        not_a_listing,  // its first line is not numbered 1 (the load goes on)
        failure,        // the load failed: a limit, a bad instruction word
        line_limit,     // the load failed at the line limit
    };
    Kind kind = Kind::failure;
    uint16_t line = 0;
    std::string text;
};

// What a load found.
struct LoadReport {
    bool found = false;   // the file could be opened, and the listing was replaced
    bool loaded = false;  // the listing is in place, END OF SCRIPTS included
    LoadEnd end = LoadEnd::reading;  // why reading stopped
    uint16_t lines = 0;              // listing.line_count after the load
    std::vector<LoadMessage> messages;  // in the order they arose
    // When loaded: the share of the 64 KiB image used (the text pool and the code, in
    // thousands of bytes) and the start line's code address.
    double kilobytes_used = 0;
    FarPtr code_start;

    bool not_a_listing() const {
        for (const LoadMessage& m : messages)
            if (m.kind == LoadMessage::Kind::not_a_listing) return true;
        return false;
    }
};

// Loads the named listing: resets the chip after reading it, as every load does, by the
// caller's `reset_chip` (the reset reads the reset file and may say so on the screen, which
// is the caller's floor, not the loader's). `reading_begins` is told once the file is open,
// before anything is replaced. `load` keeps the load's own state for a caller that wants
// to see it.
LoadReport load_listing_file(const std::string& name, ListingLoad& load, const std::function<void()>& reset_chip,
                             const std::function<void()>& reading_begins = {});

// The lines the load box shows for a report (the missing file's with the whole name),
// for a reader without the box.
std::vector<std::string> load_report_lines(const LoadReport& report, const std::string& name);
// The words of each part of the box.
constexpr const char* missing_file_words = "ERROR: Can't find file=";
constexpr const char* error_heading = "Error...";
constexpr const char* load_not_completed = "File load could not complete";
constexpr const char* not_a_listing_heading = "Sorry Charlie ...";
std::vector<std::string> load_message_lines(const LoadMessage& message, const std::string& name);
std::vector<std::string> load_figure_lines(const LoadReport& report);  // when loaded

void append_end_of_scripts(ListingLoad& load, uint16_t n);

// Where the extension of a typed name's last path component begins (its last '.'), or npos.
std::string::size_type extension_dot(const std::string& typed);
// The file a typed name loads: the extension of its last path component (from the
// component's last '.') replaced by .LIS, or .LIS added when it has none.
std::string listing_file_name(const std::string& typed);

// Called whenever a load begins to replace the listing (a file that cannot be opened
// replaces nothing), so that whatever shows the listing starts over on the new one.
// Returns true, so that it can stand in the initialiser of a static.
using ListingReplacedListener = void (*)();
bool on_listing_replaced(ListingReplacedListener listener);

} // namespace zintu
