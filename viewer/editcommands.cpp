// The Edit menu's copies beside the text box's own: the position on the
// board as FEN, and the game shown as the file holds it.
#include "engine/fen.h"
#include "viewer/vevodozi.h"

// The position is the one the move bar names: other commands may have
// replayed the game elsewhere since it was shown.
void TZelWindow::CMCopyPosition() {
    if (LastMove != -1 && DataMan.IsGameStored(GameBar->GetPosition()))
        Engine.SetPositionToMove(MoveBar->GetPosition());
    char fen[kFenSize];
    WriteFen(Engine.GetPosition(), fen, sizeof fen);
    SetClipboardText(fen);
}

// Header and movetext are one text in the store, as the reader cut it
// from the file: its lines as the file has them, each ended by a line feed.
void TZelWindow::CMCopyGame() {
    if (LastMove == -1) return;
    const char* game = DataMan.GetpHeader(GameBar->GetPosition());
    if (game) SetClipboardText(game);
}
