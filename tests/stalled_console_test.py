#!/usr/bin/env python3
"""A sysop's console that stops reading never keeps the door from its caller.

The caller is on a pseudo-terminal of the door's own (a BBS that runs its doors on one, DOOR32.SYS
"local"), the sysop's console on a terminal named by DOOR_CONSOLE that nobody reads:
- /dev/ptmx, a pseudo-terminal's master side whose other side nobody ever opens;
- a pseudo-terminal whose master side the test holds and never reads (a stalled ssh connection,
  a terminal program stopped with Ctrl-Z).
The door is made to draw its whole page again and again (SIGWINCH, as a resized terminal sends),
far more than such a terminal holds. The caller's hang-up, and in a second run SIGTERM, must still
end the door within a few seconds with its usual exit code, and the console's terminal must have
its modes back afterwards.

A third run stops reading the console for a while and then reads again: the door goes on meanwhile,
and once the terminal takes again the console shows the page anew (the status rows).

usage: stalled_console_test.py WIREFOX EXAMPLES_DIR
"""

import fcntl
import os
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

from pty_door import PtyDoor, shown_text

DISCLAIMER = "Press any key to Continue"
# Seconds the door has to end after the caller hung up or SIGTERM came.
BOUND = 5.0


def fail(message):
    print(f"FAILED: {message}", flush=True)
    sys.exit(1)


def door32_local():
    return "".join(line + "\n" for line in [
        "0", "-1", "38400", "Kettlecrest BBS", "7", "Grace Hopper", "amazing", "30", "45", "1",
        "1"]).encode("latin-1")


def start(door_program, examples, scratch, console):
    node = os.path.join(scratch, "node1")
    shutil.rmtree(node, ignore_errors=True)
    os.makedirs(node)
    drop = os.path.join(node, "door32.sys")
    with open(drop, "wb") as file:
        file.write(door32_local())
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "DOOR_CONSOLE": console,
           "DOOR_CONSOLE_TERM": "xterm-256color", "LC_ALL": "C.UTF-8"}
    log = os.path.join(node, "door.log")
    argv = [door_program, "-d", drop, "-n", "1", "-c", "cp437", "-s", examples, "-l", log]
    return PtyDoor(argv, node, env), log


def flood_console(door, seconds, console_master=None):
    """Has the door draw on its console far more than a terminal holds for `seconds`, reading the
    caller's side so that the caller's line never holds the door up: the caller goes from screen
    to screen, and a console whose size the test holds changes size again and again (SIGWINCH,
    which a console program sends too), each time drawn whole. False when the door ended."""
    end = time.monotonic() + seconds
    small = False
    rounds = 0
    while time.monotonic() < end:
        rounds += 1
        if door.process.poll() is not None:
            return False
        if console_master is not None:
            small = not small
            fcntl.ioctl(console_master, termios.TIOCSWINSZ,
                        struct.pack("HHHH", 20 if small else 25, 60 if small else 80, 0, 0))
        try:
            os.kill(door.process.pid, signal.SIGWINCH)
        except ProcessLookupError:
            return False
        if rounds % 4 == 0:
            door.send(b"\r")
        door.read_for(0.05)
    return True


def ends_within_bound(door, how):
    started = time.monotonic()
    while time.monotonic() - started < BOUND:
        if door.process.poll() is not None:
            return door.process.returncode, time.monotonic() - started
        if door.master is not None:
            door.read_for(0.05)
        else:
            time.sleep(0.05)
    fail(f"{how}: the door did not end within {BOUND} s (its console's terminal takes nothing)")
    return None


def log_text(log):
    try:
        with open(log, encoding="latin-1") as file:
            return file.read()
    except OSError:
        return ""


def unread_console(door_program, examples, scratch, which, end_how):
    """`which`: "ptmx" or "pty"; `end_how`: "hang-up" or "SIGTERM"."""
    master = slave = None
    if which == "ptmx":
        console = "/dev/ptmx"
    else:
        master, slave = os.openpty()
        console = os.ttyname(slave)
        before = termios.tcgetattr(slave)
    door, log = start(door_program, examples, scratch, console)
    label = f"console {which}, {end_how}"
    try:
        if not door.await_text(DISCLAIMER):
            fail(f"{label}: the game's first screen did not appear:\n"
                 f"{shown_text(door.output)[-1500:]}")
        if not flood_console(door, 3.0, master):
            fail(f"{label}: the door ended while its console was drawn (exit code "
                 f"{door.process.returncode})")
        # The door still serves its caller.
        door.send(b"x")
        door.read_for(0.5)
        if end_how == "hang-up":
            door.hang_up()
        else:
            os.kill(door.process.pid, signal.SIGTERM)
        code, took = ends_within_bound(door, label)
        if code != 0:
            fail(f"{label}: exit code {code}; log:\n{log_text(log)}")
        if slave is not None:
            after = termios.tcgetattr(slave)
            if after != before:
                fail(f"{label}: the console's terminal was left in other modes: {before} -> "
                     f"{after}")
        print(f"{label}: the door ended {took:.2f} s after, exit code 0"
              + (", the console's terminal in its modes again" if slave is not None else ""))
    finally:
        door.stop()
        for fd in (master, slave):
            if fd is not None:
                os.close(fd)


def read_all(fd, seconds):
    got = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        got += data
    return got


def stopped_reader_resumes(door_program, examples, scratch):
    master, slave = os.openpty()
    door, log = start(door_program, examples, scratch, os.ttyname(slave))
    label = "console stopped, then read again"
    try:
        if not door.await_text(DISCLAIMER):
            fail(f"{label}: the game's first screen did not appear")
        read_all(master, 0.5)
        if not flood_console(door, 3.0, master):
            fail(f"{label}: the door ended while its console was not read")
        door.send(b"x")  # on to the next screen meanwhile
        door.read_for(0.5)
        # Read again: whatever was kept comes first, then the whole page anew.
        shown = b""
        end = time.monotonic() + 10
        while time.monotonic() < end and "Alt-H" not in shown_text(shown[-20000:]):
            shown += read_all(master, 0.2)
            door.read_for(0.01)
        if "Alt-H" not in shown_text(shown):
            fail(f"{label}: the console's page was not drawn again once its terminal read "
                 f"again:\n{shown_text(shown)[-1500:]}")
        door.hang_up()
        code, _ = ends_within_bound(door, label)
        if code != 0:
            fail(f"{label}: exit code {code}")
        print(f"{label}: the page was drawn anew ({len(shown)} bytes read after the stop); "
              "exit code 0 on hang-up")
    finally:
        door.stop()
        os.close(master)
        os.close(slave)


def main():
    if len(sys.argv) != 3:
        fail("usage: stalled_console_test.py WIREFOX EXAMPLES_DIR")
    door_program = os.path.abspath(sys.argv[1])
    examples = os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="wirefox-stalledconsole-")
    try:
        for which in ("ptmx", "pty"):
            for end_how in ("hang-up", "SIGTERM"):
                unread_console(door_program, examples, scratch, which, end_how)
        stopped_reader_resumes(door_program, examples, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
