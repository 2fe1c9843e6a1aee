#!/usr/bin/env python3
"""Draws the 18 piece images as plain PBM files.

Each piece is described as geometry on a 32 x 32 grid (y grows downwards):
a silhouette made of circles, polygons and rectangles, and a few detail
strokes. From these come the three images the board painter combines:

  <X>2  silhouette, black on white (the mask)
  <X>1  silhouette with the detail strokes left white (the tinted body)
  <X>3  the silhouette's edge plus the detail strokes (the black outline)

Run it to rewrite BITMAP_*.pbm, and ../pieceshapes.inc: the same shapes as
C++ data, from which the program draws its smooth pieces at any size.  With --preview FILE.png it
also writes an enlarged picture of all six pieces, composed the way the
board draws them, for both sides on both cell colours.
"""
import math
import os
import struct
import sys
import zlib

N = 32
SS = 4  # supersampling per axis; a pixel is set when half its samples are


# --- shapes: each is a predicate over a point (x, y) ----------------------
# Each also says what it is, so that the same geometry can be written out
# for the program's smooth pieces (emit).

MAX_VALUES = 40  # kMaxShapeValues of pieceshapes.h


def num(v):
    return repr(float(v)) + "f"


class Shape:
    def emit(self):
        """The shape as a C++ initialiser of PieceShape."""
        assert len(self.values) <= MAX_VALUES
        return "{PieceShapeKind::%s, %d, {%s}}" % (self.kind, len(self.values), ", ".join(num(v) for v in self.values))


class rect(Shape):
    kind = "Rect"

    def __init__(self, x0, y0, x1, y1):
        self.values = (x0, y0, x1, y1)

    def __call__(self, x, y):
        x0, y0, x1, y1 = self.values
        return x0 <= x <= x1 and y0 <= y <= y1


class ellipse(Shape):
    kind = "Ellipse"

    def __init__(self, cx, cy, rx, ry):
        self.values = (cx, cy, rx, ry)

    def __call__(self, x, y):
        cx, cy, rx, ry = self.values
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


class circle(ellipse):
    def __init__(self, cx, cy, r):
        super().__init__(cx, cy, r, r)
        self.r = r

    def __call__(self, x, y):
        cx, cy = self.values[0], self.values[1]
        return (x - cx) ** 2 + (y - cy) ** 2 <= self.r * self.r


class polygon(Shape):
    kind = "Polygon"

    def __init__(self, pts):
        self.pts = pts
        self.values = tuple(v for pt in pts for v in pt)

    def __call__(self, x, y):
        pts = self.pts
        hit = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y):
                if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
            j = i
        return hit


class segment(Shape):
    """A stroke of the given width between two points, with round ends."""
    kind = "Stroke"

    def __init__(self, x0, y0, x1, y1, width=1.0):
        self.values = (x0, y0, x1, y1, width)

    def __call__(self, x, y):
        x0, y0, x1, y1, width = self.values
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        half = width / 2.0
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half


class union:
    def __init__(self, *shapes):
        self.shapes = []
        for s in shapes:
            self.shapes.extend(s.shapes if isinstance(s, union) else [s])

    def __call__(self, x, y):
        return any(s(x, y) for s in self.shapes)


def raster(shape):
    img = [[0] * N for _ in range(N)]
    for j in range(N):
        for i in range(N):
            hits = 0
            for sj in range(SS):
                for si in range(SS):
                    if shape(i + (si + 0.5) / SS, j + (sj + 0.5) / SS):
                        hits += 1
            img[j][i] = 1 if hits * 2 >= SS * SS else 0
    return img


# --- the six pieces --------------------------------------------------------

def base():
    # Every piece stands on the same two-step foot on the lower rows.
    return union(rect(5, 26, 27, 29.5), polygon([(7, 26.5), (25, 26.5), (23, 23.5), (9, 23.5)]))


# Strokes lie on pixel centres (x.5) so a 1-unit stroke is one pixel wide.

def pawn():
    sil = union(
        base(),
        polygon([(10.5, 24), (21.5, 24), (19, 16), (13, 16)]),
        ellipse(16, 15.5, 6.5, 1.9),
        circle(16, 10, 5),
    )
    return sil, []


