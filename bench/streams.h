// The byte streams the console benchmark feeds the terminals, built in memory at start-up. Each
// stream ends outside every sequence and command, so it can be fed again and again.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace wirefox::bench {

// Where Debian's ansilove package puts its example art (BSD-licensed .ANS files).
inline constexpr const char* kAnsiArtFolder = "/usr/share/doc/ansilove/examples";

// Printable lines of words, 0 to 79 characters long, each ended by CR LF: at least `bytes` long.
std::string PlainTextStream(std::size_t bytes);

// Every .ANS file under `folder`, in path order, each cut at its end-of-file mark (^Z) or SAUCE
// record, joined and repeated until the stream is at least `bytes` long. Throws
// std::runtime_error, naming the package to install, when there is no art there.
std::string AnsiArtStream(const std::filesystem::path& folder, std::size_t bytes);

// Screens as an AVATAR sender compresses them: text in changing attributes, runs of one character
// as ^Y, repeated patterns as ^V ^Y, cursor moves and positioning, line and area clears, area
// fills and scrolls. At least `bytes` long.
std::string AvatarStream(std::size_t bytes);

}  // namespace wirefox::bench
