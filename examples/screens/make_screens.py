#!/usr/bin/env python3
"""Draws the bundled screen files of Kettlecrest BBS, the board the game pretends to reach.

Writes, next to the example configuration (the folder above this one):

    welcome.ans  welcome.asc   the title logo, shown after the front end's "press any key"
    menu.ans     menu.asc      the main menu, shown once the questionnaire is done
    goodbye.ans  goodbye.asc   the farewell, shown when the caller is thrown out

The .ans files are ANSI colour pictures for callers with graphics, the .asc files plain text for
the others. Both are code page 437 bytes with CR LF line ends and at most 79 columns a line, so
that nothing wraps on an 80-column screen. The door sends every byte of a screen file, so there
is no SAUCE record and no ^Z at the end.

Only the sequences the door's console understands are used: ESC[row;colH, ESC[nC and ESC[...m
with 0, 1, 30-37 and 40-47. Each .ans starts with ESC[0m ESC[2J ESC[1;1H and ends with ESC[0m;
each .asc starts with a form feed.

Heights: the door puts its own prompt on row 17 after the welcome screen and on row 23 after
the goodbye screen, so welcome uses rows 1-16 and menu and goodbye rows 1-22.

Standard library only:  python3 examples/screens/make_screens.py
"""

import os
import sys

WIDTH = 79  # never column 80: a character there wraps on many terminals

# PC colour numbers: 0-7 the normal colours, 8-15 their bright forms.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, WHITE = range(8)
GREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, BWHITE = range(8, 16)

# The board's palette: a copper kettle (yellow, brown, red) on a night of blue and cyan.
LOGO_ROWS = [YELLOW, YELLOW, BROWN, RED]
LOGO_SHADOW = BLUE
BBS_ROWS = [BWHITE, LCYAN, LCYAN, CYAN]
FRAME = BLUE
FRAME_LIT = LBLUE
TEXT = WHITE
TEXT_LIT = BWHITE
ACCENT = LCYAN
HOTKEY = YELLOW

