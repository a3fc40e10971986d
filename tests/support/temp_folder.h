#pragma once
// A fresh folder under /tmp, removed with all it holds when the test is done; the
// program's files (zt00.rst, listings, register files) are written and found there.
#include <string>

namespace zintu::test {

class TempFolder {
public:
    enum Mode { stay_outside, work_inside };
    explicit TempFolder(Mode mode = work_inside);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string previous_;  // the working folder to go back to, when it was left
};

} // namespace zintu::test
