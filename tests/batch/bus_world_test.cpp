// Driver-style scripts run by zintu-run against a bus description: each checks the
// bytes that reached the disk images and the exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "asm/assembler.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BusWorld : public ::testing::Test {
protected:
    BusWorld() { std::ofstream("zt00.rst", std::ios::binary) << read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst"); }

    static ToolRun run(const std::string& args) { return run_tool(std::string(ZINTU_RUN_BINARY) + " " + args); }

    static void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

    static void assemble_to(const std::string& name, const std::string& source) {
        assembler::Assembly a = assembler::assemble(source);
        ASSERT_TRUE(a.errors.empty()) << a.errors[0].line << ": " << a.errors[0].message;
        write(name, a.listing);
    }

    // The bytes of one block of an image.
    static std::string block_of(const std::string& image, uint64_t lba, size_t block_size = 512) {
        std::string all = read_file(image);
        if (all.size() < (lba + 1) * block_size) return "";
        return all.substr(lba * block_size, block_size);
    }

    TempFolder folder_;
};

TEST_F(BusWorld, ABadBusFileEndsTheRunWithStatusThreeBeforeItStarts) {
    write("bus.toml", "[[target]]\nid = 0\ndisconnect = \"sometimes\"\n");
    write("never.img", "");
    ToolRun r = run("NONE.LIS --bus bus.toml");
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "zintu-run: bus.toml:3: target.disconnect must be one of \"never\", \"after-command\", "
                                "\"during-data\", \"both\" (not \"sometimes\")\n"))
        << r.err;
}

TEST_F(BusWorld, AWriteToTheTargetAtItsIdReachesItsImage) {
    write("bus.toml", "[[target]]\nid = 3\nimage = \"three.img\"\nblocks = 8\n");
    assemble_to("WRITE.LIS",
                "identify = {0x80}\n"
                "cdb = {0x2A, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00}\n"
                "block = 512{0x5A}\n"
                "status_byte = {0xFF}\n"
                "message = {0xFF}\n"
                "start:\n"
                "SELECT ATN 3, start\n"
                "MOVE 1, identify, WHEN MSG_OUT\n"
                "MOVE 10, cdb, WHEN CMD\n"
                "MOVE 512, block, WHEN DATA_OUT\n"
                "MOVE 1, status_byte, WHEN STATUS\n"
                "JUMP bad, IF NOT 0x00\n"
                "MOVE 1, message, WHEN MSG_IN\n"
                "CLEAR ACK\n"
                "WAIT DISCONNECT\n"
                "INT 0xff00\n"
                "bad:\n"
                "INT 0xbad\n");
    ToolRun r = run("WRITE.LIS --bus bus.toml --expect-int 0xff00");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(block_of("three.img", 2), std::string(512, 'Z'));
    EXPECT_EQ(block_of("three.img", 1), std::string(512, '\0'));
}

} // namespace
} // namespace zintu::test
