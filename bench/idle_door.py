#!/usr/bin/env python3
"""Idle cost of the built door: runs it for a while waiting for a key and prints the processor
time it used and its peak resident memory.

Three runs:
  local   the door in local mode, its console drawn on a pseudo-terminal (as in a terminal window)
  socket  the door on a socket line (the connection a BBS hands over), headless
  pauses  as socket, but the caller plays on to the first call: the door spends the time in the
          game's pauses (the progress row of a call), which sleep tick by tick

Usage: bench/idle_door.py [BUILD_DIR] [SECONDS]   (defaults: build, 10)
Targets: processor time under 0.5% of the wall time; peak resident memory under 4 MiB.
"""
import os
import pty
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
DOOR = os.path.join(BUILD, "wirefox")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

CONFIG = "Ada\r\nLovelace\r\n\r\n\r\n0\r\n\r\nNO\r\n{drop}\r\n0\r\n0\r\n"
DOOR_SYS = "\r\n".join(["COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "ADA LOVELACE",
                        "London", "555-0100", "555-0100", "", "30", "12", "12-12-26", "3600",
                        "60", "GR", "23"]) + "\r\n"


def processor_seconds(pid):
    # Nanoseconds on a processor, from the scheduler (finer than the 10 ms of utime and stime).
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime + stime


def peak_resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def measure(name, process, drain):
    start = time.monotonic()
    while time.monotonic() - start < SECONDS:
        drain()
        time.sleep(0.1)
    wall = time.monotonic() - start
    cpu = processor_seconds(process.pid)
    peak = peak_resident_kib(process.pid)
    process.send_signal(signal.SIGTERM)
    end = time.monotonic() + 5
    while process.poll() is None and time.monotonic() < end:
        drain()
        time.sleep(0.05)
    code = process.wait(timeout=5)
    share = 100.0 * cpu / wall
    print(f"{name:7s} wall {wall:5.1f} s  processor {cpu:7.4f} s = {share:6.3f}% "
          f"{'(ok)' if share < 0.5 else '(OVER 0.5%)'}  peak resident {peak / 1024:5.2f} MiB "
          f"{'(ok)' if peak < 4096 else '(OVER 4 MiB)'}  exit code {code}")
    return share < 0.5 and peak < 4096 and code == 0


def run_local(folder):
    with open(os.path.join(folder, "local.cfg"), "w") as f:
        f.write(CONFIG.format(drop="LOCAL"))
    master, slave = pty.openpty()
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
    env.pop("DOOR_CONSOLE", None)
    process = subprocess.Popen([DOOR, "local.cfg"], cwd=folder, stdin=slave, stdout=slave,
                               stderr=slave, env=env, start_new_session=True)
    os.close(slave)

    def drain():
        try:
            while True:
                import select
                ready, _, _ = select.select([master], [], [], 0)
                if not ready:
                    return
                os.read(master, 65536)
        except OSError:
            return

    try:
        return measure("local", process, drain)
    finally:
        os.close(master)


def run_socket(folder, play=False):
    with open(os.path.join(folder, "socket.cfg"), "w") as f:
        f.write(CONFIG.format(drop="DOOR.SYS"))
    with open(os.path.join(folder, "DOOR.SYS"), "w") as f:
        f.write(DOOR_SYS)
    caller, door = socket.socketpair()
    env = dict(os.environ)
    env.pop("DOOR_CONSOLE", None)
    process = subprocess.Popen([DOOR, "socket.cfg"], cwd=folder, stdin=door, stdout=door,
                               stderr=subprocess.DEVNULL, env=env)
    door.close()
    caller.setblocking(False)

    def drain():
        try:
            while caller.recv(65536):
                pass
        except (BlockingIOError, OSError):
            return

    try:
        if play:
            # The disclaimer, the welcome panel, the statistics and Y to the question; the
            # measurement starts when the call's first pause begins.
            answers = [(b"Press any key to Continue", b"x"), (b"Press [Enter] to continue.", b"\r"),
                       (b"Press any key to continue......", b"x"),
                       (b"call these numbers now?", b"Y")]
            seen = b""
            caller.setblocking(True)
            caller.settimeout(10)
            for prompt, key in answers + [(b"Checking for open Modem Line", None)]:
                while prompt not in seen:
                    seen += caller.recv(65536)
                seen = seen[seen.index(prompt) + len(prompt):]
                if key:
                    caller.sendall(key)
            caller.setblocking(False)
            return measure("pauses", process, drain)
        return measure("socket", process, drain)
    finally:
        caller.close()


def main():
    if not os.access(DOOR, os.X_OK):
        sys.exit(f"{DOOR} is not built: cmake -S . -B build && cmake --build build")
    print(f"{DOOR}, {SECONDS:g} s in each run")
    with tempfile.TemporaryDirectory() as folder:
        ok = run_local(folder)
        ok = run_socket(folder) and ok
        ok = run_socket(folder, play=True) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
