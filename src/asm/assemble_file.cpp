// The tool's file work: the source read whole, the diagnostics in the compiler's form,
// and every output written only whole.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "asm/assembler.h"
#include "asm/driver_header.h"
#include "platform/bounded_read.h"
#include "platform/dos.h"

namespace zintu::assembler {

namespace {

// Far more than the longest source a listing can carry (1998 lines of 221 characters).
constexpr size_t largest_source = 4u << 20;

// too_large is kept apart from unreadable so that read_source can give the limit in its message
// instead of a system error.
enum class Read { whole, unreadable, not_regular, too_large };

// The whole of a regular file, up to largest_source.
Read read_whole_file(const std::string& name, std::string& text) {
    // Asked before the open, so a name that fails this test is never opened.
    if (names_a_non_regular_file(find_file_name(name))) return Read::not_regular;
    FileHandle file = open_for_reading(name);
    if (file == nullptr) return Read::unreadable;
    char block[1 << 16];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        text.append(block, got);
        // Tested after each block of 64 KiB, so text can pass the limit by less than one block
        // before the read stops. A file of exactly 4 MiB is still taken.
        if (text.size() > largest_source) return Read::too_large;
    }
    // fread gives 0 both at the end of the file and on an error, and only ferror tells them apart.
    // After a failed read text may hold the part already read.
    return std::ferror(file.get()) == 0 ? Read::whole : Read::unreadable;
}

bool read_source(const std::string& source, std::string& text, std::FILE* err) {
    // Cleared first so that the message can't quote the error of some earlier call. When it is
    // still 0 after a failure, the reason and its brackets are left out.
    errno = 0;
    switch (read_whole_file(source, text)) {
    case Read::whole: return true;
    case Read::unreadable:
        std::fprintf(err, "zintu-asm: error: %s: cannot read the file%s%s%s\n", source.c_str(), errno ? " (" : "",
                     errno ? std::strerror(errno) : "", errno ? ")" : "");
        return false;
    case Read::not_regular: std::fprintf(err, "zintu-asm: error: %s: not a regular file\n", source.c_str()); return false;
    case Read::too_large:
        std::fprintf(err, "zintu-asm: error: %s: the file is larger than any listing can hold (%zu MiB)\n", source.c_str(),
                     largest_source >> 20);
        return false;
    }
    return false;
}

// Errors and warnings in line order, as compilers give them, and the counts after them.
void report(const std::string& source, const Assembly& result, std::FILE* err) {
    struct Line {
        const Diagnostic* d;
        const char* kind;
    };
    // The entries point into result's own vectors, which must stay unchanged until the lines are
    // printed.
    std::vector<Line> all;
    for (const Diagnostic& d : result.errors) all.push_back({&d, "error"});
    for (const Diagnostic& d : result.warnings) all.push_back({&d, "warning"});
    std::stable_sort(all.begin(), all.end(), [](const Line& a, const Line& b) { return a.d->line < b.d->line; });
    for (const Line& l : all)
        std::fprintf(err, "%s:%d:%d: %s: %s\n", source.c_str(), l.d->line, l.d->column, l.kind, l.d->message.c_str());
    if (all.empty()) return;
    size_t errors = result.errors.size(), warnings = result.warnings.size();
    std::fprintf(err, "%zu error%s, %zu warning%s\n", errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
}

// The steps stop at the first that fails, so commit is reached only after every byte was accepted
// by fwrite. The message is printed here, and callers need only return their status.
bool write_whole(const std::string& name, const std::string& text, const char* what, std::FILE* err) {
    SafeFileWriter writer(name);
    bool written = writer.is_open() && std::fwrite(text.data(), 1, text.size(), writer.file()) == text.size() &&
                   writer.commit();
    if (!written)
        std::fprintf(err, "zintu-asm: error: %s: cannot write the %s%s\n", name.c_str(), what,
                     writer.not_a_regular_file() ? ": not a regular file" : "");
    return written;
}

} // namespace

int assemble_file(const std::string& source, const Outputs& outputs, std::FILE* out, std::FILE* err) {
    std::string text;
    if (!read_source(source, text, err)) return 1;
    // The script words are filled only for the two outputs that use them, the header and the word
    // list.
    Assembly result = assemble(text, !outputs.header.empty() || outputs.words);
    Header header;
    // The header is built before the report so that its own errors are sorted and counted with the
    // assembler's, and stop the listing as well. It needs result.script, which is filled only when
    // assembly had no errors.
    if (result.errors.empty() && !outputs.header.empty()) {
        header = driver_header(result.script, source, outputs.header_names);
        result.errors.insert(result.errors.end(), header.errors.begin(), header.errors.end());
    }
    report(source, result, err);
    if (!result.errors.empty()) return 1;
    // The outputs are written one after another, each complete in itself: if the header then
    // fails, the new listing stays and the status is 1.
    if (!outputs.listing.empty() && !write_whole(outputs.listing, result.listing, "listing", err)) return 1;
    if (!outputs.header.empty() && !write_whole(outputs.header, header.text, "header", err)) return 1;
    if (outputs.words) {
        std::string words = word_list(result.script);
        // The flush is part of the test because a full fwrite may only have filled the buffer, and
        // a failed write to the device shows up here.
        if (std::fwrite(words.data(), 1, words.size(), out) != words.size() || std::fflush(out) != 0) {
            std::fprintf(err, "zintu-asm: error: cannot write the word list\n");
            return 1;
        }
    }
    return 0;
}

} // namespace zintu::assembler
