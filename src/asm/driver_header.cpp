#include "asm/driver_header.h"

#include <cstdio>
#include <unordered_map>

#include "asm/c_text.h"

namespace zintu::assembler {

namespace {

std::string hex(uint32_t value, int digits = 8) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The identifiers one header defines: each once, and none that C keeps.
class Identifiers {
public:
    explicit Identifiers(std::vector<Diagnostic>& errors) : errors_(errors) {}

    // The header's own names, taken first.
    void own(const std::string& id) { taken_.try_emplace(id, 0); }

    // A name the source gives (declared at line:column).
    void take(const std::string& id, int line, int column) {
        auto [it, added] = taken_.try_emplace(id, line);
        if (added) return;
        std::string other = it->second == 0 ? "the header's own name" : "also made from line " + std::to_string(it->second);
        errors_.push_back({line, column, "the header would define " + id + " twice (" + other + "): rename one"});
    }

    void array(const std::string& id, int line, int column) {
        if (is_c_reserved(id))
            errors_.push_back({line, column, "'" + id + "' cannot name the header's array: C keeps the name; name the PROC otherwise"});
        else take(id, line, column);
    }

private:
    std::vector<Diagnostic>& errors_;
    std::unordered_map<std::string, int> taken_;
};

// The array's name when no PROC gives one: the source's base name as a C identifier.
std::string name_from_source(std::string_view source_name) {
    size_t slash = source_name.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? source_name : source_name.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    std::string name;
    for (char c : base) name += is_identifier_char(c) ? c : '_';
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || is_c_reserved(name)) name = "script_" + name;
    return name;
}

std::string opening(const std::string& name, std::string_view source_name, const ScriptWords& script,
                    const std::string& guard, const char* form) {
    std::string out = "/* " + name + ": the SIOP script of " + c_comment_text(source_name) + ", made by zintu-asm" +
                      form + "; do not edit. */\n";
    if (script.arch) out += "/* ARCH " + std::to_string(*script.arch) + " */\n";
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    return out;
}

const char* const unused_attribute =
    "#ifndef ZINTU_SCRIPT_UNUSED\n#if defined(__GNUC__)\n#define ZINTU_SCRIPT_UNUSED __attribute__((unused))\n"
    "#else\n#define ZINTU_SCRIPT_UNUSED\n#endif\n#endif\n\n";

// The array's body: each instruction's words after a comment with its offset, line and
// source text. Returns the number of words.
uint32_t append_words(std::string& out, const ScriptWords& script) {
    uint32_t words = 0;
    for (const ScriptWords::Instruction& in : script.instructions) {
        out += "    /* " + hex(in.address, 4) + " line " + std::to_string(in.line) + ": " +
               c_comment_text(script.text_of(in)) + " */\n   ";
        for (int k = 0; k < in.word_count; ++k) {
            // Appended piece by piece: a literal + temporary string draws a false
            // -Wrestrict from GCC 12 at -O3.
            out += ' ';
            out += hex(in.words[k]);
            out += ',';
        }
        out += "\n";
        words += uint32_t(in.word_count);
    }
    if (words == 0) out += "    0\n";  // C has no empty array; the count says 0
    return words;
}

void append_indexes(std::string& out, const std::vector<uint32_t>& words) {
    for (size_t k = 0; k < words.size(); ++k) out += (k % 12 == 0 ? "\n    " : " ") + std::to_string(words[k]) + "u,";
}

// ---- Zintu's names ----

void index_array(std::string& out, const std::string& name, const std::vector<uint32_t>& words, const std::string& what) {
    out += "\n/* " + what + " */\n";
    if (words.empty()) {  // C has no empty array
        out += "#define " + name + "_count 0u\n";
        return;
    }
    out += "static const uint32_t " + name + "[] ZINTU_SCRIPT_UNUSED = {";
    append_indexes(out, words);
    out += "\n};\n#define " + name + "_count " + std::to_string(words.size()) + "u\n";
}

std::string zintu_names(const ScriptWords& script, std::string_view source_name, Identifiers& ids) {
    std::string name = script.proc.empty() ? name_from_source(source_name) : script.proc;
    ids.own("ZINTU_SCRIPT_UNUSED");
    ids.array(name, script.proc_line, script.proc_column);
    std::string guard = "ZINTU_SCRIPT_" + upper(name) + "_H";
    std::string out = opening(name, source_name, script, guard, "");
    out += "#include <stdint.h>\n\n";
    out += unused_attribute;
    out += "static const uint32_t " + name + "[] ZINTU_SCRIPT_UNUSED = {\n";
    uint32_t words = append_words(out, script);
    out += "};\n#define " + name + "_word_count " + std::to_string(words) + "u\n";
    ids.take(name + "_word_count", script.proc_line, script.proc_column);

    if (!script.entries.empty()) out += "\n/* ENTRY points: byte offsets from the script's start */\n";
    for (const ScriptWords::Named& e : script.entries) {
        ids.take(name + "_entry_" + e.name, e.line, e.column);
        out += "#define " + name + "_entry_" + e.name + " " + hex(e.value) + "u\n";
    }
    if (!script.absolutes.empty()) out += "\n/* ABSOLUTE values */\n";
    for (const ScriptWords::Named& a : script.absolutes) {
        ids.take(name + "_absolute_" + a.name, a.line, a.column);
        out += "#define " + name + "_absolute_" + a.name + " " + hex(a.value) + "u\n";
    }

    for (const ScriptWords::Patches& p : script.patches) {
        std::string list = name + "_patches_" + p.symbol;
        ids.take(list, p.line, 1);
        ids.take(list + "_count", p.line, 1);
        index_array(out, list, p.words, "the words whose field the host sets to " + p.symbol);
    }
    for (const char* own : {"_zero_counts", "_relocations", "_data_relocations"}) {
        ids.take(name + own, script.proc_line, script.proc_column);
        ids.take(name + own + "_count", script.proc_line, script.proc_column);
    }
    if (!script.zero_counts.empty())
        index_array(out, name + "_zero_counts", script.zero_counts, "block moves written with the count 0: the host sets it");
    index_array(out, name + "_relocations", script.relocations,
                "the words that hold an address counted from the script's start: add where it is loaded");
    if (!script.data_relocations.empty())
        index_array(out, name + "_data_relocations", script.data_relocations,
                    "the words that hold an offset into the script's own definitions");
    out += "\n#endif\n";
    return out;
}

// ---- the names driver C code uses ----

// A list a driver loops over; LABELPATCHES exists also when empty, then holding one
// 0 that its count leaves out (C has no empty array).
void word_array(std::string& out, const std::string& name, const std::vector<uint32_t>& words) {
    out += "static ZINTU_SCRIPT_WORD " + name + "[] ZINTU_SCRIPT_UNUSED = {";
    if (words.empty()) out += "\n    0u, /* none: the count is 0 */";
    append_indexes(out, words);
    out += "\n};\n";
}

std::string count(const char* name, size_t value, const char* what) {
    return "static ZINTU_SCRIPT_WORD " + std::string(name) + " ZINTU_SCRIPT_UNUSED = " + std::to_string(value) + "u; /* " +
           what + " */\n";
}

std::string driver_names(const ScriptWords& script, std::string_view source_name, Identifiers& ids) {
    std::string name = script.proc.empty() ? "SCRIPT" : script.proc;
    for (const char* own : {"ZINTU_SCRIPT_UNUSED", "ZINTU_SCRIPT_WORD", "LABELPATCHES", "EXTERNAL_PATCHES",
                            "EXTERNAL_PATCHES_LEN", "INSTRUCTIONS", "PATCHES"})
        ids.own(own);
    ids.array(name, script.proc_line, script.proc_column);
    std::string out = opening(name, source_name, script, "ZINTU_DRIVER_SCRIPT_" + upper(name) + "_H", " with driver names");
    out += "/* A word is 32 bits: define ZINTU_SCRIPT_WORD before this header to give its type (u32). */\n"
           "#ifndef ZINTU_SCRIPT_WORD\n#define ZINTU_SCRIPT_WORD unsigned int\n#endif\n";
    out += unused_attribute;
    out += "static ZINTU_SCRIPT_WORD " + name + "[] ZINTU_SCRIPT_UNUSED = {\n";
    append_words(out, script);
    out += "};\n";

    if (!script.entries.empty()) out += "\n/* ENTRY points: byte offsets from the script's start */\n";
    for (const ScriptWords::Named& e : script.entries) {
        ids.take("Ent_" + e.name, e.line, e.column);
        out += "#define Ent_" + e.name + " " + hex(e.value) + "\n";
    }
    if (!script.absolutes.empty()) out += "\n/* ABSOLUTE values, each with the word indexes of its uses */\n";
    for (const ScriptWords::Named& a : script.absolutes) {
        ids.take("A_" + a.name, a.line, a.column);
        out += "#define A_" + a.name + " " + hex(a.value) + "\n";
        for (const ScriptWords::Patches& u : script.uses) {
            if (u.external || u.symbol != a.name) continue;
            ids.take("A_" + a.name + "_used", a.line, a.column);
            word_array(out, "A_" + a.name + "_used", u.words);
        }
    }
    bool externs = false;
    for (const ScriptWords::Patches& u : script.uses) {
        if (!u.external) continue;
        if (!externs) out += "\n/* the word indexes of each EXTERN symbol's uses: the host fills the field in */\n";
        externs = true;
        ids.take("E_" + u.symbol + "_Used", u.line, 1);
        word_array(out, "E_" + u.symbol + "_Used", u.words);
    }
    out += "\n/* the words that hold an address counted from the script's start: add where it is loaded */\n";
    word_array(out, "LABELPATCHES", script.relocations);
    out += "\n/* none: the host fills EXTERN symbols in through E_name_Used */\n"
           "static struct {\n    ZINTU_SCRIPT_WORD offset;\n    void* address;\n} EXTERNAL_PATCHES[] ZINTU_SCRIPT_UNUSED = {{0u, 0}};\n";
    // Counts as variables, not macros: a loop to a constant 0 draws -Wtype-limits.
    out += count("EXTERNAL_PATCHES_LEN", 0, "entries in EXTERNAL_PATCHES");
    out += count("INSTRUCTIONS", script.instructions.size(), "instructions");
    out += count("PATCHES", script.relocations.size(), "words in LABELPATCHES");
    out += "\n#endif\n";
    return out;
}

} // namespace

Header driver_header(const ScriptWords& script, std::string_view source_name, HeaderNames names) {
    Header header;
    Identifiers ids(header.errors);
    std::string text =
        names == HeaderNames::driver ? driver_names(script, source_name, ids) : zintu_names(script, source_name, ids);
    if (header.errors.empty()) header.text = std::move(text);
    return header;
}

std::string word_list(const ScriptWords& script) {
    std::string out;
    for (const ScriptWords::Instruction& in : script.instructions) {
        for (int k = 0; k < in.word_count; ++k) {
            if (k > 0) out += ' ';
            out += hex(in.words[k]).substr(2);
        }
        out += "\n";
    }
    return out;
}

} // namespace zintu::assembler
