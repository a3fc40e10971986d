// zintu-help-index HELP_TEXT INDEX: writes the topic index of a help text, and leaves
// an index that is already right untouched. Fails, writing nothing, when the help text
// has faults.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "build_info.h"
#include "help/help_index_builder.h"
#include "platform/dos.h"

namespace {

bool read_whole(const char* name, std::string& text) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("zintu-help-index %s\n", ZINTU_VERSION);
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: zintu-help-index HELP_TEXT INDEX\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: zintu-help-index HELP_TEXT INDEX\n");
        return 2;
    }
    std::string text;
    if (!read_whole(argv[1], text)) {
        std::fprintf(stderr, "zintu-help-index: cannot read %s\n", argv[1]);
        return 1;
    }
    zintu::HelpIndexBuild built = zintu::build_help_index(text);
    for (const std::string& e : built.errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    if (!built.errors.empty()) return 1;
    std::string old;
    if (read_whole(argv[2], old) && old == built.index) return 0;
    zintu::SafeFileWriter out(argv[2]);
    if (!out.is_open() || std::fputs(built.index.c_str(), out.file()) < 0 || !out.commit()) {
        std::fprintf(stderr, "zintu-help-index: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
