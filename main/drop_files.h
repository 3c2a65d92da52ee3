// BBS drop files: the file in which the BBS describes the caller for the door.
//
// Seven kinds are known, told apart by the drop file's path (upper-cased, directories included);
// every test that holds overrides the ones before it, so the last matching kind wins:
//   1 DORINFOx.DEF  the path contains "DORINFO"
//   2 DOOR.SYS      contains "DOOR.SYS"
//   3 INFO.BBS      ends in "INFO.BBS"
//   4 CALLINFO.BBS  contains "CALLINF"
//   5 SF*.DAT       contains "SF" and ".DAT"
//   6 CHAIN.TXT     contains "CHAIN.TXT"
//   7 PCBOARD.SYS   contains "PCBOARD"
//   8 DOOR32.SYS    contains "DOOR32.SYS", and none of the tests above holds (so that no path
//                   that names one of the seven kinds is read as another)
// Kinds 1 to 6 are text files read by line (CR LF or LF line ends); PCBOARD.SYS is read as its
// first 127 raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wirefox {

namespace pc {
class InputFile;
}

// The kind of drop file an upper-cased path names, or -1 (kDropUnknown).
std::int16_t DropKindForPath(std::string_view upperPath);

// The kind's name for messages and the log: "DOOR.SYS", "SF*.DAT"; "local" for a local run and
// "unknown" for -1.
const char* DropKindName(std::int16_t kind);

// The last line (or, for PCBOARD.SYS, byte) each kind needs.
int DropFileLastLine(std::int16_t kind);

// Reads the caller's name, speed, port, graphics and minutes from an open drop file of `kind`
// into CallerInfo. `shownName` names the file in messages. Throws StartupFailure when the file
// ends before the last line or byte its kind reads, a number in it is out of range, or its port
// is not a port number: a digit where the kind gives the port as one character (DORINFO line 4
// and CALLINFO.BBS line 29 their last, DOOR.SYS line 1 its 4th, PCBOARD.SYS byte 126), a whole
// number from 0 to 255 with blanks around it allowed where it gives a whole line (INFO.BBS line
// 3, SF*.DAT line 6, CHAIN.TXT line 21). 0 is a local call; a port the kind's local flag makes
// 0 (INFO.BBS line 5, CALLINFO.BBS line 28) is not read.
void ReadDropFile(pc::InputFile& file, std::int16_t kind, const std::string& shownName);

// The caller data of a local run, with no drop file.
void SetLocalCallerData();

}  // namespace wirefox
