#include "listing/definitions.h"

#include "listing/image.h"
#include "listing/instruction.h"
#include "listing/loader.h"
#include "platform/number_parser.h"

namespace zintu {

namespace {

// ID{a, b, c, d} from its 'I': the four numbers packed a, b, c, d from the most
// significant byte down, added rather than masked. A missing field is 0.
uint32_t identifier_form(ListingLoad& load, const char* p, uint16_t n) {
    uint32_t fields[4] = {};
    char separator = '{';
    for (uint32_t& field : fields) {
        while (*p != '\0' && *p != separator) ++p;
        if (*p == '\0') break;
        ++p;
        field = uint32_t(parse_number(p));
        separator = ',';
    }
    load.brace_open = 0;
    listing.line_code_addr[n] = load.table_ptr;
    return (fields[0] << 24) + (fields[1] << 16) + (fields[2] << 8) + fields[3];
}

// The value part, after its '='. A number read stays pending until a ',', backslash or
// '}' emits its low byte; the result is what the line counted.
uint32_t parse_value_part(ListingLoad& load, const char* p, uint16_t n, uint32_t current) {
    bool pending = false;
    uint32_t repeat = 0, count = 0;
    for (;; ++p) {
        switch (char c = *p) {
        case '\0': return 0;
        case ' ':
        case '\t': break;
        case '{':
            load.brace_open = 1;
            if (pending) {
                repeat = current;
                pending = false;
            }
            break;
        case ',':
            if (pending) {
                if (!emit_byte(load, uint8_t(current))) return 0;
                ++count;
                pending = false;
            }
            break;
        case '\\':
            if (pending) {
                if (!emit_byte(load, uint8_t(current))) return 0;
                ++count;
            }
            return count;
        case '}':
            load.brace_open = 0;
            if (repeat != 0) return emit_repeated(load, uint8_t(current), repeat) ? repeat : 0;
            return emit_byte(load, uint8_t(current)) ? count + 1 : 0;
        default:
            if (c == 'I' && p[1] == 'D' && !pending) return identifier_form(load, p, n);
            if (!pending) {
                current = uint32_t(parse_number(p));
                pending = true;
            }
            break;
        }
    }
}

} // namespace

uint32_t parse_definition(ListingLoad& load, const char* text, uint16_t n) {
    listing.line_code_addr[n] = listing.emit_ptr;
    uint32_t current = address_field_value(load.current_line);
    const char* p = *text != '\0' ? text + 1 : text;
    for (;; ++p) {
        char c = *p;
        if (c == ':') {
            if (listing.start_line == 0) {
                if (!apply_start_rule(load, n)) return 0;
                listing.line_code_addr[n] = listing.emit_ptr;
            }
            return 0;
        }
        if (c == ';' || c == '\0') return 0;
        if (c == '=') break;
    }
    if (load.brace_open == 0) {
        // The address word records where the compiler put the data that follows it.
        if (!align_emit(load) || !emit_word(load, current)) return 0;
        listing.line_code_addr[n] = listing.emit_ptr;
    }
    return parse_value_part(load, p + 1, n, current);
}

void table_entry_start(ListingLoad& load) {
    uint16_t entry = load.table_ptr.offset;
    uint32_t data = FarPtr{script_image_segment, 0}.physical() + (listing.emit_ptr.offset & ~3u) + 8;
    if (entry + table_entry_size > table_area_size || !write_table_word(load, uint16_t(entry + 4), data))
        end_load(load, LoadEnd::table_limit);
}

void table_entry_end(ListingLoad& load, const RawLine& line) {
    uint16_t entry = load.table_ptr.offset;
    if (entry + table_entry_size > table_area_size || !write_table_word(load, entry, load.definition_value)) {
        end_load(load, LoadEnd::table_limit);
        return;
    }
    load.table_ptr.offset = uint16_t(entry + table_entry_size);
    // A backslash before any ';' continues the table.
    for (const char* p = line.from(table_continue_column); *p != '\0' && *p != ';'; ++p)
        if (*p == '\\') return;
    load.table_open = 0;
}

void table_start(ListingLoad& load, uint16_t n) {
    load.table_open = 1;
    load.table_ptr.offset = uint16_t((load.table_ptr.offset + 3u) & ~3u);
    listing.line_code_addr[n] = load.table_ptr;
}

} // namespace zintu
