#include "wirefox/output/console_state.h"

#include <algorithm>
#include <cstring>

#include "wirefox/door/door_tables.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

ConsoleStateRecord ConsoleState;

namespace {

constexpr std::uint8_t kBlank = ' ';

// Bytes that the plain-text state acts on; every other byte is a glyph.
constexpr std::array<bool, 256> MakeControlTable() {
  std::array<bool, 256> control{};
  for (int c : {8, 9, 10, 12, 13, 22, 25, 27})
    control[static_cast<std::size_t>(c)] = true;
  return control;
}
constexpr std::array<bool, 256> kControl = MakeControlTable();

// The end of the run of glyphs that starts at `p`. Every control byte is below 20h, so eight
// bytes at a time are passed over when none of them is below 20h (the word test below is exact
// for "some byte is below 20h"), and only a word that has one is looked at byte by byte.
const char* GlyphRunEnd(const char* p, const char* const end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - kOnes * 0x20) & ~word & kHighBits) != 0) break;
    p += 8;
  }
  while (p < end && !kControl[static_cast<std::uint8_t>(*p)])
    ++p;
  return p;
}

pc::VideoMemory& Video() {
  ConsoleStateRecord& s = ConsoleState;
  if (s.Video == nullptr) s.Video = &pc::Current().Video();
  return *s.Video;
}

int CellOffset(int column, int row) {
  const ConsoleStateRecord& s = ConsoleState;
  return (column - 1) * 2 + (row - 1) * s.BytesPerRow + s.PageOffset;
}

// Whether `cells` cells from `offset` lie inside the visible page. The window always lies inside
// it; this keeps a corrupted record from ever reaching memory beyond.
bool InPage(int offset, int cells) {
  return offset >= 0 && cells >= 0 && offset + cells * 2 <= static_cast<int>(pc::kPageBytes);
}

// The cells of a rectangle once it is brought into the page, as pc::ScrollRectangle brings it;
// 0 for a crossed one.
std::uint64_t RectangleCells(int top, int left, int bottom, int right) {
  top = std::clamp(top, 1, pc::kScreenRows);
  bottom = std::clamp(bottom, 1, pc::kScreenRows);
  left = std::clamp(left, 1, pc::kScreenColumns);
  right = std::clamp(right, 1, pc::kScreenColumns);
  if (right < left || bottom < top) return 0;
  return static_cast<std::uint64_t>(bottom - top + 1) *
         static_cast<std::uint64_t>(right - left + 1);
}

// Scrolls or clears a rectangle and counts its cells as work.
void CountedScroll(pc::ScrollDirection direction, int top, int left, int bottom, int right,
                   int lines, std::uint8_t attribute) {
  ConsoleState.Work += RectangleCells(top, left, bottom, right);
  pc::ScrollRectangle(Video(), direction, top, left, bottom, right, lines, attribute);
}

// Whether ^V and ^Y are AVATAR codes: only for a caller whose terminal speaks AVATAR, and only
// while the console is told to obey them. Otherwise they are glyphs, as the caller sees them.
bool AvatarObeyed() {
  return DoorSession.Emulation >= 2 && DoorSession.LocalAvatar != 0;
}

// Blanks the cells from `first` through `last` (columns) on `row` in the current attribute.
void BlankCells(int row, int first, int last) {
  if (last < first) return;
  const int offset = CellOffset(first, row);
  if (!InPage(offset, last - first + 1)) return;
  ConsoleState.Work += static_cast<std::uint64_t>(last - first + 1);
  std::uint8_t* cell = Video().bytes.data() + offset;
  const auto attribute = static_cast<std::uint8_t>(ConsoleState.Attribute);
  for (int column = first; column <= last; ++column) {
    cell[0] = kBlank;
    cell[1] = attribute;
    cell += 2;
  }
}

// Cursor row + 1; below the window bottom the row stays there and the window scrolls up.
void NextRow() {
  ConsoleStateRecord& s = ConsoleState;
  if (++s.CursorRow > s.WindowBottom) {
    s.CursorRow = s.WindowBottom;
    ScrollWindowUp();
  }
}

