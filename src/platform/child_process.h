#pragma once
// The end of a forked child that must not run the parent's exit work (static
// destructors, atexit handlers: the terminal's restore, a disk image's lock belong to
// the parent) but must keep what the coverage runtime counted, when the program is
// built with coverage instrumentation (ZINTU_COVERAGE).
namespace zintu {

// Right after the fork, in the child: the counts so far are the parent's, which it
// writes itself.
void child_started();
// Writes the child's coverage counts, if any, then ends it at once with the status.
[[noreturn]] void end_child(int status);

} // namespace zintu
