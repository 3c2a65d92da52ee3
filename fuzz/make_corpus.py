#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus: one folder per target under the folder given.

    python3 fuzz/make_corpus.py /tmp/wirefox-corpus
    build-fuzz/fuzz/key_fuzz -max_total_time=60 /tmp/wirefox-corpus/key_fuzz

The seeds are the tests' fixtures and the bundled example files, each put into the input layout of
its target (the comment at the top of each fuzz/<target>.cpp describes it). The script reads
examples/ as it stands and holds copies of the fixtures the tests build in code; it writes the same
files every time, and nothing inside the repository.
"""

import hashlib
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"

# --- Drop files: the fixtures of tests/drop_files_test.cpp and tests/door32_test.cpp ---------------


def numbered_lines(count, replaced):
    lines = [f"line {n}" for n in range(1, count + 1)]
    for number, text in replaced.items():
        lines[number - 1] = text
    return lines


DROP_FILES = {
    "DORINFO1.DEF": ["WIREFOX TEST BBS", "JANE", "DOE", "COM2", "2400 BAUD,N,8,1", "0", "JOHN",
                     "O'NEIL-SMITH", "SPRINGFIELD", "1", "30", "45"],
    "DOOR.SYS": ["COM2:", "14400", "8", "1", "19200", "Y", "Y", "Y", "Y", "ALICE SMITH",
                 "SPRINGFIELD", "555-0100", "555-0101", "SECRET", "30", "12", "01/02/93", "3600",
                 "60", "GR"],
    "INFO.BBS": ["BOB JONES", "9600", "3", "SPRINGFIELD", "FALSE", "TRUE", "90", "TRUE", "FALSE"],
    "CALLINFO.BBS": numbered_lines(29, {1: "CAROL WHITE", 2: "4", 3: "3", 4: "SPRINGFIELD",
                                        5: "75", 6: "COLOR", 7: "MONO", 27: "LOCAL",
                                        28: "REMOTE", 29: "COM3"}),
    "SFDOORS.DAT": ["17", "DAVE BROWN", "SECRET", "DAVE", "19200", "2", "120", "FALSE", "C:\\SF",
                    "TRUE", "FALSE"],
    "CHAIN.TXT": numbered_lines(32, {3: "FRANK GREEN", 14: "1", 15: "1800", 16: "2700",
                                     17: "3600", 20: "2400", 21: "2"}),
}


def pcboard_bytes():
    data = bytearray(b"." * 128)

    def put(position, text):
        data[position - 1:position - 1 + len(text)] = text

    put(11, b"NYN")
    put(19, b"9600 ")
    put(85, b"EVE BLACK                ")
    put(110, b"\x2c\x01")
    put(126, b"2")
    return bytes(data)


# Comm type, handle, speed, BBS, record, real name, alias, security, minutes, emulation, node.
DOOR32_LINES = [
    ["2", "7", "115200", "Kettlecrest BBS", "42", "Ada Lovelace", "countess", "100", "45", "1",
     "3"],
    ["0", "0", "0", "Kettlecrest BBS", "1", "", "sysop", "255", "60", "4", "1"],
    ["1", "3", "38400", "Kettlecrest BBS", "7", "Grace Hopper", "amazing", "50", "20", "2", "2"],
    [" 2 ", "-1", "115200", "Kettlecrest BBS", "42", "Ada Lovelace", "countess", "100", "45",
     "0", "3"],
    ["COMX:", "X", "115200", "Kettlecrest BBS", "42", "Ada Lovelace", "countess", "100", "45",
     "9", "3"],
]


def text_file(lines, line_end=b"\r\n"):
    return b"".join(line.encode("latin-1") + line_end for line in lines)


# The order of the drop-file names in fuzz/startup_fuzz.cpp, and how its first byte picks one.
STARTUP_NAMES = ["DORINFO1.DEF", "DOOR.SYS", "INFO.BBS", "CALLINFO.BBS", "SFDOORS.DAT",
                 "CHAIN.TXT", "PCBOARD.SYS", "door32.sys", "LOCAL"]


def startup_first_byte(name, well_formed_config):
    wanted = STARTUP_NAMES.index(name)
    for byte in range(256):
        if bool(byte & 8) != well_formed_config:
            continue
        if ((byte & 7) | ((byte >> 1) & 0x78)) % len(STARTUP_NAMES) == wanted:
            return byte
    raise ValueError(name)


def startup_seeds():
    drops = {name: text_file(lines) for name, lines in DROP_FILES.items()}
    drops["PCBOARD.SYS"] = pcboard_bytes()
    drops["door32.sys"] = text_file(DOOR32_LINES[0], b"\n")
    drops["LOCAL"] = b""
    drops["DOOR.SYS"] = (EXAMPLES / "node1" / "DOOR.SYS").read_bytes()
    seeds = []
    for name, drop in sorted(drops.items()):
        # The target's own configuration naming the drop file...
        seeds.append(bytes([startup_first_byte(name, True)]) + b"\xff" + drop)
        # ...and the bundled configurations, with the drop file they name replaced by this one.
        for config in ("wirefox.cfg", "doorsys.cfg"):
            lines = (EXAMPLES / config).read_bytes().split(b"\n")
            if len(lines) >= 8:
                lines[7] = name.encode() + (b"\r" if lines[7].endswith(b"\r") else b"")
            seeds.append(bytes([startup_first_byte(name, False)]) + b"\n".join(lines) + b"\xff" +
                         drop)
    return seeds


def door32_seeds():
    seeds = []
    for flags in (0, 1, 2, 4):
        for lines in DOOR32_LINES:
            seeds.append(bytes([flags]) + "\n".join(lines).encode("latin-1"))
    # Too short, and one line more than the file needs.
    seeds.append(b"\x00" + "\n".join(DOOR32_LINES[0][:9]).encode())
    seeds.append(b"\x01" + "\n".join(DOOR32_LINES[0] + ["extra"]).encode())
    return seeds


# --- Screens: the bundled example screens ---------------------------------------------------------


def screens():
    files = sorted(EXAMPLES.glob("*.ans")) + sorted(EXAMPLES.glob("*.asc"))
    return [path.read_bytes() for path in files]


def console_seeds():
    seeds = []
    for screen in screens():
        # Window: the whole screen, then a small one; the fifth byte picks AVATAR and the piece.
        seeds.append(bytes([1, 1, 80, 25, 0]) + screen)
        seeds.append(bytes([10, 5, 40, 12, 7]) + screen)
    # The codes the tests of the interpreter use: AVATAR repeats and attributes, ANSI sequences.
    seeds.append(bytes([1, 1, 80, 25, 1]) + b"\x16\x01\x1f\x19A\x50\x16\x02\x16\x07\x0c")
    seeds.append(bytes([1, 1, 80, 25, 1]) + b"\x16\x19\x03\x16\x19\x03\x19X\x40")
    seeds.append(bytes([1, 1, 80, 25, 0]) + b"\x1b[2J\x1b[1;31mRed\x1b[10;20HAt\x1b[K\x1b[s\x1b[u")
    return seeds


# --- The caller's keys: what the tests of keys and of UTF-8 decoding send --------------------------

CALLER_KEYS = [
    b"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[K",  # every cursor key the caller has
    b"\x1b[Z\x1bOA\x1b\x1b[Ax",  # an unknown sequence, ESC O, ESC ESC
    b"\x1b",  # a lone ESC
    b"\x1b[",  # ESC [ and nothing more
    b"yes\r\x00no\r\n\x08\x7f\xfe\xff",
    "caf\u00e9 \u2500\u2502\u2588 \u263a\u2302".encode(),  # UTF-8: letters, boxes, faces
    b"\xe2\x94\x80\xe2\x94",  # a character split at the end
    b"\xc3\x1b[A\xc3\r",  # a lead byte broken by ESC and by Enter
    b"\xed\xa0\x80\xf4\x90\x80\x80\xc0\xaf\xff\xfe",  # surrogate, beyond U+10FFFF, overlong
]


def key_seeds():
    seeds = []
    for keys in CALLER_KEYS:
        for flags in range(4):  # UTF-8 off and on, ReadNavKey and WaitKey
            seeds.append(bytes([flags, 255, 0]) + keys)  # all at once
            seeds.append(bytes([flags, 0, 1]) + keys)  # one byte a tick
            seeds.append(bytes([flags, 1, 2]) + keys)  # two bytes every two ticks
    # A caller who types a screen back at the door.
    for screen in screens()[:2]:
        seeds.append(bytes([1, 15, 1]) + screen[:2048])
    return seeds


# --- The charset probe: a terminal's answers among a caller's keys ------------------------------------

PROBE_STREAMS = [
    b"\x1b[5;1R\x1b[5;2R",  # a UTF-8 terminal
    b"\x1b[5;1R\x1b[5;3R",  # a CP437 terminal
    b"x\x1b[A\xc3\xa9\x1b\x1b[7;1Ry\x1b[7;2Rz",  # keys around the answers
    b"\x1b[12;\x1b[123456;1R\x1b[;1R\x1b[3;1Rq",  # reports cut short, too long, empty
    bytes(range(256)) * 3,  # more than the probe keeps
    b"abcdefghijklmnopqrstuvwxyz" * 64 + b"\x1b[2;1R" + b"0123456789" * 64 + b"\x1b[2;2R",
]


def probe_seeds():
    seeds = []
    for stream in PROBE_STREAMS:
        for flags, piece, pace in ((0, 255, 0), (0, 0, 1), (0, 3, 2), (1, 63, 0), (2, 7, 4 << 2 | 1),
                                   (3, 255, 9 << 2)):
            seeds.append(bytes([flags, piece, pace]) + stream)
    return seeds


# --- Telnet: what the tests of the telnet layer send ------------------------------------------------

IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
NOP, AYT, BINARY, ECHO, SGA, TTYPE, NAWS = 241, 246, 0, 1, 3, 24, 31


def cmd(verb, option):
    return bytes([IAC, verb, option])


TELNET_STREAMS = [
    # What a telnet client answers to the door's offer, then keys.
    cmd(DO, ECHO) + cmd(DO, SGA) + cmd(DO, BINARY) + cmd(WILL, BINARY) + b"hello\r\n",
    cmd(WILL, TTYPE) + cmd(WILL, NAWS) + bytes([IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]) + b"x\r\x00",
    cmd(DONT, ECHO) + cmd(WONT, BINARY) + cmd(DO, 99) + cmd(DO, 99) + cmd(WILL, 99),
    # A client that keeps turning an option on and off.
    (cmd(DO, ECHO) + cmd(DONT, ECHO) + cmd(WILL, SGA) + cmd(WONT, SGA)) * 12,
    # Data 255, commands that are dropped, a subnegotiation with IAC IAC inside and a broken one.
    bytes([IAC, IAC, IAC, NOP, IAC, AYT, 65, IAC, SB, TTYPE, IAC, IAC, 1, IAC, SE, 66]),
    bytes([IAC, SB, TTYPE, 0]) + b"xterm" + cmd(DO, ECHO) + b"after",
    b"\r\x00\r\n\r\r\n\r" + cmd(DO, SGA) + b"\n",
]


def telnet_seeds():
    seeds = []
    for stream in TELNET_STREAMS:
        for flags, piece in ((0, 255), (1, 0), (1, 2)):
            seeds.append(bytes([flags, piece]) + stream)
    return seeds


TARGETS = {
    "startup_fuzz": startup_seeds,
    "console_fuzz": console_seeds,
    "key_fuzz": key_seeds,
    "telnet_fuzz": telnet_seeds,
    "door32_fuzz": door32_seeds,
    "probe_fuzz": probe_seeds,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_corpus.py <folder to write the corpus into>")
    out = pathlib.Path(sys.argv[1]).resolve()
    if out == ROOT or ROOT in out.parents:
        sys.exit("make_corpus.py: write the corpus outside the repository")
    for target, make in TARGETS.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        seeds = make()
        for seed in seeds:
            name = "seed-" + hashlib.sha1(seed).hexdigest()[:16]
            (folder / name).write_bytes(seed)
        print(f"{target}: {len(seeds)} seeds in {folder}")


if __name__ == "__main__":
    main()
