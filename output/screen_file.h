// Screen files and longer texts, shown in small pieces so that the caller or the sysop can pause,
// stop or answer them between pieces, and text files paged with a "More" prompt.
//
// Display modes (DisplayText's `mode`):
//   0, 2, 3      the source is the text itself, sent in pieces of 12 characters; returns.
//   1            as 0, then waits for a key of the key list (at once when the list is empty).
//   4            the source names a file, sent in pieces of 12 bytes; a listed key stops it; then,
//                unless stopped, waits for a listed key.
//   5, above 9   a file in pieces of 12 bytes; a listed key stops it; returns.
//   6            `StopPauseHint` first, then the file in pieces; P pauses, S stops.
//   7            `PauseHint` first, then the file in pieces; P pauses, S is an ordinary key.
//   8            `StopPauseHint`, then the file line by line with a More prompt per page; P, S.
//   9            `PauseHint`, then the file line by line with a More prompt per page; P.
//   below 0      as 0.
// Keys are examined during a file display only while `PauseKeysEnabled` is 1; a text display
// reads keys only while it waits for a listed key afterwards. The pause and stop keys are the
// texts `PauseKey` and `StopKey`.
//
// The key list is a byte string of keys, compared without regard to ASCII letter case: the list
// is turned to upper case (in the caller's variable) and so is every key read. A display stopped
// by a listed key leaves that one key as the list: that is the answer.
//
// Files. A name is looked up beside the program's working directory with the case-blind lookup of
// the DOS file names (pc/dos_files.h): "welcome" + ".ANS" finds welcome.ans, WELCOME.ANS or
// Welcome.Ans. A file exists when the name matches exactly one file (FEXIST). The piece display
// sends every byte of the file as it stands, ^Z included; the line display takes a ^Z byte for
// the DOS end-of-file mark: the part of its line before the ^Z is the file's last line (nothing
// when the ^Z starts the line) and nothing after it is shown.
//
// Pause. P pauses a display for at most `ScreenPauseSeconds` clock seconds, midnight or not, or
// until the next key, which is dropped together with everything else typed meanwhile. Nothing is
// shown while paused; only the sysop's hot keys and the carrier watch run.
//
// A stop (S, or a listed key) purges output the line has not sent yet, so the picture ends
// promptly after the current piece.
#pragma once

#include <string>
#include <string_view>

namespace wirefox {

// Shows `source` (a text for modes 3 and below, else a file name) in the given mode; see above.
// `keys` is upper-cased and, after a stop by a listed key, holds that key alone. The line display
// turns `mode` 8 into 6 and 9 into 7. A missing file gives FileNotFound and nothing else.
void DisplayText(const std::string& source, int& mode, std::string& keys);

// `name` in `folder`: "art" and "WELCOME" give "art/WELCOME" (a folder that ends in / or a
// backslash is joined without another /); an empty folder gives the name as it is.
std::string InFolder(std::string_view folder, std::string_view name);

// Shows the screen file `base` + ".ANS" for a caller with ANSI or AVATAR (when it exists), else
// `base` + ".ASC"; an ASCII caller never gets the .ANS file. `kind` 0 or less shows it in mode 4
// (then waits for a listed key unless one stopped the picture), any other kind in mode 5. `answer`
// receives the key list as the display leaves it (the key that stopped the picture, or the whole
// upper-cased list); `keys` itself is not changed. With neither file: FileNotFound, and `answer`
// is left as it was. A `base` with no folder of its own ("HELLO", not "art/HELLO") is looked up
// in DoorSession.ScreenFolder when that is set (the sysop's --screens).
void ShowScreenFile(const std::string& base, const std::string& keys, std::string& answer,
                    int kind);

// Shows `text` and, for kind 0, waits for a key of `keys` (upper-cased in place); kind 1, 2 and
// any other kind show the text only (modes 2, 3 and 0). `answer` = `keys` afterwards.
void ShowPrompt(const std::string& text, std::string& keys, std::string& answer, int kind);

// Shows a file in pieces with the pause hint: `noStop` 1 lets the caller pause only (mode 7), any
// other value also stop (mode 6).
void ShowFile(const std::string& name, int noStop);

// Shows a text file page by page with the More prompt: `noStop` 0 lets the caller pause and stop
// (mode 8), any other value pause only (mode 9). At the prompt, Enter and the `YesKey` go on (the
// key is echoed, Enter is not), the `NoKey` ends the display, other keys are ignored.
void ShowFileMore(const std::string& name, int noStop);

// Tells the caller a display file is missing (`MissingFileText`) and waits
// `MissingFileDelayTicks` ticks.
void FileNotFound();

// Drops output the line has queued and not sent yet, on the connection the BBS handed over (port
// mode 0); nothing with a serial device or no line.
void PurgeOutput();

// Sets `PauseKeysEnabled`: 1 lets the caller pause and stop file displays, anything else not
// (listed keys are still awaited after modes 1 and 4).
void SetPauseKeys(int flag);

}  // namespace wirefox
