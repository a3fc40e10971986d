// The examples of docs/script-language.md, taken from the document itself: every source
// block assembles, and every instruction example gives the words its table says; and
// the README's walk-through script with the error it quotes.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"

namespace zintu::test {
namespace {

// The path is relative to the folder above ZINTU_SOURCE_DIR. A file that can't be opened gives an
// empty list rather than an error, so callers have to check that they found what they came for.
std::vector<std::string> document_lines(const char* document = "docs/script-language.md") {
    std::ifstream in(std::string(ZINTU_SOURCE_DIR) + "/../" + document);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The texts between backticks, in order.
std::vector<std::string> code_spans(const std::string& text) {
    std::vector<std::string> spans;
    // Each round starts after the closing backtick of the last pair, so text between two spans is
    // not taken for a span. A backtick without a partner ends the search. A bare fence of three
    // gives one empty span and then stops, which the callers' tests on the content pass over.
    for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
        size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return spans;
}

// A table row's cells; "\|" is a '|' inside a cell.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    // Starts at 1 to skip the row's leading '|'. A cell is stored when the '|' after it is
    // reached, so a row must end in '|' or its last cell is lost. For example, "| a \| b | c |"
    // gives " a | b " and " c ", blanks kept.
    for (size_t k = 1; k < row.size(); ++k) {
        if (row[k] == '\\' && k + 1 < row.size() && row[k + 1] == '|') {
            cell += '|';
            ++k;
        } else if (row[k] == '|') {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += row[k];
        }
    }
    return out;
}

// Lower-case digits are refused, as the listing writes its words in capitals. The "..." that cuts
// a list short fails here too, which is how table_examples knows where to stop.
bool is_hex_word(const std::string& w) {
    return w.size() == 8 && w.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

struct Example {
    std::string source;              // one instruction
    std::vector<std::string> words;  // as the document gives them; "..." ends the list
};

// The instruction tables: an example cell and, last, the words cell.
std::vector<Example> table_examples(const std::vector<std::string>& lines) {
    std::vector<Example> examples;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] != '|') continue;
        std::vector<std::string> row = cells(line);
        if (row.size() < 2) continue;
        std::vector<std::string> words = code_spans(row.back());
        // Drops heading and separator rows, whose last cell has no code span, and tables about
        // something other than words. Eight characters are enough to judge by, since a span may
        // hold several words.
        if (words.empty() || !is_hex_word(words[0].substr(0, 8))) continue;
        std::vector<std::string> sources;
        for (size_t c = 0; c + 1 < row.size() && sources.empty(); ++c) sources = code_spans(row[c]);
        if (sources.size() < words.size()) sources.resize(1);  // one example, later spans are names
        // The first example goes with the first span of words, the second with the second, and so
        // on. The loop ends with the shorter list, so extra names in the example cell are left
        // out.
        for (size_t k = 0; k < words.size() && k < sources.size(); ++k) {
            Example e{sources[k], {}};
            std::istringstream in(words[k]);
            for (std::string w; in >> w && is_hex_word(w);) e.words.push_back(w);
            examples.push_back(e);
        }
    }
    return examples;
}

// Declarations laid out as in DEMO.SS, whose addresses the document's words show (the
// driver scripts' ABSOLUTE and EXTERN names take no room), and every label the
// examples name.
const char* const declarations =
    "ABSOLUTE entry_offset = 0x10\n"
    "ABSOLUTE target_field = 0x05\n"
    "ABSOLUTE fragment = 0x200\n"
    "ABSOLUTE patched_count = 0\n"
    "EXTERN host_buffer\n"
    "ABSOLUTE inquiry_copy = 0x00040000\n"
    "identify_msg = {0x80}\n"
    "inquiry_cdb = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}\n"
    "read_cdb = {0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}\n"
    "EXTERN scsi_status = {0xFF}\n"
    "message_in = {0xFF}\n"
    "TABLE disk_table\n"
    "disk_select = ID{0x00, 0x01, 0x00, 0x00}, \\\n"
    "inquiry_data = 36{0x00}, \\\n"
    "block_data = 512{0x00}\n"
    "cdb_pointer = {0x00, 0x00, 0x00, 0x00}\n";
