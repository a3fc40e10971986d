// The program on a real (pseudo-)terminal: what the terminal shows, the keys it takes,
// and that the terminal is given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pty_session.h"
#include "support/temp_folder.h"

namespace zintu::test {
namespace {

bool main_screen_shown(const PtySession& s) {
    return s.char_at(0, 0) == U'\u2554' && s.text(1, 4, 4) == "File" && s.char_at(5, 40) == U'\u2591' &&
           s.text(13, 15, 8) == "Use curs";
}

bool file_menu_shown(const PtySession& s) { return s.text(4, 4, 9) == "Open file" && s.text(9, 4, 4) == "eXit"; }

bool raw_mode(const PtySession& s) { return !s.line_mode_cooked(); }

void expect_terminal_given_back(const PtySession& s) {
    EXPECT_FALSE(s.alt_screen()) << "still on the alternate screen";
    EXPECT_TRUE(s.cursor_visible()) << "cursor left hidden";
    EXPECT_TRUE(s.line_mode_cooked()) << "terminal left in raw mode";
    EXPECT_EQ(s.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "cursor style left changed";
}

struct TerminalCase {
    const char* term;
    bool many_colours;
};

class ProgramOnTerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(ProgramOnTerminal, ShowsTheMainScreenTakesKeysAndGivesTheTerminalBack) {
    PtySession s(PtyOptions{.term = GetParam().term});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    EXPECT_TRUE(s.alt_screen());
    EXPECT_TRUE(raw_mode(s));

    // The shade is light grey on black, set explicitly rather than left to the
    // terminal's own default colours; the highlighted File is light grey on blue.
    VTermScreenCell shade = s.cell(5, 40);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&shade.fg) && VTERM_COLOR_IS_INDEXED(&shade.bg));
    EXPECT_FALSE(VTERM_COLOR_IS_DEFAULT_BG(&shade.bg));
    EXPECT_EQ(shade.fg.indexed.idx, 7);
    EXPECT_EQ(shade.bg.indexed.idx, 0);
    VTermScreenCell file = s.cell(1, 4);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&file.bg));
    EXPECT_EQ(file.bg.indexed.idx, 4);
    if (!GetParam().many_colours) {
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                VTermScreenCell cell = s.cell(r, c);
                if (VTERM_COLOR_IS_INDEXED(&cell.fg)) {
                    EXPECT_LT(cell.fg.indexed.idx, 8) << r << "," << c;
                }
            }
        }
    }

    s.send("f");
    ASSERT_TRUE(s.wait_for([&] { return file_menu_shown(s); })) << s.screen_dump();
    EXPECT_EQ(s.char_at(3, 3), U'\u2554');
    s.send("x");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status)) << s.screen_dump();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_terminal_given_back(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProgramOnTerminal,
                         testing::Values(TerminalCase{"xterm-256color", true}, TerminalCase{"xterm", false},
                                         TerminalCase{"screen", false}),
                         [](const testing::TestParamInfo<TerminalCase>& info) {
                             std::string name = info.param.term;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ProgramOnTerminal, EscapeSequencesAndLoneEscDriveTheMenus) {
    PtySession s;
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    s.send("\r");  // Enter on the highlighted File
    ASSERT_TRUE(s.wait_for([&] { return file_menu_shown(s); })) << s.screen_dump();
    s.send("\x1b");  // a lone Esc closes the pull-down once no sequence follows
    ASSERT_TRUE(s.wait_for([&] { return s.char_at(4, 4) == U'\u2591'; }, 2000)) << s.screen_dump();
    s.send("\x1b[C");  // Right: the highlight moves from File to Bkpts
    ASSERT_TRUE(s.wait_for([&] {
        VTermScreenCell c = s.cell(1, 29);
        return VTERM_COLOR_IS_INDEXED(&c.bg) && c.bg.indexed.idx == 4;
    })) << s.screen_dump();
    s.send("\x1bOD");  // Left in the application form: back to File
    ASSERT_TRUE(s.wait_for([&] {
        VTermScreenCell c = s.cell(1, 4);
        return VTERM_COLOR_IS_INDEXED(&c.bg) && c.bg.indexed.idx == 4;
    })) << s.screen_dump();
    s.send("\x1b" "f");  // Alt+F opens File as F does
    ASSERT_TRUE(s.wait_for([&] { return file_menu_shown(s); })) << s.screen_dump();
    s.send("X");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(ProgramOnTerminal, WithoutUtf8TheFrameUsesLineDrawingAndNoHighBytes) {
    // A terminal type without the repeat-character capability: the emulator the test
    // reads through mishandles that capability at the right margin in line-drawing mode.
    PtySession s(PtyOptions{.term = "screen", .locale = "C"});
    ASSERT_TRUE(s.wait_for([&] { return s.text(1, 4, 4) == "File" && s.char_at(0, 0) == U'\u250C'; }))
        << s.screen_dump();
    EXPECT_EQ(s.char_at(0, 1), U'\u2500');
    EXPECT_EQ(s.char_at(1, 0), U'\u2502');
    EXPECT_EQ(s.char_at(5, 40), U'\u2592');  // the shade as the line-drawing set's checker board
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    for (unsigned char c : s.output()) ASSERT_LT(c, 0x80) << "a raw byte reached the terminal";
}

TEST(ProgramOnTerminal, WithoutColoursTheHighlightStaysVisible) {
    PtySession s(PtyOptions{.term = "vt100"});
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    EXPECT_FALSE(s.cell(1, 4).attrs.reverse) << "the highlighted File";
    EXPECT_TRUE(s.cell(1, 30).attrs.reverse) << "the bar around it";
    EXPECT_FALSE(s.cell(5, 40).attrs.reverse) << "the shade";
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(s.line_mode_cooked());
}

TEST(ProgramOnTerminal, TooSmallTerminalShowsAMessageUntilItGrows) {
    PtySession s(PtyOptions{.rows = 20, .cols = 60});
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("this one is 60 x 20."); })) << s.screen_dump();
    EXPECT_TRUE(s.screen_contains("Zintu needs a terminal of at least 80 x 25;"));
    EXPECT_FALSE(s.screen_contains("File"));

    s.send("f");  // keys still work while nothing can be shown
    s.resize(25, 80);
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s) && file_menu_shown(s); })) << s.screen_dump();
    EXPECT_FALSE(s.screen_contains("Zintu needs"));

    s.resize(24, 100);
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("this one is 100 x 24."); })) << s.screen_dump();
    s.resize(30, 100);  // larger than needed: the screen at the top left, the rest blank
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s) && file_menu_shown(s); })) << s.screen_dump();
    EXPECT_EQ(s.text(0, 80, 20), std::string(20, ' '));
    EXPECT_EQ(s.text(27, 0, 100), std::string(100, ' '));
    s.send("x");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct SignalCase {
    int signal;
    bool dies_by_it;  // false where a sanitizer may take the crash over and exit instead
};

