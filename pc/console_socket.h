// The console's Unix socket: where each door offers its console, and the few messages the door
// and the console program (wirefox-console) exchange on it.
//
// Where: a folder of the door's user, the one given (--console-dir), else
// /run/user/<uid>/wirefox when /run/user/<uid> is a folder owned by that user (the login's own
// runtime folder: found without the environment, which a BBS may have emptied), else
// /tmp/wirefox-<uid>. The folder is made with mode 0700; one that is there already must be a real
// folder (not a symbolic link) owned by the user and closed to everyone else, or no console is
// offered. In it, node<N>.sock for a door whose node is a plain number N, else pid<PID>.sock.
//
// The exchange: the console program connects and at once sends one message, "attach TYPE\n"
// (TYPE its terminal's type), with the terminal to show the console on passed along with it
// (SCM_RIGHTS). The door answers one line: "attached", "busy" (a console is shown already),
// "refused: REASON" (another user, the caller's own terminal) or "error: REASON" (the terminal
// cannot be used). While attached, the console program may send "resize\n" when its terminal
// changed size; the door sends "ended\n" when it ends. Either side closing the connection ends
// the attachment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wirefox::pc {

// The folder of the console sockets for user `uid`: `given` when not empty, else the runtime
// folder under `runRoot` (normally /run/user) when `runRoot`/<uid> is a folder `uid` owns, else
// `tmpRoot`/wirefox-<uid>.
std::string ConsoleFolder(const std::string& given, uid_t uid,
                          const std::string& runRoot = "/run/user",
                          const std::string& tmpRoot = "/tmp");

// The node's number without leading zeros when `node` is a plain number (at most 9 digits);
// nothing otherwise ("-", "3a", "").
std::optional<std::string> PlainNodeNumber(std::string_view node);

// "node<N>.sock" for a plain node number, else "pid<PID>.sock".
std::string ConsoleSocketName(std::string_view node, pid_t pid);

// Makes `folder` (mode 0700) when it is not there, its parent being there, and checks it: a real
// folder owned by `uid` with no access for group or others. False with the reason in `error`.
bool PrepareConsoleFolder(const std::string& folder, uid_t uid, std::string& error);
// The check alone, for a folder that must be there already.
bool CheckConsoleFolder(const std::string& folder, uid_t uid, std::string& error);

// Listens on a Unix stream socket at `path` (non-blocking, closed on exec, mode 0600). A socket
// file there that nobody answers on (a door that was killed) is replaced; one a live door
// answers on is left alone (`taken` is then set), and so is anything that is not a socket. The
// descriptor, or -1 with the reason in `error`.
int ListenOnConsoleSocket(const std::string& path, bool& taken, std::string& error);

// Connects to the console socket at `path` (blocking, closed on exec); -1 with errno set.
int ConnectToConsoleSocket(const std::string& path);

// The user id of the process at the other end of a Unix socket; nothing when it cannot be told.
std::optional<uid_t> PeerUser(int fd);

// Sends `text` on `fd` without waiting and without SIGPIPE; what does not fit is dropped.
void SendLine(int fd, std::string_view text);

// Sends "attach TYPE\n" with descriptor `terminal` passed along. False with errno set.
bool SendTerminal(int fd, int terminal, const std::string& type);

// What ReceiveTerminal found.
enum class Received {
  kNothingYet,  // no message waiting
  kTerminal,    // the message and a descriptor: `terminal` and `type` are set
  kClosed,      // the other side closed the connection without a message
  kBad,         // a message that is not an attach, or one without a descriptor
};
// Takes the attach message waiting on `fd` without waiting; a descriptor received is closed on
// exec, and closed again here when the message is bad.
Received ReceiveTerminal(int fd, int& terminal, std::string& type);

// Lists the console sockets in `folder`: "node3.sock" as "3", "pid1234.sock" as "pid1234", in
// order (nodes by number first). Only names; whether a door answers is for the caller to try.
std::vector<std::string> ConsoleSocketsIn(const std::string& folder);

// The socket's file name for what a sysop types: "3" or "03" gives node3.sock, "pid1234" gives
// pid1234.sock; nothing for anything else.
std::optional<std::string> SocketNameForTarget(std::string_view target);

}  // namespace wirefox::pc
