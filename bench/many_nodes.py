#!/usr/bin/env python3
"""Many nodes at once: 64 doors on loopback TCP, each with a scripted caller.

Two rounds, each with NODES doors started at once, every door with its own accepted TCP
connection on 127.0.0.1 as standard input and output (telnet spoken, `--charset cp437`, headless):

  quiet   the doors on the real clock. Every caller waits at the first prompt until all have reached
          it; then, for QUIET seconds, nobody types and the processor time the doors use is measured
          (the cost of a waiting door). Then every caller plays the opening screens, declines the
          calls and leaves with the last key.
  games   the doors under libfaketime with their clock running RATE times as fast (FAKETIME "+0
          xRATE"), so that the game's pauses pass quickly. Each caller plays a whole game: it agrees
          to the calls, answers every prompt (the questionnaire and the password too), dials every
          number the menu offers and leaves with the last key. One caller in eight is hostile, in
          turn: a flooder (random bytes of every value, as fast as the door takes them, while it
          reads what it is sent), a staller (a receive buffer of the smallest size, and the door's
          send buffer 4 KiB; at the first menu of found numbers it reads nothing more and keeps
          typing Space, which the door answers by drawing the menu again) and a caller who hangs up
          at a random moment of its first 30 seconds (half of them with a reset), and a flooder
          from before the door opens (its door runs with `--charset auto`, so that it asks the
          terminal for its character set while the caller floods: letters typed before the door
          starts, then the flooder's random bytes from the first moment on), and a caller who
          plays the whole game well on a door whose sysop's console (DOOR_CONSOLE) is a
          pseudo-terminal nobody reads: that door must finish the game too.

Every well-behaved caller's door must end with exit code 0 and log "the caller finished the game";
every hostile caller's door must end with exit code 0 within the patience (by default 200 s from the
round's start: the time limit of 20 of the doors' minutes is 120 s at ten times the speed). Printed:
the processor time of all doors (user + system, from wait4), the peak resident memory of one door
(the largest VmHWM), the processor share of a waiting door, and the time from a caller's key to the
first byte of the door's answer (median, 99th percentile): the key is sent when the door has sent
nothing for SETTLE seconds (it waits at a prompt) and a think time more, stamped with the wall clock
just before send(), and the answer's arrival is the kernel's receive time stamp of the socket
(SO_TIMESTAMPNS), so the time this script's own threads take to get round to reading is not counted
(a key whose send() came more than 0.5 ms after its time stamp, when another thread had the
interpreter, is left out).

Usage: bench/many_nodes.py [--build DIR] [--nodes N] [--rate R] [--quiet S] [--patience S]
                           [--minutes M] [--think-least S] [--think-most S] [--seed N]
                           [--rounds quiet,games] [--nice N]
Needs: the built door (cmake --build build --target wirefox) and libfaketime (Debian package
`faketime`) for the games round. Exit status 0 when every check held, 1 otherwise; the targets
(under 4 MiB a door, under 0.2 % of a core a waiting door, key to answer under 1 ms median and
under 5 ms at the 99th percentile) are printed against the figures but do not decide the status.
"""
import argparse
import os
import random
import re
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)
SCM_TIMESTAMPNS = SO_TIMESTAMPNS

CONFIG = "Ada\r\nLovelace\r\n\r\n\r\n0\r\n\r\nNO\r\nDOOR.SYS\r\n0\r\n0\r\n"


def door_sys(minutes):
    lines = ["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "ADA LOVELACE", "London",
             "555-0100", "555-0100", "", "30", "12", "12-12-26", str(minutes * 60), str(minutes),
             "GR", "23"]
    return "\r\n".join(lines) + "\r\n"


# The prompts of a whole game and the caller's answers. The earliest match after what was last
# answered wins; each answer is typed key by key, each key once the door has answered the one
# before and then gone quiet.
WHOLE_GAME = [
    (re.compile(rb"Press any key to Continue\.{10}"), b"x"),
    (re.compile(rb"Press \[Enter\] to continue\."), b"\r"),
    (re.compile(rb"Press any key to continue\.{5}"), b"x"),
    (re.compile(rb"Press Any Key To Continue\.{5}"), b"x"),
    (re.compile(rb"\[Y/n\]"), b"Y"),
    (re.compile(rb"press Return/Enter: [\s\S]*?Dial Next Number"), b"\r"),
    (re.compile(rb"let me know you are a human"), b"x"),
    (re.compile(rb"First Name> "), b"Ada\r"),
    (re.compile(rb"Last Name> "), b"\r"),
    (re.compile(rb"logon password[\s\S]*?> "), b"secret\r"),
]
# The short game of the quiet round: the opening screens, No to the calls, the last key.
OPENING = [
    (re.compile(rb"Press any key to Continue\.{10}"), b"x"),
    (re.compile(rb"Press \[Enter\] to continue\."), b"\r"),
    (re.compile(rb"Press any key to continue\.{5}"), b"x"),
    (re.compile(rb"\[Y/n\]"), b"n"),
]
# Debian's telnet client takes the door's echo, suppressed go-ahead and binary both ways.
AGREE = b"\xff\xfd\x01\xff\xfd\x03\xff\xfd\x00\xff\xfb\x00"


