/*
 * Loads the terminfo entry for $TERM, checks that it has a non-empty cup string, and frees it
 * again before curses starts.
 */
#include "platform/terminal_type.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace zintu {

bool terminal_can_address_cells(int fd) {
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) return false;
    char* cup = tigetstr("cup");
    bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
    del_curterm(cur_term);
    return addressable;
}

} // namespace zintu
