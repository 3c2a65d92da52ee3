#!/usr/bin/env python3
"""A door built on the installed kit, played from Debian's telnet client behind a BBS.

Two doors: the hello door of examples/doors (`hello`), and the first example of the library's
guide, docs/door-library.md, compiled as it stands there (`guide`).

Two BBS stand-ins, each doing what such a BBS does:
- socket: the BBS accepts the caller's telnet connection and starts the door with the
  connection's descriptor inherited and named in DOOR32.SYS (comm type 2), standard input and
  output on /dev/null, no configuration file: `hello_door --drop-file door32.sys`.
- pty: the BBS runs the door on a pseudo-terminal of its own (standard input and output, and its
  controlling terminal), relays between it and the caller's connection, and writes "local" into
  the drop file (DOOR.SYS with COM0:), as BBSes do for a door with standard I/O.
- local: the sysop runs the door with --local on a terminal: the console is that terminal, with
  the door's own title in the status banner.
In each the caller (or the sysop) sees the door's greeting, answers, and the door ends with exit
code 0. The door's --help lists the standard options and its own, and its messages carry its
own name.

usage: hello_behind_bbs_test.py hello HELLO_DOOR HELLO_DIR   (HELLO.ANS and HELLO.ASC are there)
       hello_behind_bbs_test.py guide MYDOOR
"""

import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from pty_door import PATIENCE, PtyDoor, kill_group, shown_text

TELNET = "/usr/bin/telnet"


class Hello:
    """The hello door: a screen, a question, the answer said back."""
    name = "hello_door"
    title = "Hello door"
    leave = "leave: hello: answered"

    def __init__(self, door, screens):
        self.door = door
        self.extra = ["--screens", screens]

    def plays(self, where, screen, caller_name, send):
        if not screen.await_text("What brings you here today?"):
            return "the question never came"
        if "Hello from a door on the Wirefox library!" not in shown_text(screen.output):
            return "no greeting screen before the question"
        send(b"a bus to here\r")
        if where == "local":
            # The console shows the answer's box only until the door leaves, which clears it at
            # once: the exit code tells the rest.
            return None
        if not screen.await_text("You said: a bus to here"):
            return "the answer never came back"
        if not screen.await_text(f"Goodbye, {caller_name}!"):
            return "no goodbye"
        return None


class Guide:
    """The guide's first door: a greeting of the sysop's choosing (--greeting) and a key."""
    name = "mydoor"
    title = "My door"
    leave = "leave: the door ended"

    def __init__(self, door):
        self.door = door
        self.extra = ["--greeting", "Good evening"]

    def plays(self, where, screen, caller_name, send):
        if not screen.await_text(f"Good evening {caller_name}! Press a key."):
            return "the greeting never came"
        # Return: the telnet client sends a line at a time until the other side asks for
        # characters, and Return is a key like any other.
        send(b"\r")
        return None


def fail(message):
    print(f"FAILED: {message}", flush=True)
    sys.exit(1)


def door_sys():
    lines = ["COM0:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "GRACE HOPPER",
             "Arlington, VA", "555-0100", "555-0100", "", "30", "12", "12-12-26", "3600", "60",
             "GR", "23"]
    return "".join(line + "\r\n" for line in lines)


