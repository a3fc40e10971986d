// The file writer every program writes through: links are written through, the file
// replaced keeps its permissions and owner, and what may not or cannot be replaced is
// refused without a trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/child_process.h"
#include "platform/dos.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu {
namespace {

namespace fs = std::filesystem;
using test::read_file;

constexpr uid_t nobody = 65534;

void write(const std::string& name, const std::string& content) { std::ofstream(name, std::ios::binary) << content; }

bool save(const std::string& name, const std::string& content) {
    SafeFileWriter writer(name);
    return writer.is_open() && std::fputs(content.c_str(), writer.file()) >= 0 && writer.commit();
}

bool is_link(const std::string& name) { return fs::is_symlink(fs::symlink_status(name)); }

// What an ordinary user's process finds. Root may write any file, so as root the check
// runs in a child that has given root up for nobody's ids; anyone else runs it here.
bool as_ordinary_user(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    pid_t pid = ::fork();
    if (pid == 0) {
        child_started();
        bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 && check();
        end_child(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SafeWriter : public ::testing::Test {
protected:
    test::TempFolder folder;
};

TEST_F(SafeWriter, WritesThroughLinksToTheirTargetAndLeavesTheLinks) {
    write("target.lis", "old");
    fs::create_symlink("target.lis", "link.LIS");
    fs::create_directory("sub");
    fs::create_symlink("../link.LIS", "sub/chain.lis");  // relative to the link's own folder
    fs::create_symlink("made.lis", "dangling.lis");      // a target still to be made

    EXPECT_TRUE(save("link.LIS", "through the link"));
    EXPECT_TRUE(is_link("link.LIS"));
    EXPECT_EQ(read_file("target.lis"), "through the link");

    EXPECT_TRUE(save("sub/chain.lis", "through two links"));
    EXPECT_TRUE(is_link("sub/chain.lis") && is_link("link.LIS"));
    EXPECT_EQ(read_file("target.lis"), "through two links");

    EXPECT_TRUE(save("dangling.lis", "made"));
    EXPECT_TRUE(is_link("dangling.lis"));
    EXPECT_EQ(read_file("made.lis"), "made");
}

// /dev/stdout is such a chain: a link to /proc/self/fd/1, a link to the file the
// output goes to. The file is written; the link that names it stays.
TEST_F(SafeWriter, AStandardOutputLinkWritesTheFileTheOutputGoesTo) {
    int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(fd), "stdout");
    EXPECT_TRUE(save("stdout", "listing"));
    ::close(fd);
    EXPECT_TRUE(is_link("stdout"));
    EXPECT_EQ(read_file("out.txt"), "listing");
}

TEST_F(SafeWriter, TheFileReplacedKeepsItsModeAndOwner) {
    struct Case {
        const char* name;
        mode_t mode;
    };
    for (Case c : {Case{"private.rst", 0600}, Case{"shared.rst", 0664}, Case{"readable.rst", 0640}}) {
        SCOPED_TRACE(c.name);
        write(c.name, "old");
        ASSERT_EQ(::chmod(c.name, c.mode), 0);
        struct stat before {};
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(c.name, nobody, nobody), 0);  // root gives it back
        }
        ASSERT_EQ(::stat(c.name, &before), 0);
        ASSERT_TRUE(save(c.name, "new"));
        struct stat after {};
        ASSERT_EQ(::stat(c.name, &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(read_file(c.name), "new");
    }
    ::umask(0077);
    EXPECT_TRUE(save("fresh.rst", "x"));
    ::umask(0022);
    EXPECT_EQ(fs::status("fresh.rst").permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << "a new file is made as the umask says";
}

// The folder lets anyone make files, so an ordinary user could put a new file in the
// read-only one's place: the writer must not, and says why, as opening it would.
TEST_F(SafeWriter, AFileTheUserMayNotWriteIsRefusedAndStaysAsItWas) {
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    write("ro.rst", "root's");
    ASSERT_EQ(::chmod("ro.rst", 0444), 0);
    bool refused = as_ordinary_user([] {
        SafeFileWriter writer("ro.rst");
        return !writer.is_open() && writer.failure() == "permission denied" && save("mine.rst", "the user's");
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(read_file("ro.rst"), "root's");
    EXPECT_EQ(read_file("mine.rst"), "the user's") << "the folder itself was writable";
    EXPECT_EQ(fs::status("ro.rst").permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

struct NotAFile {
    const char* name;
    std::function<void()> make;
    const char* path;
    fs::file_type type;
};

class SafeWriterRefuses : public SafeWriter, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(SafeWriterRefuses, NamesThatAreNoRegularFileAndLeavesThemAlone) {
    GetParam().make();
    SafeFileWriter writer(GetParam().path);
    EXPECT_FALSE(writer.is_open());
    EXPECT_TRUE(writer.not_a_regular_file());
    EXPECT_EQ(writer.failure(), "not a regular file");
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(fs::status(GetParam().path).type(), GetParam().type);
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".zintu-"), std::string::npos) << "a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeWriterRefuses,
    ::testing::Values(NotAFile{"folder", [] { fs::create_directory("dir"); }, "dir", fs::file_type::directory},
                      NotAFile{"fifo", [] { ::mkfifo("pipe", 0644); }, "pipe", fs::file_type::fifo},
                      NotAFile{"device", [] {}, "/dev/null", fs::file_type::character},
                      NotAFile{"link_to_a_folder",
                               [] {
                                   fs::create_directory("dir");
                                   fs::create_symlink("dir", "dir.lis");
                               },
                               "dir.lis", fs::file_type::directory}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeWriter, OtherFailuresSayWhatTheSystemSaid) {
    fs::create_symlink("loop-b", "loop-a");
    fs::create_symlink("loop-a", "loop-b");
    struct Case {
        const char* name;
        const char* failure;
    };
    for (Case c : {Case{"", "no such file or directory"}, Case{"no/such/place.rst", "no such file or directory"},
                   Case{"loop-a", "too many levels of symbolic links"}}) {
        SafeFileWriter writer(c.name);
        EXPECT_FALSE(writer.is_open()) << c.name;
        EXPECT_EQ(writer.failure(), c.failure) << c.name;
    }
}

// A name may be as long as the system allows one: the file written beside it is not
// named after it, so it fits too.
TEST_F(SafeWriter, TakesANameOfTheLongestLengthAFolderAllows) {
    std::string longest(255, 'n');
    write(longest, "old");
    EXPECT_TRUE(save(longest, "new"));
    EXPECT_EQ(read_file(longest), "new");
    EXPECT_TRUE(save(std::string(254, 'm'), "fresh"));
}

// The assembler as a user runs it: the listing goes through the link, and a FIFO is
// refused at once rather than waited on.
TEST_F(SafeWriter, TheAssemblerWritesThroughALinkAndRefusesAFifo) {
    write("prog.ss", "start:\nINT 1\n");
    write("keep.LIS", "old");
    fs::create_symlink("keep.LIS", "link.LIS");
    test::ToolRun r = test::run_tool(std::string(ZINTU_ASM_BINARY) + " prog.ss -o link.LIS");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_link("link.LIS"));
    EXPECT_NE(read_file("keep.LIS").find("INT 1"), std::string::npos);

    ASSERT_EQ(::mkfifo("pipe.LIS", 0644), 0);
    r = test::run_tool("timeout 10 " + std::string(ZINTU_ASM_BINARY) + " prog.ss -o pipe.LIS");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zintu-asm: error: pipe.LIS: cannot write the listing: not a regular file\n");
    EXPECT_EQ(fs::status("pipe.LIS").type(), fs::file_type::fifo);
}

} // namespace
} // namespace zintu