class Gone(Exception):
    """The door closed the connection."""


class HangUp(Exception):
    """The caller's moment to hang up has come."""


class Caller:
    """One caller: reads what the door sends (telnet commands taken out) and types."""

    def __init__(self, sock, settle, rng=None):
        self.sock = sock
        self.rng = rng or random.Random(0)
        self.settle = settle
        self.shown = bytearray()
        self.at = 0  # where the next wait looks from
        self.latencies = []  # seconds from a key to the first byte of its answer
        self.unsure = 0  # keys whose send time is not known well enough
        self.ended = False
        self._iac = 0  # bytes of a telnet command still to skip
        self._sub = False
        self.hangup_at = None  # a hostile caller's moment to hang up (time.monotonic)

    def _decode(self, data):
        for b in data:
            if self._sub:
                if b == 240 and self._iac:
                    self._sub = False
                self._iac = 1 if b == 255 else 0
                continue
            if self._iac:
                if self._iac == 1 and b == 255:
                    self.shown.append(255)
                    self._iac = 0
                elif self._iac == 1 and b == 250:
                    self._sub = True
                    self._iac = 0
                elif self._iac == 1 and b >= 251:
                    self._iac = 2
                else:
                    self._iac = 0
            elif b == 255:
                self._iac = 1
            else:
                self.shown.append(b)

    def read(self, timeout):
        """Reads what arrives within timeout: its kernel time stamp, or None when nothing came."""
        if self.ended:
            raise Gone()
        if self.hangup_at is not None:
            left = self.hangup_at - time.monotonic()
            if left <= 0:
                raise HangUp()
            timeout = min(timeout, left)
        self.sock.settimeout(timeout)
        try:
            data, ancillary, _, _ = self.sock.recvmsg(65536, socket.CMSG_SPACE(16))
        except socket.timeout:
            return None
        except (ConnectionResetError, BrokenPipeError):
            data, ancillary = b"", []
        if not data:
            self.ended = True
            raise Gone()
        self._decode(data)
        stamp = time.time()
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == SCM_TIMESTAMPNS and len(value) >= 16:
                seconds, nanos = struct.unpack("qq", value[:16])
                stamp = seconds + nanos / 1e9
        return stamp

    def quiet(self, patience=10.0):
        """Reads until the door has sent nothing for `settle` seconds."""
        end = time.monotonic() + patience
        while time.monotonic() < end and self.read(self.settle) is not None:
            pass

    def key(self, byte, patience):
        """Types one key and waits for the first byte of the door's answer; records the time."""
        sent = time.time()
        self.sock.sendall(byte)
        # Another of this script's threads may take the interpreter between the two clock
        # readings and send(): a key whose send() was not within half a millisecond of its time
        # stamp is not counted.
        sure = time.time() - sent < 0.0005
        end = time.monotonic() + patience
        while time.monotonic() < end:
            stamp = self.read(min(0.5, max(0.001, end - time.monotonic())))
            if stamp is not None:
                if sure:
                    self.latencies.append(max(0.0, stamp - sent))
                else:
                    self.unsure += 1
                return True
        return False

    def next_prompt(self, script, patience):
        """Waits for the earliest prompt of the script after what was last answered."""
        end = time.monotonic() + patience
        while True:
            best = None
            for pattern, answer in script:
                found = pattern.search(self.shown, self.at)
                if found and (best is None or found.start() < best[0].start()):
                    best = (found, answer)
            if best:
                self.at = best[0].end()
                return best[1]
            if time.monotonic() > end:
                return None
            self.read(0.2)

    def answer(self, keys, patience, think):
        """Types the keys one by one, each after the door has gone quiet and then `think`
        seconds more (a pair: the least and the most, drawn at random)."""
        for i in range(len(keys)):
            self.quiet()
            time.sleep(self.rng.uniform(*think))
            self.quiet()
            if not self.key(keys[i:i + 1], patience):
                return False
        return True


