#!/usr/bin/env python3
"""What a stand-in BBS leaves the built door at start-up that is no caller's line.

- the BBS's own listening socket named as the DOOR32.SYS handle (comm type 2), and a socket that
  is connected to nothing: the door refuses it at once, naming the drop file and line 2, with
  exit code 1, and the listener still takes the next caller's connection afterwards; a caller's
  socket that the caller reset before the door started is no such socket: it ends as a hang-up;
- a DOOR32.SYS of comm type 1 (serial) whose handle is no open terminal (a pipe, a closed
  descriptor), with configuration item 9 = 0 and DOOR_COM1 naming a pseudo-terminal: the door
  refuses it the same way and opens no serial device (nothing reaches the pseudo-terminal);
- standard output (and input, and error) closed when the door starts, as `>&-` leaves them, and a
  log file: the log holds log lines only, never the game; a caller's socket that is descriptor 0
  (the DOOR32.SYS handle) stays the line and the caller gets the game.

Every wait is bounded by PATIENCE seconds; a door that overstays is killed with its process group.

usage: inherited_descriptors_test.py WIREFOX EXAMPLES_DIR
"""

import os
import re
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from pty_door import kill_group

PATIENCE = 15.0
DISCLAIMER = b"Press any key to Continue"
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node \S+: ")


class Failure(Exception):
    pass


def write_drop_file(work, comm_type, handle):
    path = os.path.join(work, "door32.sys")
    lines = [str(comm_type), str(handle), "115200", "Stand-in BBS", "7", "Grace Hopper",
             "amazing", "50", "60", "1", "1"]
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\n" for line in lines))
    return path


def start(wirefox, examples, work, comm_type, handle, closed="", extra_env=None, keep=(),
          stdin=subprocess.DEVNULL):
    """The door as a BBS starts it: stdin (unless given) and stdout on /dev/null unless `closed`
    (a shell's redirections such as `>&-`) closes them, the descriptors in `keep` inherited."""
    drop = write_drop_file(work, comm_type, handle)
    shutil.copy(os.path.join(examples, "wirefox.cfg"), os.path.join(work, "wirefox.cfg"))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("DOOR_") and k != "TERM"}
    env.update(extra_env or {})
    stderr_path = os.path.join(work, "stderr.txt")
    argv = [wirefox, "--drop-file", drop, "--screens", examples, "--log",
            os.path.join(work, "wirefox.log"), "wirefox.cfg"]
    if closed:
        argv = ["/bin/sh", "-c", 'exec "$0" "$@" ' + closed] + argv
    with open(stderr_path, "wb") as stderr:
        process = subprocess.Popen(argv, cwd=work, env=env, stdin=stdin,
                                   stdout=subprocess.DEVNULL, stderr=stderr, pass_fds=keep,
                                   start_new_session=True)
    return process, stderr_path


