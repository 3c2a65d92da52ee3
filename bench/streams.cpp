#include "bench/streams.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace wirefox::bench {

namespace {

// A small generator with a fixed seed, so that every run and every machine feeds the same bytes.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // 0 .. n - 1.
  int Below(int n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<int>((state_ >> 11) % static_cast<std::uint64_t>(n));
  }
  // lo .. hi inclusive.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  std::uint64_t state_;
};

constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkjxqz";
constexpr std::string_view kPunctuation = ".,;:!?'-()";

std::string Word(Random& random) {
  std::string word;
  const int length = random.Between(1, 10);
  for (int i = 0; i < length; ++i) {
    char c = kLetters[static_cast<std::size_t>(random.Below(static_cast<int>(kLetters.size())))];
    if (i == 0 && random.Below(6) == 0) c = static_cast<char>(std::toupper(c));
    word.push_back(c);
  }
  if (random.Below(8) == 0)
    word.push_back(kPunctuation[static_cast<std::size_t>(random.Below(10))]);
  return word;
}

// A line of words no longer than `length`.
std::string Line(Random& random, int length) {
  std::string line;
  while (true) {
    const std::string word = Word(random);
    const std::size_t gap = line.empty() ? 0 : 1;
    if (line.size() + gap + word.size() > static_cast<std::size_t>(length)) break;
    if (gap != 0) line.push_back(' ');
    line += word;
  }
  return line;
}

// Cuts a file of ANSI art where the art ends: at the end-of-file mark, else before a SAUCE
// record (and its comment block) at the end.
std::string_view ArtOnly(std::string_view file) {
  if (const std::size_t eof = file.find('\x1a'); eof != std::string_view::npos)
    return file.substr(0, eof);
  constexpr std::size_t kRecord = 128;
  if (file.size() >= kRecord && file.substr(file.size() - kRecord, 7) == "SAUCE00") {
    std::size_t end = file.size() - kRecord;
    const auto comments = static_cast<unsigned char>(file[file.size() - kRecord + 104]);
    const std::size_t block = 5 + 64 * std::size_t{comments};
    if (comments != 0 && end >= block && file.substr(end - block, 5) == "COMNT") end -= block;
    return file.substr(0, end);
  }
  return file;
}

bool IsAnsFile(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ans";
}

// Bytes drawn from the PC's line, block and shade characters, and a few plain ones.
constexpr std::string_view kRunCharacters = "\xc4\xcd\xb0\xb1\xb2\xdb\xdc\xdf -=*.";

char RunCharacter(Random& random) {
  return kRunCharacters[static_cast<std::size_t>(
      random.Below(static_cast<int>(kRunCharacters.size())))];
}

}  // namespace

std::string PlainTextStream(std::size_t bytes) {
  Random random(0x5EED0001);
  std::string stream;
  stream.reserve(bytes + 100);
  while (stream.size() < bytes) {
    // About one line in twenty is empty; the rest fill up to 79 columns, so none wraps.
    if (random.Below(20) != 0) stream += Line(random, random.Between(8, 79));
    stream += "\r\n";
  }
  return stream;
}

std::string AnsiArtStream(const std::filesystem::path& folder, std::size_t bytes) {
  const std::string missing = "no ANSI art (.ANS files) in " + folder.string() +
                              ": install the Debian package ansilove, which provides it";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error(missing);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file() && IsAnsFile(entry.path())) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::string art;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
    art += ArtOnly(file);
  }
  if (art.empty()) throw std::runtime_error(missing);

  std::string stream;
  stream.reserve(bytes + art.size());
  while (stream.size() < bytes)
    stream += art;
  return stream;
}

std::string AvatarStream(std::size_t bytes) {
  Random random(0x5EED0003);
  std::string stream;
  stream.reserve(bytes + 200);
  const auto put = [&stream](std::initializer_list<int> codes) {
    for (const int c : codes)
      stream.push_back(static_cast<char>(c));
  };
  int line = 0;
  while (stream.size() < bytes) {
    if (line % 60 == 0) put({12});  // ^L: a new screen
    ++line;

    // One line: segments until the next would pass column 79.
    int column = 1;
    while (true) {
      const int kind = random.Below(10);
      if (kind < 4) {  // ^V ^A: a new attribute, then a word in it
        const std::string word = Word(random);
        if (column + static_cast<int>(word.size()) + 1 > 79) break;
        put({22, 1, random.Between(1, 0x7F)});
        stream += word;
        stream.push_back(' ');
        column += static_cast<int>(word.size()) + 1;
      } else if (kind < 7) {  // ^Y: one character, n times
        const int count = random.Between(2, 30);
        if (column + count > 79) break;
        stream.push_back(25);
        stream.push_back(RunCharacter(random));
        stream.push_back(static_cast<char>(count));
        column += count;
      } else if (kind < 9) {  // ^V ^Y: a pattern, n times
        const int length = random.Between(2, 4);
        const int count = random.Between(2, 8);
        if (column + length * count > 79) break;
        put({22, 25, length});
        for (int i = 0; i < length; ++i)
          stream.push_back(RunCharacter(random));
        stream.push_back(static_cast<char>(count));
        column += length * count;
      } else {  // a step right or left
        if (column + 1 > 79) break;
        if (random.Below(2) == 0) {
          put({22, 6});
          ++column;
        } else {
          put({22, 5});
          column = std::max(1, column - 1);
        }
      }
    }

    switch (random.Below(16)) {
      case 0:  // ^V ^H: on at a row and column of the screen
        put({22, 8, random.Between(1, 23), random.Between(1, 10)});
        break;
      case 1:  // ^V ^L: clear an area
        put({22, 12, random.Between(0, 0x7F), random.Between(1, 5), random.Between(5, 40)});
        put({13, 10});
        break;
      case 2:  // ^V ^M: fill an area
        put({22, 13, random.Between(1, 0x7F), static_cast<unsigned char>(RunCharacter(random)),
             random.Between(1, 4), random.Between(5, 40)});
        put({13, 10});
        break;
      case 3:  // ^V ^J or ^V ^K: scroll an area up or down
        put({22, random.Between(10, 11), random.Between(1, 3), random.Between(1, 10),
             random.Between(1, 20), random.Between(12, 23), random.Between(40, 80)});
        put({13, 10});
        break;
      case 4:  // ^V ^G: the rest of the line cleared
        put({22, 7, 13, 10});
        break;
      default:
        put({13, 10});
        break;
    }
  }
  return stream;
}

}  // namespace wirefox::bench
