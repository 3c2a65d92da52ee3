#include "wirefox/door/door_log.h"

#include <cstdio>

#include "wirefox/door/door_tables.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/clock.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

DoorLogRecord DoorLog;

namespace {

// "2026-12-12 20:41:05" from the platform's date and tick counter.
std::string Stamp() {
  const pc::CalendarDate date = pc::Current().Today();
  const std::int32_t hundredths = pc::HundredthsAtTicks(pc::Current().Ticks());
  const int seconds = hundredths / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

bool OpenDoorLog(const std::string& path, std::string& error) {
  std::string reason;
  if (!DoorLog.file.Open(path, reason)) {
    error = "cannot open the log " + pc::PrintablePath(path) + ": " + reason;
    return false;
  }
  return true;
}

void CloseDoorLog() {
  DoorLog.file.Close();
}

void ResetDoorLog() {
  DoorLog.file.Close();
  DoorLog.node = "-";
  DoorLog.leaveReason = std::string();
}

void LogEvent(std::string_view event) {
  if (!DoorLog.file.IsOpen()) return;
  const std::string line =
      Stamp() + " node " + pc::PrintableAscii(DoorLog.node) + ": " + pc::PrintableAscii(event);
  std::string error;
  if (DoorLog.file.Append(line + "\n", error)) return;
  // The log took nothing of the line (a full disk, say): the sysop reads it on standard error
  // instead, with the reason, so that nothing is lost.
  pc::Current().WriteError(DoorSession.ProgramName + ": cannot write the log " +
                           pc::PrintablePath(DoorLog.file.Path()) + ": " + error +
                           "; the line: " + line + "\n");
}

void ReportToSysop(std::string_view message) {
  // Values in messages are quoted printable where they are put in; this catches any that was
  // not, so that nothing from a file, the command line or the environment acts on a terminal.
  const std::string text = pc::PrintableLines(message);
  pc::Platform& platform = pc::Current();
  platform.WriteError(text);
  std::string_view rest = message;  // the log escapes what it is given itself
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (!line.empty()) LogEvent("error: " + std::string(line));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (auto console = platform.Environment("DOOR_CONSOLE"); console && !console->empty()) {
    platform.WriteToTerminal(*console, text);
  }
}

void SetLeaveReason(std::string_view reason) {
  if (DoorLog.leaveReason.empty()) DoorLog.leaveReason = reason;
}

}  // namespace wirefox
