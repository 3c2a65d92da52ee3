/*
 * Brings the library back to the state of a fresh process between calls: each part's own reset
 * runs, then the named key strings are emptied.
 */
#include "wirefox/door/fresh_state.h"

#include "wirefox/door/door_log.h"
#include "wirefox/door/door_tables.h"
#include "wirefox/door/serial_line.h"
#include "wirefox/input/keys.h"
#include "wirefox/output/console_state.h"
#include "wirefox/output/output_primitives.h"

namespace wirefox {

void ResetDoorLibrary() {
  ResetDoorTables();
  ResetDoorLog();
  ResetCallerLine();
  ResetConsoleRecord();
  ResetVideoWriter();
  // Each key ends empty, as a fresh process has it.
  for (std::string* key :
       {&KeyUp, &KeyDown, &KeyRight, &KeyLeft, &KeyHome, &KeyEnd, &KeyDelete, &KeyEsc}) {
    key->clear();
  }
}

}  // namespace wirefox
