#!/usr/bin/env python3
"""The sysop's shell and console under a stand-in BBS that hands the door a pseudo-terminal.

The stand-in does what a BBS running a Standard I/O door on a pseudo-terminal does (Synchronet's
native doors, ENiGMA's `stdio` io mode): the door runs in a session of its own whose controlling
terminal is the caller's pseudo-terminal, with the caller on its standard input, output and
error, and with an environment that holds only what the door's entry gives it (no SHELL, no
COMSPEC, no TERM): here DOOR_CONSOLE, naming a second pseudo-terminal where the sysop watches, and
DOOR_CONSOLE_TERM. The drop file is DOOR.SYS with port COM1: and configuration item 9 is 0, so
the caller is on standard input and output. Each case starts the door afresh:

- dash (/bin/sh, SHELL and COMSPEC unset), bash (SHELL=/bin/bash) and bash (COMSPEC=/bin/bash):
  the sysop types ESC j on the console, gets a prompt there, runs `echo ok-$((6*7))` and sees
  ok-42, lists the shell's descriptors (a pseudo-terminal master of "another node" that the BBS
  left open in the door must not be among them), leaves `sleep 1234 &` running and the shell
  with `exit`; the caller is welcomed back, the job is ended with the shell and the call goes on;
  ESC x ends it with exit code 0;
- the caller hangs up while the sysop is in the shell: the sysop reads so in the shell at once,
  and the door ends (exit code 0) once the shell is left;
- keys typed on the console's terminal before the door started (a stray ESC h, Alt-H) are thrown
  away: the call goes on;
- the BBS sends the door SIGTERM while bash in the shell runs jobs that ignore SIGHUP and SIGTERM,
  one in a process group of its own, one in a session of its own: the door ends within a few
  seconds and none of them, nor anything else of the shell's session, is left; under the
  stand-in BBS, and in a local run on the sysop's own terminal, where the shell has the
  terminal's foreground in the door's session.

Every wait is bounded (PATIENCE); a door still running at the end of a case is killed with its
process group.

usage: shell_standin_test.py DOOR EXAMPLES_DIR
"""

import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

from pty_door import kill_group, shown_text

PATIENCE = 20.0
DISCLAIMER = "Press any key to Continue"
SHELLED = "The Sysop has shelled to DOS"
BACK = "The Sysop has Returned from DOS"
CALLER_GONE = "*** The caller hung up; the call ends when you leave the shell."
PROMPT = re.compile(rb"[$#] $")


class Failure(Exception):
    pass


