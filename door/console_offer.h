// The console offered to the sysop's console program: each door, on Linux, listens on a socket of
// its own (node3.sock, say) where `wirefox-console 3` attaches the sysop's terminal to it, to
// watch the call and use the sysop's keys on this door alone, and lets go again without ending
// the call.
#pragma once

#include <string>

namespace wirefox {

// Offers the console for the rest of the door's run, named after the node written in the log
// (DoorLog.node), in `folder` ("" for the default). When no console can be offered the sysop
// hears why on standard error and in the log, once (only in the log when another door of the
// same node offers its console already), and the door goes on without. Attaching, detaching and
// refusals are logged as they come.
void OfferSysopConsole(const std::string& folder);

}  // namespace wirefox
