// The symbol service after a load: what each name is, where it stands, and the fields
// of the instructions that name it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "listing/listing_fixture.h"
#include "listing/symbols.h"
#include "support/tool_run.h"

namespace zintu::test {

namespace {

// Masks for the part of a 32-bit word that a name fills: all of it, bits 0 to 23, or bits 16 to
// 23. A SELECT that names an external target puts it in the last of these, and a MOVE's count goes
// in the low 24 bits.
constexpr uint32_t whole = 0xFFFFFFFF, low_24 = 0x00FFFFFF, id_field = 0x00FF0000;

struct Use {
    int line;
    int word;
    uint32_t field;
};

class Symbols : public ListingTest {
protected:
    // Assembles the source and loads the resulting listing. Source lines keep their numbers there,
    // so tests can give uses by source line. A failed ASSERT returns from this helper alone; the
    // calling test runs on with whatever is loaded.
    void load_source(const std::string& source) {
        assembler::Assembly a = assembler::assemble(source);
        ASSERT_TRUE(a.errors.empty()) << a.errors[0].line << ": " << a.errors[0].message;
        ASSERT_EQ(load_text(a.listing), 1);
    }

    // An unknown name is recorded as a failure and answered with an empty symbol, so the checks
    // that follow can still run. ASSERT cannot be used in a function that returns a value, and the
    // empty symbol is static because a reference to it is returned.
    static const Symbol& named(const std::string& name) {
        const Symbol* s = find_symbol(name);
        if (s == nullptr) ADD_FAILURE() << "no symbol " << name;
        static const Symbol none;
        return s != nullptr ? *s : none;
    }

