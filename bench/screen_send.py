#!/usr/bin/env python3
"""The time to send a 100 KiB screen file to a caller who reads at full speed.

The built door runs on an accepted TCP connection on 127.0.0.1 (telnet spoken, `--charset cp437`,
headless) with a `welcome.ans` of SIZE bytes in its folder: the bundled welcome screen repeated,
cut to the size, without ^Z. The game shows that screen in its BBS front end, one of the five
pretended calls, drawn at random: the caller agrees to the calls, and a call that draws another
outcome is hung up and made afresh. The doors run under libfaketime with their clock RATE times as
fast, only so that the dialling's pauses pass quickly: the screen itself is sent without any wait
in between, so the clock's rate does not enter the figure.

At the front end's "Press any Key to let me know you are a human" the caller waits until the door
is quiet, types a key (stamped with the wall clock just before send()) and reads as fast as the
data comes, until the prompt the door writes after the screen: the time is from the key to the
kernel's receive time stamp (SO_TIMESTAMPNS) of the bytes that hold the prompt.

Each run is made RUNS times; the median is printed. One more run is made with strace attached to
the door for the screen only (-c, write and send calls), which counts the calls the door made to
send it (strace slows the door down, so that run's time is not counted).

Usage: bench/screen_send.py [--build DIR] [--size BYTES] [--runs N] [--rate R]
"""
import argparse
import os
import re
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ left in bench/
import many_nodes  # noqa: E402  (the caller, the files a door needs)

HUMAN = re.compile(rb"let me know you are a human")
AFTER_SCREEN = b"Press Any Key To Continue....."
TO_FRONT_END = [
    (re.compile(rb"Press any key to Continue\.{10}"), b"x"),
    (re.compile(rb"Press \[Enter\] to continue\."), b"\r"),
    (re.compile(rb"Press any key to continue\.{5}"), b"x"),
    (re.compile(rb"\[Y/n\]"), b"Y"),
    (HUMAN, b"HUMAN"),
    # any other outcome: the call is made afresh
    (re.compile(rb"BUSY SIGNAL|NO CARRIER|Standby\.\.  300|Standby\.\.\."), b""),
]


def screen(size):
    with open(os.path.join(ROOT, "examples", "welcome.ans"), "rb") as f:
        art = f.read().split(b"\x1a")[0]
    return (art * (size // len(art) + 1))[:size]


def one_call(args, folder, environment, strace_output=None):
    """One call into the front end; (seconds, bytes sent, strace summary) or None for another
    outcome."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    client.setsockopt(socket.SOL_SOCKET, many_nodes.SO_TIMESTAMPNS, 1)
    client.connect(listener.getsockname())
    line, _ = listener.accept()
    listener.close()
    process = subprocess.Popen([args.door, "--charset", "cp437", "node.cfg"], cwd=folder,
                               stdin=line, stdout=line, stderr=subprocess.DEVNULL,
                               env=environment)
    line.close()
    caller = many_nodes.Caller(client, 0.03)
    result = None
    tracer = None
    try:
        caller.read(10)
        client.sendall(many_nodes.AGREE)
        while True:
            keys = caller.next_prompt(TO_FRONT_END, 30)
            if keys is None or keys == b"":
                return None
            if keys == b"HUMAN":
                break
            caller.answer(keys, 10, (0.0, 0.0))
        caller.quiet()
        if strace_output:
            tracer = subprocess.Popen(["strace", "-c", "-o", strace_output, "-e",
                                       "trace=write,writev,send,sendto,sendmsg",
                                       "-p", str(process.pid)], stderr=subprocess.DEVNULL)
            time.sleep(1.0)  # strace has attached
        before = len(caller.shown)
        sent = time.time()
        client.sendall(b"x")
        last = None
        while AFTER_SCREEN not in caller.shown[before:]:
            stamp = caller.read(30)
            if stamp is None:
                return None
            last = stamp
        result = last - sent
    finally:
        if tracer:
            tracer.send_signal(signal.SIGINT)
            tracer.wait(timeout=10)
        try:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            client.close()
        except OSError:
            pass
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return result


def front_end_call(args, folder, environment, strace_output=None):
    for _ in range(60):
        seconds = one_call(args, folder, environment, strace_output)
        if seconds is not None:
            return seconds
    sys.exit("60 calls and none reached the BBS front end")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--size", type=int, default=100 * 1024)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rate", type=float, default=20.0)
    args = parser.parse_args()
    args.door = os.path.join(os.path.abspath(args.build), "wirefox")
    if not os.access(args.door, os.X_OK):
        sys.exit(f"{args.door} is not built")
    if not os.path.exists(many_nodes.FAKETIME_LIBRARY):
        sys.exit(f"{many_nodes.FAKETIME_LIBRARY} is missing: apt-get install faketime")
    environment = dict(os.environ, LD_PRELOAD=many_nodes.FAKETIME_LIBRARY,
                       FAKETIME=f"+0 x{args.rate:g}")
    for name in ("DOOR_CONSOLE", "DOOR_TELNET"):
        environment.pop(name, None)
    print(f"{args.door}; {os.cpu_count()} processors; load average "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}", flush=True)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "node.cfg"), "w", newline="") as f:
            f.write(many_nodes.CONFIG)
        with open(os.path.join(folder, "DOOR.SYS"), "w", newline="") as f:
            f.write(many_nodes.door_sys(60))
        with open(os.path.join(folder, "welcome.ans"), "wb") as f:
            f.write(screen(args.size))
        times = []
        for run in range(args.runs):
            seconds = front_end_call(args, folder, environment)
            times.append(seconds)
            print(f"run {run + 1}: {args.size} bytes in {seconds * 1000:.1f} ms = "
                  f"{args.size / seconds / 1024:.0f} KiB/s", flush=True)
        median = statistics.median(times)
        print(f"median of {len(times)}: {median * 1000:.1f} ms, "
              f"{args.size / median / 1024:.0f} KiB/s ({args.size / median / 1e6:.2f} MB/s)",
              flush=True)
        calls = None
        if subprocess.run(["which", "strace"], capture_output=True).returncode == 0:
            summary = os.path.join(folder, "strace.txt")
            front_end_call(args, folder, environment, summary)
            with open(summary) as f:
                text = f.read()
            calls = sum(int(m.group(1)) for m in
                        re.finditer(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(?:write|writev|send|sendto|sendmsg)$",
                                    text, re.M))
            print(text.strip())
            print(f"write calls while the screen was sent: {calls} = "
                  f"{calls / (args.size / 1024):.1f} per KiB", flush=True)
        else:
            print("strace is missing: no count of write calls (apt-get install strace)")


if __name__ == "__main__":
    main()