def knight():
    head = polygon([
        (10, 24), (25, 24),           # where the neck meets the foot
        (26, 19), (26, 13), (24, 8),  # back of the neck and mane
        (20.5, 5), (19, 1.5),         # ear
        (16.5, 4.5), (13, 5),         # forehead
        (9, 8.5), (5, 13.5),          # face down to the muzzle
        (4, 17), (6, 19.2),           # nose and chin
        (9.5, 18.7), (12.5, 16),      # jaw
        (14.5, 16.5), (11.5, 21),     # throat curving down to the chest
    ])
    sil = union(base(), head)
    details = [
        circle(12.5, 9.5, 1.3),              # eye
        segment(21.5, 8, 23.5, 13, 1.0),     # mane
        segment(23.5, 13, 23.5, 21.5, 1.0),
        segment(7.5, 15.5, 7.5, 15.5, 1.4),  # nostril
    ]
    return sil, details


def bishop():
    mitre = polygon([
        (16, 4), (20.5, 8), (22.5, 12), (22, 16), (20, 19),
        (12, 19), (10, 16), (9.5, 12), (11.5, 8),
    ])
    sil = union(
        base(),
        polygon([(11.5, 24), (20.5, 24), (18.5, 19), (13.5, 19)]),
        ellipse(16, 20, 6.5, 1.8),
        mitre,
        circle(16, 2.8, 2.3),
    )
    details = [
        segment(12.5, 15, 18.5, 9, 1.2),   # the mitre's slit
        segment(11, 20.5, 21, 20.5, 1.0),  # collar under the mitre
    ]
    return sil, details


def rook():
    sil = union(
        base(),
        rect(9.5, 11, 22.5, 24),
        polygon([(7, 8), (25, 8), (25, 11.5), (23, 13.5), (9, 13.5), (7, 11.5)]),
        rect(7, 3, 11, 8.5), rect(14, 3, 18, 8.5), rect(21, 3, 25, 8.5),
    )
    details = [
        segment(9, 13.5, 23, 13.5, 1.0),      # under the battlements
        segment(10, 18.5, 22, 18.5, 1.0),     # brick courses
        segment(16.5, 13.5, 16.5, 18.5, 0.9),
        segment(12.5, 18.5, 12.5, 23.5, 0.9),
        segment(19.5, 18.5, 19.5, 23.5, 0.9),
    ]
    return sil, details


def crown_body():
    # Shared by queen and king: a flared body on a waist and collar.
    return union(
        polygon([(10, 24), (22, 24), (19.5, 19), (12.5, 19)]),
        ellipse(16, 19.5, 6.5, 1.8),
    )


def queen():
    # A coronet of five points, each tipped with a ball.
    points = [(4.5, 6.8), (9.3, 4), (16, 2.2), (22.7, 4), (27.5, 6.8)]
    crown = polygon([
        (11, 18.5), (21, 18.5), (24.5, 13),
        (28, 8.5), (24, 11), (23, 5.5), (19.5, 10.5), (16, 3.5),
        (12.5, 10.5), (9, 5.5), (8, 11), (4, 8.5), (7.5, 13),
    ])
    balls = [circle(x, y, 1.9) for x, y in points]
    sil = union(base(), crown_body(), crown, *balls)
    details = [
        segment(8.5, 14.5, 23.5, 14.5, 1.0),  # band under the crown
        segment(11, 20.5, 21, 20.5, 1.0),     # collar
    ]
    return sil, details


def king():
    crown = union(
        polygon([(11, 18.5), (21, 18.5), (24.5, 13), (7.5, 13)]),
        circle(10.5, 11.5, 4), circle(21.5, 11.5, 4),  # the two lobes
        ellipse(16, 11, 2.6, 3),
    )
    sil = union(
        base(), crown_body(), crown,
        rect(14.5, 0.5, 17.5, 9), rect(11, 2.5, 21, 5.5),
    )
    details = [
        segment(8.5, 14.5, 23.5, 14.5, 1.0),  # band across the crown
        segment(11, 20.5, 21, 20.5, 1.0),     # collar
    ]
    return sil, details


PIECES = [("P", pawn), ("N", knight), ("B", bishop), ("R", rook), ("Q", queen), ("K", king)]


