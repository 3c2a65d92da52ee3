"""What the stand-in BBS tests share: the built door on a pseudo-terminal of its own, as a BBS
that runs its doors on a pseudo-terminal starts it, and what a terminal would show of its output.

Every wait is bounded by PATIENCE seconds; stop() kills the door's whole process group.
"""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time

PATIENCE = 30.0


def shown_text(raw):
    """What a terminal shows, roughly: escape sequences out, cursor moves as blanks."""
    text = raw.decode("latin-1")
    text = re.sub(r"\x1b\[[0-9;?]*[ -/]*[@-~]", " ", text)
    text = re.sub(r"\x1b[()][0-9A-Za-z]|\x1b[=>78]", "", text)
    return text


def kill_group(process):
    """Ends a process started in a session of its own, with everything it started."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


class PtyDoor:
    """A program on a fresh pseudo-terminal of 80 x 25 that is its controlling terminal and its
    standard input and output, read as it writes. Standard error goes to the same terminal when
    `stderr_on_terminal`, else to a pipe that errors() reads once the program has ended."""

    def __init__(self, argv, cwd, env, stderr_on_terminal=False):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.master = master
        self.output = b""
        self.process = subprocess.Popen(
            argv, cwd=cwd, env=env, stdin=slave, stdout=slave,
            stderr=slave if stderr_on_terminal else subprocess.PIPE, start_new_session=True,
            close_fds=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)

    def read_for(self, seconds):
        """Reads what the program writes for at most `seconds`; False once the terminal closed."""
        end = time.monotonic() + seconds
        while self.master is not None:
            left = end - time.monotonic()
            if left <= 0:
                return True
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return True
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return False
            if not data:
                return False
            self.output += data
        return False

    def await_text(self, text):
        """Whether `text` is shown within PATIENCE seconds."""
        end = time.monotonic() + PATIENCE
        while time.monotonic() < end:
            if text in shown_text(self.output):
                return True
            if not self.read_for(0.2) or self.process.poll() is not None:
                self.read_for(0.2)
                return text in shown_text(self.output)
        return False

    def send(self, data):
        os.write(self.master, data)

    def hang_up(self):
        """Closes the terminal's master side, as a BBS does when the caller goes."""
        os.close(self.master)
        self.master = None

    def finish(self):
        """Waits for the program's end, reading on; its exit code, or None after PATIENCE."""
        end = time.monotonic() + PATIENCE
        while time.monotonic() < end:
            if self.process.poll() is not None:
                return self.process.returncode
            if self.master is not None:
                if not self.read_for(0.2):
                    os.close(self.master)
                    self.master = None
            else:
                time.sleep(0.05)
        return None

    def stop(self):
        """Kills the program if it still runs and closes the terminal."""
        kill_group(self.process)
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def errors(self):
        """Standard error, when it went to a pipe."""
        if self.process.stderr is None:
            return ""
        return self.process.stderr.read().decode("latin-1", "replace")
