// Navigation, the File commands and the error scan: the window's handlers
// for the keys, the bars, the buttons, the menu and the start-up timer.
#include "vevodozi.h"

void TZelWindow::HandleMoveBarMsg() {}
void TZelWindow::HandleGameBarMsg() {}
void TZelWindow::HandleUpKeyMsg() {}
void TZelWindow::HandleDownKeyMsg() {}
void TZelWindow::HandleLeftKeyMsg() {}
void TZelWindow::HandleRightKeyMsg() {}
void TZelWindow::HandleEnterKeyMsg() {}
void TZelWindow::HandleReverseKeyMsg() {}
void TZelWindow::HandleTopKeyMsg() {}
void TZelWindow::HandleReverseMsg() {}
void TZelWindow::HandleNextGameMsg() {}

