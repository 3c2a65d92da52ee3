"""A caller who types without pause while the door asks the terminal for its character set
(--charset auto, the default), against the built door on a DOOR32.SYS socket over loopback:

- flood: the caller types from before the door starts and never stops. The first screen comes
  within 3 s; SIGTERM, sent once during the probe and once after the first screen, ends the door
  within 1 s each while the caller goes on typing; the door's peak memory stays under 32 MB.
- Alt-X: the sysop's Alt-X on the console's terminal (DOOR_CONSOLE, a pseudo-terminal) during the
  probe ends the door within 1 s the same way, "back to the BBS".
- 2 MB: the caller types 2 MB of keys the welcome screen ignores while the door opens, then Enter:
  it is answered within a second of the last of them reaching the door.

Timings from outside, with generous bounds; the figures measured are printed. Every wait is
bounded. With --sanitized (a build with AddressSanitizer, several times slower and larger) the
time and memory bounds give way to the test's patience; what the door does is checked the same.

usage: probe_flood_test.py WIREFOX EXAMPLES_DIR [--sanitized]
"""

import os
import select
import shutil
import signal
import socket
import sys
import tempfile
import time

from door32_socket_test import DISCLAIMER, STATS, WELCOME, Door, fail, loopback_pair
from pty_door import shown_text

FIRST_SCREEN_SECONDS = 3.0
SIGTERM_SECONDS = 1.0
PEAK_MEMORY_KB = 32 * 1024
ANSWER_SECONDS = 1.0
PATIENCE = 30.0

# Letters only: no ESC (never a cursor report), no 255 (never telnet).
CHUNK = bytes(ord("a") + i % 26 for i in range(65536))


def peak_memory_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Typist:
    """The caller's end, non-blocking: types whatever the socket takes and reads what comes."""

    def __init__(self, sock):
        self.sock = sock
        self.sock.setblocking(False)
        self.raw = b""
        self.typed = 0

    def type_some(self, limit=None):
        """Types as much as the socket takes now (up to `limit` bytes in all)."""
        while limit is None or self.typed < limit:
            chunk = CHUNK if limit is None else CHUNK[:min(len(CHUNK), limit - self.typed)]
            try:
                sent = self.sock.send(chunk)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return
            self.typed += sent

    def pump(self, seconds, limit=None, flood=True):
        """Reads (and types, when `flood`) for `seconds`."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            writers = [self.sock] if flood and (limit is None or self.typed < limit) else []
            readable, writable, _ = select.select([self.sock], writers, [], min(left, 0.05))
            if readable:
                try:
                    data = self.sock.recv(65536)
                except (BlockingIOError, InterruptedError):
                    data = None
                except OSError:
                    data = b""
                if data == b"":
                    self.sock = None
                    return
                if data:
                    self.raw += data
            if writable:
                self.type_some(limit)

    def shown(self):
        return shown_text(self.raw)


def start_door(wirefox, examples, work, extra_env=None):
    bbs_end, door_end = loopback_pair()
    typist = Typist(bbs_end)
    typist.type_some()  # typed before the door even starts
    door = Door(wirefox, examples, work, door_end.fileno(), "Synchronet BBS stand-in",
                extra_env=extra_env)
    door_end.close()
    return typist, door


def drain(fd):
    """Reads what the sysop's console terminal was sent, without waiting."""
    while select.select([fd], [], [], 0)[0]:
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return


def alt_x_while_flooding(wirefox, examples, work):
    """The sysop's Alt-X (ESC x from the console's terminal) during the probe, the caller typing."""
    label = "Alt-X during the probe"
    master, slave = os.openpty()
    console = {"DOOR_CONSOLE": os.ttyname(slave), "TERM": "xterm"}
    try:
        typist, door = start_door(wirefox, examples, work, console)
        try:
            end = time.monotonic() + 0.3
            while time.monotonic() < end:
                typist.pump(0.02)
                drain(master)
            if door.process.poll() is not None:
                fail("%s: the door ended before the key; %s" % (label, door.errors()))
            peak = peak_memory_kb(door.process.pid)
            os.write(master, b"\x1bx")
            start = time.monotonic()
            took = None
            while time.monotonic() - start < PATIENCE:
                if door.process.poll() is not None:
                    took = time.monotonic() - start
                    break
                if typist.sock is not None:
                    typist.pump(0.02)
                drain(master)
            if took is None:
                fail("%s: the door did not end within %g s" % (label, PATIENCE))
            code = door.process.wait()
        finally:
            door.kill()
    finally:
        os.close(master)
        os.close(slave)
    if took > SIGTERM_SECONDS:
        fail("%s: the door took %.2f s to end" % (label, took))
    if code != 0:
        fail("%s: exit code %d; %s" % (label, code, door.errors()))
    log = door.log_text()
    if "start: caller" not in log or "leave: sysop: back to the BBS" not in log:
        fail("%s: the log lacks its start or leave line:\n%s" % (label, log))
    print("%s: %.1f MB typed, ended %.3f s after the key, peak memory %d kB"
          % (label, typist.typed / 1e6, took, peak))


def await_end(typist, door, seconds):
    """Seconds until the door ended, flooding meanwhile; None when it did not within `seconds`."""
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if door.process.poll() is not None:
            return time.monotonic() - start
        if typist.sock is not None:
            typist.pump(0.02)
        else:
            time.sleep(0.02)
    return None


