// Fresh state for the next call in the same process.
//
// The library keeps its records for the whole program (door_tables.h, door_log.h, serial_line.h,
// output/console_state.h, input/keys.h and the output primitives' video writer). A program that
// runs one call and ends never needs what is here. One that runs several calls, one after
// another (a test binary that runs every case in one process, in any order), calls
// ResetDoorLibrary before each call, so that nothing of the call before reaches it.
#pragma once

namespace wirefox {

// Every shared record of the library back to the state a fresh process has: the tables, the
// session, the fixed strings, the log, the caller's line record, the console interpreter, the
// named keys and the video writer. What a call left open is closed without a byte written: the
// log file is closed as it is, and the caller's line record forgets its port without asking the
// platform for anything (the line belongs to the platform that opened it, which gives it back
// when it is destroyed; it may be gone already). Needs no installed platform.
//
// The process's signal flags are not touched: a signal that asked the door to end still stands.
// A test harness that raises signals itself forgets them with pc::ForgetSignals.
void ResetDoorLibrary();

}  // namespace wirefox
