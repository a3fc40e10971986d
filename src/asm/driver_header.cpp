#include "asm/driver_header.h"

#include <cstdio>
#include <vector>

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

// A source line inside a C comment: nothing in it may end the comment or make a
// trigraph.
std::string comment_text(std::string_view line) {
    std::string text;
    for (char c : line) {
        if ((c == '/' && !text.empty() && text.back() == '*') || (c == '?' && !text.empty() && text.back() == '?'))
            text += ' ';
        text += c == '\t' ? ' ' : c;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\\')) text.pop_back();
    return text;
}

void index_array(std::string& out, const std::string& name, const std::vector<uint32_t>& words, const char* what) {
    out += "\n/* " + std::string(what) + " */\n";
    if (words.empty()) {  // C has no empty array
        out += "#define " + name + "_count 0u\n";
        return;
    }
    out += "static const uint32_t " + name + "[] ZINTU_SCRIPT_UNUSED = {";
    for (size_t k = 0; k < words.size(); ++k) out += (k % 12 == 0 ? "\n    " : " ") + std::to_string(words[k]) + "u,";
    out += "\n};\n#define " + name + "_count " + std::to_string(words.size()) + "u\n";
}

} // namespace

std::string array_name(const ScriptWords& script, std::string_view source_name) {
    if (!script.proc.empty()) return script.proc;
    size_t slash = source_name.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? source_name : source_name.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    std::string name;
    for (char c : base) name += is_identifier_char(c) ? c : '_';
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name = "script_" + name;
    return name;
}

std::string driver_header(const ScriptWords& script, std::string_view source_name) {
    std::string name = array_name(script, source_name);
    std::string guard = "ZINTU_SCRIPT_" + upper(name) + "_H";
    std::string out = "/* " + name + ": the SIOP script of " + std::string(source_name) +
                      ", made by zintu-asm; do not edit. */\n";
    if (script.arch) out += "/* ARCH " + std::to_string(*script.arch) + " */\n";
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n\n";
    out += "#ifndef ZINTU_SCRIPT_UNUSED\n#if defined(__GNUC__)\n#define ZINTU_SCRIPT_UNUSED __attribute__((unused))\n"
           "#else\n#define ZINTU_SCRIPT_UNUSED\n#endif\n#endif\n\n";

    uint32_t words = 0;
    out += "static const uint32_t " + name + "[] ZINTU_SCRIPT_UNUSED = {\n";
    for (const ScriptWords::Instruction& in : script.instructions) {
        out += "    /* " + hex(in.address, 4) + " line " + std::to_string(in.line) + ": " + comment_text(script.text_of(in)) + " */\n   ";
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
    if (words == 0) out += "    0\n";  // C has no empty array; the count below says 0
    out += "};\n#define " + name + "_word_count " + std::to_string(words) + "u\n";

    if (!script.entries.empty()) out += "\n/* ENTRY points: byte offsets from the script's start */\n";
    for (const ScriptWords::Named& e : script.entries) out += "#define " + name + "_entry_" + e.name + " " + hex(e.value) + "u\n";
    if (!script.absolutes.empty()) out += "\n/* ABSOLUTE values */\n";
    for (const ScriptWords::Named& a : script.absolutes)
        out += "#define " + name + "_absolute_" + a.name + " " + hex(a.value) + "u\n";

    for (const ScriptWords::Patches& p : script.patches)
        index_array(out, name + "_patches_" + p.symbol, p.words, ("the words whose field the host sets to " + p.symbol).c_str());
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