// Stores a glyph at the cursor and moves the cursor on, wrapping at window right to window left
// of the next row, scrolling at the bottom.
void PutGlyph(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  pc::VideoMemory& video = Video();
  ++s.Work;
  if (s.VideoOffset >= 0 && s.VideoOffset + 2 <= static_cast<int>(pc::kPageBytes)) {
    video.bytes[static_cast<std::size_t>(s.VideoOffset)] = c;
    video.bytes[static_cast<std::size_t>(s.VideoOffset) + 1] =
        static_cast<std::uint8_t>(s.Attribute);
  }
  s.VideoOffset = static_cast<std::int16_t>(s.VideoOffset + 2);
  if (++s.CursorColumn > s.WindowRight) {
    s.CursorColumn = s.WindowLeft;
    NextRow();
    UpdateVideoOffset();
  }
}

// A glyph from the byte stream: in insert mode the rest of the line first moves one cell right
// (the window-right cell's content is lost).
void PutPrintable(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  if (s.InsertMode != 0 && s.CursorColumn < s.WindowRight) {
    const int cells = s.WindowRight - s.CursorColumn;
    if (InPage(s.VideoOffset, cells + 1)) {
      std::uint8_t* cell = Video().bytes.data() + s.VideoOffset;
      std::memmove(cell + 2, cell, static_cast<std::size_t>(cells) * 2);
      s.Work += static_cast<std::uint64_t>(cells);
    }
  }
  PutGlyph(c);
}

void PlainByte(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  switch (c) {
    case 22:  // ^V: an AVATAR command follows
      if (!AvatarObeyed()) break;
      s.AvatarState = -1;
      s.AvatarBytes.clear();
      s.EscapeState = 2;
      s.CommandBytes = s.RepeatDepth > 0 ? 0 : 1;
      return;
    case 25:  // ^Y: character and count follow
      if (!AvatarObeyed()) break;
      s.AvatarState = 2;
      s.AvatarBytes.clear();
      s.AvatarCommand = kAvatarRepeatCharacter;
      s.EscapeState = 2;
      s.CommandBytes = s.RepeatDepth > 0 ? 0 : 1;
      return;
    case 12:  // ^L: clear the window in cyan
      s.Attribute = 3;
      ClearWindow();
      return;
    case 27:
      s.EscapeState = 1;
      s.AvatarState = 0;
      return;
    case 13:
      s.CursorColumn = s.WindowLeft;
      UpdateVideoOffset();
      return;
    case 10:
      NextRow();
      UpdateVideoOffset();
      return;
    case 8:
      if (s.CursorColumn > s.WindowLeft) {
        --s.CursorColumn;
        UpdateVideoOffset();
        BlankCells(s.CursorRow, s.CursorColumn, s.CursorColumn);
      }
      return;
    case 9:
      s.CursorColumn =
          static_cast<std::int16_t>(std::min(s.CursorColumn / 8 * 8 + 8, int{s.WindowRight}));
      UpdateVideoOffset();
      return;
    default:
      break;
  }
  PutPrintable(c);  // a glyph: ^V and ^Y too when AVATAR codes are not obeyed
}

// --- ANSI --------------------------------------------------------------------------------------

// Stores the number read so far as the next parameter (when a digit was seen and fewer than ten
// are stored); returns P1: parameter 0, or 1 when it is 0.
int StoreParameter() {
  ConsoleStateRecord& s = ConsoleState;
  if (s.ParameterCount < 10 && s.HaveNumber != 0) {
    s.Parameters[static_cast<std::size_t>(s.ParameterCount)] = s.Number;
    ++s.ParameterCount;
    s.Number = 0;
    s.HaveNumber = 0;
  }
  return s.Parameters[0] == 0 ? 1 : s.Parameters[0];
}

