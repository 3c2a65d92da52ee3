#include "wirefox/door/door_hooks.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "wirefox/door/door_log.h"
#include "wirefox/output/screen_repaint.h"
#include "wirefox/pc/program_exit.h"

namespace wirefox {

DoorHooksRecord DoorHooks;

DoorHooksRecord StandardDoorHooks() {
  DoorHooksRecord hooks;
  // One copy for the chat and one for the shell, since a shell may be opened from inside a chat.
  auto chat = std::make_shared<CallerScreenCopy>();
  auto shell = std::make_shared<CallerScreenCopy>();
  hooks.beforeChat = [chat] { *chat = CopyCallerScreen(); };
  hooks.afterChat = [chat] { RestoreCallerScreen(*chat); };
  hooks.beforeShell = [shell] { *shell = CopyCallerScreen(); };
  hooks.afterShell = [shell] { RestoreCallerScreen(*shell); };
  return hooks;
}

const std::function<void()>* DoorHotKeyAction(int code) {
  for (const SysopHotKey& key : DoorHooks.hotKeys) {
    if (key.code == code) return key.action ? &key.action : nullptr;
  }
  return nullptr;
}

void RunDoorHook(const std::function<void()>& hook) {
  if (hook) hook();
}

void RunLeavingHook(std::string_view reason) {
  if (!DoorHooks.beforeLeaving) return;
  std::string failure;
  try {
    DoorHooks.beforeLeaving(reason);
  } catch (const pc::ProgramExit&) {
    // The hook took a way out of its own: the door is leaving already, so only the hook ends.
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "an unknown exception";
  }
  if (!failure.empty()) {
    try {
      LogEvent("the door's leaving hook failed: " + failure);
    } catch (...) {  // the log cannot take it: leaving goes on all the same
    }
  }
}

}  // namespace wirefox
