#pragma once
// The real program in a pseudo-terminal, its output read back through a terminal
// emulator, for tests of the terminal backend. Every wait has a deadline and the child
// is killed when the session ends, so a test never hangs.
#include <sys/types.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace zintu::test {

struct PtyOptions {
    std::string program = ZINTU_BINARY;
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
    int rows = 25;
    int cols = 80;
    std::vector<std::string> args = {};       // after the program name
    std::vector<std::string> extra_env = {};  // NAME=value, replacing ours
    std::vector<std::string> files = {};      // copied into the folder the program runs in
};

class PtySession {
public:
    static constexpr int default_deadline_ms = 10000;

    explicit PtySession(PtyOptions options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void send(std::string_view bytes);
    // Reads what the child writes for up to ms milliseconds.
    void pump(int ms);
    // Reads until ready() holds or the deadline passes; false on the deadline.
    bool wait_for(const std::function<bool()>& ready, int deadline_ms = default_deadline_ms);
    bool wait_for_text(int row, int col, const std::string& text, int deadline_ms = default_deadline_ms);
    // Waits for the child to end; false on the deadline. status as waitpid gives it.
    bool wait_exit(int& status, int deadline_ms = default_deadline_ms);

    void resize(int rows, int cols);

    char32_t char_at(int row, int col) const;
    VTermScreenCell cell(int row, int col) const;
    std::string text(int row, int col = 0, int len = -1) const;  // UTF-8
    std::string screen_dump() const;
    VTermPos cursor() const;  // where the terminal's cursor stands
    bool screen_contains(const std::string& text) const;

    const std::string& output() const { return output_; }  // every byte the child wrote
    bool alt_screen() const { return alt_screen_; }
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }
    const std::vector<int>& cursor_shapes_set() const { return cursor_shapes_set_; }  // in order
    // The terminal's line settings as the child left them.
    bool line_mode_cooked() const;

private:
    static int on_termprop(VTermProp prop, VTermValue* value, void* user);
    static void on_output(const char* bytes, size_t len, void* user);
    void feed(const char* bytes, size_t len);

    PtyOptions options_;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    TempFolder dir_{TempFolder::stay_outside};  // where the program runs
    std::string output_;
    bool alt_screen_ = false;
    bool cursor_visible_ = true;
    int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    std::vector<int> cursor_shapes_set_;
};

} // namespace zintu::test
