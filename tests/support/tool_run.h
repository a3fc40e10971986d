#pragma once
// One of the command-line tools run as a user runs it, through the shell, with what it
// printed and its exit status kept for the test.
#include <string>

namespace zintu::test {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the tool did not exit by itself
    std::string out, err;
};

// Runs the command line in the current folder; its stdout and stderr are caught in
// out.txt and err.txt there, which stay for the test to read.
ToolRun run_tool(const std::string& command_line);

// The whole file, byte for byte; empty when it cannot be read.
std::string read_file(const std::string& name);

} // namespace zintu::test
