#!/usr/bin/env python3
"""The installed door runs from an empty folder with the installed example configurations.

Installs the build tree into a temporary prefix with `cmake --install`, then, in an empty folder:

- local:     `P/bin/wirefox --screens P/share/wirefox P/share/wirefox/wirefox.cfg` on a
             pseudo-terminal that is the sysop's console; the disclaimer appears, Alt-X (ESC x)
             sends the "caller" back to the BBS, exit code 0;
- drop file: `P/bin/wirefox P/share/wirefox/doorsys.cfg`, the caller on the pseudo-terminal as a
             BBS runs a door; the disclaimer appears, the caller hangs up (the terminal closes),
             exit code 0.

Afterwards the empty folder is still empty, the prefix holds the same files as before the runs,
and the build tree (but for CTest's own records and other tests' scratch folders) and the
source's examples/ are untouched. Every wait is bounded: a door that does not answer within
PATIENCE seconds is killed and the test fails.

usage: install_test.py CMAKE BUILD_DIR SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from pty_door import PATIENCE, PtyDoor as Door, shown_text
# The disclaimer's prompt; the console draws its run of dots with a repeat, so the dots are left
# out.
DISCLAIMER = "Press any key to Continue"


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def snapshot(root, skip=()):
    """Every file under root, with its size and modification time; folders in `skip` (relative
    to root) are left out."""
    files = {}
    for folder, subfolders, names in os.walk(root):
        relative = os.path.relpath(folder, root)
        subfolders[:] = [s for s in subfolders
                         if os.path.normpath(os.path.join(relative, s)) not in skip]
        for name in names:
            path = os.path.join(folder, name)
            try:
                info = os.lstat(path)
            except FileNotFoundError:
                continue
            files[os.path.relpath(path, root)] = (info.st_size, info.st_mtime_ns)
    return files


def run_door(name, argv, cwd, env, leave):
    door = Door(argv, cwd, env)
    try:
        if not door.await_text(DISCLAIMER):
            fail(f"{name}: the disclaimer did not appear within {PATIENCE:.0f} s; the screen "
                 f"showed:\n{shown_text(door.output)[-2000:]}\nstandard error:\n"
                 f"{door.errors() if door.process.poll() is not None else '(still running)'}")
        leave(door)
        code = door.finish()
        if code is None:
            fail(f"{name}: the door did not end within {PATIENCE:.0f} s of being left")
        errors = door.errors()
        if code != 0:
            fail(f"{name}: exit code {code}; standard error:\n{errors}")
        print(f"{name}: the disclaimer appeared, the door left with exit code 0")
    finally:
        door.stop()


def main():
    if len(sys.argv) != 4:
        fail("usage: install_test.py CMAKE BUILD_DIR SOURCE_DIR")
    cmake, build, source = sys.argv[1:]
    build = os.path.realpath(build)
    source = os.path.realpath(source)
    scratch = tempfile.mkdtemp(prefix="wirefox-install-")
    try:
        prefix = os.path.join(scratch, "prefix")
        empty = os.path.join(scratch, "empty")
        os.mkdir(empty)
        installed = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                                   capture_output=True, text=True, timeout=120)
        if installed.returncode != 0:
            fail(f"cmake --install: exit code {installed.returncode}\n{installed.stdout}"
                 f"{installed.stderr}")
        data = os.path.join(prefix, "share", "wirefox")
        door = os.path.join(prefix, "bin", "wirefox")
        for path in [door, os.path.join(prefix, "bin", "wirefox-preview"),
                     os.path.join(prefix, "bin", "wirefox-console"),
                     os.path.join(prefix, "share", "man", "man6", "wirefox-console.6"),
                     os.path.join(prefix, "share", "man", "man6", "wirefox.6"),
                     os.path.join(data, "wirefox.cfg"), os.path.join(data, "doorsys.cfg"),
                     os.path.join(data, "node1", "DOOR.SYS"), os.path.join(data, "welcome.ans"),
                     os.path.join(prefix, "share", "doc", "wirefox", "README.md")]:
            if not os.path.isfile(path):
                fail(f"not installed: {os.path.relpath(path, prefix)}")
        # The installed manual page names the installed files: its example can be pasted.
        manual_page = os.path.join(prefix, "share", "man", "man6", "wirefox.6")
        with open(manual_page, encoding="utf-8") as page:
            manual = page.read()
        roff_data = os.path.join(prefix, "share", "wirefox").replace("-", "\\-")
        if roff_data not in manual or "/usr/share/" in manual:
            fail(f"the installed wirefox.6 does not name the installed data folder {roff_data}")
        # Every relative link of the installed README and guides reaches an installed file.
        doc = os.path.join(prefix, "share", "doc", "wirefox")
        for folder, _, names in os.walk(doc):
            for name in names:
                if not name.endswith(".md"):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8") as page:
                    text = page.read()
                for target in re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", text):
                    if "://" in target or target.startswith("mailto:"):
                        continue
                    if not os.path.exists(os.path.join(folder, target)):
                        fail(f"{os.path.relpath(os.path.join(folder, name), prefix)} links to "
                             f"{target}, which is not installed")
        with open(os.path.join(data, "doorsys.cfg"), "rb") as config:
            items = config.read().split(b"\r\n")
        wanted = ('"' + os.path.join(data, "node1", "DOOR.SYS") + '"').encode()
        if items[7] != wanted:
            fail(f"the installed doorsys.cfg names {items[7]!r} as its drop file, not {wanted!r}")

        # Only what the door's environment must hold: no LANG (the console then draws plain
        # characters), no DOOR_* setting of whoever runs the tests.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("DOOR_") and k not in ("LANG", "LC_ALL", "LC_CTYPE")}
        env["TERM"] = "xterm"
        # CTest's records and the folders other tests write in while this one runs.
        skip = {"Testing", os.path.join("tests", "program_missing_drop")}
        build_before = snapshot(build, skip)
        examples_before = snapshot(os.path.join(source, "examples"))
        prefix_before = snapshot(prefix)

        def alt_x(door):
            door.send(b"\x1bx")

        run_door("local", [door, "--screens", data, os.path.join(data, "wirefox.cfg")], empty,
                 env, alt_x)
        run_door("drop file", [door, "--charset", "cp437", os.path.join(data, "doorsys.cfg")],
                 empty, env, Door.hang_up)

        if os.listdir(empty):
            fail(f"the door wrote into its empty working folder: {os.listdir(empty)}")
        if snapshot(prefix) != prefix_before:
            fail("the door changed files of the installed prefix")
        if snapshot(os.path.join(source, "examples")) != examples_before:
            fail("the source's examples/ changed while the installed door ran")
        build_after = snapshot(build, skip)
        changed = sorted(p for p in set(build_before) | set(build_after)
                         if build_before.get(p) != build_after.get(p))
        if changed:
            fail(f"the build tree changed while the installed door ran: {changed[:10]}")
        print("nothing written into the empty folder, the prefix or the build tree")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
