#!/usr/bin/env python3
"""A BBS that runs its doors on a pseudo-terminal never hands the caller the sysop's console.

The stand-in does what such a BBS does for a native door with standard I/O: it opens a
pseudo-terminal, makes it the door's controlling terminal and its standard input, output and
error, empties the environment but for PATH and TERM, and starts the door with the drop file's
path and the node on the command line (no configuration file). Such a BBS writes "local" into the
drop file (DOOR32.SYS comm type 0 with handle -1, DOOR.SYS COM0:, ...), since no serial port is
involved. For each drop-file kind, with its "local" flag set, the caller on the pseudo-terminal
types what a terminal sends for the sysop's Alt keys (ESC j: the shell, ESC c: the chat, ESC x:
back to the BBS) and then `id` and Enter. Nothing but the game may answer: no status rows, no
chat, no shell (SHELL names a script that leaves a mark when it runs), and the call goes on until
the caller hangs up, when the door ends with exit code 0.

A local run asked for by the sysop (--local) on the same kind of terminal is the control: its
console shows the status rows and ESC x ends it, so the checks above can see a console.

usage: standin_pty_bbs_test.py WIREFOX EXAMPLES_DIR
"""

import os
import shutil
import struct
import sys
import tempfile

from pty_door import PtyDoor, shown_text
DISCLAIMER = "Press any key to Continue"
# What only the sysop's console shows: the status rows, the chat and the shell.
CONSOLE_MARKS = ["Alt-H", "Alt-J", "Local Mode", "Chat Mode", "Sysop DOS Shell", "uid="]


def fail(message):
    print(f"FAILED: {message}", flush=True)
    sys.exit(1)


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def lf(lines):
    return "".join(line + "\n" for line in lines).encode("latin-1")


def numbered(count, given):
    """`count` lines, line n (from 1) being given[n] or a filler."""
    return [given.get(n, f"filler {n}") for n in range(1, count + 1)]


def pcboard_sys():
    data = bytearray(b" " * 127)
    data[11] = ord("Y")  # byte 12: graphics
    data[18:23] = b"38400"  # bytes 19 to 23: speed
    name = b"GRACE HOPPER"
    data[84:84 + len(name)] = name  # bytes 85 to 109: name
    data[109:111] = struct.pack("<h", 45)  # bytes 110 and 111: minutes
    data[125] = ord("0")  # byte 126: the port, 0 local
    return bytes(data)


# Each drop-file kind as a BBS writes it for a door on a pseudo-terminal: what it is, the file's
# name and its bytes.
DROP_FILES = [
    ("DOOR32.SYS", "door32.sys",
     lf(["0", "-1", "38400", "Kettlecrest BBS", "7", "Grace Hopper", "amazing", "30", "45", "1",
         "1"])),
    # What a BBS writes that names no descriptor although it says telnet: the caller is on the
    # pseudo-terminal all the same.
    ("DOOR32.SYS, comm type 2 with handle -1", "door32.sys",
     lf(["2", "-1", "38400", "Kettlecrest BBS", "7", "Grace Hopper", "amazing", "30", "45", "1",
         "1"])),
    ("DOOR.SYS", "DOOR.SYS",
     crlf(["COM0:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "GRACE HOPPER", "Arlington",
           "555-0100", "555-0100", "", "30", "12", "12-12-26", "2700", "45", "GR", "23"])),
    ("DORINFO1.DEF", "DORINFO1.DEF",
     crlf(numbered(13, {4: "COM0", 5: "38400 BAUD,N,8,1", 7: "GRACE", 8: "HOPPER", 10: "1",
                        12: "45"}))),
    ("INFO.BBS", "INFO.BBS",
     crlf(numbered(9, {1: "GRACE HOPPER", 2: "38400", 3: "1", 5: "TRUE", 7: "45", 8: "TRUE"}))),
    ("CALLINFO.BBS", "CALLINFO.BBS",
     crlf(numbered(29, {1: "GRACE HOPPER", 2: "3", 5: "45", 6: "COLOR", 28: "LOCAL",
                        29: "COM1"}))),
    ("SF*.DAT", "SFDOORS.DAT",
     crlf(numbered(11, {2: "GRACE HOPPER", 5: "38400", 6: "0", 7: "45", 10: "TRUE"}))),
    ("CHAIN.TXT", "CHAIN.TXT",
     crlf(numbered(32, {3: "GRACE HOPPER", 14: "1", 16: "2700", 20: "38400", 21: "0"}))),
    ("PCBOARD.SYS", "PCBOARD.SYS", pcboard_sys()),
]


