#pragma once
// A script of the test's own, assembled and written as T.LIS beside the shipped reset
// file in a fresh working folder: the program is started on it with "-T.LIS" and runs
// it on the real simulated chip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "support/temp_folder.h"

namespace zintu::test {

class AssembledScript {
public:
    explicit AssembledScript(const std::string& source) {
        std::filesystem::copy_file(std::string(ZINTU_DATA_DIR) + "/zt00.rst", folder_ / "zt00.rst");
        assembler::Assembly a = assembler::assemble(source);
        EXPECT_TRUE(a.errors.empty()) << a.errors.front().line << ": " << a.errors.front().message;
        std::ofstream(folder_ / "T.LIS", std::ios::binary) << a.listing;
    }
    static std::vector<std::string> args() { return {"-T.LIS"}; }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
};

} // namespace zintu::test
