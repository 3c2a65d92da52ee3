/*
 * Sends text to the caller and mirrors the same bytes on the console, and writes status cells
 * straight into video memory. SendText runs line, then console interpreter, then one clock step.
 * ConsoleWrite places the hardware cursor once per text, from the interpreter's cursor. The video
 * writer's segment and adapter code persist between calls until ResetVideoWriter.
 */
#include "wirefox/output/output_primitives.h"

#include <string>

#include "wirefox/door/call_clock.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/output/console_state.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

// The video-writer state: the segment chosen at set-up, and the adapter code once detected.
std::uint16_t videoWriterSegment = 0;
int adapterType = 0;

constexpr int kColourVga = 7;

}  // namespace

void SendText(std::string_view text) {
  SendTextNoRefresh(text);
  StatusUpdate(0);
}

void SendTextNoRefresh(std::string_view text) {
  SendToCaller(text);
  ConsoleWrite(text);
}

void SendLine(std::string_view text) {
  SendText(std::string(text) + Crlf);
}

void SendBlankLines(int count) {
  for (int i = 0; i < count; ++i)
    SendText(Crlf);
}

std::string WithCallerClears(std::string_view text) {
  std::string out(text);
  if (DoorSession.Emulation != 1) return out;
  constexpr std::string_view kAnsiClear = "\x1b[2J\x1b[H";
  // The next search starts past the inserted sequence, so "a\fb" becomes "a\e[2J\e[Hb" after one
  // replacement and the scan goes on from the byte after it.
  for (std::size_t at = out.find('\f'); at != std::string::npos;
       at = out.find('\f', at + kAnsiClear.size()))
    out.replace(at, 1, kAnsiClear);
  return out;
}

void ClearScreen() {
  SendText(DoorSession.Emulation == 1 ? std::string_view("\x1b[0m\x1b[2J\x1b[H") : FormFeed);
  StatusUpdate(0);
  StatusUpdate(1);
}

void ClearLocalScreen() {
  pc::ClearPage(pc::Current().Video());
  pc::Current().SetCursor(1, 1);
}

void ConsoleWrite(std::string_view text) {
  ConsolePutText(text);
  // The platform takes the row first: the interpreter's 1-based cursor, after the whole text.
  pc::Current().SetCursor(ConsoleState.CursorRow, ConsoleState.CursorColumn);
}

void PutConsoleText(std::string_view text, int row, int column, int attribute) {
  pc::VideoMemory& video = pc::Current().Video();
  // Two bytes per cell and 160 per row: row 2, column 3 gives 160 + 4 = 164, the glyph byte.
  long offset = (static_cast<long>(row) - 1) * 160 + (static_cast<long>(column) - 1) * 2;
  for (char c : text) {
    // Past the visible page the cells land in the never-shown slack; past that, nowhere.
    if (offset >= 0 && offset + 1 < static_cast<long>(video.bytes.size())) {
      video.bytes[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(c);
      video.bytes[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(attribute);
    }
    offset += 2;
  }
}

void SetVideoWriterSegment(std::uint16_t segment) {
  videoWriterSegment = segment;
}

int VideoAdapterType() {
  // Code 0 means not yet detected; the first call settles it as colour VGA.
  if (adapterType == 0) adapterType = kColourVga;
  return adapterType;
}

void SetVideoAdapterTypeForTesting(int code) {
  adapterType = code;
}

void ResetVideoWriter() {
  videoWriterSegment = 0;
  adapterType = 0;
}

}  // namespace wirefox
