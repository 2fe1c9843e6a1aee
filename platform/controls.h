// Child controls of a window. Each is one Qt widget inside the parent's
// client area, created by the constructor and owned by the parent window:
// the window deletes its controls when it is destroyed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/window.h"

class ScrollBarWidget;
class EditWidget;
class QLabel;
class QPushButton;
class QScrollArea;

// Edit styles the window may add before Create.
enum : long { ES_READONLY = 0x0800 };
// A static's text that does not fit scrolls up and down with a bar of its
// own; the window may add it before Create.
enum : long { WS_VSCROLL = 0x00200000 };

class TControl {
public:
    TControl(TWindow* parent, int id, int x, int y, int w, int h);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Run by the parent's SetupWindow: applies the creation attributes.
    virtual void Create();
    int GetId() const { return Id; }
    // Puts the control at a new place in the parent's client area.
    void MoveWindow(int x, int y, int w, int h);

    HWND HWindow;
    TWindowAttr Attr;

protected:
    void Place(QWidget* widget);
    void Notify(unsigned code);

    TWindow* Parent;
    int Id;
};

// Vertical scroll bar, range 0..100 until set. The parent's child entry for
// the bar runs once when a scroll action ends, after the thumb has moved.
class TScrollBar : public TControl {
public:
    TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool horizontal = false);

    int GetPosition() const;
    void SetPosition(int pos);  // clamped to the range
    void SetRange(int lo, int hi);
    void GetRange(int& lo, int& hi) const;
    void DeltaPos(int delta);  // clamped to the range

private:
    friend class ScrollBarWidget;
    void ActionEnded() { Notify(SB_ENDSCROLL); }
    ScrollBarWidget* bar;
};

// Left-aligned text, wrapped at the control's width. With WS_VSCROLL, a
// new text shows from its top.
class TStatic : public TControl {
public:
    TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, int textLen = 0);
    void Create() override;
    void SetText(const char* text);
    std::string GetText() const;  // as UTF-8

private:
    QLabel* label;
    QScrollArea* scroller = nullptr;
};

// Bordered multi-line edit with a vertical scroll bar. Lines wrap at its
// width between words, and within a word only when it is longer than a
// line, so it never scrolls sideways. A paragraph of more than 32,768
// characters, or a word of more than 4,096, starts a new line there, so
// that text of any shape shows at once; what is read back (the text, the
// selection, a copy) is the text as given.
class TEdit : public TControl {
public:
    TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, int textLen = 0,
          bool multiline = true);
    void Create() override;
    void SetText(const char* text);
    // Adds text at the end, keeping what is there.
    void AppendText(const char* text);
    std::string GetText() const;  // as UTF-8, line breaks as LF
    // How many times SetText and AppendText have run: whoever put text in
    // can tell whether it is still theirs.
    unsigned long TextChanges() const { return changes; }
    // Selects what bytes [from, to) of the text last given to SetText show,
    // and scrolls them into view; from == to selects nothing and puts the
    // caret there. Offsets past the text stop at its end.
    void SelectBytes(size_t from, size_t to);
    std::string GetSelectedText() const;  // as UTF-8, line breaks as LF
    // The selection to the clipboard, as the context menu's Copy puts it;
    // nothing happens when none is selected.
    void Copy();

    // Bytes [from, to) of a text and the colour (0x00BBGGRR) they show in.
    struct ColouredBytes {
        size_t from;
        size_t to;
        unsigned long colour;
    };
    // SetText, the ranges given in their colours and the rest in the
    // control's own. The ranges come in order, each beginning and ending
    // where a character does.
    void SetText(const char* text, const std::vector<ColouredBytes>& colours);
    // SelectBytes, after scrolling byte alsoShow (at or after to) into
    // view, so that it stays in view with the selection where both fit.
    void SelectBytes(size_t from, size_t to, size_t alsoShow);
    // The byte of the text last given to SetText that the last click was
    // on, or npos for a click beside the text. The parent's child entry
    // for the control runs with EN_CLICKED after each click that selected
    // nothing.
    size_t GetClickedByte() const { return clickedByte; }
    static constexpr size_t npos = static_cast<size_t>(-1);
    // Whether no-break spaces go to the clipboard as blanks, and word
    // joiners not at all.
    void SetCopyNoBreakAsBlank(bool blank);
    // Whether text is laid out without shaping where its font needs none:
    // a long paragraph lays out in half the time, without kerning.
    void SetQuickLayout(bool quick);

private:
    friend class EditWidget;
    void Clicked(long long position);
    EditWidget* edit;
    // What SetText showed, and how it was read, for SelectBytes; appended
    // text is not in it.
    std::string bytes;
    bool utf8 = true;
    unsigned long changes = 0;
    size_t clickedByte = npos;
};

// Push button; the parent's child entry runs on each click.
class TButton : public TControl {
public:
    TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault = false);
    std::string GetText() const;

private:
    QPushButton* button;
};