// assembled_words defines these after the example and names_a_label searches for them, so a label
// newly used in the document needs adding only here. Left out, it would be an undefined name and
// the example would fail to assemble.
const char* const labels[] = {"lost", "reselected", "signalled", "over", "sub", "bad_status", "out", "yes"};

bool names_a_label(const std::string& source) {
    for (const char* label : labels) {
        std::string l = label;
        // Moves on by one character after a partial match, so that a whole word later in the same
        // source is still found.
        for (size_t at = source.find(l); at != std::string::npos; at = source.find(l, at + 1)) {
            // Accepts whole words only: "over" inside "recover" has a letter before it and doesn't
            // count. The cast matters because isalnum is undefined for negative char values.
            bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_');
            size_t end = at + l.size();
            bool ends = end == source.size() || !(std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_');
            if (starts && ends) return true;
        }
    }
    return false;
}

// The words of the listing line whose text is `source`.
std::vector<std::string> assembled_words(const std::string& source, std::string& problem) {
    // The example stands right after `start:`, and the labels follow it, all at the address of the
    // closing INT 0. An empty result tells the caller of failure, with the reason in `problem`.
    std::string script = std::string(declarations) + "start:\n" + source + "\n";
    for (const char* label : labels) script += std::string(label) + ":\n";
    script += "INT 0\n";
    assembler::Assembly a = assembler::assemble(script);
    if (!a.errors.empty()) {
        problem = a.errors[0].message;
        return {};
    }
    std::istringstream in(a.listing);
    for (std::string l; std::getline(in, l);) {
        bool three = l.size() > 15 && l[15] >= 'C' && l[15] <= 'F';
        size_t text = three ? 42 : 33;
        // The text must equal the example exactly. Passing the size test also guarantees that the
        // columns of the words exist for the substr calls below.
        if (l.size() <= text || l.substr(text) != source) continue;
        std::vector<std::string> words{l.substr(15, 8), l.substr(24, 8)};
        if (three) words.push_back(l.substr(33, 8));
        return words;
    }
    problem = "no listing line";
    return {};
}

TEST(DocumentExamples, EverySourceBlockAssembles) {
    std::vector<std::string> lines = document_lines();
    ASSERT_FALSE(lines.empty());
    int blocks = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        // Only a fence at the very start of a line counts, as rfind with position 0 tests for a
        // prefix.
        if (lines[k].rfind("```", 0) != 0) continue;
        bool shell = lines[k] != "```";  // ```sh: commands
        std::string block;
        size_t end = k + 1;
        for (; end < lines.size() && lines[end] != "```"; ++end) block += lines[end] + "\n";
        // Blocks that show the assembler's error output have a bare fence too, and are told from
        // scripts by this text.
        bool diagnostics = block.find(": error:") != std::string::npos;
        if (!shell && !diagnostics) {
            ++blocks;
            // The added lines give a block made up only of declarations an instruction to
            // assemble.
            assembler::Assembly a = assembler::assemble(block + "start:\nINT 1\n");
            // k counts from 0 and is the fence's line, so k + 2 is the block's first line counted
            // from 1.
            EXPECT_TRUE(a.errors.empty()) << "the block at line " << k + 2 << ":\n"
                                          << block << (a.errors.empty() ? "" : a.errors[0].message);
        }
        // Leaves k on the closing fence, which the loop's ++k then passes; otherwise that fence
        // would be taken for the opening of another block.
        k = end;
    }
    // Without this the test would pass even if no source block had been recognised.
    EXPECT_GT(blocks, 0);
}

