// Where each door's console socket goes and what it is called, how a folder of another user or
// one opened up is refused, how a socket left by a killed door is replaced and a live one is not,
// and the attach message with its terminal.
#include "wirefox/pc/console_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/terminal_io.h"

namespace wirefox {
namespace {

// A given folder always wins. Otherwise <run>/<uid>/wirefox is used only when <run>/<uid> is a
// real folder owned by that uid, so <me+1> (owned by me) and <me+2> (a link) fail that test. Every
// other case falls back to /tmp/wirefox-<uid>.
TEST(ConsoleSocket, TheFolderIsTheOneGivenElseTheUsersRuntimeFolderElseOneInTmp) {
  test::TempDir dir;
  const uid_t me = ::getuid();
  const std::string run = dir.Path() + "/run";
  ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
  // Runtime folders: one of this user's, one named for another user but owned by this one, and
  // a symbolic link to a folder of this user's.
  const std::string mine = run + "/" + std::to_string(me);
  // This folder is named for uid me + 1 but created by this process, so its owner cannot match the
  // uid in its name.
  const std::string notTheirs = run + "/" + std::to_string(me + 1);
  ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(notTheirs.c_str(), 0700), 0);
  const std::string linked = run + "/" + std::to_string(me + 2);
  ASSERT_EQ(::symlink(mine.c_str(), linked.c_str()), 0);
  struct Case {
    const char* name;
    std::string given;
    uid_t uid;
    std::string folder;
  };
  const Case cases[] = {
      {"given", "/srv/consoles", me, "/srv/consoles"},
      {"the runtime folder", "", me, mine + "/wirefox"},
      {"a runtime folder of another owner", "", me + 1, "/tmp/wirefox-" + std::to_string(me + 1)},
      {"a runtime folder that is a link", "", me + 2, "/tmp/wirefox-" + std::to_string(me + 2)},
      {"no runtime folder", "", me + 3, "/tmp/wirefox-" + std::to_string(me + 3)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ConsoleFolder(c.given, c.uid, run, "/tmp"), c.folder) << c.name;
}

// A node of one to nine digits names nodeN.sock with leading zeros dropped ("03" gives
// node3.sock). Ten digits, a sign, a blank, a letter or a path fall back to pid<process>.sock,
// here pid42.sock.
TEST(ConsoleSocket, ANodeThatIsAPlainNumberNamesTheSocketElseTheProcessDoes) {
  struct Case {
    const char* node;
    const char* name;
  };
  const Case cases[] = {
      {"3", "node3.sock"},          {"03", "node3.sock"},
      {"0", "node0.sock"},          {"123456789", "node123456789.sock"},
      {"1234567890", "pid42.sock"},  // too long to be a node
      {"-", "pid42.sock"},          {"", "pid42.sock"},
      {"3a", "pid42.sock"},         {"../3", "pid42.sock"},
      {" 3", "pid42.sock"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ConsoleSocketName(c.node, 42), c.name) << c.node;

  // What a sysop types to wirefox-console.
  EXPECT_EQ(pc::SocketNameForTarget("3"), "node3.sock");
  EXPECT_EQ(pc::SocketNameForTarget("007"), "node7.sock");
  EXPECT_EQ(pc::SocketNameForTarget("pid1234"), "pid1234.sock");
  for (const char* bad : {"", "x", "pid", "pidx", "pid12/..", "../node3", "-3"})
    EXPECT_EQ(pc::SocketNameForTarget(bad), std::nullopt) << bad;
}

// A missing folder is created with mode 0700, and preparing it a second time succeeds. Each
// refusal below returns false and leaves the reason in error.
TEST(ConsoleSocket, AFolderMustBeTheUsersOwnAndClosedToOthers) {
  test::TempDir dir;
  const uid_t me = ::getuid();
  const std::string made = dir.Path() + "/made";
  std::string error;
  ASSERT_TRUE(pc::PrepareConsoleFolder(made, me, error)) << error;
  struct stat status {};
  ASSERT_EQ(::lstat(made.c_str(), &status), 0);
  // Masking with 07777 keeps the setuid, setgid and sticky bits too, so any of them set would also
  // fail the 0700 check.
  EXPECT_EQ(status.st_mode & 07777, 0700u) << "made closed to others";
  EXPECT_TRUE(pc::PrepareConsoleFolder(made, me, error)) << "there already: " << error;

  const std::string open = dir.Path() + "/open";
  // The folder is made 0700 and then widened with chmod, because mkdir's mode is reduced by the
  // umask while chmod sets 0755 exactly.
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  const std::string link = dir.Path() + "/link";
  ASSERT_EQ(::symlink(made.c_str(), link.c_str()), 0);
  const std::string file = dir.Write("file", "x");
  struct Case {
    const char* name;
    std::string folder;
    uid_t uid;
    std::string error;
  };
  const Case cases[] = {
      {"open to others", open, me, open + ": open to other users (mode 0755; it must be 0700)"},
      {"a symbolic link", link, me, link + ": not a folder (a symbolic link)"},
      {"a file", file, me, file + ": not a folder"},
      {"another user's", made, me + 1,
       made + ": owned by user " + std::to_string(me) + ", not by " + std::to_string(me + 1)},
      {"no parent", dir.Path() + "/no/such", me,
       dir.Path() + "/no/such: cannot be made: No such file or directory"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(pc::PrepareConsoleFolder(c.folder, c.uid, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// A socket bound and never listened on answers as one left by a door that was killed does: the
// connection is refused.
void LeaveStaleSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  // bind creates the socket file at path; after close nothing listens, yet the file stays.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// ListenOnConsoleSocket returns a listening descriptor or -1, and `taken` tells whether a live
// door already answers at the path. A stale socket is replaced by one with mode 0600, while a
// regular file or an over-long name is refused with the text shown.
TEST(ConsoleSocket, AStaleSocketIsReplacedALiveOneAndAnythingElseLeftAlone) {
  test::TempDir dir;
  const std::string path = dir.Path() + "/node1.sock";
  LeaveStaleSocket(path);
  // taken starts true, so the check below proves the call cleared it.
  bool taken = true;
  std::string error;
  const int first = pc::ListenOnConsoleSocket(path, taken, error);
  ASSERT_GE(first, 0) << error;
  EXPECT_FALSE(taken);
  struct stat status {};
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  // Masking with 0777 drops the file-type bits of st_mode, leaving only the permissions.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // A live door answers there: the second is turned away and the first keeps its socket.
  EXPECT_EQ(pc::ListenOnConsoleSocket(path, taken, error), -1);
  EXPECT_TRUE(taken);
  EXPECT_EQ(error, path + ": another door offers its console there already");
  // A successful connect after the refusal shows the second call neither removed nor replaced the
  // first door's socket.
  const int client = pc::ConnectToConsoleSocket(path);
  EXPECT_GE(client, 0) << "the first door still answers";
  if (client >= 0) ::close(client);
  ::close(first);
  ::unlink(path.c_str());

  // Nothing listens at a regular file, so taken stays false, and the file's text is read back to
  // show it was not overwritten.
  const std::string file = dir.Write("node2.sock", "the sysop's notes");
  EXPECT_EQ(pc::ListenOnConsoleSocket(file, taken, error), -1);
  EXPECT_FALSE(taken);
  EXPECT_EQ(error, file + ": there already, and not a socket; left alone");
  std::ifstream kept(file);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the sysop's notes");

  // With 120 letters plus the folder and ".sock", the path exceeds what sockaddr_un's sun_path can
  // hold.
  const std::string tooLong = dir.Path() + "/" + std::string(120, 'n') + ".sock";
  EXPECT_EQ(pc::ListenOnConsoleSocket(tooLong, taken, error), -1);
  EXPECT_EQ(error, tooLong + ": too long for a socket's name");
}

// ReceiveTerminal returns kNothingYet before anything arrives and kTerminal for a passed
// descriptor with a plain type. It returns kBad for an attach line without a descriptor, an empty
// type or a type with path characters, and kClosed once the sender has closed.
TEST(ConsoleSocket, TheAttachMessageCarriesOneTerminalAndAPlainType) {
  PseudoTerminal terminal;
  struct Case {
    const char* name;
    std::string type;
    bool withTerminal;
    pc::Received result;
  };
  const Case cases[] = {
      {"good", "xterm-256color", true, pc::Received::kTerminal},
      {"no terminal", "xterm", false, pc::Received::kBad},
      {"a type like a path", "../../tmp/x", true, pc::Received::kBad},
      {"an empty type", "", true, pc::Received::kBad},
  };
  for (const Case& c : cases) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int terminalFd = -1;
    std::string type;
    // Called before anything is sent, it must return at once with kNothingYet instead of waiting.
    EXPECT_EQ(pc::ReceiveTerminal(pair[1], terminalFd, type), pc::Received::kNothingYet) << c.name;
    if (c.withTerminal) {
      ASSERT_TRUE(pc::SendTerminal(pair[0], terminal.Slave(), c.type)) << c.name;
    } else {
      Put(pair[0], "attach " + c.type + "\n");
    }
    EXPECT_EQ(pc::ReceiveTerminal(pair[1], terminalFd, type), c.result) << c.name;
    if (c.result == pc::Received::kTerminal) {
      EXPECT_EQ(type, c.type);
      EXPECT_EQ(::isatty(terminalFd), 1);
      // The received terminal is close-on-exec, so programs started later do not inherit it.
      EXPECT_EQ(::fcntl(terminalFd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      ::close(terminalFd);
    }
    ::close(pair[0]);
    // Whatever the case's message was, closing the sending end is then reported as kClosed.
    EXPECT_EQ(pc::ReceiveTerminal(pair[1], terminalFd, type), pc::Received::kClosed) << c.name;
    ::close(pair[1]);
  }
}

// Only nodeN.sock and pidN.sock names count, and nodes are sorted by number, so 2 precedes 10.
// node03.sock is left out, as are nodex.sock, pid.sock and notes.txt, and a missing folder gives
// an empty list.
TEST(ConsoleSocket, TheListHasNodesByNumberThenProcesses) {
  test::TempDir dir;
  for (const char* name : {"node10.sock", "node2.sock", "pid77.sock", "node03.sock", "notes.txt",
                           "nodex.sock", "pid.sock"})
    dir.Write(name, "");
  EXPECT_EQ(pc::ConsoleSocketsIn(dir.Path()), (std::vector<std::string>{"2", "10", "pid77"}));
  EXPECT_TRUE(pc::ConsoleSocketsIn(dir.Path() + "/none").empty());
}

}  // namespace
}  // namespace wirefox
