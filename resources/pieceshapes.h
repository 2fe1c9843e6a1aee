// The pieces as geometry on the 32 x 32 grid of their images (y grows
// downwards): the shapes make-pieces.py draws the 1-bit images from, for
// drawing the pieces smooth at any size.
#pragma once

enum class PieceShapeKind : unsigned char {
    Rect,     // x0, y0, x1, y1
    Ellipse,  // centre x, y, radii x, y
    Polygon,  // x, y of each corner in turn
    Stroke,   // x0, y0, x1, y1, width: a line with round ends
};

constexpr int kMaxShapeValues = 40;

struct PieceShape {
    PieceShapeKind kind;
    int count;  // of values used
    float values[kMaxShapeValues];
};

// A piece is its silhouette, the union of its shapes, in its side's colour
// with an outline of one grid unit and the details (the union of theirs,
// which lie in the silhouette) in black.
struct PieceDrawing {
    const PieceShape* silhouette;
    int silhouetteCount;
    const PieceShape* details;
    int detailCount;
};

// piece: a code from 1 (pawn) to 6 (king).
const PieceDrawing& PieceDrawingOf(int piece);
