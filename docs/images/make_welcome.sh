#!/usr/bin/env bash
# Remakes docs/images/welcome.png, the README's picture of the game's welcome panel:
#
#   docs/images/make_welcome.sh [BUILD_DIR]     (default: build)
#
# It builds the door and wirefox-preview in BUILD_DIR (an existing build tree, configured as the
# README says), plays the door as a BBS would run it, with the caller on a pipe pair and the
# bundled screens and sample drop file, answers the disclaimer with a key and keeps everything
# the caller is sent until the welcome panel's prompt; the door is then asked to end (SIGTERM).
# wirefox-preview draws those bytes on the door's console interpreter, headless, and saves the
# console's screen as an ANSI picture (--save), which Debian's ansilove turns into the PNG.
# Scratch files go to a temporary folder that is removed; only docs/images/welcome.png is
# written in the repository.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
cmake --build "$build" -j2 --target wirefox wirefox-preview
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wirefox-welcome-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

python3 - "$build/wirefox" "$repo/examples" "$scratch" <<'PY'
import os, shutil, signal, subprocess, sys, time
door, examples, scratch = sys.argv[1:]
shutil.copy(os.path.join(examples, "node1", "DOOR.SYS"), os.path.join(scratch, "DOOR.SYS"))
with open(os.path.join(examples, "doorsys.cfg"), "rb") as f:
    config = f.read().replace(b"node1/DOOR.SYS", b"DOOR.SYS")
with open(os.path.join(scratch, "wirefox.cfg"), "wb") as f:
    f.write(config)
env = {k: v for k, v in os.environ.items() if not k.startswith("DOOR_")}
process = subprocess.Popen([door, "--charset", "cp437", "wirefox.cfg"], cwd=scratch, env=env,
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE)
os.set_blocking(process.stdout.fileno(), False)
sent = b""
answered = False
deadline = time.monotonic() + 30
while b"Press [Enter] to continue." not in sent:
    if time.monotonic() > deadline or process.poll() is not None:
        process.kill()
        sys.exit("the door did not reach the welcome panel within 30 s")
    chunk = process.stdout.read()
    if chunk:
        sent += chunk
    else:
        time.sleep(0.05)
    if not answered and b"Press any key to Continue" in sent:
        process.stdin.write(b"x")
        process.stdin.flush()
        answered = True
process.send_signal(signal.SIGTERM)
process.wait(timeout=30)
with open(os.path.join(scratch, "caller.ans"), "wb") as f:
    f.write(sent)
PY

env -u DOOR_CONSOLE "$build/wirefox-preview" --save "$scratch/welcome.ans" "$scratch/caller.ans" \
  </dev/null >/dev/null
ansilove -o "$repo/docs/images/welcome.png" "$scratch/welcome.ans" >/dev/null
echo "wrote $repo/docs/images/welcome.png"
