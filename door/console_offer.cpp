#include "wirefox/door/console_offer.h"

#include "wirefox/door/door_log.h"
#include "wirefox/pc/ascii.h"
#include "wirefox/pc/platform.h"

namespace wirefox {

void OfferSysopConsole(const std::string& folder) {
  pc::Platform& platform = pc::Current();
  std::string path;
  std::string error;
  if (platform.OfferConsole(
          folder, DoorLog.node, [](std::string_view event) { LogEvent(event); }, path, error)) {
    LogEvent("console offered on " + path);
    return;
  }
  const std::string text = "wirefox: no console offered: " + pc::PrintableAscii(error);
  platform.WriteError(text + "\n");
  LogEvent(text);
}

}  // namespace wirefox