def variants(make):
    sil_shape, detail_shapes = make()
    sil = raster(sil_shape)
    det = raster(union(*detail_shapes)) if detail_shapes else [[0] * N for _ in range(N)]
    edge = [[0] * N for _ in range(N)]
    for j in range(N):
        for i in range(N):
            if not sil[j][i]:
                continue
            for di, dj in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                a, b = i + di, j + dj
                if not (0 <= a < N and 0 <= b < N) or not sil[b][a]:
                    edge[j][i] = 1
    # Details only count inside the silhouette, so 1 and 3 stay within 2.
    det = [[det[j][i] & sil[j][i] for i in range(N)] for j in range(N)]
    v1 = [[sil[j][i] & (1 - det[j][i]) for i in range(N)] for j in range(N)]
    v3 = [[edge[j][i] | det[j][i] for i in range(N)] for j in range(N)]
    return v1, sil, v3


def write_pbm(path, img, comment):
    with open(path, "w", newline="\n") as f:
        f.write("P1\n# %s\n%d %d\n" % (comment, N, N))
        for row in img:
            f.write(" ".join(str(v) for v in row) + "\n")


NAMES = {"P": "Pawn", "N": "Knight", "B": "Bishop", "R": "Rook", "Q": "Queen", "K": "King"}


def write_shapes(path):
    """The shapes as C++ data, for the program's smooth pieces."""
    out = ["// Written by resources/pieces/make-pieces.py from the shapes that",
           "// the piece images are drawn from; run it again after a change there.",
           ""]
    table = []
    for letter, make in PIECES:
        sil, details = make()
        name = NAMES[letter]
        parts = [("Silhouette", sil.shapes), ("Details", union(*details).shapes if details else [])]
        counts = []
        for part, shapes in parts:
            if shapes:
                out.append("const PieceShape k%s%s[] = {" % (name, part))
                out.extend("    %s," % sh.emit() for sh in shapes)
                out.append("};")
                counts.append(("k%s%s" % (name, part), len(shapes)))
            else:
                counts.append(("nullptr", 0))
        table.append("    {%s, %d, %s, %d}," % (counts[0][0], counts[0][1], counts[1][0], counts[1][1]))
    out.append("")
    out.append("// By piece code minus 1, in the order of \"PNBRQK\".")
    out.append("const PieceDrawing kPieceDrawings[6] = {")
    out.extend(table)
    out.append("};")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


# --- preview ---------------------------------------------------------------

def write_png(path, w, h, rgb_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgb_rows)

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def preview(path, images, scale=4):
    # Six columns of pieces; rows: white on light, white on dark, black on
    # light, black on dark. Cells are 48 px with the 32 px piece inset by 8,
    # as at a 1024-pixel-wide screen, then everything is enlarged.
    cell, inset = 48, 8
    sides = [((255, 255, 128), (192, 192, 192)), ((255, 255, 128), (128, 128, 128)),
             ((255, 0, 0), (192, 192, 192)), ((255, 0, 0), (128, 128, 128))]
    W, H = cell * len(images), cell * len(sides)
    px = [[(0, 0, 0)] * W for _ in range(H)]
    for r, (tint, ground) in enumerate(sides):
        for c, (v1, v2, v3) in enumerate(images):
            for j in range(cell):
                for i in range(cell):
                    colour = ground
                    a, b = i - inset, j - inset
                    if 0 <= a < N and 0 <= b < N:
                        if v2[b][a]:
                            colour = (0, 0, 0)
                        if v1[b][a]:
                            colour = tint
                        if v3[b][a]:
                            colour = (0, 0, 0)
                    px[r * cell + j][c * cell + i] = colour
    rows = []
    for j in range(H * scale):
        src = px[j // scale]
        row = bytearray()
        for i in range(W * scale):
            row.extend(src[i // scale])
        rows.append(row)
    write_png(path, W * scale, H * scale, rows)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    images = []
    for letter, make in PIECES:
        v = variants(make)
        images.append(v)
        for n, img in enumerate(v, start=1):
            write_pbm(os.path.join(here, "BITMAP_%s%d.pbm" % (letter, n)), img,
                      "BITMAP_%s%d, written by make-pieces.py" % (letter, n))
    write_shapes(os.path.join(os.path.dirname(here), "pieceshapes.inc"))
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview(sys.argv[2], images)


if __name__ == "__main__":
    main()