class ProgramSignalled : public testing::TestWithParam<SignalCase> {};

TEST_P(ProgramSignalled, GivesTheTerminalBackAndEnds) {
    PtySession s;
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    ASSERT_TRUE(s.alt_screen());
    kill(s.pid(), GetParam().signal);
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    if (GetParam().dies_by_it) {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    }
    expect_terminal_given_back(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignalled,
                         testing::Values(SignalCase{SIGTERM, true}, SignalCase{SIGINT, true}, SignalCase{SIGHUP, true},
                                         SignalCase{SIGABRT, true}, SignalCase{SIGSEGV, false},
                                         // every other signal that ends a program by default
                                         SignalCase{SIGUSR1, true}, SignalCase{SIGUSR2, true},
                                         SignalCase{SIGALRM, true}, SignalCase{SIGPIPE, true},
                                         SignalCase{SIGVTALRM, true}, SignalCase{SIGPROF, true},
                                         SignalCase{SIGXCPU, true}, SignalCase{SIGXFSZ, true},
                                         SignalCase{SIGRTMIN + 2, true}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             const char* name = sigabbrev_np(info.param.signal);
                             return name != nullptr ? std::string(name) : "Signal" + std::to_string(info.param.signal);
                         });

TEST(ProgramOnTerminal, ShellRunsOnTheNormalScreenInCookedModeAndTheScreenComesBack) {
    test::TempFolder temp(test::TempFolder::stay_outside);
    const std::string& dir = temp.path();
    std::string script = dir + "/fake-shell";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nstty -a > " << dir << "/stty.txt\necho FAKE SHELL READY\nread line\n";
    }
    chmod(script.c_str(), 0755);

    PtySession s(PtyOptions{.extra_env = {"SHELL=" + script}});
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    s.send("fs");  // File, Shell
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("FAKE SHELL READY"); })) << s.screen_dump();
    EXPECT_FALSE(s.alt_screen());
    EXPECT_TRUE(s.cursor_visible());
    EXPECT_TRUE(s.screen_contains("VKM DOS Shell"));
    EXPECT_TRUE(s.screen_contains("> > > > >>> Enter \"Exit\" to return"));
    std::stringstream stty;
    stty << std::ifstream(dir + "/stty.txt").rdbuf();
    EXPECT_NE(stty.str().find(" icanon"), std::string::npos) << stty.str();
    EXPECT_NE(stty.str().find(" echo "), std::string::npos) << stty.str();

    // The shell window shows the program's cursor, the normal underline, before the
    // terminal's own cursor style is put back for the shell.
    const std::vector<int>& shapes = s.cursor_shapes_set();
    EXPECT_NE(std::find(shapes.begin(), shapes.end(), VTERM_PROP_CURSORSHAPE_UNDERLINE), shapes.end())
        << testing::PrintToString(shapes);
    EXPECT_EQ(s.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);

    s.send("exit\r");
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s) && file_menu_shown(s); })) << s.screen_dump();
    EXPECT_TRUE(s.alt_screen());
    EXPECT_TRUE(raw_mode(s));
    s.send("x");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

