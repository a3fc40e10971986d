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

// How many times the part stands in the text (overlapping ones counted).
inline size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++n;
    return n;
}

class ZintuRun : public ::testing::Test {
protected:
    ZintuRun() { std::ofstream("zt00.rst", std::ios::binary) << read_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst"); }

    static ToolRun run(const std::string& args, const std::string& environment = "") {
        return run_tool(environment + " " + ZINTU_RUN_BINARY + " " + args);
    }

    static void assemble_to(const std::string& name, const std::string& source) {
        assembler::Assembly a = assembler::assemble(source);
        ASSERT_TRUE(a.errors.empty()) << a.errors[0].line << ": " << a.errors[0].message;
        std::ofstream(name, std::ios::binary) << a.listing;
    }

    TempFolder folder_;
    const std::string demo_ = std::string(ZINTU_DATA_DIR) + "/DEMO.LIS";
};

} // namespace zintu::test
