#pragma once
// ESCDELAY: how many milliseconds an Esc waits for the rest of a key sequence, as curses
// programs take it, for slow links; without it a delay no typist notices.
#include <string>
#include <vector>

namespace zintu {

constexpr int longest_esc_delay_ms = 1000;

// The delay ESCDELAY asks for; a value that cannot be used is named in warnings, if
// given, with the delay used instead ("zintu: ESCDELAY=abc is not ...; using 25").
int esc_delay_from_environment(std::vector<std::string>* warnings = nullptr);

} // namespace zintu