void ApplyRendition(int v) {
  ConsoleStateRecord& s = ConsoleState;
  const int a = s.Attribute & 0xFF;
  int result = a;
  if (v == 0) {
    result = 7;
  } else if (v == 1) {
    result = a | 0x08;
  } else if (v == 5) {
    result = a | 0x80;
  } else if (v == 7) {  // foreground and background swap; bright and blink stay
    result = (a & 0x88) | ((a & 0x07) * 16) | ((a & 0x70) / 16);
  } else if (v >= 30 && v <= 37) {
    if (DoorSession.MonoDisplay != 1) result = (a & 0xF8) | AnsiToPcColor[v - 30];
  } else if (v >= 40 && v <= 47) {
    if (DoorSession.MonoDisplay != 1) result = (a & 0x8F) | (AnsiToPcColor[v - 40] * 16);
  }
  s.Attribute = static_cast<std::int16_t>(result);
}

// ESC [ has arrived: a sequence begins, with no parameters yet.
void StartAnsiSequence(ConsoleStateRecord& s) {
  s.EscapeState = 2;
  s.Number = 0;
  s.HaveNumber = 0;
  s.ParameterCount = 0;
  s.Parameters.fill(1);
}

// A digit or ";" among a sequence's parameters: true when it was taken as one. A digit that
// would follow a number of 199 or more is not.
inline bool AnsiParameterByte(ConsoleStateRecord& s, std::uint8_t c) {
  if (c >= '0' && c <= '9' && s.Number < 199) {
    s.Number = static_cast<std::int16_t>(s.Number * 10 + (c - '0'));
    s.HaveNumber = 1;
    return true;
  }
  if (c == ';') {
    StoreParameter();
    return true;
  }
  return false;
}

void AnsiByte(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  if (AnsiParameterByte(s, c)) return;
  if (c >= '0' && c <= '9') {  // the number has grown too long: the sequence is abandoned
    s.EscapeState = 0;
    PlainByte(c);
    return;
  }
  switch (c) {
    case 'M':
      s.MusicState = 1;
      return;
    case 'H':
    case 'f': {
      const int p1 = StoreParameter();
      const int p2 = s.Parameters[1] == 0 ? 1 : s.Parameters[1];
      s.CursorRow = static_cast<std::int16_t>(std::min(p1 + s.WindowTop - 1, int{s.WindowBottom}));
      s.CursorColumn =
          static_cast<std::int16_t>(std::min(p2 + s.WindowLeft - 1, int{s.WindowRight}));
      ClipToWindow(s.CursorColumn, s.CursorRow);
      UpdateVideoOffset();
      break;
    }
    case 'A':
      s.CursorRow =
          static_cast<std::int16_t>(std::max(s.CursorRow - StoreParameter(), int{s.WindowTop}));
      UpdateVideoOffset();
      break;
    case 'B':
      s.CursorRow =
          static_cast<std::int16_t>(std::min(s.CursorRow + StoreParameter(), int{s.WindowBottom}));
      UpdateVideoOffset();
      break;
    case 'C':
      s.CursorColumn = static_cast<std::int16_t>(
          std::min(s.CursorColumn + StoreParameter(), int{s.WindowRight}));
      UpdateVideoOffset();
      break;
    case 'D':
      s.CursorColumn =
          static_cast<std::int16_t>(std::max(s.CursorColumn - StoreParameter(), int{s.WindowLeft}));
      UpdateVideoOffset();
      break;
    case 's':
      s.SavedColumn = s.CursorColumn;
      s.SavedRow = s.CursorRow;
      break;
    case 'u':
      s.CursorColumn = s.SavedColumn;
      s.CursorRow = s.SavedRow;
      ClipToWindow(s.CursorColumn, s.CursorRow);
      UpdateVideoOffset();
      break;
    case 'J':
      ClearWindow();
      break;
    case 'K':
      BlankCells(s.CursorRow, s.CursorColumn, s.WindowRight);
      break;
    case 'm':
      StoreParameter();
      if (s.ParameterCount == 0) {
        s.Parameters[0] = 0;
        s.ParameterCount = 1;
      }
      for (int i = 0; i < s.ParameterCount; ++i)
        ApplyRendition(s.Parameters[static_cast<std::size_t>(i)]);
      break;
    case 'n':  // a status request: no report is produced
      break;
    default:  // a byte no sequence expects ends it and is shown
      s.EscapeState = 0;
      PlainByte(c);
      return;
  }
  s.EscapeState = 0;
}