TEST(DocumentExamples, EveryInstructionGivesTheWordsItsTableSays) {
    std::vector<std::string> lines = document_lines();
    std::vector<Example> examples = table_examples(lines);
    // The memory move is shown in a sentence, not a table.
    std::string text;
    // Joining with blanks lets a code span that is wrapped between two words be found as one text.
    for (const std::string& line : lines) text += line + " ";
    EXPECT_NE(text.find("`MOVE MEMORY 36, inquiry_data, 0x40000`"), std::string::npos);
    EXPECT_NE(text.find("`C0000024 00000013 00040000`"), std::string::npos);
    // 36 is 0x24, the count in the first word. The source address 0x13 is 19, the sum of the 1, 6,
    // 10, 1 and 1 bytes declared before the table; the ID bytes of disk_select add nothing to it.
    examples.push_back({"MOVE MEMORY 36, inquiry_data, 0x40000", {"C0000024", "00000013", "00040000"}});
    // A change in the table layout could make table_examples skip rows without a sound, and this
    // lower bound notices it.
    ASSERT_GT(examples.size(), 20u);
    for (const Example& e : examples) {
        std::string problem;
        std::vector<std::string> words = assembled_words(e.source, problem);
        ASSERT_FALSE(words.empty()) << e.source << ": " << problem;
        // A label's address depends on where the example stands; everything else is fixed.
        size_t compared = names_a_label(e.source) ? 1 : e.words.size();
        // The first word holds the operation and its conditions, so it is checked even for
        // examples with a label. Where the document ends its list with "...", e.words is shorter
        // and the rest goes unchecked.
        for (size_t k = 0; k < compared && k < words.size(); ++k)
            EXPECT_EQ(words[k], e.words[k]) << e.source << ", word " << k + 1;
    }
}


// The README's disk.ss, and the error it says a misspelt name gives.
TEST(DocumentExamples, TheReadmeScriptAndItsQuotedError) {
    std::vector<std::string> lines = document_lines("README.md");
    // k runs on through all the loops below: from the sentence that introduces the script, to its
    // fence, through its lines and on to the quoted error.
    size_t k = 0;
    while (k < lines.size() && lines[k].find("Write the script, `disk.ss`") == std::string::npos) ++k;
    while (k < lines.size() && lines[k].find("```") == std::string::npos) ++k;
    std::string script;
    // The script sits in a list item, so three columns of indentation are cut from each line, and
    // the fences are looked for anywhere in a line. Lines of three characters or fewer become
    // empty.
    for (++k; k < lines.size() && lines[k].find("```") == std::string::npos; ++k)
        script += (lines[k].size() > 3 ? lines[k].substr(3) : "") + "\n";
    // The replacement below relies on this text: if it were absent, find would return npos and
    // replace would throw.
    ASSERT_NE(script.find("MOVE 1, identify, WHEN MSG_OUT"), std::string::npos) << script;
    EXPECT_TRUE(assembler::assemble(script).errors.empty()) << script;

    std::string quoted;
    // Goes on from the script's closing fence, so an error quoted earlier in the README would not
    // be found.
    for (; k < lines.size() && quoted.empty(); ++k)
        for (const std::string& span : code_spans(lines[k]))
            if (span.rfind("disk.ss:", 0) == 0) quoted = span;
    ASSERT_FALSE(quoted.empty());
    std::string misspelt = script;
    // 16 is the length of "MOVE 1, identify". The definition of `identify` keeps its spelling, so
    // just the use is left without a match.
    misspelt.replace(misspelt.find("MOVE 1, identify"), 16, "MOVE 1, identfy");
    assembler::Assembly a = assembler::assemble(misspelt);
    ASSERT_EQ(a.errors.size(), 1u);
    const assembler::Diagnostic& d = a.errors[0];
    // The assembler is given text, not a file, so the name and the word "error" are added here to
    // match the quoted form.
    EXPECT_EQ("disk.ss:" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": error: " + d.message, quoted);
}

} // namespace
} // namespace zintu::test
