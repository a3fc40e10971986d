// zintu-asm SOURCE [-o LISTING]: assembles a script source into a listing the
// debugger loads. Without -o the listing takes the source's name with .LIS.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "asm/assembler.h"
#include "build_info.h"
#include "listing/loader.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: zintu-asm SOURCE [-o LISTING]\n"
                 "Assembles a SIOP script source into a listing for Zintu.\n"
                 "  -o LISTING  the listing to write (default: SOURCE with the extension .LIS)\n"
                 "  --version   print the version and end\n"
                 "Exit status: 0 listing written, 1 errors (no listing written), 2 bad arguments.\n");
}

// Whether both names reach one file (the same path, a link, ./name): a listing written
// there would destroy the source.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

int main(int argc, char** argv) {
    std::string source, listing;
    bool have_source = false, have_listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zintu-asm %s\n", ZINTU_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc || have_listing || argv[i + 1][0] == '\0') {
                usage(stderr);
                return 2;
            }
            listing = argv[++i];
            have_listing = true;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "zintu-asm: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        } else if (!have_source && argv[i][0] != '\0') {
            source = argv[i];
            have_source = true;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (!have_source) {
        usage(stderr);
        return 2;
    }
    if (!have_listing) listing = zintu::listing_file_name(source);
    if (same_file(source, listing)) {
        std::fprintf(stderr, "zintu-asm: the listing %s would overwrite the source; name another with -o\n",
                     listing.c_str());
        return 2;
    }
    return zintu::assembler::assemble_file(source, listing, stderr);
}
