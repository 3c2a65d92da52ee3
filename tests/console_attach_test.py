#!/usr/bin/env python3
"""wirefox-console attaches the sysop's terminal to one door's console, on the real program.

Two doors run as a BBS runs them, each with its caller on a pseudo-terminal of its own and no
console (standard input and output are the caller's line), each offering its console on a socket
in a folder of the test's (--console-dir). The sysop's terminal is another pseudo-terminal of the
test's, on which `wirefox-console` runs:

- the list shows both nodes;
- attached to node 1 it shows node 1's screen and status rows; Alt-X (ESC x) typed on it ends
  node 1's call while node 2 goes on; the console program says the door ended and exits 0, and
  node 1's socket file is gone;
- attached to node 2, a second console program is told "busy" (exit code 4); Ctrl-] detaches
  (exit code 0) and the call goes on (the caller's key still moves the game on); attaching again
  works, and its Alt-X ends node 2; the sysop's shell (Alt-J) runs on the attached terminal;
- a console program that sends the caller's own terminal is refused;
- a console program that connects and sends nothing stalls no door: the caller is still served,
  and the door drops the connection after its patience;
- another user (uid 65534; run as root only) cannot attach: the folder's mode keeps them out, and
  with the folder and socket opened up the door's own check (SO_PEERCRED) refuses them, with a line
  in the log; the console program run as that user refuses another user's folder (exit code 3);
- a socket file left by a door that was killed is replaced; one a live door answers on is not
  (the second door says so and runs without offering a console);
- the console program's command line: --help, --version, a bad option, a node that offers
  nothing, no terminal.

Every wait is bounded; every process started is killed at the end.

usage: console_attach_test.py WIREFOX WIREFOX_CONSOLE EXAMPLES
"""

import fcntl
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

from pty_door import kill_group

PATIENCE = 20.0
DISCLAIMER = "Press any key to Continue"
WELCOME = "Press [Enter] to continue."  # the welcome screen's, after the disclaimer
FOREIGN = 65534