// ESC [ M F ... ^N: swallowed.
void MusicByte(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  if (s.MusicState == 1) {
    if (c == 'F') {
      s.MusicState = 2;
    } else {
      s.MusicState = 0;
      s.EscapeState = 0;
      PlainByte(c);
    }
    return;
  }
  if (c == 14) {
    s.MusicState = 0;
    s.EscapeState = 0;
  } else if (c == 27) {
    s.MusicState = 0;
    s.EscapeState = 0;
    PlainByte(c);
  }
}

// --- AVATAR ------------------------------------------------------------------------------------

void Gather(std::int16_t command, int count) {
  ConsoleStateRecord& s = ConsoleState;
  s.AvatarState = static_cast<std::int16_t>(count);
  s.AvatarBytes.clear();
  s.AvatarCommand = command;
}

void AvatarCommandByte(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  s.AvatarState = 0;
  switch (c) {
    case 1:  // set attribute
      Gather(1, 1);
      s.InsertMode = 0;
      return;
    case 2:  // blink on
      s.Attribute = static_cast<std::int16_t>(s.Attribute | 0x80);
      break;
    case 3:  // cursor up
      if (s.CursorRow > s.WindowTop) --s.CursorRow;
      UpdateVideoOffset();
      break;
    case 4:  // cursor down
      if (s.CursorRow < s.WindowBottom) ++s.CursorRow;
      UpdateVideoOffset();
      break;
    case 5:  // cursor left
      if (s.CursorColumn > s.WindowLeft) --s.CursorColumn;
      UpdateVideoOffset();
      break;
    case 6:  // cursor right
      if (s.CursorColumn < s.WindowRight) ++s.CursorColumn;
      UpdateVideoOffset();
      break;
    case 7:  // clear to the end of the line
      BlankCells(s.CursorRow, s.CursorColumn, s.WindowRight);
      break;
    case 8:  // locate
      Gather(8, 2);
      s.InsertMode = 0;
      return;
    case 9:  // insert mode on
      s.InsertMode = 1;
      s.EscapeState = 0;
      return;
    case 10:  // scroll an area up
    case 11:  // scroll an area down
      Gather(c, 5);
      s.InsertMode = 0;
      return;
    case 12:  // clear an area
      Gather(12, 3);
      s.InsertMode = 0;
      return;
    case 13:  // fill an area
      Gather(13, 4);
      s.InsertMode = 0;
      return;
    case 14: {  // delete a character
      const int cells = s.WindowRight - s.CursorColumn;
      if (cells > 0 && InPage(s.VideoOffset, cells + 1)) {
        std::uint8_t* cell = Video().bytes.data() + s.VideoOffset;
        std::memmove(cell, cell + 2, static_cast<std::size_t>(cells) * 2);
        s.Work += static_cast<std::uint64_t>(cells);
      }
      BlankCells(s.CursorRow, s.WindowRight, s.WindowRight);
      break;
    }
    case 25:  // repeat a pattern: its length comes first; insert mode stays
      Gather(25, 1);
      return;
    default:  // no command: the ^V is dropped and the byte shown
      s.EscapeState = 0;
      s.AvatarState = 0;
      PlainByte(c);
      return;
  }
  s.EscapeState = 0;
  s.InsertMode = 0;
}

// The far corner of an area command's rectangle: cursor row + lines, cursor column + columns,
// brought into the window.
void AreaCorner(int lines, int columns, std::int16_t& farColumn, std::int16_t& farRow) {
  const ConsoleStateRecord& s = ConsoleState;
  farRow = static_cast<std::int16_t>(std::min(s.CursorRow + lines, 32767));
  farColumn = static_cast<std::int16_t>(std::min(s.CursorColumn + columns, 32767));
  ClipToWindow(farColumn, farRow);
}

