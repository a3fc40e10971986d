#pragma once
// What one load of a listing works with while it reads the file: where it writes, the
// open brace list and table, the last definition's value, the line in hand and the
// declarations. It lives for one load only; what the load leaves behind is the
// ListingState.
#include <cstdint>
#include <string_view>
#include <vector>

#include "listing/line_layout.h"
#include "listing/loaded_listing.h"
#include "listing/name_index.h"
#include "listing/symbols.h"

namespace zintu {

// Why reading the listing stopped.
enum class LoadEnd : uint8_t {
    reading,            // still going
    end_of_listing,     // end of file or a '-' line
    unexpected_number,  // a line not numbered as it should be
    line_limit,
    memory_limit,       // code and text pool would meet
    table_limit,        // more TABLE entries than the table area holds
    bad_instruction,    // an instruction word that is not 8 hexadecimal digits
};

// Declarations before the script's start, by the name they declare, for resolving
// operands without rescanning the listing. Built once the start line is known: the
// lines before it never change afterwards.
struct DeclarationIndex {
    bool built = false;
    NameIndex with_code;  // lines with a code address
    NameIndex absolute;   // ABSOLUTE lines
};

struct ListingLoad {
    // The image and the table area as the load reaches them, from far_bytes().
    uint8_t* image_memory = nullptr;
    uint8_t* table_memory = nullptr;
    FarPtr table_ptr{table_area_segment, 0};  // the next free TABLE entry
    uint16_t table_open = 0;
    uint16_t brace_open = 0;         // a brace list goes on on the next line
    uint32_t definition_value = 0;   // the last definition's result, for its table entry
    LoadEnd load_end = LoadEnd::reading;
    RawLine current_line{"", 0};     // the line being handled, while it is
    uint16_t failed_line = 0;        // the line a bad instruction word was found on
    DeclarationIndex declarations;
    // Each instruction operand that is a name, with the field it fills: the symbols'
    // uses once the declarations are known (the names point into the stored texts).
    struct NotedUse {
        std::string_view name;
        SymbolUse use;
    };
    std::vector<NotedUse> noted_uses;
};

} // namespace zintu
