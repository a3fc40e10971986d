/*
 * Makes a unique folder, optionally works inside it, and undoes both on destruction.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zintu::test {

TempFolder::TempFolder(Mode mode) {
    char pattern[] = "/tmp/zintu-test-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern must be a writable array.
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
    if (mode == work_inside) {
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

TempFolder::~TempFolder() {
    // Errors are swallowed because a destructor must not throw.
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace zintu::test