def sigterm_while_flooding(wirefox, examples, work, after_first_screen):
    label = "SIGTERM after the first screen" if after_first_screen else "SIGTERM during the probe"
    typist, door = start_door(wirefox, examples, work)
    started = time.monotonic()
    try:
        first = None
        if after_first_screen:
            while time.monotonic() - started < PATIENCE and first is None:
                typist.pump(0.05)
                if DISCLAIMER in typist.shown() or WELCOME in typist.shown():
                    first = time.monotonic() - started
                if door.process.poll() is not None or typist.sock is None:
                    break
            if first is None or first > FIRST_SCREEN_SECONDS:
                fail("%s: no first screen within %g s (%s); %s"
                     % (label, FIRST_SCREEN_SECONDS, first, door.errors()))
            typist.pump(0.5)
        else:
            typist.pump(0.3)
        if door.process.poll() is not None:
            fail("%s: the door ended before the signal; %s" % (label, door.errors()))
        peak = peak_memory_kb(door.process.pid)
        os.kill(door.process.pid, signal.SIGTERM)
        took = await_end(typist, door, PATIENCE)
        if took is None:
            fail("%s: the door did not end within %g s" % (label, PATIENCE))
        code = door.process.wait()
    finally:
        door.kill()
    if took > SIGTERM_SECONDS:
        fail("%s: the door took %.2f s to end" % (label, took))
    if peak > PEAK_MEMORY_KB:
        fail("%s: peak memory %d kB" % (label, peak))
    if code != 0:
        fail("%s: exit code %d; %s" % (label, code, door.errors()))
    log = door.log_text()
    if "start: caller" not in log or "leave: asked to end by a signal" not in log:
        fail("%s: the log lacks its start or leave line:\n%s" % (label, log))
    print("%s: %.1f MB typed, first screen %s, ended %.3f s after SIGTERM, peak memory %d kB"
          % (label, typist.typed / 1e6, "%.2f s" % first if first is not None else "-", took,
             peak))


def two_megabytes(wirefox, examples, work):
    label = "2 MB during the probe"
    limit = 2 * 1024 * 1024
    typist, door = start_door(wirefox, examples, work)
    start = time.monotonic()
    try:
        # The caller types 2 MB as fast as the door takes them; the disclaimer takes the first key,
        # the welcome screen ignores the letters and waits for Enter.
        while typist.typed < limit and time.monotonic() - start < PATIENCE:
            typist.pump(0.05, limit)
            if door.process.poll() is not None or typist.sock is None:
                fail("%s: the door ended; %s" % (label, door.errors()))
        typed_at = time.monotonic()
        if typist.typed < limit:
            fail("%s: the door took only %d bytes in %g s" % (label, typist.typed, PATIENCE))
        # The last of them has reached the door's socket. Once the probe is over (the terminal
        # never answers: a second) and the welcome screen is shown, Enter.
        while time.monotonic() - start < PATIENCE and WELCOME not in typist.shown():
            typist.pump(0.05, flood=False)
            if door.process.poll() is not None or typist.sock is None:
                fail("%s: the door ended; %s" % (label, door.errors()))
        if WELCOME not in typist.shown():
            fail("%s: no welcome screen within %g s" % (label, PATIENCE))
        welcomed_at = time.monotonic()
        typist.sock.setblocking(True)
        typist.sock.sendall(b"\r")
        typist.sock.setblocking(False)
        sent_at = time.monotonic()
        answered = None
        while time.monotonic() - sent_at < PATIENCE and answered is None:
            typist.pump(0.02, flood=False)
            if STATS in typist.shown():
                answered = time.monotonic() - sent_at
            if typist.sock is None:
                break
        peak = peak_memory_kb(door.process.pid) if door.process.poll() is None else 0
    finally:
        door.kill()
    if answered is None or answered > ANSWER_SECONDS:
        fail("%s: Enter was answered after %s s; %s" % (label, answered, door.errors()))
    print("%s: 2 MB taken in %.2f s, welcome screen at %.2f s, Enter answered in %.3f s, "
          "peak memory %d kB" % (label, typed_at - start, welcomed_at - start, answered, peak))


def main():
    global FIRST_SCREEN_SECONDS, SIGTERM_SECONDS, PEAK_MEMORY_KB, ANSWER_SECONDS, PATIENCE
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--sanitized"]):
        fail("usage: probe_flood_test.py WIREFOX EXAMPLES_DIR [--sanitized]")
    if sys.argv[3:] == ["--sanitized"]:
        PATIENCE = 120.0  # the 2 MB draining alone takes about 26 s there, more on a busy machine
        FIRST_SCREEN_SECONDS = SIGTERM_SECONDS = ANSWER_SECONDS = PATIENCE
        PEAK_MEMORY_KB = float("inf")
    wirefox, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cases = (("probe", lambda w, e, d: sigterm_while_flooding(w, e, d, False)),
             ("alt-x", alt_x_while_flooding),
             ("screen", lambda w, e, d: sigterm_while_flooding(w, e, d, True)),
             ("2mb", two_megabytes))
    for name, case in cases:
        work = tempfile.mkdtemp(prefix="wirefox-probe-flood-" + name + "-")
        try:
            case(wirefox, examples, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