def finish(process):
    try:
        return process.wait(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        kill_group(process)
        return None


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def expect_refused(process, stderr_path, what):
    code = finish(process)
    said = read(stderr_path)
    if code != 1:
        raise Failure(f"exit code {code}, not 1; standard error: {said!r}")
    wanted = f"wirefox: {os.path.dirname(stderr_path)}/door32.sys: line 2: {what}"
    if wanted not in said:
        raise Failure(f"standard error does not say {wanted!r}: {said!r}")


def case_listener(wirefox, examples, work):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    try:
        handle = listener.fileno()
        process, stderr_path = start(wirefox, examples, work, 2, handle, keep=(handle,))
        expect_refused(process, stderr_path,
                       f"the comm handle {handle} is a listening socket, not the caller's "
                       "connection")
        # The next caller gets through: the door did not shut the listener down.
        caller = socket.create_connection(listener.getsockname(), timeout=PATIENCE)
        listener.settimeout(PATIENCE)
        accepted, _ = listener.accept()
        accepted.close()
        caller.close()
    finally:
        listener.close()
    return "refused; the listener took a connection afterwards"


def case_unconnected(wirefox, examples, work):
    loose = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        handle = loose.fileno()
        process, stderr_path = start(wirefox, examples, work, 2, handle, keep=(handle,))
        expect_refused(process, stderr_path,
                       f"the comm handle {handle} is a socket that is not connected")
    finally:
        loose.close()
    return "refused"


def case_reset_caller(wirefox, examples, work):
    """A caller who hung up with a reset between the BBS's accept and the door's start: the
    socket has no peer any more, yet it is the caller's line; the door ends as for a hang-up."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    caller = socket.create_connection(listener.getsockname(), timeout=PATIENCE)
    accepted, _ = listener.accept()
    listener.close()
    caller.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    caller.close()  # a reset, not a FIN
    time.sleep(0.1)
    try:
        handle = accepted.fileno()
        process, stderr_path = start(wirefox, examples, work, 2, handle, keep=(handle,))
        code = finish(process)
        said = read(stderr_path)
        if code != 0:
            raise Failure(f"exit code {code}, not 0 as for a hang-up; standard error: {said!r}")
        log = read(os.path.join(work, "wirefox.log"))
        if "leave:" not in log:
            raise Failure(f"the log has no leave line: {log!r}")
    finally:
        accepted.close()
    return "ended as for a hang-up"


def case_serial_handle(wirefox, examples, work):
    """Comm type 1 with a pipe, then a closed descriptor, as the handle; DOOR_COM1 a
    pseudo-terminal that the door must leave alone."""
    master, slave = os.openpty()
    read_end, write_end = os.pipe()
    try:
        com1 = {"DOOR_COM1": os.ttyname(slave)}
        for handle, keep in ((read_end, (read_end,)), (250, ())):
            process, stderr_path = start(wirefox, examples, work, 1, handle, extra_env=com1,
                                         keep=keep)
            try:
                expect_refused(process, stderr_path,
                               f"the comm handle {handle} is not an open terminal, as comm type "
                               "1 (serial) needs")
            except Failure as failure:
                raise Failure(f"handle {handle}: {failure}")
            if select.select([master], [], [], 0)[0]:
                raise Failure(f"handle {handle}: the door wrote to DOOR_COM1: "
                              f"{os.read(master, 200)!r}")
    finally:
        for fd in (master, slave, read_end, write_end):
            os.close(fd)
    return "refused, DOOR_COM1 left alone"


def case_closed_standard_descriptors(wirefox, examples, work):
    """The caller's socket on standard input; standard output (and error) closed. With comm type
    0 the line is standard input and output: the door's output goes nowhere, but never into the
    log. With the socket also named as the handle (descriptor 0) it is the line both ways, and the
    caller gets the game."""
    rows = (
        (">&-", 0, -1, False),
        ("<&- >&- 2>&-", 2, "socket", True),
        (">&- 2>&-", 2, 0, True),
    )
    for closed, comm_type, handle, played in rows:
        bbs_end, door_end = socket.socketpair()
        if handle == "socket":  # the door's end where it is inherited besides standard input
            handle = door_end.fileno()
        name = f"{closed} comm type {comm_type} handle {handle}"
        try:
            process, stderr_path = start(wirefox, examples, work, comm_type, handle,
                                         closed=closed, keep=(door_end.fileno(),),
                                         stdin=door_end.fileno())
            door_end.close()
            shown = b""
            deadline = time.monotonic() + (PATIENCE if played else 1.5)
            while DISCLAIMER not in shown and time.monotonic() < deadline:
                if select.select([bbs_end], [], [], 0.1)[0]:
                    data = bbs_end.recv(65536)
                    if not data:
                        break
                    shown += data
            bbs_end.close()  # the caller hangs up
            code = finish(process)
            if played and DISCLAIMER not in shown:
                raise Failure(f"{name}: the caller did not get the disclaimer: {shown[-300:]!r}")
            if code != 0:
                raise Failure(f"{name}: exit code {code}; standard error: {read(stderr_path)!r}")
            log = read(os.path.join(work, "wirefox.log"))
            strays = [line for line in log.splitlines() if not LOG_LINE.match(line)]
            if strays or not log:
                raise Failure(f"{name}: the log holds more than log lines: {log[:300]!r}")
            os.remove(os.path.join(work, "wirefox.log"))
        finally:
            bbs_end.close()
            door_end.close()
    return "the log holds log lines only; an open descriptor 0 stays the caller's line"


def main():
    if len(sys.argv) != 3:
        print("usage: inherited_descriptors_test.py WIREFOX EXAMPLES_DIR", file=sys.stderr)
        return 2
    wirefox, examples = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    cases = [
        ("the BBS's listening socket as the DOOR32.SYS handle", case_listener),
        ("a socket connected to nothing as the DOOR32.SYS handle", case_unconnected),
        ("a caller's socket reset before the door started", case_reset_caller),
        ("comm type 1 with a handle that is no terminal, item 9 = 0", case_serial_handle),
        ("standard descriptors closed at start", case_closed_standard_descriptors),
    ]
    failed = 0
    for name, case in cases:
        work = tempfile.mkdtemp(prefix="wirefox-descriptors-")
        try:
            print(f"ok: {name}: {case(wirefox, examples, work)}")
        except Failure as failure:
            failed += 1
            print(f"FAILED: {name}: {failure}", file=sys.stderr)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
