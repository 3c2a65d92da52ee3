// The sysop's log: one line per event of the call, appended to a file the sysop names.
//
// Each line is "YYYY-MM-DD HH:MM:SS node N: event", stamped by the door's clock (the platform's
// date and time of day, so a test in virtual time gets virtual stamps). Events: the start of a
// call (caller, drop-file kind, emulation, character set, line), start-up errors, signals, and
// every way out of the door with the minutes the call used. Several nodes may share one file:
// each line is written whole in one append.
//
// With no log open every call here does nothing, so the library logs unconditionally.
#pragma once

#include <string>
#include <string_view>

#include "wirefox/pc/log_file.h"

namespace wirefox {

struct DoorLogRecord {
  pc::LogFile file;         // closed when there is no log
  std::string node = "-";   // the node number written in every line
  std::string leaveReason;  // why the door is leaving, set just before it leaves
};

extern DoorLogRecord DoorLog;

// Opens (creates) `path` for appending; a relative path is taken from the door's working
// directory. False with the reason in `error` when it cannot be opened; the door then goes on
// without a log.
bool OpenDoorLog(const std::string& path, std::string& error);
void CloseDoorLog();

// The record as a fresh process has it: the log closed as it is (nothing written), node "-", no
// reason to leave.
void ResetDoorLog();

// Appends one event line. Bytes outside printable ASCII in `event` are written as \xNN, so that
// nothing a caller or a file supplied can act on the terminal of whoever reads the log. A line
// the log does not take whole (a full disk) leaves nothing of itself there and goes to standard
// error instead, with the reason.
void LogEvent(std::string_view event);

// Tells the sysop about a problem that keeps the door from starting (or from going on): on
// standard error, in the log, and on the DOOR_CONSOLE terminal when that is set (where the sysop
// watches, when standard error is the caller's terminal or goes nowhere). `text` is one or more
// whole lines, each ending in "\n". Bytes outside printable ASCII other than those line ends are
// written as \xNN everywhere.
void ReportToSysop(std::string_view text);

// Names the way out that LeaveDoor logs ("time limit", "lost carrier", "sysop: Alt-H"). The
// first reason set wins, so a caller further out cannot rename a way out already chosen.
void SetLeaveReason(std::string_view reason);

}  // namespace wirefox
