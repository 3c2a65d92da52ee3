/*
 * Turns the console's video memory into an ANSI picture and writes it to a file. ScreenAsAnsi
 * walks the 25 rows, trims each row's trailing plain blanks, and sends an attribute sequence only
 * when a cell's colour differs from the last one sent. SaveScreenAsAnsi builds that picture from
 * the installed platform's video and writes it to the file in one write.
 */
#include "wirefox/output/screen_save.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "wirefox/pc/platform.h"

namespace wirefox {

namespace {

constexpr std::uint8_t kDefaultAttribute = 0x07;

// The byte that stands for `character` in the picture.
char PictureByte(std::uint8_t character) {
  switch (character) {
    case 0:
      return ' ';
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 26:
    case 27:
      return '?';
    default:
      return static_cast<char>(character);
  }
}

void AppendAttribute(std::string& out, std::uint8_t attribute) {
  // The PC's colour numbers run blue, green, cyan, red; ANSI's run red, green, yellow, blue.
  static constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  // Every change starts from a reset, so bright or blink from the previous attribute never carries
  // over; attribute 0x1E gives ESC[0;1;33;44m.
  out += "\x1b[0";
  if ((attribute & 0x08) != 0) out += ";1";
  if ((attribute & 0x80) != 0) out += ";5";
  out += ";3";
  out += kAnsiColour[attribute & 0x07];
  out += ";4";
  out += kAnsiColour[(attribute >> 4) & 0x07];
  out += 'm';
}

bool PlainBlank(const pc::VideoMemory& video, int row, int column) {
  const std::uint8_t c = video.CharAt(row, column);
  return (c == ' ' || c == 0) && video.AttrAt(row, column) == kDefaultAttribute;
}

}  // namespace

std::string ScreenAsAnsi(const pc::VideoMemory& video) {
  std::string out = "\x1b[0m";
  int current = kDefaultAttribute;
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    int last = pc::kScreenColumns;
    // A row of only plain blanks trims to 0 and sends nothing but its line end.
    while (last >= 1 && PlainBlank(video, row, last))
      --last;
    for (int column = 1; column <= last; ++column) {
      const std::uint8_t attribute = video.AttrAt(row, column);
      if (attribute != current) {
        AppendAttribute(out, attribute);
        current = attribute;
      }
      out += PictureByte(video.CharAt(row, column));
    }
    // A row trimmed short of 80 columns, except the last row, gets CR LF. The colour is reset
    // first so that `current` matches the viewer's state.
    if (last < pc::kScreenColumns && row < pc::kScreenRows) {
      if (current != kDefaultAttribute) {
        out += "\x1b[0m";
        current = kDefaultAttribute;
      }
      out += "\r\n";
    }
  }
  out += "\x1b[0m";
  return out;
}

bool SaveScreenAsAnsi(const std::string& path, std::string& error) {
  const std::string picture = ScreenAsAnsi(pc::Current().Video());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  if (file) file.close();
  // A failed open, write or close all leave the stream failed and end up here.
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace wirefox
