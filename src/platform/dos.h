#pragma once
// The DOS services the debugger uses, on Linux: text files whose lines end in CR LF or
// LF, file names found whatever their letter case, the time of day in ctime form.
#include <cstdio>
#include <memory>
#include <string>

namespace zintu {

struct FileCloser {
    void operator()(std::FILE* f) const { if (f != nullptr) std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The name as it stands on disk: the exact name when it exists, else the first entry of
// its folder whose name equals the last path component in any letter case, else the
// name unchanged.
std::string find_file_name(const std::string& name);

// Opens an existing file for reading (binary: line ends are handled by read_text_line);
// null when it cannot be opened or is no regular file.
FileHandle open_for_reading(const std::string& name);

// Reads a line as the C library's fgets does, at most size - 1 characters up to and
// including the newline, with a CR LF line end read as one newline. Returns false at
// end of file when nothing was read.
bool read_text_line(char* buffer, int size, std::FILE* file);

// Writes a whole file safely: the text goes to a new file beside it, which replaces the
// old one only once everything is written and flushed. An existing file of the name is
// never damaged by a failed write. A symbolic link is written through: its final target
// is replaced and the link stays. The file replaced keeps its permissions and, where
// the user may give it, its owner. A name that is no regular file (a folder, a device,
// a FIFO) and a file the user may not write are refused: is_open() is false and
// failure() says why.
class SafeFileWriter {
public:
    // How the name finds an existing file: in any letter case, as the debugger's files
    // always have, or only exactly as written (zintu-run's outputs).
    enum class NameMatch { any_case, exact };
    explicit SafeFileWriter(const std::string& name, NameMatch match = NameMatch::any_case);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool is_open() const { return file_ != nullptr; }
    std::FILE* file() { return file_; }
    // Why the file could not be opened or written, in lower case; empty while all is well.
    const std::string& failure() const { return failure_; }
    bool not_a_regular_file() const { return failure_ == not_regular_text; }
    // Flushes, closes and renames over the final name; false when anything failed.
    bool commit();

    static constexpr const char* not_regular_text = "not a regular file";

private:
    bool open_beside_target();

    std::string name_;       // the file replaced: the final target of any links
    std::string temp_name_;
    std::string failure_;
    std::FILE* file_ = nullptr;
};

// Runs a command interpreter as the C library's system does, with the terminal given
// back to normal mode for its duration; the interpreter is the user's $SHELL.
int dos_system(const char* command);

// The current local time as ctime gives it, "Www Mmm dd hh:mm:ss yyyy\n".
std::string ctime_text();

} // namespace zintu
