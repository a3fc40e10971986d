/*
 * Checks each named output against the inputs and then against the outputs before it, and
 * describes the first clash. Nothing is opened or changed.
 */
#include "batch/output_clash.h"

#include <sys/stat.h>

namespace zintu {

namespace {

// One file under both names: the same name, or one existing file reached by both.
bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {}, sb {};
    // stat follows links, and the device and inode together identify a file, since an inode number
    // is unique only within its device.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

std::string output_clash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    for (size_t k = 0; k < outputs.size(); ++k) {
        const NamedFile& out = outputs[k];
        // An output with an empty name is passed over.
        if (out.name.empty()) continue;
        for (const NamedFile& in : inputs)
            if (!in.name.empty() && same_file(out.name, in.name))
                return out.role + " " + out.name + " would overwrite " + in.role + " " + in.name + "; name another";
        // Looking only at earlier outputs compares each pair once and never an output with itself.
        for (size_t j = 0; j < k; ++j)
            if (!outputs[j].name.empty() && same_file(out.name, outputs[j].name))
                return outputs[j].role + " and " + out.role + " are one file, " + out.name + "; name two";
    }
    return {};
}

} // namespace zintu
