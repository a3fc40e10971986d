/*
 * Runs a shell command with its two output streams sent to files, then reads those files back.
 */
#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zintu::test {

ToolRun run_tool(const std::string& command_line) {
    std::string command = command_line + " >out.txt 2>err.txt";
    int raw = std::system(command.c_str());
    ToolRun r;
    // A command the shell cannot find still counts as an exit, with status 127.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file("out.txt");
    r.err = read_file("err.txt");
    return r;
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace zintu::test
