#pragma once
// The keyboard modes in which a terminal tells Ctrl+H, Ctrl+I, Ctrl+J, Ctrl+M and
// Ctrl+[ from Backspace, Tab, LF, Enter and Esc: xterm's "modify other keys" (also
// passed on by tmux with extended keys) and the progressive keyboard protocol's
// "disambiguate" level. The key decoder reads both forms.
#include <string>
#include <string_view>

namespace zintu {

struct ExtendedKeyModes {
    std::string enter;  // sent once the terminal is taken
    std::string leave;  // sent before it is given back, the mode it had before restored
};

// The modes to ask of a terminal of this type; empty for types that may take the
// requests for something else (the Linux console, hardware terminals).
ExtendedKeyModes extended_key_modes(std::string_view term);

} // namespace zintu
