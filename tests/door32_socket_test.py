#!/usr/bin/env python3
"""Stand-in BBSes that hand the built door a socket through DOOR32.SYS (comm type 2), and a caller
who plays a short game to its end through it.

- passthru: as Synchronet runs a "Socket" door. For every node the BBS connects a TCP socket to
  itself on 127.0.0.1 and keeps both ends; the accepted end's descriptor is line 2 of DOOR32.SYS
  and is inherited by the door. The BBS has dealt with telnet already: it takes telnet out of
  what the caller sends before passing the keys on, and doubles every 255 the door sends on its
  way to the caller. The caller here plays on the BBS's end. Whatever the door sends must
  therefore hold no telnet: no offer, no command, no byte 255 (the example screens have none).
- listening BBS: as ENiGMA½ runs a door with `io: socket`. The BBS listens on a TCP port of its
  own, starts the door on a pseudo-terminal with the port on its command line (`--connect`) and
  a DOOR32.SYS of comm type 2 that names no descriptor (handle -1), and takes the door's
  connection as the door's line; the caller's bytes go through it as they come. The door makes
  no telnet offer there either.
- own socket: as a BBS that hands the door the caller's own telnet connection. The BBS accepts
  the caller, negotiates (it will echo and suppress go-ahead, and asks for the window size),
  the caller's telnet client agrees and reports its window size, and then the BBS starts the
  door with that socket. The door sends nothing telnet until the caller does; the caller's
  client sends a new window size (whose width is the byte "Y") before a key and announces its
  terminal type later: the keys reach the game clean (it takes the "n", not a "Y", at its
  question) and the door refuses the terminal type.

The door runs with stdin and stdout on /dev/null, the example configuration (wirefox.cfg) and
screens, `--drop-file` naming the DOOR32.SYS. Every wait is bounded by PATIENCE seconds: a door
that overstays is killed with its whole process group and the test fails.

usage: door32_socket_test.py WIREFOX EXAMPLES_DIR
"""

import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from pty_door import kill_group

PATIENCE = 30.0

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE, NAWS = 1, 3, 24, 31

DISCLAIMER = "Press any key to Continue.........."
WELCOME = "Press [Enter] to continue."
STATS = "Press any key to continue......"
QUESTION = "Would you like to call these numbers now?  [Y/n]"
TEST_OVER = "The preceding program was a test of your intelligence"
FINAL = "Press any key to continue....."


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def loopback_pair():
    """Two ends of a TCP connection over 127.0.0.1: (connecting end, accepted end)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    near = socket.create_connection(listener.getsockname(), timeout=PATIENCE)
    far, _ = listener.accept()
    listener.close()
    near.settimeout(None)
    return near, far


class Caller:
    """The caller's side of the connection: reads what the door sends, decodes telnet when asked
    to, answers the door's cursor-position questions as a CP437 terminal does, and types."""

    def __init__(self, sock, telnet):
        self.sock = sock
        self.telnet = telnet
        self.raw = b""         # every byte that arrived
        self.shown = b""       # the data bytes among them
        self.commands = []     # telnet commands that arrived, as bytes (IAC, verb, option)
        self._state = "data"
        self._pending = b""
        self._questions = 0
        self._asked_at = 0
        self.mark = 0

    def _decode(self, data):
        if not self.telnet:
            self.shown += data
            return
        for b in data:
            if self._state == "data":
                if b == IAC:
                    self._state = "iac"
                else:
                    self.shown += bytes([b])
            elif self._state == "iac":
                if b == IAC:
                    self.shown += bytes([IAC])
                    self._state = "data"
                elif b in (WILL, WONT, DO, DONT):
                    self._pending = bytes([IAC, b])
                    self._state = "option"
                elif b == SB:
                    self._state = "sub"
                else:
                    self.commands.append(bytes([IAC, b]))
                    self._state = "data"
            elif self._state == "option":
                self.commands.append(self._pending + bytes([b]))
                self._state = "data"
            elif self._state == "sub":
                if b == IAC:
                    self._state = "subiac"
            elif self._state == "subiac":
                self._state = "data" if b == SE else "sub"

    def _answer_questions(self):
        # The door's character-set probe: CR, ESC [6n, the two bytes of U+00E9, ESC [6n. A CP437
        # terminal's cursor steps two columns for those two bytes.
        while True:
            at = self.shown.find(b"\x1b[6n", self._asked_at)
            if at < 0:
                return
            self._asked_at = at + 4
            self._questions += 1
            column = 3 if self._questions == 2 else 1
            self.type(b"\x1b[1;%dR" % column)

    def pump(self, seconds):
        """Reads what arrives within `seconds`; False once the connection has ended."""
        ready, _, _ = select.select([self.sock], [], [], seconds)
        if not ready:
            return True
        data = self.sock.recv(65536)
        if not data:
            return False
        self.raw += data
        self._decode(data)
        self._answer_questions()
        return True

    def await_text(self, text, door):
        """Waits for `text` to be shown after what was awaited before."""
        wanted = text.encode("latin-1")
        deadline = time.monotonic() + PATIENCE
        while True:
            at = self.shown.find(wanted, self.mark)
            if at >= 0:
                self.mark = at + len(wanted)
                return
            if time.monotonic() > deadline:
                fail("%r did not arrive within %g s; the caller saw the end:\n%r\n%s"
                     % (text, PATIENCE, self.shown[-600:], door.errors()))
            if not self.pump(0.1):
                fail("the connection ended before %r; the caller saw the end:\n%r\n%s"
                     % (text, self.shown[-600:], door.errors()))

    def type(self, keys):
        self.sock.sendall(keys)


