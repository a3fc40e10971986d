#pragma once
// Opens the memory window at an address through the keys a user presses.
#include <string>

#include "support/harness.h"

namespace zintu::test {

// Window, open Mem, and the start address typed over the field ("1000:0010" typed
// without its colon).
inline void open_dump(Harness& h, const std::string& address) {
    h.press(letter_key('w')).press(letter_key('m'));
    std::string typed;
    for (char c : address)
        if (c != ':') typed += c;
    h.type(typed).press(key::enter);
}

} // namespace zintu::test
