// The fuzz targets' scratch directory and file writes: each target writes the files an input
// describes into a directory of its own under the system's temporary directory ($TMPDIR).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace wirefox::fuzz {

// A directory made once per process, named after `prefix` ("wirefox-fuzz").
inline std::string ScratchDir(const char* prefix) {
  static const std::string dir = [prefix] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

// Replaces the file at `path` with `bytes`.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace wirefox::fuzz