// Carries out the command once its parameter bytes are all gathered.
void AvatarCarryOut() {
  ConsoleStateRecord& s = ConsoleState;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s.AvatarBytes[i]); };
  switch (s.AvatarCommand) {
    case kAvatarRepeatCharacter: {
      s.EscapeState = 0;
      const std::uint8_t c = byte(0);
      const int count = byte(1);
      for (int i = 0; i < count; ++i) {
        // Inside a pattern every glyph is weighed against the outermost repeat's allowance.
        if (s.RepeatDepth > 0 && s.Work >= s.RepeatWorkEnd) {
          s.RepeatTruncated = true;
          return;
        }
        PutGlyph(c);
      }
      return;
    }
    case 1:
      s.Attribute = byte(0);
      break;
    case 8:
      s.CursorRow = byte(0);
      s.CursorColumn = byte(1);
      ClipToWindow(s.CursorColumn, s.CursorRow);
      UpdateVideoOffset();
      break;
    case 10:
    case 11: {
      std::int16_t top = byte(1);
      std::int16_t left = byte(2);
      std::int16_t bottom = byte(3);
      std::int16_t right = byte(4);
      ClipToWindow(left, top);
      ClipToWindow(right, bottom);
      ScrollArea(s.AvatarCommand == 10 ? pc::ScrollDirection::kUp : pc::ScrollDirection::kDown, top,
                 left, bottom, right, byte(0), s.Attribute);
      break;
    }
    case 12: {
      std::int16_t farColumn = 0;
      std::int16_t farRow = 0;
      AreaCorner(byte(1), byte(2), farColumn, farRow);
      ScrollArea(pc::ScrollDirection::kUp, s.CursorRow, s.CursorColumn, farRow, farColumn, 0,
                 byte(0));
      break;
    }
    case 13: {
      std::int16_t farColumn = 0;
      std::int16_t farRow = 0;
      AreaCorner(byte(2), byte(3), farColumn, farRow);
      const std::uint8_t attribute = byte(0);
      const std::uint8_t c = byte(1);
      pc::VideoMemory& video = Video();
      for (int row = s.CursorRow; row <= farRow; ++row) {
        for (int column = s.CursorColumn; column <= farColumn; ++column) {
          const int offset = CellOffset(column, row);
          if (InPage(offset, 1))
            pc::StoreCell(video, static_cast<std::size_t>(offset), c, attribute);
          ++s.Work;
        }
      }
      break;
    }
    case 25:  // the pattern's length; a length of 0 is an empty pattern
      if (byte(0) == 0) {
        s.Pattern.clear();
        Gather(kAvatarPatternCount, 1);
      } else {
        Gather(kAvatarPatternBytes, byte(0));
      }
      return;
    case kAvatarPatternBytes:
      s.Pattern = s.AvatarBytes;
      Gather(kAvatarPatternCount, 1);
      return;
    case kAvatarPatternCount:
      s.EscapeState = 0;
      RepeatPattern(s.Pattern, byte(0), s.CommandBytes);
      s.Pattern.clear();
      return;
    default:  // nothing else gathers bytes
      break;
  }
  s.EscapeState = 0;
}

void AvatarByte(std::uint8_t c) {
  ConsoleStateRecord& s = ConsoleState;
  if (s.RepeatDepth == 0) ++s.CommandBytes;
  if (s.AvatarState < 0) {
    AvatarCommandByte(c);
    return;
  }
  s.AvatarBytes.push_back(static_cast<char>(c));
  if (static_cast<int>(s.AvatarBytes.size()) >= s.AvatarState) {
    s.AvatarState = 0;
    AvatarCarryOut();
  }
}

