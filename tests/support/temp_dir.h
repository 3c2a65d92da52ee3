// A scratch directory for one test, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <string_view>

namespace wirefox::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Writes `bytes` to `relativeName` (creating directories on the way) and returns its path.
  std::string Write(std::string_view relativeName, std::string_view bytes) const;
  // Creates a directory (and its parents) below the scratch directory and returns its path.
  std::string MakeDir(std::string_view relativeName) const;

 private:
  std::string path_;
};

// Joins lines with CR LF line ends, the way DOS software writes text files.
std::string CrlfLines(std::initializer_list<std::string_view> lines);

}  // namespace wirefox::test