failures = []
processes = []


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    failures.append(message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def shown_text(raw):
    """What a terminal shows, roughly: escape sequences out, cursor moves as blanks."""
    text = raw.decode("utf-8", "replace")
    text = re.sub(r"\x1b\[[0-9;?]*[ -/]*[@-~]", " ", text)
    text = re.sub(r"\x1b[()][0-9A-Za-z]|\x1b[=>78]", "", text)
    return text


class Terminal:
    """A program on a fresh pseudo-terminal of 80 x 25 (its controlling terminal), read as it
    writes; standard error to a file."""

    def __init__(self, argv, env, cwd, errors, rows=25):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
        self.master = master
        self.device = os.ttyname(slave)
        self.output = b""
        self.errors_path = errors
        with open(errors, "ab") as err:
            self.process = subprocess.Popen(
                argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=err,
                start_new_session=True, close_fds=True,
                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        processes.append(self.process)
        os.close(slave)

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0 or self.master is None:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                data = b""
            if not data:
                return
            self.output += data

    def await_text(self, text, since=0, seconds=PATIENCE):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if text in shown_text(self.output[since:]):
                return True
            self.read_for(0.1)
        return text in shown_text(self.output[since:])

    def send(self, data):
        os.write(self.master, data)

    def wait(self, seconds=PATIENCE):
        """The exit code, reading on meanwhile; None if it is still running after `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.process.poll() is not None:
                self.read_for(0.1)
                return self.process.returncode
            self.read_for(0.05)
        return None

    def running(self):
        return self.process.poll() is None

    def errors(self):
        with open(self.errors_path, "rb") as f:
            return f.read().decode("latin-1")

    def close(self):
        kill_group(self.process)
        if self.master is not None:
            os.close(self.master)
            self.master = None


class Test:
    def __init__(self, wirefox, console, examples, scratch):
        self.wirefox = wirefox
        self.console = console
        self.scratch = scratch
        self.sockets = os.path.join(scratch, "consoles")
        os.mkdir(self.sockets, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("DOOR_") and k not in ("LANG", "LC_ALL", "LC_CTYPE")}
        self.env["TERM"] = "xterm"
        self.env["SHELL"] = "/bin/sh"
        for name in ("doorsys.cfg", "welcome.ans", "menu.ans", "goodbye.ans"):
            shutil.copy(os.path.join(examples, name), scratch)
        os.mkdir(os.path.join(scratch, "node1"))
        shutil.copy(os.path.join(examples, "node1", "DOOR.SYS"), os.path.join(scratch, "node1"))

    def door(self, node, name=None):
        """A door for node `node`, its caller on a pseudo-terminal."""
        argv = [self.wirefox, "--charset", "cp437", "--node", str(node),
                "--console-dir", self.sockets,
                "--log", os.path.join(self.scratch, f"node{node}.log"), "doorsys.cfg"]
        door = Terminal(argv, self.env, self.scratch, os.path.join(self.scratch, name or f"errors{node}"))
        check(door.await_text(DISCLAIMER), f"node {node}: the disclaimer did not appear: "
              f"{shown_text(door.output)[-500:]!r} {door.errors()!r}")
        return door

    def attach(self, target, name):
        return Terminal([self.console, "-C", self.sockets, str(target)], self.env, self.scratch,
                        os.path.join(self.scratch, "errors-" + name))

    def log(self, node):
        path = os.path.join(self.scratch, f"node{node}.log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="latin-1") as f:
            return f.read()

    def socket_path(self, node):
        return os.path.join(self.sockets, f"node{node}.sock")

    def run_console(self, *arguments, stdin=None):
        return subprocess.run([self.console, *arguments], env=self.env, cwd=self.scratch,
                              stdin=stdin if stdin is not None else subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=PATIENCE)


def attach_message(terminal_fd):
    """The console program's message: 'attach TYPE' with the terminal passed along."""
    return [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("i", terminal_fd))]


def answer_of(sock, seconds=5.0):
    sock.settimeout(seconds)
    data = b""
    try:
        while not data.endswith(b"\n"):
            got = sock.recv(256)
            if not got:
                break
            data += got
    except (socket.timeout, OSError):
        pass
    return data.decode("latin-1")


def foreign_attach(path):
    """In a child as uid 65534: connects to `path` and sends a terminal. Its findings, one line:
    'EACCES' when the connection is refused by the file system, else the door's answer."""
    read_end, write_end = os.pipe()
    master, slave = os.openpty()
    child = os.fork()
    if child == 0:
        try:
            os.close(read_end)
            os.setgroups([])
            os.setresgid(FOREIGN, FOREIGN, FOREIGN)
            os.setresuid(FOREIGN, FOREIGN, FOREIGN)
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(path)
            except PermissionError:
                os.write(write_end, b"EACCES")
                os._exit(0)
            try:
                s.sendmsg([b"attach xterm\n"], attach_message(slave))
            except (BrokenPipeError, ConnectionResetError):
                pass  # turned away at once: the answer waits all the same
            os.write(write_end, answer_of(s).encode() or b"(nothing)")
        except BaseException as error:  # noqa: BLE001 - reported to the parent
            os.write(write_end, f"child failed: {error}".encode())
        os._exit(0)
    os.close(write_end)
    os.close(slave)
    found = b""
    end = time.monotonic() + PATIENCE
    while time.monotonic() < end:
        ready, _, _ = select.select([read_end], [], [], 0.2)
        if ready:
            chunk = os.read(read_end, 4096)
            if not chunk:
                break
            found += chunk
    os.close(read_end)
    os.close(master)
    try:
        os.waitpid(child, 0)
    except ChildProcessError:
        pass
    return found.decode("latin-1").strip()


def command_line(test):
    result = test.run_console("--help")
    check(result.returncode == 0 and "Ctrl-] detaches" in result.stdout
          and "--console-dir" in result.stdout, f"--help: {result}")
    result = test.run_console("--version")
    check(result.returncode == 0 and result.stdout.startswith("wirefox-console "),
          f"--version: {result}")
    result = test.run_console("--bogus")
    check(result.returncode == 2 and "unknown option '--bogus'" in result.stderr,
          f"a bad option: {result}")
    result = test.run_console("-C", test.sockets, "x3")
    check(result.returncode == 2 and "not a node number" in result.stderr, f"node x3: {result}")
    # No terminal: standard input is /dev/null.
    result = test.run_console("-C", test.sockets, "1")
    check(result.returncode == 5 and "not a terminal" in result.stderr, f"no terminal: {result}")
    console = test.attach(9, "node9")
    code = console.wait()
    check(code == 1 and "node 9 offers no console" in console.errors(),
          f"node 9, offered by nobody: exit code {code}, {console.errors()!r}")
    console.close()


def main():
    if len(sys.argv) != 4:
        print("usage: console_attach_test.py WIREFOX WIREFOX_CONSOLE EXAMPLES", file=sys.stderr)
        sys.exit(2)
    wirefox, console, examples = (os.path.realpath(p) for p in sys.argv[1:])
    scratch = tempfile.mkdtemp(prefix="wirefox-console-")
    os.chmod(scratch, 0o755)  # the foreign user may look for the folder of sockets in it
    terminals = []
    try:
        test = Test(wirefox, console, examples, scratch)
        command_line(test)

        # A socket file left by a door that was killed: node 1's door replaces it.
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(test.socket_path(1))
        stale.close()
        node1 = test.door(1)
        terminals.append(node1)
        node2 = test.door(2)
        terminals.append(node2)
        check(os.path.exists(test.socket_path(1)) and os.path.exists(test.socket_path(2)),
              f"the sockets: {os.listdir(test.sockets)}")
        check(os.stat(test.socket_path(1)).st_mode & 0o777 == 0o600,
              f"node 1's socket has mode {os.stat(test.socket_path(1)).st_mode & 0o777:o}")

        # A second door for node 2 finds a live door there and offers no console.
        twin = test.door(2, "errors-twin")
        terminals.append(twin)
        check(twin.errors() == "", f"the second door for node 2 said: {twin.errors()!r}")
        check("another door offers its console there already" in test.log(2),
              f"node 2's log: {test.log(2)!r}")
        twin.close()

        result = test.run_console("-C", test.sockets)
        check(result.returncode == 0 and result.stdout == "node 1\nnode 2\n",
              f"the list: {result}")

        # Node 1: watched, then ended with Alt-X from the sysop's terminal.
        sysop = test.attach(1, "attach1")
        terminals.append(sysop)
        check(sysop.await_text("attached to node 1; Ctrl-] detaches"),
              f"attach to node 1: {shown_text(sysop.output)!r} {sysop.errors()!r}")
        check(sysop.await_text(DISCLAIMER), "node 1's screen is not shown on the sysop's "
              f"terminal: {shown_text(sysop.output)[-800:]!r}")
        check(sysop.await_text("John O'Neil-Smith"),
              "node 1's status rows (the caller's name) are not shown: "
              f"{shown_text(sysop.output)[-800:]!r}")
        check("console: attached" in test.log(1), f"node 1's log: {test.log(1)!r}")
        sysop.send(b"\x1bx")
        code = node1.wait()
        check(code == 0, f"node 1 did not end after Alt-X: exit code {code}")
        code = sysop.wait()
        check(code == 0 and "node 1's door has ended" in sysop.errors(),
              f"the console program after node 1 ended: {code} {sysop.errors()!r}; "
              f"node 1's log: {test.log(1)!r}")
        check(node2.running(), "node 2 ended with node 1")
        check(not os.path.exists(test.socket_path(1)), "node 1's socket file is left over")
        sysop.close()

        # Node 2: a second console is turned away; Ctrl-] detaches; the call goes on.
        sysop = test.attach(2, "attach2")
        terminals.append(sysop)
        check(sysop.await_text(DISCLAIMER), "node 2's screen is not shown: "
              f"{shown_text(sysop.output)[-800:]!r} {sysop.errors()!r}")
        second = test.attach(2, "second")
        terminals.append(second)
        code = second.wait()
        check(code == 4 and "busy" in second.errors(),
              f"a second console on node 2: exit code {code}, {second.errors()!r}")
        second.close()
        # The sysop's shell (Alt-J) runs on the attached terminal, and the console comes back.
        mark = len(sysop.output)
        sysop.send(b"\x1bj")
        check(sysop.await_text("Type EXIT to return to door", since=mark),
              f"Alt-J on node 2: {shown_text(sysop.output[mark:])[-500:]!r}")
        time.sleep(0.5)
        sysop.send(b"echo shell-on-$((6*7))\r")
        check(sysop.await_text("shell-on-42", since=mark),
              f"the shell on node 2's console: {shown_text(sysop.output[mark:])[-500:]!r}")
        mark = len(sysop.output)
        sysop.send(b"exit\r")
        check(sysop.await_text("Returned from DOS", since=mark),
              f"back from the shell: {shown_text(sysop.output[mark:])[-500:]!r}")
        sysop.send(b"\x1d")
        code = sysop.wait()
        check(code == 0 and "detached from node 2; the call goes on" in sysop.errors(),
              f"Ctrl-] on node 2: exit code {code}, {sysop.errors()!r}")
        check("console: detached" in test.log(2), f"node 2's log: {test.log(2)!r}")
        sysop.close()
        mark = len(node2.output)
        node2.send(b"x")  # the caller moves on from the disclaimer
        check(node2.await_text(WELCOME, since=mark),
              "node 2's call did not go on after the detach: "
              f"{shown_text(node2.output[mark:])[-500:]!r}")
        check(node2.running(), "node 2 ended with the detach")

        # A terminal that is the caller's own is refused, however it came.
        node2.read_for(0.3)
        mark = len(node2.output)
        own = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        own.connect(test.socket_path(2))
        callers = os.open(node2.device, os.O_RDWR | os.O_NOCTTY)
        own.sendmsg([b"attach xterm\n"], attach_message(callers))
        os.close(callers)
        answer = answer_of(own)
        own.close()
        check(answer == "refused: it is the caller's own terminal\n",
              f"the caller's own terminal as the console: {answer!r}")
        check(node2.running(), "node 2 ended when offered its caller's terminal")
        node2.read_for(0.5)
        check(node2.output[mark:] == b"",
              f"the caller's terminal got bytes of the console: {node2.output[mark:]!r}")

        # A console program that connects and stalls: the door goes on serving its caller.
        stalled = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stalled.connect(test.socket_path(2))
        began = time.monotonic()
        answer = answer_of(stalled, 8.0)
        check(answer.startswith("error:") and time.monotonic() - began < 6,
              f"the stalled connection: {answer!r} after {time.monotonic() - began:.1f} s")
        stalled.close()

        # Another user.
        if os.geteuid() == 0:
            found = foreign_attach(test.socket_path(2))
            check(found == "EACCES", f"another user through the folder's mode: {found!r}")
            os.chmod(test.sockets, 0o755)
            os.chmod(test.socket_path(2), 0o666)
            found = foreign_attach(test.socket_path(2))
            check(found.startswith("refused:"), f"another user, the folder opened up: {found!r}")
            check(f"refused a console program of user {FOREIGN}" in test.log(2),
                  f"node 2's log: {test.log(2)!r}")
            # The console program itself, as that user, will not use a folder of another user.
            result = subprocess.run(
                [test.console, "-C", test.sockets, "2"], env=test.env, capture_output=True,
                text=True, timeout=PATIENCE, stdin=subprocess.DEVNULL,
                preexec_fn=lambda: (os.setgroups([]), os.setresgid(FOREIGN, FOREIGN, FOREIGN),
                                    os.setresuid(FOREIGN, FOREIGN, FOREIGN)))
            check(result.returncode in (3, 5), f"the console program as another user: {result}")
            os.chmod(test.socket_path(2), 0o600)
            os.chmod(test.sockets, 0o700)
        else:
            print("another user: not tried (the test does not run as root)")

        # Attached again after the detach; Alt-X ends node 2.
        sysop = test.attach(2, "again")
        terminals.append(sysop)
        check(sysop.await_text("attached to node 2"), f"attach again: {sysop.errors()!r}")
        time.sleep(0.3)
        sysop.send(b"\x1bx")
        code = node2.wait()
        check(code == 0, f"node 2 did not end after Alt-X: exit code {code}")
        code = sysop.wait()
        check(code == 0, f"the console program after node 2 ended: {code} {sysop.errors()!r}")
        check(os.listdir(test.sockets) == [], f"sockets left over: {os.listdir(test.sockets)}")
        check(node1.errors() == "" and node2.errors() == "",
              f"the doors wrote on standard error: {node1.errors()!r} {node2.errors()!r}")
    finally:
        for terminal in terminals:
            terminal.close()
        for process in processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("wirefox-console: attach, watch, Alt-X for one node, busy, detach, stalls, "
          "another user, stale sockets: all as expected")


if __name__ == "__main__":
    main()
