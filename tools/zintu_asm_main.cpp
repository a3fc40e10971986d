// zintu-asm SOURCE [-o LISTING] [--header FILE.h] [--words]: assembles a script source
// into a listing the debugger loads, a header a driver's build includes, or the bare
// words. Without any of them the listing takes the source's name with .LIS.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "asm/assembler.h"
#include "asm/driver_header.h"
#include "build_info.h"
#include "listing/loader.h"
#include "platform/dos.h"
#include "platform/usage_words.h"

namespace {

using zintu::assembler::HeaderNames;

constexpr const char* usage_line = "usage: zintu-asm SOURCE [-o LISTING] [--header FILE.h [--header-names driver]] [--words]";

void usage(std::FILE* to) {
    std::fprintf(to,
                 "%s\n"
                 "Assembles a SIOP script source into a listing for Zintu.\n"
                 "  -o LISTING       the listing to write (default: SOURCE with the extension .LIS)\n"
                 "  --header FILE.h  a C header for a driver's build: the words as an array, the\n"
                 "                   ENTRY offsets, ABSOLUTE values and the words the host patches\n"
                 "  --header-names default|driver\n"
                 "                   the header's names: Zintu's own (default), or those driver C\n"
                 "                   code uses (SCRIPT, Ent_x, A_x_used, LABELPATCHES ...)\n"
                 "  --words          print the words, one instruction a line\n"
                 "  -h, --help       print this text and end\n"
                 "  --version        print the version and end\n"
                 "With --header or --words alone, no listing is written.\n"
                 "Exit status: 0 written, 1 errors (nothing written), 2 bad arguments.\n",
                 usage_line);
}

int bad_argument(const std::string& what) {
    zintu::print_bad_usage("zintu-asm", what, usage_line);
    return 2;
}

// Whether both names reach one file (the same path, a link, ./name, or a name that
// differs only in letter case, which the file writer resolves to the file there): a
// file written there would destroy the other.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(zintu::find_file_name(a).c_str(), &sa) == 0 && ::stat(zintu::find_file_name(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Names the file writer would resolve to one file once either exists.
bool same_letters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
    return true;
}

struct Arguments {
    std::string source;
    zintu::assembler::Outputs outputs;
};

// The value after an option that takes one; empty when there is none.
const char* option_value(int argc, char** argv, int& i) {
    if (i + 1 >= argc || argv[i + 1][0] == '\0') return nullptr;
    return argv[++i];
}

// 0 to go on, else the exit status.
int parse_arguments(int argc, char** argv, Arguments& args) {
    bool have_source = false, names_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return -1;
        }
        if (arg == "--version") {
            std::printf("zintu-asm %s\n", ZINTU_VERSION);
            return -1;
        }
        if (arg == "-o" || arg == "--header") {
            std::string& name = arg == "-o" ? args.outputs.listing : args.outputs.header;
            if (!name.empty()) return bad_argument(arg + " is given twice");
            const char* value = option_value(argc, argv, i);
            if (value == nullptr) return bad_argument(arg + " needs a file name after it");
            name = value;
        } else if (arg == "--header-names") {
            const char* value = option_value(argc, argv, i);
            std::string names = value != nullptr ? value : "";
            if (names != "default" && names != "driver") return bad_argument("--header-names takes default or driver");
            args.outputs.header_names = names == "driver" ? HeaderNames::driver : HeaderNames::zintu;
            names_given = true;
        } else if (arg == "--words") {
            args.outputs.words = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return bad_argument("unknown option " + arg);
        } else if (arg.empty()) {
            return bad_argument("an empty argument is no source name");
        } else if (have_source) {
            return bad_argument("a second source " + arg + " (one source at a time; the first is " + args.source + ")");
        } else {
            args.source = arg;
            have_source = true;
        }
    }
    if (!have_source) return bad_argument("no source named");
    if (names_given && args.outputs.header.empty()) return bad_argument("--header-names goes with --header FILE.h");
    return 0;
}

// 0 when no output reaches the source or another output.
int check_outputs(const Arguments& args) {
    const zintu::assembler::Outputs& o = args.outputs;
    for (const std::string* name : {&o.listing, &o.header}) {
        if (!name->empty() && same_file(args.source, *name)) {
            std::fprintf(stderr, "zintu-asm: the %s %s would overwrite the source; name another%s\n",
                         name == &o.listing ? "listing" : "header", name->c_str(), name == &o.listing ? " with -o" : "");
            return 2;
        }
    }
    if (!o.listing.empty() && !o.header.empty() && (same_letters(o.listing, o.header) || same_file(o.listing, o.header))) {
        std::fprintf(stderr, "zintu-asm: the listing and the header are one file, %s; name two\n", o.listing.c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (int status = parse_arguments(argc, argv, args); status != 0) return status < 0 ? 0 : status;
    zintu::assembler::Outputs& o = args.outputs;
    if (o.listing.empty() && o.header.empty() && !o.words) o.listing = zintu::listing_file_name(args.source);
    if (int status = check_outputs(args); status != 0) return status;
    return zintu::assembler::assemble_file(args.source, o, stdout, stderr);
}
