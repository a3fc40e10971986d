/*
 * Reads a listing line by line into one 64 KiB segment, where code is written upward from offset 0
 * and line texts are stored downward from text_pool_top until the two meet. Each line goes through
 * handle_line, and whatever ends the load leaves its reason in load.load_end, which stops the read
 * loop and decides between a failure and a listing to complete. The results live in the globals
 * listing and listing_symbols, so a load clears them first; a file that cannot be opened leaves
 * the old ones in place.
 */
#include "listing/loader.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "listing/definitions.h"
#include "listing/image.h"
#include "listing/instruction.h"
#include "listing/line_layout.h"
#include "listing/listing_reader.h"
#include "listing/symbol_scan.h"
#include "platform/little_endian.h"

namespace zintu {

namespace {

constexpr const char* end_of_scripts_text = "END OF SCRIPTS";
constexpr int end_of_scripts_bytes = 9;  // the 8 of the instruction and one more
constexpr int table_entries = int(table_area_size / table_entry_size);

// A static inside the function is built on first use, so listeners can be registered from static
// initialisers elsewhere, whatever order those run in.
std::vector<ListingReplacedListener>& replaced_listeners() {
    static std::vector<ListingReplacedListener> listeners;
    return listeners;
}

void reset_load_state(ListingLoad& load) {
    // Listeners run before anything is cleared, so they still find the old listing and its
    // symbols.
    for (ListingReplacedListener listener : replaced_listeners()) listener();
    listing.no_breakpoints_yet = 1;
    listing.line_count = 0;
    listing.start_line = 0;
    listing.emit_ptr = FarPtr{script_image_segment, 0};
    listing.line_text[0] = FarPtr{script_image_segment, text_pool_top};
    listing.text_bytes = 0;
    listing_symbols = SymbolState{};
    load = ListingLoad{};
    // Has to follow the assignment, which would overwrite anything attached earlier.
    attach_memory(load);
}

// The decimal number that begins the line, after blanks and tabs, is n.
bool numbered(const RawLine& line, uint16_t n) {
    const char* p = skip_blanks_and_tabs(line.chars);
    if (*p < '0' || *p > '9') return false;
    uint32_t value = 0;
    // Growth stops past the limit so that a long number cannot wrap round to n: with a limit of
    // 2000, 20010 stays at 2001, and 4294967297 does not come out as 1.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= max_listing_lines) value = value * 10 + uint32_t(*p - '0');  // larger stays larger
    return value == n;
}

// A line that continues a brace list reads as a definition from column 31, with its
// column 32 taken as '='; a short line is first filled out with blanks.
uint32_t continue_brace_list(ListingLoad& load, char* chars, RawLine& line) {
    // With brace_equals_column at 32, a line of length 10 gets blanks at 10 to 31, '=' at 32 and
    // its terminator at 33, and its length becomes 33. Only the read buffer changes, since
    // handle_line has stored the text by then.
    if (line.length <= brace_equals_column) {
        std::memset(chars + line.length, ' ', size_t(brace_equals_column - line.length));
        chars[brace_equals_column + 1] = '\0';
        line.length = brace_equals_column + 1;
    }
    chars[brace_equals_column] = '=';
    load.current_line = line;
    return parse_definition(load, chars + brace_equals_column - 1, listing.line_count);
}

// The steps of one listing line, in order; each stops when the load has ended.
void handle_line(ListingLoad& load, char* chars, int length) {
    RawLine line{chars, length};
    int from = text_column(line);
    // The line's last character is left out: length 50 with from 32 gives 17. A line too short for
    // any text gives 0 instead of a wrapped unsigned length.
    uint32_t text_length = line.length - 1 > from ? uint32_t(line.length - 1 - from) : 0;

    FarPtr stored;
    if (!store_text(load, line.from(from), text_length, stored)) {
        end_load(load, LoadEnd::memory_limit);
        return;
    }
    // Counted only once its text is stored, so line_count never names a line without one.
    uint16_t n = ++listing.line_count;
    listing.line_text[n] = stored;
    listing.text_bytes += text_length + 1;
    // Null until a step below gives the line an address; collect_symbols takes a null one to mean
    // that the line has no place in memory.
    listing.line_code_addr[n] = FarPtr{};

    if (n == line_limit_line) return end_load(load, LoadEnd::line_limit);
    if (!numbered(line, n)) return end_load(load, LoadEnd::unexpected_number);
    load.current_line = line;

    // Continued lines add to definition_value, where a new definition replaces it, and they do not
    // start another table entry.
    if (load.brace_open) load.definition_value += continue_brace_list(load, chars, line);
    else if (load.table_open) table_entry_start(load);
    if (load_ended(load)) return;

    // Only an E or a T can begin a keyword: most lines need no closer look.
    const char* keyword_text = skip_blanks_and_tabs(line.from(keyword_column));
    // Clearing bit 0x20 folds the letter's case: 'e' (0x65) becomes 'E' (0x45).
    char initial = char(*keyword_text & ~0x20);
    if (initial == 'E') {
        if (const char* after = after_extern_keyword(keyword_text)) {
            load.definition_value = parse_definition(load, after, n);
            if (load_ended(load)) return;
        }
    }

    if (!line.blank(address_column)) {
        if (!line.blank(word1_column)) build_instruction(load, line.from(word1_column), n);
        else load.definition_value = parse_definition(load, line.from(keyword_column), n);
        if (load_ended(load)) return;
    }

    // An entry whose brace list is still open runs on into the next line, so it is not ended here
    // yet.
    if (load.table_open && !load.brace_open) {
        table_entry_end(load, line);
        if (load_ended(load)) return;
    }
    // Comes after the entry steps, so that the TABLE line is not taken for an entry of the table
    // it opens.
    if (initial == 'T' && after_keyword(keyword_text, "TABLE") != nullptr) table_start(load, n);

    // Code has grown up into the texts. Equal offsets still pass, because emit_ptr is the next
    // free byte.
    if (listing.emit_ptr.offset > listing.line_text[n].offset) end_load(load, LoadEnd::memory_limit);
}

void read_listing(ListingLoad& load, ListingReader& reader) {
    char chars[listing_line_buffer];
    int length = 0;
    while (!load_ended(load)) {
        if (!reader.next_line(chars, length) || chars[0] == '-') {
            end_load(load, LoadEnd::end_of_listing);
            break;
        }
        handle_line(load, chars, length);
    }
    // current_line points into chars, which dies with this function, while load belongs to the
    // caller.
    load.current_line = RawLine{"", 0};
    collect_symbols(load);
}

LoadMessage failure(uint16_t line, std::string text) {
    return LoadMessage{LoadMessage::Kind::failure, line, std::move(text)};
}

// What went wrong when reading stopped short, if anything.
std::optional<LoadMessage> reading_failure(const ListingLoad& load) {
    char text[80];
    switch (load.load_end) {
    case LoadEnd::memory_limit: return failure(listing.line_count, "Zintu 64k limit on .LIS file was exceeded");
    case LoadEnd::line_limit:
        std::snprintf(text, sizeof text, "Zintu Currently has a %d line limit for .LIS files", max_listing_lines);
        return LoadMessage{LoadMessage::Kind::line_limit, listing.line_count, text};
    case LoadEnd::table_limit:
        std::snprintf(text, sizeof text, "Zintu %d entry limit on TABLE data was exceeded", table_entries);
        return failure(listing.line_count, text);
    case LoadEnd::bad_instruction:
        std::snprintf(text, sizeof text, "Line %u: an instruction word is not 8 hex digits", load.failed_line);
        return failure(load.failed_line, text);
    // end_of_listing and unexpected_number arrive here: neither is a failure, and complete_load
    // goes on to finish the listing.
    default: return std::nullopt;
    }
}

// What the load found once reading has stopped: a failure, or the listing completed by
// END OF SCRIPTS (a first line not numbered 1 is said, and the load goes on).
void complete_load(ListingLoad& load, LoadReport& report) {
    if (std::optional<LoadMessage> failed = reading_failure(load)) {
        report.messages.push_back(*failed);
        return;
    }
    if (load.load_end == LoadEnd::unexpected_number && listing.line_count == 1)
        report.messages.push_back({LoadMessage::Kind::not_a_listing, 1, "This is not a VKM TORC format .LIS file"});
    append_end_of_scripts(load, uint16_t(listing.line_count + 1));
    if (load.load_end == LoadEnd::memory_limit) {
        report.messages.push_back(failure(listing.line_count + 1, "Zintu 64k limit on .LIS file was exceeded"));
        return;
    }
    report.loaded = true;
    report.kilobytes_used = double(listing.text_bytes + listing.emit_ptr.offset) / 1000.0;
    report.code_start = listing.line_code_addr[listing.start_line];
}

} // namespace

std::string::size_type extension_dot(const std::string& name) {
    std::string::size_type slash = name.find_last_of('/');
    std::string::size_type dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    return dot;
}

std::string listing_file_name(const std::string& typed) {
    std::string::size_type dot = extension_dot(typed);
    return (dot == std::string::npos ? typed : typed.substr(0, dot)) + ".LIS";
}

void append_end_of_scripts(ListingLoad& load, uint16_t n) {
    // Its text below the lowest one, then nine bytes of code: the instruction and one
    // byte more, unaligned. Whatever does not fit fails the load.
    uint32_t length = uint32_t(std::strlen(end_of_scripts_text));
    FarPtr stored;
    // The 14 characters, their terminator and 9 code bytes need 24 bytes, so code ending at 0x1000
    // needs the lowest text at 0x1018 or above. The sum is taken in 32 bits so that it cannot
    // wrap, and store_text comes last so that nothing is stored when the room is lacking.
    if (uint32_t(n) >= max_listing_lines ||
        uint32_t(listing.emit_ptr.offset) + end_of_scripts_bytes + length + 1 > lowest_text_offset() ||
        !store_text(load, end_of_scripts_text, length, stored)) {
        // Replaces the reason reading stopped; complete_load checks for it right after the call.
        load.load_end = LoadEnd::memory_limit;
        return;
    }
    listing.line_count = n;
    listing.line_text[n] = stored;
    listing.line_code_addr[n] = listing.emit_ptr;
    uint8_t bytes[8];
    put_le32(bytes, stop_instruction[0]);
    put_le32(bytes + 4, stop_instruction[1]);
    emit_bytes(load, bytes, sizeof bytes);
    listing.emit_ptr.offset = uint16_t(listing.emit_ptr.offset + 1);
}

// reset_chip is called unconditionally once the file is open, so it must hold a function;
// reading_begins may be empty.
LoadReport load_listing_file(const std::string& name, ListingLoad& load, const std::function<void()>& reset_chip,
                             const std::function<void()>& reading_begins) {
    LoadReport report;
    ListingReader reader(name.c_str());
    if (!reader.is_open()) {
        report.messages.push_back({LoadMessage::Kind::missing_file, 0, name});
        return report;
    }
    report.found = true;
    if (reading_begins) reading_begins();
    reset_load_state(load);
    read_listing(load, reader);
    reset_chip();
    reader.close();
    // Taken before complete_load, which can change load_end, so the report keeps the reason
    // reading stopped.
    report.end = load.load_end;
    complete_load(load, report);
    report.lines = listing.line_count;
    return report;
}

bool on_listing_replaced(ListingReplacedListener listener) {
    replaced_listeners().push_back(listener);
    return true;
}

} // namespace zintu