struct RefusedTerminal {
    const char* term;
};

class TerminalRefused : public testing::TestWithParam<RefusedTerminal> {};

// A terminal that cannot place the cursor gets what an unknown one gets: a message,
// status 1, and not one byte that would change the terminal.
TEST_P(TerminalRefused, WithAMessageAndStatusOneLeavingTheTerminalAlone) {
    PtySession s(PtyOptions{.term = GetParam().term});
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status)) << s.screen_dump();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(s.screen_contains(std::string("zintu: cannot use the terminal type \"") + GetParam().term + "\""))
        << s.screen_dump();
    EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << "the terminal was written to";
    EXPECT_TRUE(s.line_mode_cooked());
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalRefused,
                         testing::Values(RefusedTerminal{"dumb"}, RefusedTerminal{"no-such-terminal-type"}),
                         [](const testing::TestParamInfo<RefusedTerminal>& info) {
                             std::string name = info.param.term;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ProgramOnTerminal, KeysTypedWhileTooSmallWaitUntilTheScreenIsShown) {
    PtySession s(PtyOptions{.rows = 20, .cols = 60});
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("this one is 60 x 20."); })) << s.screen_dump();
    s.send("fx");  // File, eXit: acted on blind they would end the program
    int status = 0;
    EXPECT_FALSE(s.wait_exit(status, 500)) << "a key was acted on while the user saw only the message";
    EXPECT_TRUE(s.screen_contains("Zintu needs a terminal of at least 80 x 25;"));

    s.resize(25, 80);  // now the user sees the screen the keys act on
    ASSERT_TRUE(s.wait_exit(status)) << s.screen_dump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expect_terminal_given_back(s);
}

constexpr const char* extended_keys_on = "\x1b[>4;2m\x1b[>1u";
constexpr const char* extended_keys_off = "\x1b[<u\x1b[>4m";

