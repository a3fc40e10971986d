/*
 * Picks by terminal type the escape strings that switch extended key reporting on and off;
 * unlisted types get two empty strings.
 */
#include "platform/extended_keys.h"

namespace zintu {

namespace {

// Terminal types whose emulators ignore a request they do not know.
constexpr std::string_view ignoring_unknown_requests[] = {
    "xterm", "tmux", "screen", "kitty", "foot", "alacritty", "wezterm", "ghostty", "contour",
};

constexpr std::string_view modify_other_keys_on = "\x1b[>4;2m";
constexpr std::string_view modify_other_keys_reset = "\x1b[>4m";
constexpr std::string_view push_disambiguate = "\x1b[>1u";
constexpr std::string_view pop_keyboard_flags = "\x1b[<u";

} // namespace

ExtendedKeyModes extended_key_modes(std::string_view term) {
    for (std::string_view prefix : ignoring_unknown_requests) {
        // Only the start is compared, so "xterm-256color" counts as xterm; an empty term matches
        // nothing.
        if (term.substr(0, prefix.size()) == prefix) {
            // Leaving undoes the two modes in the reverse order of entering.
            return {std::string(modify_other_keys_on).append(push_disambiguate),
                    std::string(pop_keyboard_flags).append(modify_other_keys_reset)};
        }
    }
    return {};
}

} // namespace zintu