class Terminal:
    """A pseudo-terminal of 80 x 25; the test holds the master side and reads all it is sent."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.path = os.ttyname(self.slave)
        self.output = b""

    def read_waiting(self):
        """Reads what waits on the master side now."""
        while self.master is not None and select.select([self.master], [], [], 0)[0]:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.output += data

    def mark(self):
        return len(self.output)

    def send(self, data):
        os.write(self.master, data)

    def close(self):
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        self.master = self.slave = None


class Call:
    """The door started by the stand-in BBS, with the caller's and the sysop's terminals."""

    def __init__(self, folder, door, extra_env, stale_console_keys=b"", local=False):
        self.caller = Terminal()
        # A local run: the sysop's own terminal is the door's controlling terminal, its console
        # and its standard input and output, with the door in the terminal's foreground.
        self.console = self.caller if local else Terminal()
        # Another node's connection that the BBS leaked into the door: a pseudo-terminal master
        # open without close-on-exec.
        self.other_node = Terminal()
        os.set_inheritable(self.other_node.master, True)
        if stale_console_keys:
            # Typed on the terminal in its normal mode, as the last door left it: they wait in
            # its line buffer, and become input for whoever puts the terminal in raw mode.
            self.console.send(stale_console_keys)
            time.sleep(0.3)
        env = {"TERM": "xterm"} if local else {"DOOR_CONSOLE": self.console.path,
                                              "DOOR_CONSOLE_TERM": "xterm"}
        env.update(extra_env)
        # The sanitizers' settings of the test run (the leak checker's suppressions) are the
        # test's, not the BBS's: they pass through.
        env.update({k: v for k, v in os.environ.items()
                    if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")})
        caller_side = self.caller.slave

        def become_the_callers_session():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen(
            [door, "--charset", "cp437"] + (["--local"] if local else []) + ["doorsys.cfg"],
            cwd=folder, env=env, stdin=caller_side,
            stdout=caller_side, stderr=caller_side, start_new_session=True,
            pass_fds=(self.other_node.master,), close_fds=True,
            preexec_fn=become_the_callers_session)
        # The slaves stay open here as well: a BBS's pseudo-terminal does not close when the door
        # closes its side. The caller's is closed for a hang-up.

    def pump(self, seconds):
        """Reads both terminals for about `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            fds = [t.master for t in (self.caller, self.console) if t.master is not None]
            if not fds:
                time.sleep(min(0.05, max(0.0, end - time.monotonic())))
                continue
            select.select(fds, [], [], min(0.05, max(0.0, end - time.monotonic())))
            for terminal in (self.caller, self.console):
                terminal.read_waiting()

    def await_on(self, terminal, what, since=0, raw=None):
        """Waits until `terminal` shows `what` (text, or a bytes regex matched at the end of the
        raw output when `raw`) after position `since`."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            got = terminal.output[since:]
            if raw is not None:
                if raw.search(got[-40:]):
                    return
            elif what in shown_text(got):
                return
            if self.process.poll() is not None:
                self.pump(0.2)
                got = terminal.output[since:]
                if (raw is not None and raw.search(got[-40:])) or (
                        raw is None and what in shown_text(got)):
                    return
                raise Failure(f"the door ended (exit code {self.process.returncode}) before "
                              f"{what or raw.pattern!r} appeared; the terminal showed:\n"
                              f"{shown_text(got)[-1500:]}")
            self.pump(0.1)
        raise Failure(f"{what or raw.pattern!r} did not appear within {PATIENCE:.0f} s; the "
                      f"terminal showed:\n{shown_text(terminal.output[since:])[-1500:]}")

    def finish(self):
        """Waits for the door's end, reading on; its exit code, or None after PATIENCE."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return self.process.returncode
            self.pump(0.1)
        return None

    def close(self):
        kill_group(self.process)
        for terminal in {self.caller, self.console, self.other_node}:
            terminal.close()


def running(pid):
    """Whether process `pid` is still there (a zombie runs no more)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def open_shell(call):
    call.await_on(call.caller, DISCLAIMER)
    before, caller_before = call.console.mark(), call.caller.mark()
    call.console.send(b"\x1bj")
    if call.caller is not call.console:  # a local run has no caller to tell
        call.await_on(call.caller, SHELLED, since=caller_before)
    call.await_on(call.console, None, since=before, raw=PROMPT)


def run_in_shell(call, command, answer):
    """Types `command` in the shell; returns what the console showed up to `answer`."""
    before = call.console.mark()
    call.console.send(command + b"\r")
    call.await_on(call.console, answer, since=before)
    return shown_text(call.console.output[before:])


def sysop_sends_the_caller_back(call):
    """Alt-X on the console: the door must end with exit code 0."""
    call.console.send(b"\x1bx")
    code = call.finish()
    if code != 0:
        raise Failure(f"after ESC x: exit code {code}")


def case_shell(folder, door, env):
    call = Call(folder, door, env)
    try:
        open_shell(call)
        run_in_shell(call, b"echo ok-$((6*7))", "ok-42")
        listing = run_in_shell(call, b"ls -l /proc/$$/fd; echo listed-$((40+2))", "listed-42")
        descriptors = re.findall(r" (\d+) -> (\S+)", listing)
        if not descriptors:
            raise Failure(f"the shell listed no descriptors:\n{listing}")
        for number, target in descriptors:
            if "ptmx" in target or target.startswith(("socket:", "pipe:")):
                raise Failure(f"the shell has descriptor {number} open on {target}:\n{listing}")
        if ("0", call.console.path) not in descriptors:
            raise Failure(f"the shell's standard input is not {call.console.path}:\n{listing}")
        # A job left in the background: with job control a group of its own in the shell's
        # session, which the door ends with the shell.
        started = run_in_shell(call, b"sleep 1234 & echo job-$!-x$((2+3))", "-x5")
        job = int(re.findall(r"job-(\d+)-x5", started)[-1])
        before = call.caller.mark()
        call.console.send(b"exit\r")
        call.await_on(call.caller, BACK, since=before)
        deadline = time.monotonic() + PATIENCE
        while running(job):
            if time.monotonic() > deadline:
                os.kill(job, signal.SIGKILL)
                raise Failure("the job left in the background outlived the shell")
            call.pump(0.1)
        sysop_sends_the_caller_back(call)
    finally:
        call.close()


def processes():
    """Every process there is but zombies, as (pid, session, command line) triples."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode("latin-1").strip()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z":
            found.append((int(entry), int(fields[3]), command))
    return found


def case_stubborn_jobs(folder, door, env, local=False):
    """Jobs that ignore SIGHUP and SIGTERM are running in the shell when the BBS sends the door
    SIGTERM: `sleep 7771` in the foreground (a process group of its own) and `setsid sleep 7772`
    in the background (a session of its own, whose parent has gone). The door ends within a few
    seconds, and nothing of the shell's session, nor either sleep, is left."""
    call = Call(folder, door, env, local=local)
    try:
        open_shell(call)
        said = run_in_shell(call, b"echo shell-$$-x$((3+4))", "-x7")
        shell = int(re.findall(r"shell-(\d+)-x7", said)[-1])
        # The shell leads a session of its own under the BBS; in a local run it is in the door's.
        session = os.getsid(shell)
        call.console.send(b"trap '' HUP TERM; setsid sleep 7772 & sleep 7771\r")
        wanted = ("sleep 7771", "sleep 7772")
        deadline = time.monotonic() + PATIENCE
        while True:
            jobs = {command: pid for pid, _, command in processes() if command in wanted}
            if len(jobs) == 2:
                break
            if time.monotonic() > deadline:
                raise Failure(f"the shell's jobs did not start: {jobs}")
            call.pump(0.05)
        if os.getpgid(jobs["sleep 7771"]) == os.getpgid(shell):
            raise Failure("sleep 7771 runs in the shell's own process group: no job of its own")
        if os.getsid(jobs["sleep 7772"]) == session:
            raise Failure("setsid sleep 7772 runs in the shell's session")
        asked = time.monotonic()
        call.process.send_signal(signal.SIGTERM)
        code = call.finish()
        took = time.monotonic() - asked
        if code is None:
            raise Failure("the door did not end after SIGTERM")
        left = [(pid, command) for pid, sid, command in processes()
                if sid == session or command in wanted]
        for pid, _ in left:
            os.kill(pid, signal.SIGKILL)
        if left:
            raise Failure(f"after the door ended ({took:.1f} s), left running: {left}")
        if took > 5.0:
            raise Failure(f"the door took {took:.1f} s to end after SIGTERM")
        return f"the door ended {took:.2f} s after SIGTERM"
    finally:
        call.close()


def case_hang_up(folder, door, env):
    call = Call(folder, door, env)
    try:
        open_shell(call)
        before = call.console.mark()
        hung_up = time.monotonic()
        os.close(call.caller.master)
        call.caller.master = None
        os.close(call.caller.slave)
        call.caller.slave = None
        call.await_on(call.console, CALLER_GONE, since=before)
        told = time.monotonic() - hung_up
        if told > 2.0:
            raise Failure(f"the sysop was told of the hang-up {told:.1f} s after it")
        if call.process.poll() is not None:
            raise Failure("the door ended while the sysop was still in the shell")
        call.console.send(b"exit\r")
        code = call.finish()
        if code != 0:
            raise Failure(f"after the shell: exit code {code}")
        return f"the sysop told after {told:.2f} s"
    finally:
        call.close()


def case_stale_keys(folder, door, env):
    call = Call(folder, door, env, stale_console_keys=b"\x1bh")
    try:
        call.await_on(call.caller, DISCLAIMER)
        call.pump(1.5)
        if call.process.poll() is not None:
            raise Failure(f"the door ended at once (exit code {call.process.returncode}): the "
                          "Alt-H typed before it started was served")
        sysop_sends_the_caller_back(call)
    finally:
        call.close()


def main():
    if len(sys.argv) != 3:
        print("usage: shell_standin_test.py DOOR EXAMPLES_DIR", file=sys.stderr)
        return 2
    door = os.path.realpath(sys.argv[1])
    examples = os.path.realpath(sys.argv[2])
    folder = tempfile.mkdtemp(prefix="wirefox-shell-")
    failed = 0
    try:
        shutil.copy(os.path.join(examples, "doorsys.cfg"), folder)
        os.mkdir(os.path.join(folder, "node1"))
        shutil.copy(os.path.join(examples, "node1", "DOOR.SYS"), os.path.join(folder, "node1"))
        cases = [
            ("dash, SHELL and COMSPEC unset", case_shell, {}),
            ("bash as SHELL", case_shell, {"SHELL": "/bin/bash"}),
            ("bash as COMSPEC", case_shell, {"COMSPEC": "/bin/bash"}),
            ("the caller hangs up during the shell (dash)", case_hang_up, {}),
            ("the caller hangs up during the shell (bash)", case_hang_up,
             {"SHELL": "/bin/bash"}),
            ("keys typed on the console before the door started", case_stale_keys, {}),
            ("SIGTERM with stubborn jobs running in the shell (bash)", case_stubborn_jobs,
             {"SHELL": "/bin/bash"}),
            ("SIGTERM with stubborn jobs in the shell of a local run (bash)",
             lambda f, d, e: case_stubborn_jobs(f, d, e, local=True), {"SHELL": "/bin/bash"}),
        ]
        for name, case, env in cases:
            started = time.monotonic()
            try:
                result = case(folder, door, env)
            except Failure as failure:
                failed += 1
                print(f"FAILED: {name}: {failure}", file=sys.stderr)
                continue
            took = time.monotonic() - started
            extra = f", {result}" if result is not None else ""
            print(f"ok: {name} ({took:.1f} s{extra})")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
