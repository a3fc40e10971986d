/*
 * Turns the ESCDELAY environment variable into a delay from 1 to longest_esc_delay_ms, with the
 * decoder's default when it is unset or unusable.
 */
#include "platform/esc_delay.h"

#include <cerrno>
#include <cstdlib>

#include "platform/key_decoder.h"

namespace zintu {

int esc_delay_from_environment(std::vector<std::string>* warnings) {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') return KeyDecoder::default_esc_delay_ms;
    char* end = nullptr;
    errno = 0;
    long ms = std::strtol(text, &end, 10);
    // Trailing text ("25ms"), zero, negatives and overflow of long fail here and give the default;
    // 5000 passes and is cut to 1000.
    bool number = *end == '\0' && errno == 0 && ms >= 1;
    int used = !number ? KeyDecoder::default_esc_delay_ms : ms > longest_esc_delay_ms ? longest_esc_delay_ms : int(ms);
    if ((!number || ms > longest_esc_delay_ms) && warnings != nullptr)
        warnings->push_back(std::string("zintu: ESCDELAY=") + text + " is not a number of milliseconds from 1 to " +
                            std::to_string(longest_esc_delay_ms) + "; using " + std::to_string(used));
    return used;
}

} // namespace zintu