// Writes `pattern` into `out` with every complete nested repeat (^V ^Y m, m bytes, k) replaced by
// its m bytes written k times. An incomplete one at the end stays as it is. Stops once `out` holds
// `limit` bytes.
void ExpandNestedRepeats(std::string_view pattern, std::string& out, std::uint64_t limit) {
  out.clear();
  std::size_t i = 0;
  while (i < pattern.size() && out.size() < limit) {
    if (pattern[i] == 22 && i + 2 < pattern.size() && pattern[i + 1] == 25) {
      const std::size_t length = static_cast<std::uint8_t>(pattern[i + 2]);
      const std::size_t countAt = i + 3 + length;
      if (countAt < pattern.size()) {
        const std::string_view inner = pattern.substr(i + 3, length);
        const int count = static_cast<std::uint8_t>(pattern[countAt]);
        for (int k = 0; k < count && out.size() < limit; ++k)
          out.append(inner.substr(0, std::min<std::uint64_t>(inner.size(), limit - out.size())));
        i = countAt + 1;
        continue;
      }
    }
    out.push_back(pattern[i]);
    ++i;
  }
}

}  // namespace

// --- Public operations -------------------------------------------------------------------------

void SelectConsoleVideo() {
  ConsoleState.Video = &pc::Current().Video();
}

void ResetConsole() {
  ConsoleState = ConsoleStateRecord{};
  ConsoleState.AvatarBytes.reserve(256);
  ConsoleState.Pattern.reserve(256);
  SelectConsoleVideo();
  SetConsoleWindow(1, 1, 80, 23);
}

void ResetConsoleRecord() {
  ConsoleState = ConsoleStateRecord{};
}

void SetConsoleWindow(int left, int top, int right, int bottom) {
  ConsoleStateRecord& s = ConsoleState;
  s.PageOffset = 0;
  s.BytesPerRow = static_cast<std::int16_t>(pc::kBytesPerRow);
  s.WindowLeft = 1;
  s.WindowTop = 1;
  s.WindowRight = pc::kScreenColumns;
  s.WindowBottom = pc::kScreenRows;
  // A left column or top row below 1 would put cells before the start of video memory.
  if (left >= 1 && top >= 1 && left <= right && top <= bottom && right <= pc::kScreenColumns &&
      bottom <= pc::kScreenRows) {
    s.WindowLeft = static_cast<std::int16_t>(left);
    s.WindowTop = static_cast<std::int16_t>(top);
    s.WindowRight = static_cast<std::int16_t>(right);
    s.WindowBottom = static_cast<std::int16_t>(bottom);
  }
  s.CursorColumn = s.SavedColumn = s.WindowLeft;
  s.CursorRow = s.SavedRow = s.WindowTop;
  UpdateVideoOffset();
}

void UpdateVideoOffset() {
  ConsoleStateRecord& s = ConsoleState;
  s.VideoOffset = static_cast<std::int16_t>(CellOffset(s.CursorColumn, s.CursorRow));
}

void ClipToWindow(std::int16_t& column, std::int16_t& row) {
  const ConsoleStateRecord& s = ConsoleState;
  column = std::clamp(column, s.WindowLeft, s.WindowRight);
  row = std::clamp(row, s.WindowTop, s.WindowBottom);
}

void ClearWindow() {
  ConsoleStateRecord& s = ConsoleState;
  CountedScroll(pc::ScrollDirection::kUp, s.WindowTop, s.WindowLeft, s.WindowBottom, s.WindowRight,
                0, static_cast<std::uint8_t>(s.Attribute));
  s.CursorColumn = s.WindowLeft;
  s.CursorRow = s.WindowTop;
  UpdateVideoOffset();
}

void ScrollWindowUp() {
  const ConsoleStateRecord& s = ConsoleState;
  CountedScroll(pc::ScrollDirection::kUp, s.WindowTop, s.WindowLeft, s.WindowBottom, s.WindowRight,
                1, static_cast<std::uint8_t>(s.Attribute));
}

void ScrollArea(pc::ScrollDirection direction, int top, int left, int bottom, int right, int lines,
                int attribute) {
  if (lines == 0) lines = DoorSession.WindowBottomRow;
  CountedScroll(direction, top, left, bottom, right, lines & 0xFF,
                static_cast<std::uint8_t>(attribute));
}

