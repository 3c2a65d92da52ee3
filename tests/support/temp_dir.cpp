/*
 * Makes a scratch directory with a unique name under the system's temporary directory, writes
 * files and subdirectories below it, and removes the whole tree when the object is destroyed.
 * CrlfLines builds the DOS-style text that tests write into such files.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wirefox::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wirefox-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so `pattern` becomes the real path. A failure
  // throws, so no test runs without its directory.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a tree that cannot be removed is
  // left behind without a word.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(std::string_view relativeName, std::string_view bytes) const {
  const std::filesystem::path full = std::filesystem::path(path_) / relativeName;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checking the stream once after the write catches both a file that would not open and a short
  // write.
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full.string();
}

std::string TempDir::MakeDir(std::string_view relativeName) const {
  const std::filesystem::path full = std::filesystem::path(path_) / relativeName;
  std::filesystem::create_directories(full);
  return full.string();
}

std::string CrlfLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    // Every line gets CR LF, the last one included: {"a", "b"} gives "a\r\nb\r\n", and an empty
    // list gives "".
    out += "\r\n";
  }
  return out;
}

}  // namespace wirefox::test