class Node:
    def __init__(self, number, folder, kind):
        self.number = number
        self.folder = folder
        self.kind = kind  # "caller", "flood", "stall", "hangup", "probe", "console"
        self.console = None  # "console": the pseudo-terminal's side that nobody reads
        self.process = None
        self.code = None
        self.rusage = None
        self.peak_hwm_kib = 0
        self.caller = None
        self.outcome = ""  # what the caller's thread saw
        self.finished = threading.Event()  # the door has ended
        self.started = time.monotonic()
        self.ended_after = None  # real seconds from its start to its end
        self.signalled = ""  # what this script had to do to end the door
        self.schedstat = None  # the last scheduler_figures() seen

    def log_text(self):
        try:
            with open(os.path.join(self.folder, "door.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def errors_text(self):
        try:
            with open(os.path.join(self.folder, "errors.txt"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""


def processor_seconds(pid):
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        return 0.0


def peak_resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def scheduler_figures(pid):
    """(seconds run, seconds spent waiting for a processor, times run) from the scheduler."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            run, wait, slices = (int(x) for x in f.read().split()[:3])
        return run / 1e9, wait / 1e9, slices
    except (OSError, ValueError):
        return None


def start_doors(args, base, count, kinds, environment, minutes):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(count)
    # The stallers' connections come through a listener whose accepted sockets have a small send
    # buffer (which they inherit), as a door's has towards a stalled peer far away once its
    # window is shut: on loopback the kernel would otherwise let the door queue megabytes.
    small = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    small.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4096)
    small.bind(("127.0.0.1", 0))
    small.listen(count)
    nodes = []
    for number in range(1, count + 1):
        folder = os.path.join(base, f"node{number}")
        os.makedirs(folder)
        with open(os.path.join(folder, "node.cfg"), "w", newline="") as f:
            f.write(CONFIG)
        with open(os.path.join(folder, "DOOR.SYS"), "w", newline="") as f:
            f.write(door_sys(minutes))
        for name in ("welcome.ans", "menu.ans", "goodbye.ans"):
            shutil.copy(os.path.join(ROOT, "examples", name), folder)
        node = Node(number, folder, kinds[number - 1])
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if node.kind == "stall":
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)  # the kernel's smallest
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        client.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        through = small if node.kind == "stall" else listener
        client.connect(through.getsockname())
        line, _ = through.accept()
        if node.kind == "probe":
            prefill(client)
        charset = "auto" if node.kind == "probe" else "cp437"
        door_environment = environment
        console_side = None
        if node.kind == "console":
            # The sysop's console on a pseudo-terminal whose other side nobody ever reads.
            node.console, console_side = os.openpty()
            door_environment = dict(environment, DOOR_CONSOLE=os.ttyname(console_side),
                                    TERM="xterm")
        with open(os.path.join(folder, "errors.txt"), "w") as errors:
            node.process = subprocess.Popen(
                (["nice", "-n", str(args.nice)] if args.nice else []) + [args.door, "--charset", charset, "--log", "door.log", "--node", str(number),
                 "node.cfg"], cwd=folder, stdin=line, stdout=line, stderr=errors,
                env=door_environment, close_fds=True)
        line.close()
        if console_side is not None:
            os.close(console_side)
        node.caller = Caller(client, args.settle)
        nodes.append(node)
    listener.close()
    small.close()
    return nodes


def prefill(sock):
    """Types letters before the door starts, as much as the connection takes."""
    sock.setblocking(False)
    letters = bytes(ord("a") + i % 26 for i in range(65536))
    try:
        while sock.send(letters):
            pass
    except (BlockingIOError, InterruptedError):
        pass
    sock.setblocking(True)


def reap(nodes, stop):
    """Collects each door's exit code and resource use as it ends."""
    while not stop.is_set():
        running = False
        for node in nodes:
            if node.code is not None:
                continue
            running = True
            hwm = peak_resident_kib(node.process.pid)
            node.peak_hwm_kib = max(node.peak_hwm_kib, hwm)
            node.schedstat = scheduler_figures(node.process.pid) or node.schedstat
            pid, status, usage = os.wait4(node.process.pid, os.WNOHANG)
            if pid == node.process.pid:
                node.process.returncode = os.waitstatus_to_exitcode(status)
                node.code = node.process.returncode
                node.rusage = usage
                node.ended_after = time.monotonic() - node.started
                node.finished.set()
        if not running:
            return
        time.sleep(0.05)


def play(node, script, patience, rng, think, barrier=None):
    """A well-behaved caller (and the start of every hostile one)."""
    caller = node.caller
    caller.rng = rng
    try:
        if node.kind == "probe":
            return flood(node, rng)  # from before the charset probe on
        caller.read(patience)
        caller.sock.sendall(AGREE)
        if barrier is not None:
            if caller.next_prompt(script[:1], patience) is None:
                node.outcome = "no first prompt"
                barrier.abort()
                return
            caller.at = 0
            caller.quiet()
            barrier.wait()  # the quiet window
            barrier.wait()  # the callers go on
        if node.kind == "hangup":
            caller.hangup_at = time.monotonic() + rng.uniform(0.2, 30.0)
        while True:
            keys = caller.next_prompt(script, patience)
            if keys is None:
                node.outcome = "no prompt came"
                return
            if node.kind == "flood" and keys == b"Y":
                return flood(node, rng)
            if node.kind == "stall" and caller.shown.endswith(b"Dial Next Number", 0, caller.at):
                return stall(node)
            if not caller.answer(keys, patience, think):
                node.outcome = "no answer to a key"
                return
    except HangUp:
        reset = rng.random() < 0.5
        if reset:
            caller.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        caller.sock.close()
        node.outcome = (f"hung up{' with a reset' if reset else ''} "
                        f"{time.monotonic() - node.started:.1f} s into the call")
    except Gone:
        node.outcome = "the door hung up"
    except threading.BrokenBarrierError:
        node.outcome = "the quiet window was abandoned"
    except OSError as error:
        node.outcome = f"connection error: {error}"


def flood(node, rng):
    """Random bytes of every value as fast as the door takes them, while reading its output."""
    caller = node.caller
    caller.sock.setblocking(False)
    junk = bytes(rng.getrandbits(8) for _ in range(65536))
    sent = 0
    while not node.finished.is_set():
        ready_read, ready_write, _ = select.select([caller.sock], [caller.sock], [], 0.2)
        try:
            if ready_read and not caller.sock.recv(65536):
                break
            if ready_write:
                offset = rng.randrange(0, 60000)
                sent += caller.sock.send(junk[offset:offset + 4096])
        except BlockingIOError:
            pass
        except OSError:
            break
    node.outcome = f"flooded {sent / 1e6:.1f} MB"


def stall(node):
    """At the menu of found numbers: reads nothing more, and types Space (each moves the
    highlight, and the door draws the menu again) every 5 ms until the door ends."""
    sock = node.caller.sock
    sock.setblocking(False)
    typed = 0
    stalled = time.monotonic()
    while not node.finished.wait(0.005):
        try:
            typed += sock.send(b" ")
        except BlockingIOError:
            pass
        except OSError:
            break
    node.outcome = (f"stopped reading at the menu and typed {typed} spaces; the door ended "
                    f"{time.monotonic() - stalled:.1f} s later")


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def verdict(ok):
    return "(met)" if ok else "(MISSED)"


def run_round(args, name, base, environment, script, kinds, minutes):
    print(f"\n== {name}: {len(kinds)} doors, "
          f"{', '.join(f'{k} {kinds.count(k)}' for k in sorted(set(kinds)))}", flush=True)
    started = time.monotonic()
    load_before = os.getloadavg()
    nodes = start_doors(args, base, len(kinds), kinds, environment, minutes)
    stop = threading.Event()
    reaper = threading.Thread(target=reap, args=(nodes, stop), daemon=True)
    reaper.start()
    rng = random.Random(args.seed)
    barrier = threading.Barrier(len(nodes) + 1) if name == "quiet" else None
    think = (args.think_least, args.think_most)
    threads = []
    for node in nodes:
        thread = threading.Thread(target=play, daemon=True,
                                  args=(node, script, args.step, random.Random(rng.random()),
                                        think, barrier))
        thread.start()
        threads.append(thread)
    ok = True
    waiting_share = None
    if barrier is not None:
        try:
            barrier.wait(timeout=args.step * 3)
            before = sum(processor_seconds(n.process.pid) for n in nodes)
            window_start = time.monotonic()
            time.sleep(args.quiet)
            window = time.monotonic() - window_start
            used = sum(processor_seconds(n.process.pid) for n in nodes) - before
            waiting_share = 100.0 * used / window / len(nodes)
            print(f"quiet window: {window:.1f} s, all doors {used:.3f} s of processor time: "
                  f"{waiting_share:.3f}% of a core a waiting door "
                  f"{verdict(waiting_share < 0.2)} (target under 0.2%)", flush=True)
            barrier.wait(timeout=args.step)
        except threading.BrokenBarrierError:
            print("not every caller reached the first prompt", flush=True)
            ok = False
    # One patience for the whole round, from the doors' start.
    end = started + args.patience
    while time.monotonic() < end and any(n.code is None for n in nodes):
        time.sleep(0.1)
    for node in nodes:
        if node.code is None:
            node.signalled = f"the door had not ended after {args.patience:g} s: SIGTERM"
            node.process.send_signal(signal.SIGTERM)
    end = time.monotonic() + 10
    while time.monotonic() < end and any(n.code is None for n in nodes):
        time.sleep(0.1)
    for node in nodes:
        if node.code is None:
            node.signalled += ", then SIGKILL"
            node.process.kill()
    for thread in threads:
        thread.join(timeout=5)
    reaper.join(timeout=10)
    stop.set()
    wall = time.monotonic() - started
    load_after = os.getloadavg()

    failures = []
    for node in nodes:
        log = node.log_text()
        leave = re.findall(r"leave: ([^,\n]*)", log)
        node.leave = leave[-1] if leave else "(no leave line)"
        good = node.code == 0 and not node.signalled
        if node.kind in ("caller", "console"):
            good = good and node.leave == "the caller finished the game"
        if node.errors_text():
            good = False
        if not good:
            failures.append(node)
        used = re.findall(r"time used (\d+):(\d+)", log)
        node.used = int(used[-1][0]) * 60 + int(used[-1][1]) if used else None
    for kind in sorted(set(kinds)):
        group = [n for n in nodes if n.kind == kind]
        codes = sorted(set(str(n.code) for n in group))
        leaves = {}
        for n in group:
            leaves[n.leave] = leaves.get(n.leave, 0) + 1
        print(f"{kind:7s} {len(group):2d} doors: exit codes {', '.join(codes)}; leave: "
              + "; ".join(f"{reason} x{count}" for reason, count in sorted(leaves.items())),
              flush=True)
        if kind != "caller":
            for n in group:
                cpu_one = n.rusage.ru_utime + n.rusage.ru_stime if n.rusage else 0.0
                console = re.findall(r"console: ([^\n]*)", n.log_text())
                print(f"        node {n.number}: {n.outcome}, processor {cpu_one:.3f} s, "
                      f"exit code {n.code}, "
                      f"{n.leave}{'; ' + n.signalled if n.signalled else ''}"
                      f"{'; console: ' + console[-1] if console else ''}", flush=True)
    for node in failures:
        ok = False
        print(f"FAILED node {node.number} ({node.kind}): {node.signalled or 'ended'}, "
              f"exit code {node.code}, {node.leave}, "
              f"caller: {node.outcome}; standard error: {node.errors_text()[:300]!r}; "
              f"shown last: {bytes(node.caller.shown[-200:])!r}", flush=True)

    games = [n for n in nodes if n.kind == "caller" and n.used is not None and n.ended_after]
    if games:
        print(f"a well-behaved game: median {statistics.median(n.ended_after for n in games):.1f} s "
              f"of real time, longest {max(n.ended_after for n in games):.1f} s; the doors' logs "
              f"say median {statistics.median(n.used for n in games) / 60:.1f} minutes used",
              flush=True)
    cpu = [n.rusage.ru_utime + n.rusage.ru_stime for n in nodes if n.rusage]
    # VmHWM, sampled while the door runs: wait4's ru_maxrss would count the copy of this
    # script that the fork made before the door's program was executed.
    peaks = [n.peak_hwm_kib for n in nodes if n.peak_hwm_kib]
    peak = max(peaks) if peaks else 0
    latencies = [v for n in nodes for v in n.caller.latencies]
    figures = [n.schedstat for n in nodes if n.schedstat]
    if figures:
        waited = sum(f[1] for f in figures)
        slices = sum(f[2] for f in figures)
        print(f"the doors waited for a processor {waited:.2f} s in all, {waited / slices * 1000:.3f} "
              f"ms on average each time they were woken ({slices} times; /proc/PID/schedstat, "
              "sampled every 50 ms)", flush=True)
    print(f"wall time {wall:.1f} s; load average {load_before[0]:.2f} before, "
          f"{load_after[0]:.2f} after", flush=True)
    print(f"processor time of all doors {sum(cpu):.2f} s (user + system); the most one door "
          f"used {max(cpu) if cpu else 0:.3f} s, the median {statistics.median(cpu) if cpu else 0:.3f} s",
          flush=True)
    print(f"peak resident memory of one door {peak / 1024:.2f} MiB (the median door "
          f"{statistics.median(peaks) / 1024 if peaks else 0:.2f} MiB) {verdict(peak < 4096)} "
          "(target under 4 MiB)", flush=True)
    if latencies:
        median = statistics.median(latencies) * 1000
        p99 = percentile(latencies, 0.99) * 1000
        unsure = sum(n.caller.unsure for n in nodes)
        print(f"key to answer: {len(latencies)} keys ({unsure} more not counted), median {median:.3f} ms "
              f"{verdict(median < 1)}, 99th percentile {p99:.3f} ms {verdict(p99 < 5)}, "
              f"largest {max(latencies) * 1000:.3f} ms (targets under 1 ms and under 5 ms)",
              flush=True)
        slow = [v for v in latencies if v > 0.005]
        tick = [v for v in slow if 0.045 < v < 0.0565]
        print(f"keys answered after more than 5 ms: {len(slow)}, of which {len(tick)} took "
              "45 to 56.5 ms (a clock tick is 54.9 ms)", flush=True)
    for node in nodes:
        try:
            node.caller.sock.close()
        except OSError:
            pass
        if node.console is not None:
            os.close(node.console)
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--nodes", type=int, default=64)
    parser.add_argument("--rate", type=float, default=10.0,
                        help="how many times as fast the doors' clock runs in the games round")
    parser.add_argument("--quiet", type=float, default=10.0,
                        help="seconds of the quiet window")
    parser.add_argument("--minutes", type=int, default=20,
                        help="the callers' time limit (DOOR.SYS), in the doors' minutes")
    parser.add_argument("--step", type=float, default=30.0,
                        help="real seconds a caller waits for the next prompt")
    parser.add_argument("--patience", type=float, default=200.0,
                        help="real seconds from a round's start after which a door still "
                        "running is ended with SIGTERM, and counted as a failure")
    parser.add_argument("--settle", type=float, default=0.03,
                        help="seconds without output that make the door quiet before a key")
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--think-least", type=float, default=0.05,
                        help="the least seconds a caller waits before a key, once the door is quiet")
    parser.add_argument("--think-most", type=float, default=0.5,
                        help="the most seconds a caller waits before a key")
    parser.add_argument("--rounds", default="quiet,games")
    parser.add_argument("--nice", type=int, default=0,
                        help="the doors' niceness (negative, as root, to put them ahead of other "
                        "work on the machine)")
    args = parser.parse_args()
    args.door = os.path.join(os.path.abspath(args.build), "wirefox")
    if not os.access(args.door, os.X_OK):
        sys.exit(f"{args.door} is not built: cmake -S . -B build && "
                 "cmake --build build --target wirefox")
    rounds = args.rounds.split(",")
    if "games" in rounds and not os.path.exists(FAKETIME_LIBRARY):
        sys.exit(f"{FAKETIME_LIBRARY} is missing: apt-get install faketime")
    print(f"{args.door}; {os.cpu_count()} processors; load average "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}", flush=True)
    environment = dict(os.environ)
    for name in ("DOOR_CONSOLE", "DOOR_TELNET", "LD_PRELOAD", "FAKETIME"):
        environment.pop(name, None)
    ok = True
    with tempfile.TemporaryDirectory() as base:
        if "quiet" in rounds:
            ok = run_round(args, "quiet", os.path.join(base, "quiet"), environment, OPENING,
                           ["caller"] * args.nodes, args.minutes) and ok
        if "games" in rounds:
            fast = dict(environment, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME=f"+0 x{args.rate:g}")
            hostile = ["flood", "stall", "hangup", "probe", "console"]
            kinds = [hostile[(i // 8) % len(hostile)] if i % 8 == 7 else "caller" for i in range(args.nodes)]
            ok = run_round(args, f"games (clock x{args.rate:g})", os.path.join(base, "games"),
                           fast, WHOLE_GAME, kinds, args.minutes) and ok
    print("\nall checks held" if ok else "\nSOME CHECKS FAILED", flush=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