def caller_dials(port, work):
    """Debian's telnet client on an 80 x 25 pseudo-terminal, connecting to the BBS."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "HOME": work}
    return PtyDoor([TELNET, "127.0.0.1", str(port)], work, env, stderr_on_terminal=True)


def listen():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(PATIENCE)
    return server


def plays_through(door, where, caller, door_finish, door_errors, caller_name="Grace Hopper"):
    """The caller plays the door through, and the door ends with 0."""
    trouble = door.plays(where, caller, caller_name, caller.send)
    if trouble:
        fail(f"{door.name}, {where}: {trouble}; the caller saw "
             f"{shown_text(caller.output)[-600:]!r}; {door_errors()}")
    code = door_finish()
    if code != 0:
        fail(f"{door.name}, {where}: the door ended with {code}, not 0; {door_errors()}")
    print(f"{door.name}, {where}: played through; exit code 0", flush=True)


def socket_bbs(door_kind, work):
    server = listen()
    caller = caller_dials(server.getsockname()[1], work)
    try:
        connection, _ = server.accept()
        server.close()
        handle = connection.fileno()
        os.set_inheritable(handle, True)
        lines = ["2", str(handle), "115200", "Kettlecrest BBS", "7", "Grace Hopper", "amazing",
                 "50", "60", "1", "1"]
        drop = os.path.join(work, "door32.sys")
        with open(drop, "w", newline="") as f:
            f.write("".join(line + "\n" for line in lines))
        stderr_path = os.path.join(work, "socket-stderr.txt")
        with open(stderr_path, "wb") as stderr:
            door = subprocess.Popen(
                [door_kind.door, "--charset", "cp437", "--drop-file", drop, "--log",
                 os.path.join(work, "hello.log")] + door_kind.extra,
                cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr,
                pass_fds=(handle,), start_new_session=True)
        connection.close()  # the door has its own copy; the call ends when it closes it

        def errors():
            with open(stderr_path, "rb") as f:
                return "door's standard error: %r" % f.read().decode("latin-1")

        def finish():
            try:
                return door.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                kill_group(door)
                return None

        plays_through(door_kind, "socket", caller, finish, errors)
        with open(os.path.join(work, "hello.log"), "rb") as f:
            log = f.read().decode("latin-1")
        if "start: caller Grace Hopper, DOOR32.SYS" not in log or door_kind.leave not in log:
            fail(f"socket: the log lacks its start or leave line: {log!r}")
        # The caller's connection closes when the door gives it back: telnet ends by itself.
        if caller.finish() is None:
            fail("socket: the caller's connection stayed open after the door ended")
    finally:
        caller.stop()


def relay(sock, master, stop):
    """The BBS between the caller's connection and the door's pseudo-terminal."""
    while not stop.is_set():
        ready, _, _ = select.select([sock, master], [], [], 0.1)
        try:
            if sock in ready:
                data = sock.recv(4096)
                if not data:
                    return
                os.write(master, data)
            if master in ready:
                data = os.read(master, 4096)
                if not data:
                    return
                sock.sendall(data)
        except OSError:
            return


def pty_bbs(door_kind, work):
    with open(os.path.join(work, "DOOR.SYS"), "w", newline="") as f:
        f.write(door_sys())
    server = listen()
    caller = caller_dials(server.getsockname()[1], work)
    door = None
    stop = threading.Event()
    try:
        connection, _ = server.accept()
        server.close()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "ansi-bbs"}
        door = PtyDoor([door_kind.door, "--charset", "cp437", "--drop-file", "DOOR.SYS",
                        "--node", "2"] + door_kind.extra, work, env)
        thread = threading.Thread(target=relay, args=(connection, door.master, stop), daemon=True)
        thread.start()

        def finish():
            end = time.monotonic() + PATIENCE
            while time.monotonic() < end:
                if door.process.poll() is not None:
                    return door.process.returncode
                time.sleep(0.05)
            return None

        plays_through(door_kind, "pty", caller, finish, door.errors)
        stop.set()
        thread.join(timeout=PATIENCE)
        connection.close()
        # Nothing of a sysop's console reached the caller: no status rows on a "local" drop file.
        for mark in ("Alt-X Exit", "Local Mode"):
            if mark in shown_text(caller.output):
                fail(f"pty: the caller was shown the sysop's console ({mark!r})")
    finally:
        stop.set()
        caller.stop()
        if door is not None:
            door.stop()


def local_run(door_kind, work):
    """The sysop's own run on a terminal: the console is the caller's screen and the status rows
    carry the door's title."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm", "HOME": work}
    door = PtyDoor([door_kind.door, "--local"] + door_kind.extra, work, env)
    try:
        if not door.await_text(f" {door_kind.title} "):
            fail(f"{door_kind.name}, local: no status banner with the title {door_kind.title!r}: "
                 f"{shown_text(door.output)[-600:]!r}")
        plays_through(door_kind, "local", door, door.finish, door.errors, caller_name="Sysop")
    finally:
        door.stop()


def command_line(door_kind, work):
    """--help lists the standard options and the door's own; messages carry the door's name."""
    def run(*arguments):
        done = subprocess.run([door_kind.door, *arguments], cwd=work, capture_output=True,
                              timeout=PATIENCE, stdin=subprocess.DEVNULL)
        return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")

    code, out, _ = run("--help")
    wanted = [f"usage: {door_kind.name} [OPTIONS]", "-d, --drop-file PATH", "-L, --local",
              "-l, --log FILE", "-t, --telnet", "-p, --connect PORT", "-V, --version"]
    if isinstance(door_kind, Guide):
        wanted.append("-g, --greeting TEXT  the greeting (default Hello)")
    for text in wanted:
        if code != 0 or text not in out:
            fail(f"{door_kind.name} --help (exit {code}) lacks {text!r}: {out!r}")
    for arguments, said, want in [
            (["--colour"], f"{door_kind.name}: unknown option '--colour'", 2),
            (["nothere.cfg"], f"{door_kind.name}: nothere.cfg: File not found", 1),
            (["-d", "node9/door32.sys"], "ERROR: node9/door32.sys not found", 1)]:
        code, _, err = run(*arguments)
        if code != want or said not in err or "wirefox" in err.lower():
            fail(f"{door_kind.name} {' '.join(arguments)}: exit {code}, said {err!r}")
    print(f"{door_kind.name}: --help and messages speak of the door", flush=True)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "hello":
        door_kind = Hello(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "guide":
        door_kind = Guide(os.path.abspath(sys.argv[2]))
    else:
        fail(__doc__)
    if not os.path.exists(TELNET):
        if os.environ.get("WIREFOX_REQUIRE_E2E") == "1":
            fail(f"{TELNET} is missing (Debian package inetutils-telnet)")
        print(f"skipped: {TELNET} is missing (Debian package inetutils-telnet)")
        return
    work = tempfile.mkdtemp(prefix="hello-bbs-")
    try:
        command_line(door_kind, work)
        socket_bbs(door_kind, work)
        pty_bbs(door_kind, work)
        local_run(door_kind, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