void RepeatPattern(std::string_view pattern, int count, std::uint64_t commandBytes) {
  ConsoleStateRecord& s = ConsoleState;
  if (count <= 0) return;
  const bool outermost = s.RepeatDepth <= 0;
  if (outermost) {
    s.RepeatDepth = 0;
    s.RepeatWorkEnd = s.Work + kRepeatWorkPerByte * commandBytes;
    s.RepeatTruncated = false;
  } else if (s.RepeatDepth >= kMaxRepeatDepth || s.RepeatTruncated) {
    return;  // too deep: dropped
  }
  // The expansion is work too, and is never built longer than the work left.
  const std::uint64_t left = s.Work < s.RepeatWorkEnd ? s.RepeatWorkEnd - s.Work : 0;
  std::string& expanded = s.RepeatScratch[static_cast<std::size_t>(s.RepeatDepth)];
  ExpandNestedRepeats(pattern, expanded, left);
  s.Work += expanded.size();
  ++s.RepeatDepth;
  for (int round = 0; round < count && !s.RepeatTruncated; ++round) {
    for (const char c : expanded) {
      if (s.Work >= s.RepeatWorkEnd) {
        s.RepeatTruncated = true;
        break;
      }
      ConsolePutChar(static_cast<std::uint8_t>(c));
      if (s.RepeatTruncated) break;
    }
  }
  --s.RepeatDepth;
  if (outermost && s.RepeatTruncated) {
    s.EscapeState = 0;
    s.MusicState = 0;
    s.AvatarState = 0;
  }
}

void ConsolePutChar(int code) {
  ConsoleStateRecord& s = ConsoleState;
  const auto c = static_cast<std::uint8_t>(code);
  ++s.Work;
  if (s.EscapeState == 0) {
    PlainByte(c);
  } else if (s.EscapeState == 1) {
    if (c == '[') {
      StartAnsiSequence(s);
    } else {  // the ESC is dropped
      s.EscapeState = 0;
      PlainByte(c);
    }
  } else if (s.MusicState > 0) {
    MusicByte(c);
  } else if (s.AvatarState != 0) {
    AvatarByte(c);
  } else {
    AnsiByte(c);
  }
}