def bbs_environment(scratch):
    """What such a BBS leaves of the environment, and a SHELL that leaves a mark if it runs."""
    mark = os.path.join(scratch, "shell-ran")
    shell = os.path.join(scratch, "sysop-shell")
    with open(shell, "w") as script:
        script.write(f"#!/bin/sh\ntouch '{mark}'\nexec /bin/sh \"$@\"\n")
    os.chmod(shell, 0o755)
    return {"PATH": "/usr/bin:/bin", "TERM": "xterm", "SHELL": shell, "COMSPEC": shell}, mark


def caller_tries_the_sysops_keys(kind, argv, cwd, env, mark):
    door = PtyDoor(argv, cwd, env, stderr_on_terminal=True)
    try:
        if not door.await_text(DISCLAIMER):
            fail(f"{kind}: the game's first screen did not appear; the terminal showed:\n"
                 f"{shown_text(door.output)[-1500:]}")
        for keys in (b"\x1bj", b"\x1bc", b"\x1bx", b"id\r"):
            door.send(keys)
            door.read_for(0.4)
        door.read_for(1.0)
        shown = shown_text(door.output)
        for text in CONSOLE_MARKS:
            if text in shown:
                fail(f"{kind}: the caller saw {text!r} of the sysop's console; the terminal "
                     f"showed:\n{shown[-1500:]}")
        if os.path.exists(mark):
            fail(f"{kind}: the sysop's shell ran for the caller")
        if door.process.poll() is not None:
            fail(f"{kind}: the caller's ESC x ended the call (exit code "
                 f"{door.process.returncode}); the terminal showed:\n{shown[-1500:]}")
        door.hang_up()
        code = door.finish()
        if code != 0:
            fail(f"{kind}: after the caller hung up the door ended with {code} (None: not at all)")
        print(f"{kind}: no console, no Alt key, no shell for the caller; exit code 0 on hang-up")
    finally:
        door.stop()


def local_run_has_its_console(door_program, examples, cwd, env):
    door = PtyDoor([door_program, "--local", "-c", "cp437", "-s", examples], cwd, env,
                   stderr_on_terminal=True)
    try:
        if not door.await_text(DISCLAIMER):
            fail(f"--local: the first screen did not appear:\n{shown_text(door.output)[-1500:]}")
        if not door.await_text("Alt-H"):
            fail("--local: the console's status rows did not appear: the checks could not see "
                 "a console")
        door.send(b"\x1bx")
        code = door.finish()
        if code != 0:
            fail(f"--local: Alt-X did not end the door with exit code 0 ({code})")
        print("--local: the console's status rows appeared and Alt-X ended the door")
    finally:
        door.stop()


def main():
    if len(sys.argv) != 3:
        fail("usage: standin_pty_bbs_test.py WIREFOX EXAMPLES_DIR")
    door_program = os.path.abspath(sys.argv[1])
    examples = os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="wirefox-ptybbs-")
    try:
        env, mark = bbs_environment(scratch)
        local_run_has_its_console(door_program, examples, scratch, env)
        for kind, name, data in DROP_FILES:
            node = os.path.join(scratch, "node1")
            shutil.rmtree(node, ignore_errors=True)
            os.makedirs(node)
            drop = os.path.join(node, name)
            with open(drop, "wb") as file:
                file.write(data)
            # As the BBS starts it: the drop file and the node on the command line, no
            # configuration file, in the node's folder; the game's screens from examples/.
            argv = [door_program, "-d", drop, "-n", "1", "-c", "cp437", "-s", examples]
            caller_tries_the_sysops_keys(kind, argv, node, env, mark)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
