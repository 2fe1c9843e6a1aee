#!/usr/bin/env python3
"""Draws the application icon IDI_ZelApp.xpm.

A yellow knight's head with an olive ear, wearing black sunglasses and
outlined in green, on a blue ground; three pixels at each corner are
transparent. Only the sixteen standard VGA colours are used.
Run it in this folder; with --preview FILE.png it also writes an enlarged
picture of the icon (transparent pixels shown in magenta).
"""
import os
import runpy
import sys
from types import SimpleNamespace

here = os.path.dirname(os.path.abspath(__file__))
# The icon reuses the piece script's rasteriser and PNG writer.
pieces = SimpleNamespace(**runpy.run_path(os.path.join(here, "pieces", "make-pieces.py")))
polygon, circle, ellipse, segment, union, raster = (
    pieces.polygon, pieces.circle, pieces.ellipse, pieces.segment, pieces.union, pieces.raster)

N = 32
COLOURS = {  # key: (xpm colour, preview rgb)
    " ": ("None", (255, 0, 255)),
    ".": ("#000080", (0, 0, 128)),    # blue ground
    "y": ("#FFFF00", (255, 255, 0)),  # head
    "o": ("#808000", (128, 128, 0)),  # ear
    "k": ("#000000", (0, 0, 0)),      # sunglasses
    "g": ("#008000", (0, 128, 0)),    # outline
}

head = polygon([
    (11, 33), (28, 33),           # the neck, cut off by the bottom edge
    (29, 24), (29, 16), (26.5, 9),
    (22.5, 5.5), (20.5, 1),       # ear tip
    (17, 4.5), (13, 5),
    (8, 9), (3.5, 15),
    (2, 20), (4.5, 23),           # muzzle and chin
    (9, 22.5), (13, 19.5),
    (15.5, 20.5), (12.5, 26),
])
ear = polygon([(16.5, 5.5), (20.5, 1), (23, 6), (21, 8)])
glasses = union(
    ellipse(9.3, 12, 2.5, 2.1),
    ellipse(16, 10.9, 2.5, 2.1),
    segment(11.5, 11.4, 13.8, 11, 0.9),  # the bridge
    segment(17.5, 10.5, 22.5, 9.5, 1.1),  # the arm back to the ear
)
nostril = circle(4.6, 19.2, 0.8)


def draw():
    sil = raster(head)
    earpx = raster(ear)
    glasspx = raster(glasses)
    nose = raster(nostril)
    img = [["."] * N for _ in range(N)]
    for j in range(N):
        for i in range(N):
            if not sil[j][i]:
                continue
            c = "y"
            if earpx[j][i]:
                c = "o"
            if glasspx[j][i] or nose[j][i]:
                c = "k"
            for di, dj in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                a, b = i + di, j + dj
                # The neck runs off the bottom edge; no outline there.
                if 0 <= a < N and 0 <= b < N and not sil[b][a]:
                    c = "g"
            img[j][i] = c
    for x, y in ((0, 0), (1, 0), (0, 1)):
        for fx, fy in ((x, y), (N - 1 - x, y), (x, N - 1 - y), (N - 1 - x, N - 1 - y)):
            img[fy][fx] = " "
    return ["".join(r) for r in img]


def write_xpm(path, rows):
    used = [k for k in COLOURS if any(k in r for r in rows)]
    with open(path, "w", newline="\n") as f:
        f.write("/* XPM */\nstatic const char *IDI_ZelApp[] = {\n")
        f.write('"%d %d %d 1",\n' % (N, N, len(used)))
        for k in used:
            f.write('"%s c %s",\n' % (k, COLOURS[k][0]))
        f.write(",\n".join('"%s"' % r for r in rows))
        f.write("\n};\n")


def main():
    rows = draw()
    write_xpm(os.path.join(here, "IDI_ZelApp.xpm"), rows)
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        scale = 12
        out = []
        for r in rows:
            line = bytearray()
            for ch in r:
                line.extend(bytes(COLOURS[ch][1]) * scale)
            out.extend([line] * scale)
        pieces.write_png(sys.argv[2], N * scale, N * scale, out)


if __name__ == "__main__":
    main()