namespace {

// Feeds the bytes from `p` to `end`: runs of glyphs go straight into video memory, the
// parameters of ANSI sequences are read in a tight loop, and every other byte goes through
// ConsolePutChar. With `batchLines`, a stretch of text that scrolls the window several times is
// scrolled once (PutLines). Returns `end`.
const char* FeedText(const char* p, const char* const end, bool batchLines);

// A stretch of glyphs, CRs and LFs that would scroll the window more than once: the window is
// scrolled once by the whole amount, and only the lines that stay on the screen are written.
// Returns the end of the stretch, or `p` when it would scroll at most once.
const char* PutLines(const char* p, const char* const end) {
  ConsoleStateRecord& s = ConsoleState;
  const int left = s.WindowLeft, right = s.WindowRight, top = s.WindowTop, bottom = s.WindowBottom;
  if (s.PageOffset != 0 || s.BytesPerRow != 160 || left < 1 || right > 80 || left > right ||
      top < 1 || bottom > 25 || top > bottom || s.CursorColumn < left || s.CursorColumn > right ||
      s.CursorRow < top || s.CursorRow > bottom)
    return p;
  const int height = bottom - top + 1;
  struct RowStart {
    const char* at;
    int column;
  };
  std::array<RowStart, 25> starts;
  const long long firstRow = s.CursorRow;
  long long row = firstRow;  // virtual: as if the window never scrolled
  long long scrolls = 0;
  int column = s.CursorColumn;
  starts[static_cast<std::size_t>(row % height)] = {p, column};
  const char* q = p;
  const auto advance = [&](const char* at) {
    ++row;
    if (row - scrolls > bottom) ++scrolls;
    starts[static_cast<std::size_t>(row % height)] = {at, column};
  };
  while (q < end) {
    const auto c = static_cast<std::uint8_t>(*q);
    if (c == '\r') {
      column = left;
      ++q;
    } else if (c == '\n') {
      ++q;
      advance(q);
    } else if (kControl[c]) {
      break;
    } else {
      long long n = GlyphRunEnd(q, end) - q;
      while (n > 0) {
        const int room = right - column + 1;
        if (n < room) {
          column += static_cast<int>(n);
          q += n;
          n = 0;
        } else {
          q += room;
          n -= room;
          column = left;
          advance(q);
        }
      }
    }
  }
  if (scrolls < 2) return p;
  CountedScroll(pc::ScrollDirection::kUp, top, left, bottom, right,
                static_cast<int>(std::min<long long>(scrolls, height)),
                static_cast<std::uint8_t>(s.Attribute));
  const long long visible = std::max(firstRow, scrolls + top);
  const RowStart start = starts[static_cast<std::size_t>(visible % height)];
  s.Work += static_cast<std::uint64_t>(start.at - p);  // the bytes that scrolled out of sight
  s.CursorRow = static_cast<std::int16_t>(visible - scrolls);
  s.CursorColumn = static_cast<std::int16_t>(start.column);
  UpdateVideoOffset();
  FeedText(start.at, q, false);
  return q;
}

const char* FeedText(const char* p, const char* const end, bool batchLines) {
  ConsoleStateRecord& s = ConsoleState;
  while (p < end) {
    auto first = static_cast<std::uint8_t>(*p);
    if (s.EscapeState == 2 && s.MusicState == 0 && s.AvatarState == 0) {
      // The parameters of an ANSI sequence, taken here rather than through a call per byte;
      // the byte that ends them goes the usual way.
      const char* const from = p;
      while (p < end && AnsiParameterByte(s, static_cast<std::uint8_t>(*p)))
        ++p;
      s.Work += static_cast<std::uint64_t>(p - from);
      if (p < end) ConsolePutChar(static_cast<std::uint8_t>(*p++));
      continue;
    }
    if (s.EscapeState == 0 && first == 27 && p + 1 < end && p[1] == '[') {
      s.AvatarState = 0;  // as the ESC itself would
      StartAnsiSequence(s);
      s.Work += 2;
      p += 2;
      continue;
    }
    if (batchLines && s.EscapeState == 0 && s.InsertMode == 0 && (first == '\n' || first == '\r')) {
      const char* after = PutLines(p, end);
      if (after != p) {
        p = after;
        continue;
      }
    }
    if (s.EscapeState != 0 || s.InsertMode != 0 || kControl[first]) {
      ConsolePutChar(first);
      ++p;
      continue;
    }
    // A run of glyphs on the cursor's row, stored straight into video memory.
    int column = s.CursorColumn;
    int offset = s.VideoOffset;
    const int right = s.WindowRight;
    if (column > right || !InPage(offset, right - column + 1)) {
      ConsolePutChar(first);  // a record out of step: the checked path
      ++p;
      continue;
    }
    std::uint8_t* const cells = s.Video->bytes.data();
    const auto attribute = static_cast<std::uint8_t>(s.Attribute);
    while (p < end && column <= right && !kControl[static_cast<std::uint8_t>(*p)]) {
      cells[offset] = static_cast<std::uint8_t>(*p);
      cells[offset + 1] = attribute;
      offset += 2;
      ++column;
      ++p;
    }
    s.Work += 2 * static_cast<std::uint64_t>(column - s.CursorColumn);  // read and stored
    s.CursorColumn = static_cast<std::int16_t>(column);
    s.VideoOffset = static_cast<std::int16_t>(offset);
    if (column > right) {
      s.CursorColumn = s.WindowLeft;
      NextRow();
      UpdateVideoOffset();
    }
  }
  return p;
}

}  // namespace

void ConsolePutText(std::string_view text) {
  SelectConsoleVideo();
  FeedText(text.data(), text.data() + text.size(), true);
}

}  // namespace wirefox
