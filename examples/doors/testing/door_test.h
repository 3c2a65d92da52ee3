// What a door's test needs around the door: a scratch working directory with the simulated
// platform installed, and the files a BBS leaves a door there (a configuration file and a
// DOOR.SYS). Every case starts with the library's shared records as a fresh process has them
// (ResetStartupRecords), so the test binary may run its cases in one process, in any order
// (--gtest_shuffle, --gtest_repeat), as well as one process a case (gtest_discover_tests).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "wirefox/main/door_state.h"
#include "wirefox/pc/platform.h"
#include "wirefox/pc/sim_platform.h"

namespace example {

// A directory of its own under the system's temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "example-door-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string full = path_ + "/" + std::string(name);
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
  }
  std::string Read(std::string_view name) const {
    std::ifstream in(path_ + "/" + std::string(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Copies a file that ships with the door (its screens) into the directory.
  void CopyIn(const std::string& from) const {
    std::filesystem::copy_file(
        from, std::filesystem::path(path_) / std::filesystem::path(from).filename());
  }

 private:
  std::string path_;
};

// Lines with CR LF ends, as DOS software and most BBSes write them.
inline std::string CrlfLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines)
    (out += line) += "\r\n";
  return out;
}

// The door's keyword configuration file: the sysop's name and the drop file ("LOCAL" for a
// local run).
inline void WriteConfig(const ScratchDir& dir, std::string_view name, std::string_view drop) {
  dir.Write(name, "# written by the test\nsysop_name = Sam Sysop\ndrop_file = " +
                      std::string(drop) + "\n");
}

// A DOOR.SYS for the caller JANE DOE on COM1 with `graphics` ("GR" ANSI, "NG" plain text) and
// `minutes` left.
inline void WriteDoorSys(const ScratchDir& dir, std::string_view graphics = "GR",
                         int minutes = 60) {
  dir.Write("DOOR.SYS", CrlfLines({"COM1:",
                                   "38400",
                                   "8",
                                   "1",
                                   "38400",
                                   "Y",
                                   "Y",
                                   "Y",
                                   "Y",
                                   "JANE DOE",
                                   "Springfield, USA",
                                   "555-0100",
                                   "555-0100",
                                   "",
                                   "30",
                                   "12",
                                   "12-12-26",
                                   std::to_string(minutes * 60),
                                   std::to_string(minutes),
                                   graphics,
                                   "23"}));
}

// A test with the simulated platform installed and the scratch directory as its working
// directory: time moves one tick per wait, so a whole call runs in milliseconds. The records a
// case before left behind are reset first.
class DoorTest : public ::testing::Test {
 protected:
  DoorTest() { wirefox::ResetStartupRecords(); }

  ScratchDir dir;
  wirefox::pc::SimPlatform sim{dir.Path()};
  wirefox::pc::ScopedPlatform installed{sim};

  bool SentContains(std::string_view text) const {
    return sim.Sent().find(text) != std::string::npos;
  }
};

}  // namespace example
