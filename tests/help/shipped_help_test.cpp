// The help shipped in data/ and the index the build makes of it: the index matches its text, every topic of the menu is in
// it, and every page fits the page window.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "help_fixture.h"

namespace zintu::test {
namespace {

// The text from data/, the index from where the build puts it (beside its copy of the text).
std::string data_file(const std::string& name) {
    std::string folder = name == "zt.ndx" ? ZINTU_HELP_DIR : ZINTU_DATA_DIR;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct IndexEntry {
    std::string name;
    long offset;
};

std::vector<IndexEntry> shipped_index() {
    std::vector<IndexEntry> entries;
    std::istringstream in(data_file("zt.ndx"));
    for (std::string name, offset; std::getline(in, name) && std::getline(in, offset);)
        entries.push_back({name, std::stol(offset)});
    return entries;
}

TEST(ShippedHelp, IndexIsTheOneTheToolMakesOfTheText) {
    HelpIndexBuild built = build_help_index(data_file("zt.hlp"));
    for (const std::string& e : built.errors) ADD_FAILURE() << e;
    EXPECT_EQ(data_file("zt.ndx"), built.index) << "the built zt.ndx is stale: build the help_index target";
}

// Read without the tool: each offset lies just after its tag line, and the topic's
// pages up to *END* hold at most 22 rows of at most 78 printable characters.
TEST(ShippedHelp, EveryTopicStartsAfterItsTagAndEveryPageFitsTheWindow) {
    const std::string text = data_file("zt.hlp");
    std::vector<IndexEntry> entries = shipped_index();
    ASSERT_FALSE(entries.empty());
    for (const IndexEntry& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_GT(e.offset, 0);
        ASSERT_LT(size_t(e.offset), text.size());
        ASSERT_EQ(text[size_t(e.offset) - 1], '\n');
        size_t tag = text.rfind('\n', size_t(e.offset) - 2);
        tag = tag == std::string::npos ? 0 : tag + 1;
        EXPECT_EQ(text.compare(tag, e.name.size(), e.name), 0) << "offset not just after the tag line";

        std::istringstream in(text.substr(size_t(e.offset)));
        int rows = 0;
        bool ended = false;
        for (std::string line; !ended && std::getline(in, line);) {
            if (line.rfind("*END*", 0) == 0) ended = true;
            else if (line.rfind(".cp", 0) == 0) rows = 0;
            else {
                EXPECT_LE(++rows, 22) << "page too long at: " << line;
                EXPECT_LE(line.size(), 78u) << line;
                for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in: " << line;
            }
        }
        EXPECT_TRUE(ended) << "no *END*";
    }
}

struct MenuTopic {
    const char* name;
    char hot_key;
};
void PrintTo(const MenuTopic& c, std::ostream* os) { *os << c.name; }

class ShippedTopics : public HelpTest, public ::testing::WithParamInterface<MenuTopic> {
protected:
    void SetUp() override {
        for (const char* name : {"zt.hlp", "zt.ndx"})
            std::filesystem::copy_file(std::string(ZINTU_HELP_DIR) + "/" + name, folder / name);
    }
};

// Through the real menu: the topic is found and its pages lead to "End of help".
TEST_P(ShippedTopics, MenuItemFindsItsTopicAndPagesToTheEnd) {
    h.press(letter_key('h')).press(letter_key(GetParam().hot_key));
    for (int page = 1; page <= 12; ++page) {
        h.then([this, page] {
            if (!page_open()) return;  // the end was reached on an earlier page
            EXPECT_EQ(row(0).find("Sorry"), std::string::npos) << h.screen_dump();
            EXPECT_NE(row(0), "") << "page " << page << " starts with its heading\n" << h.screen_dump();
        });
        h.press(key::pgdn);
    }
    h.then([this] {
        EXPECT_FALSE(page_open()) << "the topic ends within 12 pages\n" << h.screen_dump();
        EXPECT_EQ(h.text(4, 51, 17), "_ Getting started");
    });
    run_all();
}

INSTANTIATE_TEST_SUITE_P(Menu, ShippedTopics, ::testing::Values(
    MenuTopic{"getting_started", 'g'}, MenuTopic{"writing_registers", 'r'}, MenuTopic{"configuration", 'c'},
    MenuTopic{"memory_display", 'm'}, MenuTopic{"loading_files", 'l'}, MenuTopic{"dos_shell", 'd'},
    MenuTopic{"break_points", 'b'}, MenuTopic{"code_window", 'w'}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintu::test
