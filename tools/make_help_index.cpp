// zintu-help-index HELP_TEXT INDEX: writes the topic index of a help text, and leaves
// an index that is already right untouched. Fails, writing nothing, when the help text
// has faults or cannot be read as a regular file of a sensible size.
#include <cstdio>
#include <string>

#include "build_info.h"
#include "help/help_index_builder.h"
#include "platform/bounded_read.h"
#include "platform/dos.h"
#include "platform/usage_words.h"

namespace {

constexpr const char* program = "zintu-help-index";
constexpr const char* usage_line = "usage: zintu-help-index HELP_TEXT INDEX";

// Far more than any help text the viewer pages through; what is longer is no help text.
constexpr size_t largest_help_text = size_t(4) << 20;

void print_help() {
    std::printf("%s\n"
                "Writes the topic index of a Zintu help text; an index that is already right is left\n"
                "untouched, and a help text with faults writes nothing.\n"
                "  -h, --help  print this text and end\n"
                "  --version   print the version and end\n"
                "Exit status: 0 the index is right, 1 the help text cannot be read or has faults or\n"
                "the index cannot be written, 2 bad arguments.\n",
                usage_line);
}

// 0 to go on, -1 to end well (help, version), else the exit status.
int read_arguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            print_help();
            return -1;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", program, ZINTU_VERSION);
            return -1;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            zintu::print_bad_usage(program, "unknown option " + arg, usage_line);
            return 2;
        }
    }
    if (argc != 3) {
        zintu::print_bad_usage(program, argc < 3 ? "needs a help text and an index" : "takes two names, a help text and an index",
                               usage_line);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (int status = read_arguments(argc, argv); status != 0) return status < 0 ? (std::fflush(stdout) == 0 ? 0 : 1) : status;
    std::string text;
    if (std::string why = zintu::read_bounded_file(argv[1], largest_help_text, text); !why.empty()) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", program, argv[1], why.c_str());
        return 1;
    }
    zintu::HelpIndexBuild built = zintu::build_help_index(text);
    for (const std::string& e : built.errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    if (!built.errors.empty()) return 1;
    // The old index is read only as far as the new one could match it.
    std::string old;
    if (zintu::read_bounded_file(argv[2], built.index.size(), old).empty() && old == built.index) return 0;
    zintu::SafeFileWriter out(argv[2]);
    if (!out.is_open() || std::fputs(built.index.c_str(), out.file()) < 0 || !out.commit()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program, argv[2], out.failure().c_str());
        return 1;
    }
    return 0;
}
