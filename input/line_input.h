// Text entry: one line of free text, a fixed-format masked field, and a block of several lines.
//
// All three echo what is typed to the caller and the console (through SendText), take keys from
// either side, and run the door's housekeeping while they wait: the sysop's hot keys, the call
// clock and the inactivity time-out go on as in any other wait. They end only by their own keys
// (Return; Escape in a text block where allowed; the last line of a text block filling up). When
// the call ends while one of them waits (the caller idle too long, the time used up, the carrier
// lost, the sysop's hang-up or leave key) it does not return: the door leaves through
// pc::ProgramExit like everywhere else.
//
// Texts are code page 437 byte strings; nothing typed is translated. Backspace is byte 8 or DEL
// (127) from either side, alike in every editor: DEL is what Linux terminals, tmux and PuTTY send
// for that key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wirefox {

// One line of free text in a coloured field.
//
// Sends `prompt`, paints a field of the width in `foreground` on `background` (PC colour numbers,
// as SetColor takes them) and puts the cursor at its start with ESC [ <width> D. A plain-text
// caller (emulation 0 or less) gets no field and no cursor move: the entry starts right after the
// prompt. Then reads keys with WaitEditKey, so that a cursor key from either side is one key:
//
//   Return      puts back the colour the console had before the prompt, sends a line end, and
//               returns; `result` holds the text typed (possibly empty)
//   Escape      erases the whole entry (backspace, blank, backspace per character) and empties it
//   Backspace   (byte 8, or DEL, 127) drops and erases the last character; nothing when the
//               entry is empty
//   cursor keys ignored: a caller's arrow, Home or End (ESC [ A and the like, see ReadNavKey),
//               any other ESC [ sequence, and every extended key of the console (cursor keys,
//               function keys) leave the entry as it was and echo nothing
//   byte 0      a caller's NUL is ignored
//   any other   echoed and appended while the entry is shorter than the width; a full field
//               ignores further bytes silently. Other control bytes are ordinary characters here.
//
// Escape is an ESC that nothing follows within a tick; an ESC with the rest of a sequence behind it
// is that sequence.
//
// `maximum` is the field's width, which is also the longest entry. A negative value gives a field
// of -maximum and upper-cases every key before use (ASCII a to z only; other bytes stay as they
// are), for answers such as a password. A width of 0 is a field that takes no characters: nothing
// is painted and no cursor movement is sent, and only Return (which ends the entry) has an effect.
// A width above 32767 is taken as 32767.
void LineInput(std::string_view prompt, std::string& result, int foreground, int background,
               int maximum);

// Whether `position` (1-based) of `mask` is a slot the caller types into: 1 for a "9" (a digit)
// or a lowercase "x" (any printable character), and for every position past the end of the mask;
// 0 for any other mask character, and for positions 0 and below, which are outside the field.
int IsMaskSlot(std::string_view mask, int position);

// A fixed-format field such as a telephone number "(999) 999-9999" or a date "99/99/99".
//
// Every "9" of the mask is a digit slot and every lowercase "x" a slot for any printable
// character; every other character is a literal that is shown and kept in place. The field is
// sent at the cursor with blanks in the slots, and the cursor goes to the first slot; literals are
// stepped over by writing them again. Keys are read with ReadNavKey, so the caller's ESC [ C,
// ESC [ D, ESC [ H and ESC [ K (and their other forms) act like the console's Right, Left, Home
// and End; the cursor moves with CursorLeft and CursorRight, which a plain-text caller gets as
// backspaces and the field's characters written again:
//
//   a digit     into a "9" or "x" slot at the cursor, then the cursor moves on
//   a printable character (bytes 33 to 126 and 128 to 255; upper and lower case as typed)
//               into an "x" slot; a "9" slot takes digits only
//   Backspace   (byte 8, or DEL, 127) steps back over literals to the slot before and blanks it
//   Left        one position back, over literals to the slot before
//   Right       one position on (not past the mask's last position)
//   Home, End   the mask's first / last position
//   Return      ends the entry once every slot is filled; refused while any slot is blank
//   anything else (the space, other control bytes, Escape, other keys) is ignored
//
// A slot never takes a space: a blank slot is what "not yet typed" looks like. `result` then
// holds the mask with every slot filled in (same length as the mask, literals in place). Returns
// 1. A mask without slots is shown and completes on Return; an empty mask sends nothing and
// completes on Return with an empty result.
int MaskedInput(std::string_view mask, std::string& result);

// Several lines of text with word wrap, typed at `column` of the rows from the console's current
// row down.
//
// `lines` is emptied first and then receives the lines as they are finished: lines[0] is the first
// line, lines[1] the second and so on, at most `maximumLines` of them. Keys are read with
// WaitEditKey: cursor keys from either side (a caller's arrow, Home or End, any other ESC [
// sequence) and the console's other extended keys are skipped, with nothing echoed.
//
//   Return      finishes the line; the cursor goes to `column` of the next row (no line end is
//               sent)
//   Backspace   (byte 8, or DEL, 127) drops the last character of the line being typed and sends
//               one backspace (the character is not blanked); nothing at the start of a line
//   Escape      finishes the line being typed (even an empty one) and ends the entry, unless
//               `escapeIgnored` is not 0: then Escape is ignored
//   any other   appended and echoed
//
// A line that grows past `width` characters (width + 1 with the one just typed) wraps onto the
// next row. Its break s is the first space at or after position width - 1, or, when there is
// none, its last space (0 when it has no space). When 0 < s < width the line ends after that space
// and the word being typed moves down: it is erased from the row above and shown again at the
// start of the next row (word wrap). Otherwise the line keeps its first `width` characters and the
// new character alone starts the next one (hard wrap). The last line does not wrap: the entry ends
// as soon as it holds `width` characters.
//
// A block with no room (`maximumLines` or `width` below 1) takes no key: `lines` is left empty and
// the function returns at once, after the cursor move. `column` goes to MoveCursor as given.
void TextBlockInput(std::vector<std::string>& lines, int maximumLines, int column, int width,
                    int escapeIgnored);

}  // namespace wirefox
