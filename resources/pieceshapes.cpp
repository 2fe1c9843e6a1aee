/*
 * Looks up piece drawings by code.
 */
#include "resources/pieceshapes.h"

#include <cassert>

namespace {

#include "resources/pieceshapes.inc"

}  // namespace

const PieceDrawing& PieceDrawingOf(int piece) {
    assert(piece >= 1 && piece <= 6);
    // Code 6 reads entry 5.
    return kPieceDrawings[piece - 1];
}
