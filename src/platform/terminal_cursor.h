#pragma once
// The PC's hardware cursor shape in the terms of a terminal's cursor styles.

namespace zintu {

// The cursor style a terminal is asked for (its "set cursor style" parameter):
// 3 blinking underline for the normal cursor (scan lines 6-7 and others low in the
// cell), 1 blinking block for the lower half block (4-7) and fuller shapes, 5 blinking
// bar for the upper half block (0-4); 0 when the shape hides the cursor.
int cursor_style(int start_line, int end_line);

} // namespace zintu