# The big letters: 6 pixels wide, 7 high. One character cell holds two pixels one above the
# other (the half blocks), so a letter is 6 columns by 4 rows with its shadow.
FONT = {
    "K": ["##..##", "##.##.", "####..", "###...", "####..", "##.##.", "##..##"],
    "E": ["######", "##....", "##....", "#####.", "##....", "##....", "######"],
    "T": ["######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."],
    "L": ["##....", "##....", "##....", "##....", "##....", "##....", "######"],
    "C": [".#####", "##....", "##....", "##....", "##....", "##....", ".#####"],
    "R": ["#####.", "##..##", "##..##", "#####.", "####..", "##.##.", "##..##"],
    "S": [".#####", "##....", "##....", ".####.", "....##", "....##", "#####."],
    "B": ["#####.", "##..##", "##..##", "#####.", "##..##", "##..##", "#####."],
    "G": [".#####", "##....", "##....", "##.###", "##..##", "##..##", ".####."],
    "O": [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "D": ["#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "#####."],
    "Y": ["##..##", "##..##", "##..##", ".####.", "..##..", "..##..", "..##.."],
    "!": ["..##..", "..##..", "..##..", "..##..", "..##..", "......", "..##.."],
    " ": ["......"] * 7,
}
LETTER_ADVANCE = 7  # six columns of letter, one of space (the shadow falls into it)


def big_width(word):
    return len(word) * LETTER_ADVANCE


class Canvas:
    """A screen of rows x WIDTH cells, each a character and its colours.

    `plain` draws the version for callers without graphics: colours are still recorded but
    never written, and shadows are left out, since without colour they only blur the letters.
    """

    def __init__(self, rows, plain):
        self.rows = rows
        self.plain = plain
        self.cells = [[(" ", WHITE, BLACK) for _ in range(WIDTH)] for _ in range(rows)]
        self.pixels = {}  # (x, y) -> colour, y counting half rows from 0

    def put(self, row, col, text, fg=TEXT, bg=None):
        """Writes text from 1-based row, col on; nothing may fall outside the screen.

        Without a background colour the text keeps the background already there.
        """
        if not 1 <= row <= self.rows or col < 1 or col + len(text) - 1 > WIDTH:
            raise ValueError(f"text outside the screen at {row},{col}: {text!r}")
        for i, ch in enumerate(text):
            here = self.cells[row - 1][col - 1 + i]
            self.cells[row - 1][col - 1 + i] = (ch, fg, here[2] if bg is None else bg)

    def fill(self, top, left, bottom, right, bg):
        """Paints a rectangle (1-based corners, inclusive) with blanks on `bg`."""
        for row in range(top, bottom + 1):
            self.put(row, left, " " * (right - left + 1), WHITE, bg)

    def center(self, row, text, fg=TEXT, bg=None):
        self.put(row, 1 + (WIDTH - len(text)) // 2, text, fg, bg)

    def spans(self, row, col, parts):
        """Writes a line made of (text, fg) or (text, fg, bg) parts; returns the next column."""
        for part in parts:
            text, fg = part[0], part[1]
            bg = part[2] if len(part) > 2 else None
            self.put(row, col, text, fg, bg)
            col += len(text)
        return col

    def center_spans(self, row, parts):
        width = sum(len(p[0]) for p in parts)
        self.spans(row, 1 + (WIDTH - width) // 2, parts)

    def pixel(self, x, y, colour):
        """Sets one half-cell pixel: x is a column from 0, y a half row from 0."""
        if not (0 <= x < WIDTH and 0 <= y < 2 * self.rows):
            raise ValueError(f"pixel outside the screen at {x},{y}")
        self.pixels[(x, y)] = colour
        top = self.pixels.get((x, y - y % 2))
        bottom = self.pixels.get((x, y - y % 2 + 1))
        row = y // 2
        if top is not None and top == bottom:
            cell = ("█", top, BLACK)
        elif bottom is None:
            cell = ("▀", top, BLACK)
        elif top is None:
            cell = ("▄", bottom, BLACK)
        elif bottom < 8:  # two colours: the background takes the one that is not bright
            cell = ("▀", top, bottom)
        elif top < 8:
            cell = ("▄", bottom, top)
        else:
            cell = ("▀", top, bottom & 7)
        self.cells[row][x] = cell

    def big(self, row, col, word, row_colours, shadow):
        """Writes `word` in the big letters, its top-left at 1-based row, col."""
        x0, y0 = col - 1, 2 * (row - 1)
        if not self.plain:  # the shadow first, one pixel right and down; the letters cover it
            for n, letter in enumerate(word):
                for dy, line in enumerate(FONT[letter]):
                    for dx, bit in enumerate(line):
                        if bit == "#":
                            self.pixel(x0 + n * LETTER_ADVANCE + dx + 1, y0 + dy + 1, shadow)
        for n, letter in enumerate(word):
            for dy, line in enumerate(FONT[letter]):
                for dx, bit in enumerate(line):
                    if bit == "#":
                        colour = row_colours[(y0 + dy) // 2 - (row - 1)]
                        self.pixel(x0 + n * LETTER_ADVANCE + dx, y0 + dy, colour)

    def box(self, top, left, bottom, right, fg=FRAME, double=True, title=None, title_fg=ACCENT):
        """A frame on the given 1-based corners, with an optional title in its top edge."""
        h, v, tl, tr, bl, br = "═║╔╗╚╝" if double else "─│┌┐└┘"
        inner = right - left - 1
        self.put(top, left, tl + h * inner + tr, fg)
        self.put(bottom, left, bl + h * inner + br, fg)
        for row in range(top + 1, bottom):
            self.put(row, left, v, fg)
            self.put(row, right, v, fg)
        if title:
            label = f" {title} "
            at = left + 1 + (inner - len(label)) // 2
            self.put(top, at - 1, "╡" if double else "┤", fg)
            self.put(top, at, label, title_fg)
            self.put(top, at + len(label), "╞" if double else "├", fg)

    def shade_bar(self, row, col, width, fg):
        """A bar that fades in and out: ░▒▓ then solid, then ▓▒░."""
        ends = "░▒▓"
        body = width - 2 * len(ends)
        self.put(row, col, ends + "█" * body + ends[::-1], fg)

    # --- Output -------------------------------------------------------------------------------

    def ansi(self):
        out = ["\x1b[0m\x1b[2J\x1b[1;1H"]
        state = [WHITE, BLACK]  # after ESC[0m

        def set_colour(fg, bg):
            cur_fg, cur_bg = state
            if (fg, bg) == (cur_fg, cur_bg):
                return
            params = []
            if cur_fg >= 8 and fg < 8:  # bold only goes off with a full reset
                params.append("0")
                cur_fg, cur_bg = WHITE, BLACK
            if fg >= 8 and cur_fg < 8:
                params.append("1")
            if fg & 7 != cur_fg & 7:
                params.append(str(30 + ANSI_INDEX[fg & 7]))
            if bg != cur_bg:
                params.append(str(40 + ANSI_INDEX[bg]))
            out.append("\x1b[" + ";".join(params) + "m")
            state[:] = [fg, bg]

        for line in self.cells:
            end = len(line)
            while end and line[end - 1][0] == " " and line[end - 1][2] == BLACK:
                end -= 1
            col = 0
            while col < end:
                ch, fg, bg = line[col]
                if ch == " " and bg == BLACK:
                    run = col
                    while run < end and line[run][0] == " " and line[run][2] == BLACK:
                        run += 1
                    gap = run - col
                    if gap >= 4 or state[1] != BLACK:
                        out.append(f"\x1b[{gap}C")
                    else:
                        out.append(" " * gap)
                    col = run
                    continue
                if ch == " ":
                    fg = state[0]  # a blank shows only its background
                set_colour(fg, bg)
                out.append(ch)
                col += 1
            out.append("\r\n")
        out.append("\x1b[0m")
        return "".join(out).encode("cp437")

    def text(self):
        lines = ["".join(cell[0] for cell in line).rstrip() for line in self.cells]
        return ("\f" + "".join(line + "\r\n" for line in lines)).encode("cp437")


ANSI_INDEX = [0, 4, 2, 6, 1, 5, 3, 7]  # PC colour number -> ANSI colour number, and back


# --- The screens ----------------------------------------------------------------------------


def welcome(plain):
    c = Canvas(16, plain)
    c.shade_bar(1, 1, WIDTH, FRAME)
    c.put(1, 27, "  Kettlecrest  BBS  ", TEXT_LIT, BLUE)
    word = "KETTLECREST"
    c.big(3, 1 + (WIDTH - big_width(word) + 1) // 2, word, LOGO_ROWS, LOGO_SHADOW)
    bbs_col = 1 + (WIDTH - big_width("BBS") + 1) // 2
    c.big(8, bbs_col, "BBS", BBS_ROWS, LOGO_SHADOW)
    # A copper band through the middle of the BBS letters, from the frame to the letters.
    band_right = bbs_col + big_width("BBS") + 1
    for left, right in ((4, bbs_col - 3), (band_right + 1, WIDTH - 3)):
        c.put(9, left, "▄" * (right - left + 1), YELLOW)
        c.put(10, left, "▀" * (right - left + 1), BROWN)
    c.center(12, "~ where the kettle is always on and the modems never sleep ~", ACCENT)
    c.put(13, 4, "─" * (WIDTH - 6), FRAME)
    c.center_spans(14, [
        ("Node 1", TEXT_LIT), ("  ·  ", FRAME_LIT), ("555-0147", TEXT_LIT), ("  ·  ", FRAME_LIT),
        ("2400 baud", TEXT), ("  ·  ", FRAME_LIT), ("24 hours", TEXT),
        ("  ·  ", FRAME_LIT), ("Sysop: Mabel Thornquist", TEXT)])
    c.center_spans(15, [
        ("Messages", ACCENT), (" · ", FRAME), ("Files", ACCENT), (" · ", FRAME),
        ("Doors", ACCENT), (" · ", FRAME), ("Echo mail", ACCENT), (" · ", FRAME),
        ("New callers welcome", HOTKEY)])
    c.shade_bar(16, 1, WIDTH, FRAME)
    return c


MENU_LEFT = [
    ("M", "Message areas", "12 areas"),
    ("R", "Read new mail", ""),
    ("E", "Enter a message", ""),
    ("B", "Bulletins", "7 new"),
    ("N", "Newsletter", ""),
    ("W", "Who's online", "2 nodes"),
    ("C", "Chat with the sysop", ""),
]
MENU_RIGHT = [
    ("F", "File areas", "31 areas"),
    ("D", "Download", ""),
    ("U", "Upload", ""),
    ("O", "Online games", "9 doors"),
    ("L", "Last ten callers", ""),
    ("S", "Your settings", ""),
    ("G", "Goodbye (log off)", ""),
]


def menu(plain):
    c = Canvas(22, plain)
    c.shade_bar(1, 1, WIDTH, FRAME)
    c.center(1, "  Kettlecrest BBS  ·  Main Menu  ", TEXT_LIT, BLUE)
    c.box(3, 2, 20, 78, FRAME_LIT, title="Choose with a single key")
    # Two columns of commands with a shaded divider between them.
    for row in range(4, 20):
        c.put(row, 40, "░", FRAME)
    for column, heading in ((5, "Messages"), (43, "Files & fun")):
        c.put(4, column, f" {heading:<32}", YELLOW, BLUE)
        c.put(5, column, ("─" if plain else "▀") * 33, BLUE)
    for column, items in ((5, MENU_LEFT), (43, MENU_RIGHT)):
        for n, (key, label, note) in enumerate(items):
            row = 6 + 2 * n
            c.spans(row, column, [("[", FRAME_LIT), (key, HOTKEY), ("]", FRAME_LIT),
                                  (" " + label, TEXT_LIT)])
            if note:
                c.put(row, column + 33 - len(note), note, GREY)
    c.spans(20, 50, [("╡ ", FRAME_LIT), ("?", HOTKEY), (" Help", TEXT), ("  ·  ", FRAME_LIT),
                     ("!", HOTKEY), (" Page sysop", TEXT), (" ╞", FRAME_LIT)])
    c.spans(22, 2, [("Main Menu", ACCENT), (" [", FRAME_LIT), ("M R E B N W C F D U O L S G",
                                                                 HOTKEY),
                    ("]", FRAME_LIT), (" (58 min left)", GREY), (" Command: ", TEXT_LIT)])
    return c


def goodbye(plain):
    c = Canvas(22, plain)
    c.shade_bar(1, 1, WIDTH, FRAME)
    word = "GOODBYE!"
    c.big(3, 1 + (WIDTH - big_width(word) + 1) // 2, word, LOGO_ROWS, LOGO_SHADOW)
    c.fill(9, 9, 18, 71, BLUE)
    c.box(8, 8, 19, 72, LCYAN)
    c.center_spans(10, [("Thanks for calling ", TEXT_LIT), ("Kettlecrest BBS", YELLOW),
                        ("!", TEXT_LIT)])
    c.center(12, "We hope you enjoyed your visit to the board.", TEXT)
    c.center(13, "The kettle stays warm for your next call.", TEXT)
    c.center_spans(15, [("Call again soon", YELLOW), ("  ·  ", LCYAN),
                        ("Node 1: 555-0147", TEXT_LIT), ("  ·  ", LCYAN),
                        ("Node 2: 555-0148", TEXT_LIT)])
    c.center(17, "Sysop: Mabel Thornquist        Co-sysop: Edgar Pennyfeather", LCYAN)
    c.center(21, "Hanging up the line...", GREY)
    c.shade_bar(22, 1, WIDTH, FRAME)
    return c


SCREENS = {"welcome": welcome, "menu": menu, "goodbye": goodbye}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
    for name, draw in SCREENS.items():
        for suffix, picture in ((".ans", draw(False).ansi()), (".asc", draw(True).text())):
            path = os.path.normpath(os.path.join(folder, name + suffix))
            with open(path, "wb") as f:
                f.write(picture)
            print(f"{path}: {len(picture)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
