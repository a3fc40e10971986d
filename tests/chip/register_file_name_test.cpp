// The register files' name dialog takes Linux paths, and a save asks before it replaces
// a file that is no register dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chip/register_file.h"
#include "chip_window/register_file_dialogs.h"
#include "support/harness.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu {
namespace {

using test::Harness;
using test::letter_key;
using test::read_file;
namespace fs = std::filesystem;

constexpr const char* script_source = "start:\nINT 1\n";

class RegisterFileName : public ::testing::Test {
protected:
    test::TempFolder folder;
    Harness h;
};

// The name that was cut to its first 12 characters named the script beside it.
TEST_F(RegisterFileName, ASaveTakesTheWholeNameTyped) {
    std::ofstream("myscript1.ss") << script_source;
    fs::create_directory("registers");
    std::string long_name = "registers/" + std::string(60, 'r') + ".rst";
    h.press({letter_key('f'), letter_key('r')}).type("myscript1.ss.rst").press(key::enter);
    h.press(letter_key('r')).press(key::home).type(long_name).press(key::enter);
    h.press(letter_key('l'));  // Load registers offers the long name again
    h.then([&] { EXPECT_EQ(std::string(register_files.register_file_name), long_name); });
    h.press(key::enter);
    h.then([&] {
        EXPECT_EQ(read_file("myscript1.ss"), script_source);
        EXPECT_NE(read_file("myscript1.ss.rst").find(";VKM SIOP Register Dump file"), std::string::npos);
        EXPECT_NE(read_file(long_name).find("SCID   = 0x"), std::string::npos);
        EXPECT_EQ(h.screen_dump().find("ERROR"), std::string::npos) << h.screen_dump();
    });
    h.run();
}

struct ReplaceCase {
    const char* name;
    uint16_t key;
    bool replaced;
};

class ReplacingANonDump : public RegisterFileName, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplacingANonDump, AsksAndOnlyYReplaces) {
    std::ofstream("myscript1.ss") << script_source;
    h.start_screen();
    h.then([&] {
        EXPECT_EQ(h.text(5, 25, 27), "WARNING: file=myscript1.ss ");
        EXPECT_EQ(h.text(6, 25, 28), "is not a register dump file.");
        EXPECT_EQ(h.text(7, 25, 38), "Y replaces it, any other key keeps it.");
    });
    h.press(GetParam().key);
    save_register_file("myscript1.ss");
    EXPECT_EQ(read_file("myscript1.ss") == script_source, !GetParam().replaced);
    if (GetParam().replaced) {
        EXPECT_NE(read_file("myscript1.ss").find("SPEED = 1;"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ReplacingANonDump,
                         ::testing::Values(ReplaceCase{"y", letter_key('y'), true},
                                           ReplaceCase{"shift_y", letter_key('Y'), true},
                                           ReplaceCase{"n", letter_key('n'), false},
                                           ReplaceCase{"enter", key::enter, false},
                                           ReplaceCase{"esc", key::esc, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What holds only register file lines (a dump saved before, a reset file written by
// hand) and an empty file are replaced without a question: no key is waited for.
TEST_F(RegisterFileName, RegisterFilesAndEmptyFilesAreReplacedWithoutAQuestion) {
    h.start_screen();
    save_register_file("saved.rst");
    std::ofstream("hand.rst") << "; my own reset\n\nMEM_MAP = 0xd800;\nSCID = 0x80\n  dma = 5\n";
    std::ofstream("empty.rst");
    for (const char* name : {"saved.rst", "hand.rst", "empty.rst"}) {
        save_register_file(name);
        EXPECT_NE(read_file(name).find("SPEED = 1;"), std::string::npos) << name;
    }
    EXPECT_EQ(h.console().keys_left(), 0u);
}

} // namespace
} // namespace zintu
