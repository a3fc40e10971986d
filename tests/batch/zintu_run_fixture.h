#pragma once
// zintu-run as a user runs it, in a fresh folder holding the shipped zt00.rst (as the
// debugger is run from data/), with listings assembled there by the test.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "asm/assembler.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace zintu::test {

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ZintuRun : public ::testing::Test {
protected:
    ZintuRun() { std::ofstream("zt00.rst", std::ios::binary) << read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst"); }

    static ToolRun run(const std::string& args, const std::string& environment = "") {
        return run_tool(environment + " " + ZINTU_RUN_BINARY + " " + args);
    }

    static void assemble_to(const std::string& name, const std::string& source) {
        assembler::Assembly a = assembler::assemble(source);
        ASSERT_TRUE(a.errors.empty()) << a.errors[0].message;
        std::ofstream(name, std::ios::binary) << a.listing;
    }

    TempFolder folder_;
    const std::string demo_ = std::string(ZINTU_DATA_DIR) + "/DEMO.LIS";
};

} // namespace zintu::test
