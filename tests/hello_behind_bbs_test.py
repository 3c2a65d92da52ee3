#!/usr/bin/env python3
"""The hello door, built on the installed kit, played from Debian's telnet client behind a BBS.

Two BBS stand-ins, each doing what such a BBS does:
- socket: the BBS accepts the caller's telnet connection and starts the door with the
  connection's descriptor inherited and named in DOOR32.SYS (comm type 2), standard input and
  output on /dev/null, no configuration file: `hello_door --drop-file door32.sys`.
- pty: the BBS runs the door on a pseudo-terminal of its own (standard input and output, and its
  controlling terminal), relays between it and the caller's connection, and writes "local" into
  the drop file (DOOR.SYS with COM0:), as BBSes do for a door with standard I/O.
In both the caller sees the greeting screen and the question, types an answer and gets it back
with the door's goodbye; the door ends with exit code 0, and its messages carry its own name.

usage: hello_behind_bbs_test.py HELLO_DOOR HELLO_DIR   (HELLO_DIR holds HELLO.ANS and HELLO.ASC)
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
QUESTION = "What brings you here today?"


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


def plays_through(name, caller, door_finish, door_errors):
    """The caller sees the question, answers, and the door says it back and ends with 0."""
    if not caller.await_text(QUESTION):
        fail(f"{name}: the question never came; the caller saw {shown_text(caller.output)!r}; "
             f"{door_errors()}")
    if "Hello from a door on the Wirefox library!" not in shown_text(caller.output):
        fail(f"{name}: no greeting screen before the question")
    caller.send(b"a bus to here\r")
    if not caller.await_text("You said: a bus to here"):
        fail(f"{name}: the answer never came back: {shown_text(caller.output)[-400:]!r}")
    if not caller.await_text("Goodbye, Grace Hopper!"):
        fail(f"{name}: no goodbye: {shown_text(caller.output)[-400:]!r}")
    code = door_finish()
    if code != 0:
        fail(f"{name}: the door ended with {code}, not 0; {door_errors()}")
    print(f"{name}: the caller was greeted, answered and heard back; exit code 0", flush=True)


def socket_bbs(hello, screens, work):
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
                [hello, "--charset", "cp437", "--drop-file", drop, "--screens", screens,
                 "--log", os.path.join(work, "hello.log")],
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

        plays_through("socket", caller, finish, errors)
        with open(os.path.join(work, "hello.log"), "rb") as f:
            log = f.read().decode("latin-1")
        if "start: caller Grace Hopper, DOOR32.SYS" not in log or "leave: hello: answered" not in log:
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


def pty_bbs(hello, screens, work):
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
        door = PtyDoor([hello, "--charset", "cp437", "--drop-file", "DOOR.SYS", "--screens",
                        screens, "--node", "2"], work, env)
        thread = threading.Thread(target=relay, args=(connection, door.master, stop), daemon=True)
        thread.start()

        def finish():
            end = time.monotonic() + PATIENCE
            while time.monotonic() < end:
                if door.process.poll() is not None:
                    return door.process.returncode
                time.sleep(0.05)
            return None

        plays_through("pty", caller, finish, door.errors)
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


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    hello, screens = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if not os.path.exists(TELNET):
        if os.environ.get("WIREFOX_REQUIRE_E2E") == "1":
            fail(f"{TELNET} is missing (Debian package inetutils-telnet)")
        print(f"skipped: {TELNET} is missing (Debian package inetutils-telnet)")
        return
    work = tempfile.mkdtemp(prefix="hello-bbs-")
    try:
        socket_bbs(hello, screens, work)
        pty_bbs(hello, screens, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