TEST(ProgramOnTerminal, AShellThatFailsLeavesItsOutputReadableUntilAKey) {
    PtySession s(PtyOptions{.extra_env = {"SHELL=/nonexistent"}});
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    s.send("fs");  // File, Shell
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("Press a key to return to Zintu."); })) << s.screen_dump();
    EXPECT_TRUE(s.screen_contains("/nonexistent")) << s.screen_dump();
    EXPECT_TRUE(s.screen_contains("ended with status 127.")) << s.screen_dump();
    EXPECT_NE(s.output().find(extended_keys_off), std::string::npos) << "the shell ran with the program's key modes";
    s.pump(300);
    EXPECT_FALSE(s.alt_screen()) << "the program's screen came back before a key";
    EXPECT_TRUE(s.screen_contains("Press a key to return to Zintu."));

    s.send("\x1b[A");  // a key whose bytes are all taken by the wait
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s) && file_menu_shown(s); })) << s.screen_dump();
    EXPECT_TRUE(raw_mode(s));
    s.send("x");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

bool highlighted(const PtySession& s, int col) {
    VTermScreenCell c = s.cell(1, col);
    return VTERM_COLOR_IS_INDEXED(&c.bg) && c.bg.indexed.idx == 4;
}

struct ExtendedForm {
    const char* name;
    const char* ctrl_h;
};

class ExtendedKeys : public testing::TestWithParam<ExtendedForm> {};

// A terminal that reports Ctrl with every key tells Ctrl+H from Backspace: on the bar
// at Bkpts, Backspace would go back to File, Ctrl+H chooses Help.
TEST_P(ExtendedKeys, CtrlHChoosesHelpOnTheBar) {
    PtySession s;
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    EXPECT_NE(s.output().find(extended_keys_on), std::string::npos) << "the mode was not asked for";
    s.send("\x1b[C");  // Right: Bkpts
    ASSERT_TRUE(s.wait_for([&] { return highlighted(s, 29); })) << s.screen_dump();
    s.send(GetParam().ctrl_h);
    // Help opens the help viewer; run outside data/, it says its index is missing.
    ASSERT_TRUE(s.wait_for([&] { return s.screen_contains("ZT.NDX"); })) << s.screen_dump();
    EXPECT_FALSE(highlighted(s, 4)) << "taken as Backspace";
}

INSTANTIATE_TEST_SUITE_P(Forms, ExtendedKeys,
                         testing::Values(ExtendedForm{"ModifiedKeys", "\x1b[27;5;104~"},
                                         ExtendedForm{"KeyboardProtocol", "\x1b[104;5u"}),
                         [](const testing::TestParamInfo<ExtendedForm>& info) { return std::string(info.param.name); });

TEST(ProgramOnTerminal, ModifiedKeyModesAreGivenBackOnExitAndPlainKeysStillWork) {
    PtySession s;
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    size_t asked = s.output().find(extended_keys_on);
    ASSERT_NE(asked, std::string::npos);
    s.send("\x08");  // Backspace as it always came moves left: File round to Help
    ASSERT_TRUE(s.wait_for([&] { return highlighted(s, 70); })) << s.screen_dump();
    s.send("\x1b[C");  // and Right back round to File
    ASSERT_TRUE(s.wait_for([&] { return highlighted(s, 4); })) << s.screen_dump();
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(s.output().find(extended_keys_off, asked), std::string::npos) << "the mode was not given back";
    expect_terminal_given_back(s);
}

TEST(ProgramOnTerminal, TerminalsThatMayMisreadTheRequestAreNotAskedForModifiedKeys) {
    PtySession s(PtyOptions{.term = "vt100"});
    ASSERT_TRUE(s.wait_for([&] { return main_screen_shown(s); })) << s.screen_dump();
    s.send("fx");
    int status = 0;
    ASSERT_TRUE(s.wait_exit(status));
    EXPECT_EQ(s.output().find("\x1b[>"), std::string::npos);
    EXPECT_EQ(s.output().find("\x1b[<u"), std::string::npos);
}

} // namespace
} // namespace zintu::test
