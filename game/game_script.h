// The conventions every screen of the game follows, and the Esc watcher that runs between them.
//
// A screen is a script of steps: an output call, a pause, one character of a type-out, one turn
// of the welcome animation, a wait for a key. The steps below each do their work through the door
// library and then mark a step boundary. The periodic event (main/event_timer.h, every 6 seconds
// of the PC clock from set-up on) is served only there: when it has fallen due, the Esc watcher
// runs. A period that falls due while the library is busy (inside a wait for a key, a line editor,
// the menu, a screen file) is remembered, once, and served at the next boundary after the library
// returns; a period that falls due while the watcher runs is served right after it.
//
// The watcher looks for one key from either side (serving the sysop's keys and the carrier watch
// as every key poll does). Anything but Esc is thrown away with all other pending input. On Esc it
// shows the drop message, waits for a key and abandons the screen that was playing by throwing
// DropToMenu, which RunGame catches to go on with the found-numbers menu; nothing of the
// interrupted screen runs after that.
#pragma once

#include <string>
#include <string_view>

namespace wirefox {

// Thrown by the Esc watcher to abandon the screen being played. Not a std::exception: only the
// game's state loop catches it.
struct DropToMenu {};

// Whether the periodic event has fallen due and not been served yet. Looking does not serve it.
bool GameEventPending();

// A step boundary: runs the Esc watcher while the event is pending (never from inside the
// watcher). May throw DropToMenu.
void StepBoundary();

// The handler of the periodic event; see above. Returns when no Esc was pending; otherwise throws
// DropToMenu after the drop message and a key.
void EscWatcher();

// Where the watcher's state lives: whether an event is pending and whether the watcher runs.
struct EscWatchRecord {
  bool pending = false;
  bool running = false;
  friend bool operator==(const EscWatchRecord&, const EscWatchRecord&) = default;
};
extern EscWatchRecord EscWatch;

// --- Script steps: each is the library's operation, then a step boundary. --------------------

void GameSend(std::string_view text);  // send X
void GameLine(std::string_view text);  // line X: X and a line end
void GameLineEnds(int count);          // n line ends
void GameClearScreen();                // clear the screen
void GameColours(int foreground, int background);
void GameCursorTo(int row, int column);
std::string GameWaitKey();  // wait for a key from either side, and return it

// A figure as the screens show it: decimal, with the sign's place in front (a blank for a number
// not below zero), so that words and figures stand one blank apart and figures line up.
std::string FigureText(int value);

// Waits `seconds` seconds of the PC clock (18.2 ticks a second), midnight or not. Ends early at a
// key on the sysop's keyboard (the key stays in the buffer) or when the periodic event falls due
// (the watcher then runs at once). The caller's input does not end a pause, and nothing else runs
// meanwhile: no clock step, no carrier watch, no sysop keys (the watcher serves those).
void GamePause(int seconds);

// Sends the text one character at a time, as a slow remote system would: after each character
// the door waits until the time of day has moved past 0.07 seconds after it (the second tick,
// between about 0.055 and 0.11 seconds), or, for TypeOutFast, until the next tick (at most about
// 0.055 seconds), midnight or not. Every character is a step: the watcher may run after it.
void TypeOut(std::string_view text);
void TypeOutFast(std::string_view text);

}  // namespace wirefox
