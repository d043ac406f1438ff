#!/usr/bin/env python3
# The reference for the terminal bytes of a patch-cursor move: an ncurses program (Python's
# curses module) with vdesq's bank screen at 80 x 25, in vdesq's colours, that moves a
# highlight down one name at every key ('q' ends it): the 13 cells vdesq changes for a move
# (the old name, the new one, the patch number on the status line) and the cursor put back.
# 's' switches to another full screen and back: the reference for a change of screen. A resize
# draws the whole screen again: the reference for a full repaint. With --screen FILE it draws
# the screen FILE describes instead (another program's, cell by cell).
import curses
import sys

NAMES = ["BRASS1", "BRASS2", "HORNS ", "TRMPET", "FANFAR", "STRNGS", "VIOLIN", "CELLOS", "ORCHST", "PADSTR",
         "PIANO1", "EPIANO", "CLAVI ", "HRPSCD", "VIBES ", "ORGAN1", "ORGAN2", "CHURCH", "PERCUS", "REEDOR"]


def redraw(scr, draw):
    """After a resize: the whole screen drawn afresh once the window is large enough."""
    rows, columns = scr.getmaxyx()
    scr.clear()
    if rows >= 25 and columns >= 80:
        draw()
    scr.refresh()


def serve(scr, draw, key):
    """Draws the screen, then hands every key but 'q' (the end) and a resize to `key`."""
    draw()
    scr.refresh()
    while True:
        pressed = scr.getch()
        if pressed == ord("q"):
            break
        if pressed == curses.KEY_RESIZE:
            redraw(scr, draw)
        else:
            key(pressed)


def main(scr):
    curses.start_color()
    wide = curses.COLORS >= 256
    # vdesq's pens: the status rows, the window's text, the highlight.
    curses.init_pair(1, 16 if wide else curses.COLOR_BLACK, 248 if wide else curses.COLOR_WHITE)
    curses.init_pair(2, 231 if wide else curses.COLOR_WHITE, 19 if wide else curses.COLOR_BLUE)
    curses.init_pair(3, 227 if wide else curses.COLOR_YELLOW, 124 if wide else curses.COLOR_RED)
    status, text, high = curses.color_pair(1), curses.color_pair(2), curses.color_pair(3)
    at = 0

    def draw():
        scr.addstr(0, 0, " MIDI Channel:  1           Abcdefghijklmnopqrstuvwxyz".ljust(79), status)
        scr.addstr(1, 0, " Hit [ENTER] for menu, [?] for help".ljust(79), status)
        scr.addstr(0, 77, " 1", status)
        scr.addstr(2, 0, "+======[ A ]======+", text)
        for i, name in enumerate(NAMES):
            scr.addstr(3 + i, 0, "| " + name + " | " + name + " |", text)
        scr.addstr(3 + at, 2, NAMES[at], high)
        scr.move(1, 0)

    other = False

    def key(pressed):
        nonlocal at, other
        if pressed == ord("s"):
            # A switch to another full screen and back, as a program opening a view.
            other = not other
            for row in range(25):
                line = ("%02d " % row + ("ENVELOPE " if other else "BANK ") * 10)[:79]
                scr.addstr(row, 0, line, text if other else status)
            scr.refresh()
            return
        scr.addstr(3 + at, 2, NAMES[at], text)
        at = (at + 1) % len(NAMES)
        scr.addstr(3 + at, 2, NAMES[at], high)
        scr.addstr(0, 78, str((at + 1) % 10), status)
        scr.move(1, 0)
        scr.refresh()

    serve(scr, draw, key)


def screen(scr, path):
    """Draws the screen described in `path` (25 lines of 80 cells "FG,BG,HEX" of 256-colour
    numbers and the character's UTF-8 in hex), and again after every resize; 'q' ends it."""
    curses.start_color()
    cells = [[c.split(",") for c in line.split()] for line in open(path)]
    pairs = {}

    def draw():
        for row, line in enumerate(cells):
            for column, (fg, bg, text) in enumerate(line):
                key = (int(fg), int(bg))
                if key not in pairs:
                    pairs[key] = len(pairs) + 1
                    curses.init_pair(pairs[key], key[0], key[1])
                try:
                    scr.addstr(row, column, bytes.fromhex(text).decode(), curses.color_pair(pairs[key]))
                except curses.error:
                    pass  # the last cell: the cursor cannot go past it
        scr.move(1, 0)

    serve(scr, draw, lambda pressed: None)


if len(sys.argv) > 2 and sys.argv[1] == "--screen":
    curses.wrapper(screen, sys.argv[2])
else:
    curses.wrapper(main)