class Door:
    """The built door started as a BBS starts a socket door: the handle inherited, standard input
    and output on /dev/null, its own process group (so that it can be killed whole)."""

    def __init__(self, wirefox, examples, work, handle, bbs_name, connect=None, extra_env=None):
        self.work = work
        drop = os.path.join(work, "door32.sys")
        lines = ["2", str(handle), "115200", bbs_name, "7", "Grace Hopper", "amazing", "50",
                 "60", "1", "1"]
        with open(drop, "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))
        shutil.copy(os.path.join(examples, "wirefox.cfg"), os.path.join(work, "wirefox.cfg"))
        env = {k: v for k, v in os.environ.items()
               if k not in ("DOOR_TELNET", "DOOR_CONSOLE", "DOOR_CONSOLE_TERM")}
        env.update(extra_env or {})
        self.log = os.path.join(work, "wirefox.log")
        self.stderr_path = os.path.join(work, "stderr.txt")
        if connect is not None:
            # Started as that BBS starts it: on a pseudo-terminal of its own, the port and the
            # drop file on the command line, no configuration file.
            master, slave = os.openpty()
            self.terminal = master
            with open(self.stderr_path, "wb") as stderr:
                self.process = subprocess.Popen(
                    [wirefox, "-d", drop, "-n", "1", "-p", str(connect), "-s", examples, "-l",
                     self.log],
                    cwd=work, env=env, stdin=slave, stdout=slave, stderr=stderr,
                    start_new_session=True)
            os.close(slave)
            return
        self.terminal = None
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(
                [wirefox, "--drop-file", drop, "--screens", examples, "--log", self.log,
                 "wirefox.cfg"],
                cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=stderr, pass_fds=(handle,), start_new_session=True)

    def errors(self):
        try:
            with open(self.stderr_path, "rb") as f:
                text = f.read().decode("latin-1")
        except OSError:
            text = ""
        return "door's standard error: %r" % text if text else ""

    def log_text(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode("latin-1")
        except OSError:
            return ""

    def finish(self):
        """The door's exit code, waited for with patience; a door that overstays is killed."""
        try:
            return self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.kill()
            fail("the door did not end within %g s of the caller's last key" % PATIENCE)

    def kill(self):
        kill_group(self.process)
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None


def play(caller, door, enter):
    """The shortest whole game: past the disclaimer, the welcome and the statistics, "n" at the
    question, and a key at the last screen."""
    caller.await_text(DISCLAIMER, door)
    caller.type(b"x")
    caller.await_text(WELCOME, door)
    caller.type(enter)
    caller.await_text(STATS, door)
    caller.type(b"x")
    caller.await_text(QUESTION, door)
    caller.type(b"n")
    caller.await_text(TEST_OVER, door)
    caller.await_text(FINAL, door)
    caller.type(b"x")


def passthru(wirefox, examples, work):
    bbs_end, door_end = loopback_pair()
    door = Door(wirefox, examples, work, door_end.fileno(), "Synchronet BBS stand-in")
    try:
        caller = Caller(bbs_end, telnet=False)
        play(caller, door, b"\r")
        code = door.finish()
    finally:
        door.kill()
    if code != 0:
        fail("passthru: exit code %d; %s" % (code, door.errors()))
    if b"\xff" in caller.raw:
        at = caller.raw.index(b"\xff")
        fail("passthru: the door sent byte 255 (%r): a telnet command or a doubled 255"
             % caller.raw[max(0, at - 20):at + 20])
    if door.errors():
        fail("passthru: " + door.errors())
    log = door.log_text()
    described = "TCP socket on descriptor %d" % door_end.fileno()
    if described + "\n" not in log and described + "\r\n" not in log:
        fail("passthru: the log's start line does not end with %r:\n%s" % (described, log))
    bbs_end.close()
    door_end.close()
    print("passthru: whole game played, no byte 255 and no telnet from the door; log: "
          + described)


def listening_bbs(wirefox, examples, work):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    door = Door(wirefox, examples, work, -1, "ENiGMA stand-in", connect=port)
    try:
        ready, _, _ = select.select([listener], [], [], PATIENCE)
        if not ready:
            fail("listening BBS: the door did not connect within %g s; %s"
                 % (PATIENCE, door.errors()))
        line, _ = listener.accept()
        listener.close()
        caller = Caller(line, telnet=False)
        play(caller, door, b"\r")
        code = door.finish()
        # What the door wrote on its pseudo-terminal, which is not the caller's line.
        on_terminal = b""
        while door.terminal is not None and select.select([door.terminal], [], [], 0)[0]:
            try:
                chunk = os.read(door.terminal, 65536)
            except OSError:
                break
            if not chunk:
                break
            on_terminal += chunk
    finally:
        door.kill()
    if code != 0:
        fail("listening BBS: exit code %d; %s" % (code, door.errors()))
    if b"\xff" in caller.raw:
        fail("listening BBS: the door sent byte 255 (a telnet offer or command)")
    if on_terminal:
        fail("listening BBS: the door wrote on its pseudo-terminal: %r" % on_terminal[:200])
    log = door.log_text()
    described = "TCP connection to port %d" % port
    if described not in log:
        fail("listening BBS: the log does not name %r:\n%s" % (described, log))
    line.close()
    print("listening BBS: the door connected to port %d and the whole game played there" % port)


def own_socket(wirefox, examples, work):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname(), timeout=PATIENCE)
    client.settimeout(None)
    line, _ = listener.accept()
    listener.close()

    # The BBS negotiates; the caller's telnet client agrees and reports its window.
    line.sendall(bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, NAWS]))
    caller = Caller(client, telnet=True)
    deadline = time.monotonic() + PATIENCE
    while len(caller.commands) < 3 and time.monotonic() < deadline:
        caller.pump(0.1)
    if len(caller.commands) < 3:
        fail("own socket: the stand-in BBS's negotiation did not arrive")
    client.sendall(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, NAWS,
                          IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))
    line.settimeout(PATIENCE)
    wanted = 18
    got = b""
    while len(got) < wanted:
        chunk = line.recv(wanted - len(got))
        if not chunk:
            fail("own socket: the caller left during the BBS's negotiation")
        got += chunk
    line.settimeout(None)
    bbs_commands = len(caller.commands)

    door = Door(wirefox, examples, work, line.fileno(), "Mystic BBS stand-in")
    try:
        caller.await_text(DISCLAIMER, door)
        offered = caller.commands[bbs_commands:]
        if offered:
            fail("own socket: the door sent telnet before the caller did: %r" % offered)
        # A new window size, 89 ("Y") columns wide, then a key.
        client.sendall(bytes([IAC, SB, NAWS, 0, ord("Y"), 0, 25, IAC, SE]) + b"x")
        caller.await_text(WELCOME, door)
        client.sendall(b"\r\x00")  # Return as a telnet client sends it
        caller.await_text(STATS, door)
        client.sendall(bytes([IAC, WILL, TTYPE]) + b"x")
        caller.await_text(QUESTION, door)
        client.sendall(bytes([IAC, SB, NAWS, 0, ord("Y"), 0, 24, IAC, SE, IAC, 241]) + b"n")
        caller.await_text(TEST_OVER, door)
        caller.await_text(FINAL, door)
        client.sendall(b"x")
        code = door.finish()
        # Whatever the door sent last is read before the commands are looked at.
        end = time.monotonic() + 1.0
        while time.monotonic() < end and caller.pump(0.1):
            pass
    finally:
        door.kill()
    if code != 0:
        fail("own socket: exit code %d; %s" % (code, door.errors()))
    answers = caller.commands[bbs_commands:]
    if answers != [bytes([IAC, DONT, TTYPE])]:
        fail("own socket: the door's telnet was %r, not the one refusal of the terminal type"
             % answers)
    if door.errors():
        fail("own socket: " + door.errors())
    line.close()
    client.close()
    print("own socket: whole game played with telnet in the keys; the door answered %r" % answers)


def main():
    if len(sys.argv) != 3:
        fail("usage: door32_socket_test.py WIREFOX EXAMPLES_DIR")
    wirefox, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    for name, case in (("passthru", passthru), ("listening-bbs", listening_bbs),
                       ("own-socket", own_socket)):
        work = tempfile.mkdtemp(prefix="wirefox-door32-" + name + "-")
        try:
            case(wirefox, examples, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
