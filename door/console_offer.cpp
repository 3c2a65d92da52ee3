#include "wirefox/door/console_offer.h"

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

void OfferSysopConsole(const std::string& folder) {
  pc::Platform& platform = pc::Current();
  std::string path;
  std::string error;
  const pc::ConsoleOfferResult result = platform.OfferConsole(
      folder, DoorLog.node, [](std::string_view event) { LogEvent(event); }, path, error);
  if (result == pc::ConsoleOfferResult::kOffered) return;
  const std::string text =
      DoorSession.ProgramName + ": no console offered: " + pc::PrintableAscii(error);
  // Two doors that claim one node: a setting of the BBS for the log, not a fault of this call.
  if (result == pc::ConsoleOfferResult::kNotOffered) platform.WriteError(text + "\n");
  LogEvent(text);
}

}  // namespace wirefox
