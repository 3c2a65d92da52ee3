// Framed boxes drawn with the PC's line characters, on the caller's screen and the console.
#pragma once

namespace wirefox {

// Frame styles: the six characters of code page 437 in the order top-left corner, horizontal
// line, top-right corner, bottom-right corner, bottom-left corner, vertical line.
//   2  D5 CD B8 BE D4 B3   double horizontal lines, single vertical lines
//   3  D6 C4 B7 BD D3 BA   single horizontal lines, double vertical lines
//   4  C9 CD BB BC C8 BA   double lines all round
//   1, and every other value: DA C4 BF D9 C0 B3, single lines all round
inline constexpr int kBoxSingle = 1;
inline constexpr int kBoxDoubleHorizontal = 2;
inline constexpr int kBoxDoubleVertical = 3;
inline constexpr int kBoxDouble = 4;

// Draws a frame whose vertical lines stand in columns `left` and `right` and whose horizontal
// lines stand in rows `top` and `bottom` (1-based), its inside filled with blanks. Frame and
// inside take the colour that is current (set it first with SetColor), and that colour is current
// again afterwards. With `shadow` not 0 a dark grey shadow of full blocks (DB) lies two columns
// right of the frame on its rows but the first, and on the row below it from the frame's third
// column to two columns past its right edge.
//
// Every row ends with a line end, so a box reaching the window's bottom row scrolls the caller's
// screen. The middle rows are indented with ESC [ n C whatever the emulation, and the shadow ends
// with ESC [ 0 m.
//
// Drawn only for ANSI and AVATAR callers: for a plain-text caller nothing at all is sent. A box
// with `right` not greater than `left`, or `bottom` not greater than `top`, has no frame to draw:
// nothing is sent either.
void DrawBox(int left, int top, int right, int bottom, int style, int shadow);

}  // namespace wirefox
