/*
 * Packs colours into a text attribute, background from bit 4 and foreground below; mono mode keeps
 * only whether emphasis is set.
 */
#include "ui/colors.h"

#include "ui/ui_state.h"

namespace zintu {

uint16_t make_attr(int background, int foreground, int extra, int emphasis) {
    uint8_t bg = uint8_t(background), fg = uint8_t(foreground), ex = uint8_t(extra), em = uint8_t(emphasis);
    if (ui.mono_mode) return em != 0 ? 0x70 : 0x07;
    return uint16_t(ex | (bg << 4) | (fg | em));
}

// 4 | 8 gives 0x0C.
uint16_t error_colour() { return make_attr(0, 4, 0, 8); }
uint16_t report_colour() { return make_attr(0, 2, 0, 8); }

} // namespace zintu
