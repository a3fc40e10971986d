#pragma once
// The reset values shipped as data/zt00.rst, built into the programs: a chip reset that
// finds no zt00.rst in the current folder applies these instead.

namespace zintu {

// The whole text of data/zt00.rst as the build found it.
extern const char shipped_reset_text[];

} // namespace zintu
