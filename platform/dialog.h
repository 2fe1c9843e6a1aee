// Modal boxes: dialogs built from a DialogTemplate, the file dialog and
// message boxes. Run a TDialog through TApplication::ExecDialog.
#pragma once

#include <string>

#include "platform/dialogtemplate.h"
#include "platform/wintypes.h"

class QDialog;
class TWindow;

class TDialog {
public:
    // A null template gives a dialog that fails to run (Execute returns -1).
    TDialog(TWindow* parent, const DialogTemplate* tmpl);
    virtual ~TDialog();
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;

    // Shows the box modally; returns the id it was closed with: a push
    // button's id, IDOK for Enter without a focused button, IDCANCEL for
    // Escape or the close button.
    virtual int Execute();

    HWND HWindow;  // the box while it exists

protected:
    explicit TDialog(TWindow* parent);
    QDialog* dialog;
    TWindow* Parent;
};

// Open (SD_FILEOPEN) or save-as (SD_FILESAVE) dialog. path comes in as the
// suggested name or a filter such as "*.pgn" and, on IDOK, goes out as the
// full path of the chosen file. It keeps nothing once the program ends:
// the folder it was left in is where the next one of the run starts.
class TFileDialog : public TDialog {
public:
    TFileDialog(TWindow* parent, int templateId, std::string& path);
    ~TFileDialog() override;
    int Execute() override;

private:
    std::string& path;
    int templateId;
};

// One line of input under a prompt, with OK and Cancel. text comes in as
// the line's first content, selected, and on IDOK goes out as typed, in
// UTF-8; Escape and the close button give IDCANCEL and leave it.
class TInputDialog : public TDialog {
public:
    TInputDialog(TWindow* parent, const char* caption, const char* prompt, std::string& text);
    int Execute() override;

private:
    std::string& text;
};

// Returns IDOK, IDYES or IDNO.
int MessageBox(HWND owner, const char* text, const char* caption, unsigned flags);