    // Compares the uses in order. The count is asserted first, which keeps the indexing in range,
    // and an empty list demands that nothing uses the name. Addresses are worked out from the
    // listing now loaded, so call this before loading another.
    static void expect_uses(const std::string& name, const std::vector<Use>& expected) {
        const Symbol& s = named(name);
        ASSERT_EQ(s.uses.size(), expected.size()) << name;
        for (size_t k = 0; k < expected.size(); ++k) {
            const Use& e = expected[k];
            EXPECT_EQ(s.uses[k].line, e.line) << name << " use " << k;
            EXPECT_EQ(s.uses[k].word, e.word) << name << " use " << k;
            EXPECT_EQ(s.uses[k].address, physical_of_line(e.line) + 4u * uint32_t(e.word)) << name << " use " << k;
            EXPECT_EQ(s.uses[k].field, e.field) << name << " use " << k;
        }
    }
};

TEST_F(Symbols, TheDemoListingsNamesAreWhatItsLinesDeclare) {
    ASSERT_EQ(load_text(read_file(std::string(ZINTU_DATA_DIR) + "/DEMO.LIS")), 1);
    EXPECT_EQ(named("inquiry_copy").kind, SymbolKind::absolute);
    EXPECT_EQ(named("inquiry_copy").value, 0x40000u);
    // An absolute has a value but no place in memory, so its address stays empty rather than 0.
    EXPECT_EQ(named("inquiry_copy").address, std::nullopt);
    EXPECT_EQ(named("identify_msg").kind, SymbolKind::definition);
    EXPECT_EQ(symbol_address("identify_msg"), physical_of_line(8));
    EXPECT_EQ(named("scsi_status").kind, SymbolKind::external);
    EXPECT_EQ(symbol_address("scsi_status"), physical_of_line(12));
    EXPECT_EQ(symbol_address("disk_select"), table_physical);
    ASSERT_NE(find_label("bad_status"), nullptr);
    EXPECT_EQ(find_label("bad_status")->line, 51);
    EXPECT_EQ(find_label("bad_status")->address, physical_of_line(52));
    EXPECT_EQ(find_label("identify_msg"), nullptr);  // a definition, not a label
    // Lookup takes the exact name: keywords, a name with its colon and a name in other letter case
    // find nothing.
    for (const char* nothing : {"disk_table", "TABLE", "MOVE", "INQUIRY", "start:", "Start"})
        EXPECT_EQ(find_symbol(nothing), nullptr) << nothing;
    std::vector<std::string> labels;
    for (const Symbol* l : listing_labels()) labels.push_back(l->name);
    // Comparing vectors fixes the order of the labels as well as their names.
    EXPECT_EQ(labels, (std::vector<std::string>{"start", "inquiry", "read_block", "bad_status", "reselected"}));

    expect_uses("identify_msg", {{31, 1, whole}, {42, 1, whole}});
    expect_uses("inquiry_data", {{33, 1, low_24}, {39, 1, whole}});
    expect_uses("inquiry_copy", {{39, 2, whole}});
    expect_uses("disk_select", {{30, 0, low_24}, {41, 0, low_24}});
    expect_uses("reselected", {{30, 1, whole}, {41, 1, whole}});
    expect_uses("bad_status", {{35, 1, whole}, {46, 1, whole}});
    // A label that no instruction names is still a symbol, with an empty list of uses.
    expect_uses("start", {});
}

TEST_F(Symbols, ADriversPlaceholdersAreKnownWithEveryFieldThatNamesThem) {
    load_source("ABSOLUTE patched_count = 0\n"         // 1
                "ABSOLUTE fragment = 0X0200\n"         // 2
                "ABSOLUTE after = fragment + 8 - 2\n"  // 3
                "EXTERN host_buffer\n"                 // 4
                "EXTERN target_id\n"                   // 5
                "PROC disk:\n"                         // 6
                "    ENTRY reselected\n"               // 7
                "    SELECT ATN target_id, REL(lost)\n"          // 8
                "    MOVE patched_count, host_buffer, WHEN DATA_IN\n"  // 9
                "    CALL fragment\n"                  // 10
                "    WAIT RESELECT lost\n"             // 11
                "    INT after\n"                      // 12
                "reselected:\n"                        // 13
                "    MOVE MEMORY 4, host_buffer, host_buffer + 16\n"  // 14
                "PROC other:\n"                        // 15
                "lost:\n"                              // 16
                "    INT fragment\n");                 // 17
    EXPECT_EQ(named("fragment").value, 0x200u);
    // 0x200 + 8 - 2, worked out from another absolute.
    EXPECT_EQ(named("after").value, 0x206u);
    EXPECT_EQ(named("patched_count").value, 0u);
    EXPECT_EQ(named("host_buffer").kind, SymbolKind::external);
    EXPECT_EQ(named("host_buffer").address, std::nullopt);  // the host supplies it
    EXPECT_TRUE(named("reselected").entry);
    EXPECT_FALSE(named("disk").entry);  // the first PROC names the script
    EXPECT_TRUE(named("other").entry);  // a later one is exported
    EXPECT_FALSE(named("lost").entry);
    EXPECT_EQ(named("disk").kind, SymbolKind::label);

    expect_uses("target_id", {{8, 0, id_field}});
    // Both uses come before the label's own line, 16, so forward references must be found too,
    // inside REL() as well as bare.
    expect_uses("lost", {{8, 1, whole}, {11, 1, whole}});
    expect_uses("patched_count", {{9, 0, low_24}});
    expect_uses("host_buffer", {{9, 1, whole}, {14, 1, whole}, {14, 2, whole}});
    expect_uses("fragment", {{10, 1, whole}, {17, 1, whole}});
    expect_uses("after", {{12, 1, whole}});
}

TEST_F(Symbols, ALoadReplacesTheNamesOfTheListingBefore) {
    load_source("first:\n    INT 1\n");
    // Shows that the name was there, so that its absence after the second load means it was
    // dropped.
    ASSERT_NE(find_label("first"), nullptr);
    load_source("second:\n    INT 2\n");
    EXPECT_EQ(find_symbol("first"), nullptr);
    EXPECT_NE(find_label("second"), nullptr);
}

} // namespace

} // namespace zintu::test
