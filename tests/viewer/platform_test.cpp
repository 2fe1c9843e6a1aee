// The platform layer on its own: controls, routing, timer, repaint,
// focus, boxes, resources and the byte-to-text rule.
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <climits>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/winapi.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/platformsupport.h"

namespace {

// Records what reaches a parent window from its controls, timers and repaints, so that tests can
// compare it with what they did. The constructor ties each control id to a handler; a handler only
// appends or stores one value, and Paint keeps the area it was asked to redraw. A test that needs
// a window builds its own, so the records start empty, then acts on a control through its Qt
// widget or through the wrapper and reads the records.
class TestWindow : public TWindow {
public:
    TestWindow() : TWindow(nullptr, "test") {
        Bar = new TScrollBar(this, 100, 10, 10, 40, 300);
        Label = new TStatic(this, 101, "", 60, 10, 300, 40);
        Edit = new TEdit(this, 102, "", 60, 60, 300, 100);
        Button = new TButton(this, 103, "Go", 60, 170, 80, 24);
        // The string given with each route is the name that shows in RouteLog's lines, so the
        // tests compare against these exact spellings. The label, 101, is left without a route on
        // purpose of routesByKindAndId, which needs an id that nobody answers.
        RouteChild(100, &TestWindow::OnBar, "OnBar");
        RouteChild(102, &TestWindow::OnEdit, "OnEdit");
        RouteChild(103, &TestWindow::OnButton, "OnButton");
        // Id 103 is routed twice, once as a child and once as a command, so a lookup that mixed
        // the two kinds would call the wrong handler and show.
        RouteCommand(103, &TestWindow::OnCommand, "OnCommand");
        RouteMessage(WM_TIMER, &TestWindow::OnTimer, "OnTimer");
        Attr.W = 400;
        Attr.H = 300;
    }
    // Only a paint with a painter behind it counts. invalidateRectRepaintsThatArea compares the
    // last area kept here with the one it asked for.
    void Paint(TDC& dc, PaintInfo& ps) override {
        if (dc.Painter()) paints.push_back(ps.rcPaint);
    }
    // The position is read at the moment of the report, so an entry is what a real parent would
    // have read then, and the number of entries is the number of reports.
    void OnBar() { barPositions.push_back(Bar->GetPosition()); }
    void OnButton() {}
    // LParam carries the notification code, which the click test compares with EN_CLICKED.
    void OnEdit(TMessage& m) { editCodes.push_back(m.LParam); }
    void OnCommand(TMessage& m) { commandWParam = m.WParam; }
    void OnTimer(TMessage& m) { timerIds.push_back(m.WParam); }

    TScrollBar* Bar;
    TStatic* Label;
    TEdit* Edit;
    TButton* Button;
    std::vector<int> barPositions;
    std::vector<int> timerIds;
    std::vector<long> editCodes;
    std::vector<RECT> paints;
    int commandWParam = 0;
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// QtTest runs the private slots as tests, in the order declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot named before the suffix, which then runs once for
// each row.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void bytesShowAsText_data();
    void bytesShowAsText();
    void editAppendsWithoutReset();
    void editColoursByteRanges();
    void editTellsTheClickedByte_data();
    void editTellsTheClickedByte();
    void editShowsLongTextInPieces_data();
    void editShowsLongTextInPieces();
    void scrollBarClampsAndStaysQuiet();
    void scrollBarReportsOncePerAction();
    void routesByKindAndId();
    void timerRepeatsUntilKilled();
    void invalidateRectRepaintsThatArea();
    void nullFocusTakesFocusFromControls();
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void templateDialogCloses_data();
    void templateDialogCloses();
    void fileDialogPath_data();
    void fileDialogPath();
    void inputDialogGivesTheLine_data();
    void inputDialogGivesTheLine();
    void foldCaseReadsAsShown_data();
    void foldCaseReadsAsShown();
    void resourcesByName();
    void screenSizeSeam();
    void cursorShowsAtOnce();
    void clipboardKeepsText();
};

// The rows fix one rule: if all the bytes are valid UTF-8 they are read so, otherwise every byte
// is read as Windows-1252. Line ends come out as a single line feed either way.
void PlatformTest::bytesShowAsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("utf-8") << QByteArray("R\xc3\xa9ti") << QString::fromUtf8("R\xc3\xa9ti");
    // E9 opens a three-byte sequence in UTF-8, but "t" cannot continue it, so the text falls back
    // and the byte reads as the letter e with an acute accent.
    QTest::newRow("latin-1 byte") << QByteArray("R\xe9ti") << QString::fromUtf8("R\xc3\xa9ti");
    QTest::newRow("cp1252 range") << QByteArray("\x93Hi\x94 \x80 \x8a\x9f")
                                  << QString::fromUtf8("\xe2\x80\x9cHi\xe2\x80\x9d \xe2\x82\xac \xc5\xa0\xc5\xb8");
    // Windows-1252 assigns nothing to 81, so the character with the same number is expected
    // instead of a replacement mark or a gap.
    QTest::newRow("cp1252 hole") << QByteArray("\x81") << QString(QChar(0x81));
    // C0 AF would be a slash spelt in two bytes, which UTF-8 forbids. A lenient decoder would show
    // "/"; the rule wants two Windows-1252 characters.
    QTest::newRow("overlong is not utf-8") << QByteArray("\xc0\xaf") << QString::fromUtf8("\xc3\x80\xc2\xaf");
    // C3 A9 alone is valid, but the E9 at the end is not, so the whole text falls back and the
    // first pair shows as two characters. Decoding piece by piece would fail here.
    QTest::newRow("one bad byte decides")
        << QByteArray("\xc3\xa9 \xe9") << QString::fromUtf8("\xc3\x83\xc2\xa9 \xc3\xa9");
    QTest::newRow("line ends") << QByteArray("a\r\nb\nc\rd") << QString("a\nb\nc\nd");
}

void PlatformTest::bytesShowAsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    TestWindow w;
    w.Label->SetText(bytes.constData());
    // GetText returns the text as shown, in UTF-8, not the bytes that were given. The widget is
    // checked as well, so the wrapper cannot pass by merely remembering its input.
    QCOMPARE(QString::fromStdString(w.Label->GetText()), shown);
    QCOMPARE(static_cast<QLabel*>(w.Label->HWindow)->text(), shown);
    w.Edit->SetText(bytes.constData());
    QCOMPARE(static_cast<QPlainTextEdit*>(w.Edit->HWindow)->toPlainText(), shown);
    // A null pointer counts as empty text. The label still holds the row's text at this point, so
    // a call that ignored null would be caught.
    w.Label->SetText(nullptr);
    QCOMPARE(w.Label->GetText(), std::string());
}

void PlatformTest::editAppendsWithoutReset() {
    TestWindow w;
    w.Create();
    w.Edit->SetText("Game 2 No game result\r\n");
    auto* edit = static_cast<QPlainTextEdit*>(w.Edit->HWindow);
    QTextDocument* doc = edit->document();
    // The revision grows with each edit of the same document, so a later, larger number shows that
    // the append went into the text already there.
    int revision = doc->revision();
    w.Edit->AppendText("Game 5 White's move 3 illegal\r\n");
    QCOMPARE(w.Edit->GetText(), std::string("Game 2 No game result\nGame 5 White's move 3 illegal\n"));
    // setPlainText would start the document's history over.
    QVERIFY(doc->revision() > revision);
    QVERIFY(!edit->isReadOnly());
    // The style takes effect on Create, and a second Create has to update the existing widget:
    // edit still points at the one made earlier.
    w.Edit->Attr.Style |= ES_READONLY;
    w.Edit->Create();
    QVERIFY(edit->isReadOnly());
}

// Each character shows in the colour of the range its bytes lie in,
// counted past letters of two and four bytes.
void PlatformTest::editColoursByteRanges() {
    TestWindow w;
    const QByteArray text = "a \xc3\xa9 bb \xf0\x9f\x98\x80 cc dd";
    // Ranges are byte offsets with the end left out, and colours have red in the lowest byte. Here
    // the accented letter is bytes 2 and 3, "bb" is 5 and 6, the four-byte face is 8 to 11, and so
    // "cc" is 13 and 14.
    w.Edit->SetText(text.constData(), {{2, 4, 0x0000FF}, {5, 7, 0x00FF00}, {13, 15, 0xFF0000}});
    auto* edit = static_cast<QPlainTextEdit*>(w.Edit->HWindow);
    QCOMPARE(edit->toPlainText(), QString::fromUtf8(text));
    // What each character of "a \u00e9 bb \U0001F600 cc dd" shows in, by
    // UTF-16 unit: "" for the control's own colour.
    const QStringList expected = {"", "", "red", "", "green", "green", "", "", "", "", "blue", "blue", "", "", ""};
    // The 18 bytes become 15 units: the accented letter shrinks from two bytes to one unit and the
    // face from four to two. "cc" therefore moves from byte 13 to unit 10.
    QCOMPARE(edit->toPlainText().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QTextCursor c(edit->document());
        // A cursor reports the format of the character before it, so character i is read from
        // position i + 1.
        c.setPosition(i + 1);
        const QTextCharFormat f = c.charFormat();
        // A missing foreground property means the control's own colour, which is not the same as
        // black set explicitly. Any other colour gives its name, so a failure says what was found.
        const QString colour = !f.hasProperty(QTextFormat::ForegroundBrush) ? QString()
                               : f.foreground().color() == Qt::red          ? QString("red")
                               : f.foreground().color() == Qt::green        ? QString("green")
                               : f.foreground().color() == Qt::blue         ? QString("blue")
                                                                            : f.foreground().color().name();
        QCOMPARE(colour, expected[i]);
    }
}

// The rows make byte offsets and shown positions differ. In "utf-8" the target is at byte 8 but
// position 5; in "line ends" at byte 8 but position 6, as each CR LF shows as one; in "after a
// pair" at byte 4 but position 2. In "windows-1252" both are 9, since each byte is one character.
void PlatformTest::editTellsTheClickedByte_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("target");  // the first byte of what is clicked
    QTest::newRow("ascii") << QByteArray("1. e4 e5 2. Nf3") << QByteArray("Nf3");
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9 \xf0\x9f\x98\x80 Nf3") << QByteArray("Nf3");
    QTest::newRow("windows-1252") << QByteArray("caf\xe9 \x93x\x94 Nf3") << QByteArray("Nf3");
    QTest::newRow("line ends") << QByteArray("a\r\nb\nc\r\nNf3") << QByteArray("Nf3");
    QTest::newRow("after a pair") << QByteArray("\xf0\x9f\x98\x80Nf3") << QByteArray("Nf3");
}

// A click on a character gives its first byte; the parent hears of it.
void PlatformTest::editTellsTheClickedByte() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, target);
    TestWindow w;
    w.Create();
    w.Show();
    // The click needs real geometry, so the window must be on screen before any rectangle is
    // measured.
    QVERIFY(QTest::qWaitForWindowExposed(w.HWindow->window()));
    w.Edit->SetText(text.constData());
    auto* edit = static_cast<QPlainTextEdit*>(w.Edit->HWindow);
    const qsizetype at = edit->toPlainText().indexOf(QString::fromLatin1(target));
    QVERIFY(at >= 0);
    QTextCursor c(edit->document());
    c.setPosition(int(at));
    // cursorRect gives the caret's place between characters. Taking it before and after the target
    // and clicking halfway lands inside the character, where rounding cannot pick a neighbour.
    const QRect left = edit->cursorRect(c);
    c.setPosition(int(at) + 1);
    const QRect right = edit->cursorRect(c);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint((left.x() + right.x()) / 2, left.center().y()));
    QCOMPARE(w.Edit->GetClickedByte(), size_t(text.indexOf(target)));
    QVERIFY(!edit->textCursor().hasSelection());
    // Below the text: no byte.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, edit->viewport()->height() - 5));
    QCOMPARE(w.Edit->GetClickedByte(), TEdit::npos);
    // The click below the text is reported too, although it has no byte, so the parent must be
    // ready for npos.
    QCOMPARE(w.editCodes, (std::vector<long>{EN_CLICKED, EN_CLICKED}));
}

// Expected counts follow from two limits: a run without blanks is cut at 4,096 units and a
// paragraph at about 32,768. So 10,000 letters give 4,096 + 4,096 + 1,808, three blocks, and the
// 42,000 units of words give two.
void PlatformTest::editShowsLongTextInPieces_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("appendFrom");  // the rest goes through AppendText; -1: none
    QTest::addColumn<int>("blocks");      // as shown
    const QByteArray words = QByteArray("abcde ").repeated(7000);
    QTest::newRow("one word") << QByteArray(10000, 'a') << -1 << 3;
    // The run has to be counted across the append. Starting afresh at byte 3,000 would put the
    // first cut at 7,096 and leave two blocks instead of three.
    QTest::newRow("a word appended in two") << QByteArray(10000, 'a') << 3000 << 3;
    // The cut falls on the second half of the face, so it goes after it.
    QTest::newRow("outside the BMP") << QByteArray(4095, 'a') + "\xf0\x9f\x98\x80" + QByteArray(5000, 'a') << -1 << 3;
    QTest::newRow("a paragraph of words") << words << -1 << 2;
    // The blank-free run is 9,002 units with its braces and makes three blocks, the words make two
    // and the last line one: six in all.
    QTest::newRow("words, a blank-free run, CR LF")
        << "1. e4 {" + QByteArray(9000, 'a') + "} e5\r\n" + words + "\r\n2. Nf3 *" << -1 << 6;
    // The limits hold for a paragraph, not for the whole text: these 60,000 bytes get no extra
    // cuts. The one block above 10,000 is the empty one after the last line feed.
    QTest::newRow("short lines stay") << QByteArray("abcde\n").repeated(10000) << -1 << 10001;
}

// A long paragraph or word is shown as lines of bounded length, and all
// that is read back (the text, a selection, a copy) is the text given.
void PlatformTest::editShowsLongTextInPieces() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, appendFrom);
    QFETCH(int, blocks);
    TestWindow w;
    w.Create();
    auto* edit = static_cast<QPlainTextEdit*>(w.Edit->HWindow);
    if (appendFrom < 0) {
        w.Edit->SetText(bytes.constData());
    } else {
        w.Edit->SetText(bytes.left(appendFrom).constData());
        w.Edit->AppendText(bytes.mid(appendFrom).constData());
    }
    const QString given = QString::fromUtf8(bytes).replace("\r\n", "\n");
    // The text read back must not contain the cuts, while the block count below proves that they
    // were made.
    QCOMPARE(QString::fromStdString(w.Edit->GetText()), given);
    QTextDocument* doc = edit->document();
    QCOMPARE(doc->blockCount(), blocks);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        // The paragraph limit has room for one full run on top, so a cut need not fall exactly at
        // 32,768.
        QVERIFY(text.size() <= 32768 + 4096);
        qsizetype run = 0, longest = 0;
        // A blank sets run back to 0 and any other character adds one; longest keeps the highest
        // value that run has reached in this block.
        for (QChar c : text) longest = std::max(longest, run = c == u' ' ? 0 : run + 1);
        // In UTF-16 units: the two of a character outside the BMP stay together.
        QVERIFY2(longest <= 4096 + 1, qPrintable(QString::number(longest)));
        QVERIFY(text.isEmpty() || !text.back().isHighSurrogate());
    }
    // A selection across every cut, by the bytes of the text given.
    if (appendFrom < 0) {
        // The selection starts ten bytes past the first "a" and stops three bytes before the end,
        // so both ends lie inside the text and the cuts between them.
        const qsizetype from = bytes.indexOf('a') + 10, to = bytes.size() - 3;
        w.Edit->SelectBytes(size_t(from), size_t(to));
        const QString part = QString::fromUtf8(bytes.mid(from, to - from)).replace("\r\n", "\n");
        QCOMPARE(QString::fromStdString(w.Edit->GetSelectedText()), part);
        // Emptied first, so that text left by an earlier row cannot pass for the result of Copy.
        QGuiApplication::clipboard()->clear();
        w.Edit->Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), part);
        // And a token after the last cut alone.
        w.Edit->SelectBytes(size_t(bytes.size() - 3), size_t(bytes.size() - 1));
        QCOMPARE(w.Edit->GetSelectedText(), bytes.mid(bytes.size() - 3, 2).toStdString());
    }
}

// Every change here comes from code, and the last check wants no report for any of them: only the
// user's own actions are told to the parent.
void PlatformTest::scrollBarClampsAndStaysQuiet() {
    TestWindow w;
    // The start values lie outside the expected range, so GetRange must write both. 0 to 100 is
    // what a bar has before anyone sets a range.
    int lo = -1, hi = -1;
    w.Bar->GetRange(lo, hi);
    QCOMPARE(lo, 0);
    QCOMPARE(hi, 100);
    w.Bar->SetPosition(150);
    QCOMPARE(w.Bar->GetPosition(), 100);
    w.Bar->SetPosition(-5);
    QCOMPARE(w.Bar->GetPosition(), 0);
    w.Bar->DeltaPos(-1);
    QCOMPARE(w.Bar->GetPosition(), 0);
    w.Bar->DeltaPos(INT_MAX);
    QCOMPARE(w.Bar->GetPosition(), 100);
    // Narrowing the range moves the position with it, here from 100 down to 5. The huge step down
    // that follows stops at the new lower end, 1, not at 0.
    w.Bar->SetRange(1, 5);
    QCOMPARE(w.Bar->GetPosition(), 5);
    w.Bar->DeltaPos(INT_MIN);
    QCOMPARE(w.Bar->GetPosition(), 1);
    QVERIFY(w.barPositions.empty());
}

void PlatformTest::scrollBarReportsOncePerAction() {
    TestWindow w;
    w.Create();
    w.Show();
    QVERIFY(QTest::qWaitForWindowExposed(w.HWindow->window()));
    auto* bar = static_cast<QScrollBar*>(w.Bar->HWindow);

    // The parts of the bar are asked of the style, so the clicks land correctly whatever the
    // theme's layout.
    QTest::mouseClick(bar, Qt::LeftButton, {}, SubControl(bar, QStyle::SC_ScrollBarAddLine).center());
    QCOMPARE(w.barPositions, std::vector<int>{1});

    // A page is ten lines by default: from 1 the position goes to 11, and the line up below brings
    // it to 10.
    QTest::mouseClick(bar, Qt::LeftButton, {}, SubControl(bar, QStyle::SC_ScrollBarAddPage).center());
    QCOMPARE(w.barPositions, (std::vector<int>{1, 11}));

    QTest::mouseClick(bar, Qt::LeftButton, {}, SubControl(bar, QStyle::SC_ScrollBarSubLine).center());
    QCOMPARE(w.barPositions, (std::vector<int>{1, 11, 10}));

    // Held down, the arrow repeats; the window still hears once, at release.
    QPoint down = SubControl(bar, QStyle::SC_ScrollBarAddLine).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, down);
    // One press alone moves from 10 to 11, so passing 12 proves the repeat. The wait runs the
    // event loop, and the next line shows that no report came meanwhile.
    QTRY_VERIFY(w.Bar->GetPosition() > 12);
    QCOMPARE(w.barPositions.size(), size_t(3));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, down);
    QCOMPARE(w.barPositions.size(), size_t(4));
    QCOMPARE(w.barPositions.back(), w.Bar->GetPosition());

    // Dragging the thumb to the bottom of the groove.
    w.Bar->SetPosition(0);
    QPoint thumb = SubControl(bar, QStyle::SC_ScrollBarSlider).center();
    QRect groove = SubControl(bar, QStyle::SC_ScrollBarGroove);
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    // The event is built by hand to carry the held left button. Its point lies 20 pixels below the
    // groove, so the thumb surely reaches the end, 100.
    QMouseEvent move(QEvent::MouseMove, QPointF(thumb.x(), groove.bottom() + 20),
                     bar->mapToGlobal(QPointF(thumb.x(), groove.bottom() + 20)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QCOMPARE(w.barPositions.size(), size_t(4));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(thumb.x(), groove.bottom() + 20));
    QCOMPARE(w.barPositions.size(), size_t(5));
    QCOMPARE(w.barPositions.back(), 100);
}

void PlatformTest::routesByKindAndId() {
    TestWindow w;
    w.Create();
    // The log must exist before the click, or the first line would be lost.
    RouteLog routed(&w);
    QTest::mouseClick(static_cast<QPushButton*>(w.Button->HWindow), Qt::LeftButton);
    QVERIFY(w.DispatchCommand(103));
    QCOMPARE(w.commandWParam, 103);
    // Both calls return false for a different reason: 101 has no route at all, while 100 has one
    // as a child but none as a command. Neither may leave a line in the log.
    QVERIFY(!w.DispatchChild(101, BN_CLICKED));
    QVERIFY(!w.DispatchCommand(100));
    QCOMPARE(routed.Lines(), (QStringList{"Child 103 OnButton", "Command 103 OnCommand"}));
}

void PlatformTest::timerRepeatsUntilKilled() {
    TestWindow w;
    RouteLog routed(&w);
    // A null window gets no timer and the result 0; a successful call returns the id it was given.
    QCOMPARE(SetTimer(nullptr, 1, 10), 0u);
    QCOMPARE(SetTimer(w.HWindow, 7, 10), 7u);
    QTRY_VERIFY(w.timerIds.size() >= 2);
    QVERIFY(KillTimer(w.HWindow, 7));
    // The second call finds no timer 7 any more and has to say so.
    QVERIFY(!KillTimer(w.HWindow, 7));
    // The wait is five periods long, so a timer still alive would add entries.
    size_t seen = w.timerIds.size();
    QTest::qWait(50);
    QCOMPARE(w.timerIds.size(), seen);
    QCOMPARE(w.timerIds.front(), 7);
    QCOMPARE(routed.Lines().front(), QString("Message %1 OnTimer").arg(WM_TIMER));
}

void PlatformTest::invalidateRectRepaintsThatArea() {
    TestWindow w;
    w.Create();
    w.Show();
    QVERIFY(QTest::qWaitForWindowExposed(w.HWindow->window()));
    // Lets the paints from showing the window arrive before the list is cleared; a late one could
    // be taken for the answer to InvalidateRect.
    QTest::qWait(20);
    w.paints.clear();
    RepaintLog repaints;
    RECT r{20, 40, 68, 88};
    QVERIFY(InvalidateRect(w.HWindow, &r, false));
    QVERIFY(!InvalidateRect(nullptr, &r, false));
    // The request is logged during the call, while the paint comes later from the event loop,
    // hence the direct check here and the wait below. One entry also shows that the call with a
    // null window was not logged.
    QCOMPARE(repaints.Rects().size(), size_t(1));
    QVERIFY(SameRect(repaints.Rects()[0].rect, r));
    QVERIFY(!repaints.Rects()[0].erase);
    QTRY_VERIFY(!w.paints.empty());
    QVERIFY(SameRect(w.paints.back(), r));
}

void PlatformTest::nullFocusTakesFocusFromControls() {
    TestWindow w;
    w.Create();
    w.Show();
    QWidget* frame = w.HWindow->window();
    frame->activateWindow();
    // Qt gives keyboard focus only within the active window, so the SetFocus checks would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(frame));
    SetFocus(w.Edit->HWindow);
    QTRY_COMPARE(GetFocus(), w.Edit->HWindow);
    HWND previous = SetFocus(nullptr);
    QCOMPARE(previous, w.Edit->HWindow);
    QWidget* now = QApplication::focusWidget();
    // Focus may be nowhere, or on the window itself, which is not its own ancestor. It must not be
    // on any control inside.
    QVERIFY(!now || !w.HWindow->isAncestorOf(now));

    // A box over the window keeps its focus, as when the window repaints
    // behind it.
    QDialog box(frame);
    auto* line = new QLineEdit(&box);
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    line->setFocus();
    QTRY_COMPARE(GetFocus(), static_cast<QWidget*>(line));
    // The call still returns the holder of the focus, but here it must leave it in place: the line
    // belongs to another window.
    QCOMPARE(SetFocus(nullptr), static_cast<QWidget*>(line));
    QCOMPARE(GetFocus(), static_cast<QWidget*>(line));
}

void PlatformTest::messageBoxAnswers_data() {
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("result");
    QTest::newRow("ok, stop") << unsigned(MB_OK | MB_ICONSTOP) << int(QMessageBox::Ok) << int(QMessageBox::Critical)
                              << int(IDOK);
    QTest::newRow("yes") << unsigned(MB_YESNO | MB_ICONEXCLAMATION) << int(QMessageBox::Yes)
                         << int(QMessageBox::Warning) << int(IDYES);
    QTest::newRow("no") << unsigned(MB_YESNO | MB_ICONEXCLAMATION) << int(QMessageBox::No) << int(QMessageBox::Warning)
                        << int(IDNO);
    QTest::newRow("ok, information") << unsigned(MB_OK | MB_ICONINFORMATION) << int(QMessageBox::Ok)
                                     << int(QMessageBox::Information) << int(IDOK);
}

void PlatformTest::messageBoxAnswers() {
    QFETCH(unsigned, flags);
    QFETCH(int, press);
    QFETCH(int, icon);
    QFETCH(int, result);
    QString text, caption;
    int shownIcon = -1;
    bool hasNo = false;
    ModalScript answer;
    // MessageBox does not return until it is answered, so the answer has to be queued before the
    // call.
    answer.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return;
        text = box->text();
        caption = box->windowTitle();
        shownIcon = box->icon();
        hasNo = box->button(QMessageBox::No) != nullptr;
        box->button(QMessageBox::StandardButton(press))->click();
    });
    QCOMPARE(MessageBox(nullptr, "Are you sure?", "Error checking is slow", flags), result);
    QCOMPARE(text, QString("Are you sure?"));
    QCOMPARE(caption, QString("Error checking is slow"));
    QCOMPARE(shownIcon, icon);
    // The No button is expected exactly in the rows that ask for MB_YESNO; a plain OK box must not
    // have one.
    QCOMPARE(hasNo, (flags & MB_YESNO) != 0);
}

void PlatformTest::templateDialogCloses_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // A push button closes the dialog with its own id as the result, hence 2 for the second button
    // and 1 for the first.
    QTest::newRow("second button") << "click 2" << 2;
    QTest::newRow("enter on first button") << "enter" << 1;
    QTest::newRow("escape") << "escape" << int(IDCANCEL);
    QTest::newRow("close button") << "close" << int(IDCANCEL);
}

void PlatformTest::templateDialogCloses() {
    QFETCH(QString, how);
    QFETCH(int, result);
    static const DialogItem items[] = {
        {DialogItemKind::PushButton, 1, 113, 6, 24, 14, "OK"},
        {DialogItemKind::PushButton, 2, 113, 24, 24, 14, "Other"},
        {DialogItemKind::Icon, -1, 20, 6, 16, 16, "IDI_ZelApp"},
        {DialogItemKind::TextCentreBorder, -1, 7, 39, 141, 19, "Reads chess games."},
        {DialogItemKind::TextLeft, -1, 10, 31, 205, 8, ""},
    };
    // The size, 155 by 96, and the items' places are in dialog units, not pixels. The last number
    // is the count of items and must follow the array.
    static const DialogTemplate tmpl = {"T", "Box", 71, 25, 155, 96, false, items, 5};
    int argc = 1;
    char arg0[] = "t";
    char* argv[] = {arg0, nullptr};
    TApplication app("test", argc, argv);
    TestWindow w;
    QRect okRect, okExpected;
    QSize size, sizeExpected;
    bool iconShown = false;
    ModalScript answer;
    answer.Then([&](QWidget* modal) {
        // The expected pixels are worked out from the open dialog itself, with the same numbers as
        // the template, so the test does not depend on one screen or font.
        okExpected = DialogPixels(modal, 113, 6, 24, 14);
        sizeExpected = DialogPixels(modal, 0, 0, 155, 96).size();
        size = modal->size();
        auto buttons = modal->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->text() == "OK") okRect = b->geometry();
        for (QLabel* l : modal->findChildren<QLabel*>())
            if (!l->pixmap().isNull()) iconShown = true;
        if (how == "click 2") {
            for (QPushButton* b : buttons)
                if (b->text() == "Other") b->click();
        } else if (how == "enter") {
            // The key goes to the dialog, not to a button, so this checks that Enter reaches the
            // first button as the default.
            QTest::keyClick(modal, Qt::Key_Return);
        } else if (how == "escape") {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else {
            modal->close();
        }
    });
    QCOMPARE(app.ExecDialog(new TDialog(&w, &tmpl)), result);
    QCOMPARE(okRect, okExpected);
    QCOMPARE(size, sizeExpected);
    QVERIFY(iconShown);
    // Without a template there is nothing to show: the result is -1 at once, and no scripted
    // answer is queued for it.
    QCOMPARE(app.ExecDialog(new TDialog(&w, nullptr)), -1);
}

void PlatformTest::fileDialogPath_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("accept");
    QTest::newRow("open") << int(SD_FILEOPEN) << true;
    QTest::newRow("open cancelled") << int(SD_FILEOPEN) << false;
    QTest::newRow("save as") << int(SD_FILESAVE) << true;
}

void PlatformTest::inputDialogGivesTheLine_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");  // afterwards
    QTest::newRow("typed over, enter") << "enter" << int(IDOK) << QString::fromUtf8("M\xc3\xbcller");
    QTest::newRow("escape") << "escape" << int(IDCANCEL) << "old";
    QTest::newRow("close button") << "close" << int(IDCANCEL) << "old";
}

// The string passed in is both the first text and the result. It changes only on OK; Escape and
// the close button must leave "old" in it.
void PlatformTest::inputDialogGivesTheLine() {
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(QString, text);
    TestWindow w;
    w.Create();
    QString caption, prompt, selected;
    ModalScript script;
    script.Then([&](QWidget* box) {
        caption = box->windowTitle();
        // The texts of all labels are joined, so a label too many would spoil the comparison.
        for (QLabel* l : box->findChildren<QLabel*>()) prompt += l->text();
        auto* line = box->findChild<QLineEdit*>();
        // Read before anything is typed: the old line must come up selected, so that typing
        // replaces it.
        if (line) selected = line->selectedText();
        // With no line to type in, the box is closed anyway, so the test fails instead of waiting
        // forever.
        if (!line || how == "close") {
            box->close();
        } else if (how == "escape") {
            QTest::keyClick(line, Qt::Key_Escape);
        } else {
            // Typing replaces the selected line.
            line->insert(QString::fromUtf8("M\xc3\xbcller"));
            QTest::keyClick(line, Qt::Key_Return);
        }
    });
    std::string line = "old";
    QCOMPARE(TInputDialog(&w, "Go to Game", "Game number (1 to 1,200) or text to find:", line).Execute(), result);
    QCOMPARE(QString::fromStdString(line), text);
    QCOMPARE(caption, QString("Go to Game"));
    QCOMPARE(prompt, QString("Game number (1 to 1,200) or text to find:"));
    QCOMPARE(selected, QString("old"));
}

void PlatformTest::foldCaseReadsAsShown_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("folded");  // UTF-8
    QTest::newRow("ascii") << QByteArray("Carlsen, M.") << QByteArray("carlsen, m.");
    QTest::newRow("utf-8") << QByteArray("M\xc3\x9cLLER") << QByteArray("m\xc3\xbcller");
    QTest::newRow("latin-1 byte") << QByteArray("M\xdcLLER") << QByteArray("m\xc3\xbcller");
    // These bytes are capitals only when read as Windows-1252, so the text must be decoded before
    // it is folded; the result is UTF-8 in every row.
    QTest::newRow("cp1252 range") << QByteArray("\x8a\x8c") << QByteArray("\xc5\xa1\xc5\x93");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void PlatformTest::foldCaseReadsAsShown() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, folded);
    // Only the n bytes given are read.
    QByteArray more = bytes + "XYZ";
    QCOMPARE(QByteArray::fromStdString(FoldCase(more.constData(), static_cast<size_t>(bytes.size()))), folded);
}

void PlatformTest::fileDialogPath() {
    QFETCH(int, mode);
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString chosen = dir.filePath(mode == SD_FILEOPEN ? "games.pgn" : "copy.pgn");
    // An open dialog accepts only a file that exists, so one is made. For saving the name stays
    // free, which also avoids a question about overwriting.
    if (mode == SD_FILEOPEN) {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Event \"x\"]\n\n1. e4 *\n");
    }
    // The path goes in as a pattern, which becomes the first name filter, and comes out as the
    // chosen file. After a cancel it must still hold the pattern, so a copy is kept.
    std::string path = QFile::encodeName(dir.filePath("*.pgn")).toStdString();
    std::string given = path;
    QStringList filters, selected;
    bool saving = false;
    ModalScript answer;
    answer.Then([&](QWidget* modal) {
        auto* fd = qobject_cast<QFileDialog*>(modal);
        if (!fd) return;
        filters = fd->nameFilters();
        saving = fd->acceptMode() == QFileDialog::AcceptSave;
        if (!accept) {
            fd->reject();
            return;
        }
        // Should the name not take, or accept() complain, close up and fail.
        QTimer::singleShot(3000, fd, [fd] {
            if (QWidget* m = QApplication::activeModalWidget(); m && m != fd) m->close();
            fd->reject();
        });
        // As a user types it: selectFile leaves a focused name field alone.
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        if (!name) return;
        name->setText(chosen);
        selected = fd->selectedFiles();
        // accept() is protected in QFileDialog but public in QDialog. The cast only gets past the
        // access check: the call is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(fd)->accept();
    });
    TestWindow w;
    TFileDialog dialog(&w, mode, path);
    int r = dialog.Execute();
    QVERIFY(!filters.isEmpty());
    QCOMPARE(filters.first(), QString("*.pgn"));
    QCOMPARE(saving, mode == SD_FILESAVE);
    if (accept) QCOMPARE(selected, QStringList{chosen});
    QCOMPARE(r, accept ? int(IDOK) : int(IDCANCEL));
    QCOMPARE(QString::fromStdString(path), accept ? chosen : QString::fromStdString(given));
}

void PlatformTest::resourcesByName() {
    HBITMAP bmp = LoadBitmap("BITMAP_N1");
    QVERIFY(bmp);
    int width = 0, height = 0;
    GetBitmapSize(bmp, width, height);
    QCOMPARE(width, 32);
    QCOMPARE(height, 32);
    QVERIFY(DeleteObject(bmp));
    // An unknown name and a null one both give a null handle, and deleting a null handle reports
    // failure, so callers can test the result.
    QVERIFY(!LoadBitmap("BITMAP_X9"));
    QVERIFY(!LoadBitmap(nullptr));
    QVERIFY(!DeleteObject(nullptr));
    HICON icon = LoadIcon("IDI_ZelApp");
    QVERIFY(icon);
    QVERIFY(DestroyIcon(icon));
    QVERIFY(!LoadIcon("IDI_Missing"));
}

void PlatformTest::screenSizeSeam() {
    HDC dc = GetDC(nullptr);
    SetScreenSizeForTesting(640, 480);
    QCOMPARE(GetDeviceCaps(dc, HORZRES), 640);
    QCOMPARE(GetDeviceCaps(dc, VERTRES), 480);
    // Zero by zero brings back the real screen. The size set above is not tied to this DC, so
    // leaving it would reach later tests.
    SetScreenSizeForTesting(0, 0);
    QSize real = QGuiApplication::primaryScreen()->size();
    QCOMPARE(GetDeviceCaps(dc, HORZRES), real.width());
    QCOMPARE(GetDeviceCaps(dc, VERTRES), real.height());
    ReleaseDC(nullptr, dc);
}

void PlatformTest::cursorShowsAtOnce() {
    // The override cursor belongs to the whole application, so the test first makes sure that
    // nothing was left set.
    QVERIFY(!QApplication::overrideCursor());
    SetCursor(LoadCursor(IDC_WAIT));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // SetCursor returns the cursor before it. The arrow stands for no override at all, so controls
    // can show their own cursors again.
    QCOMPARE(SetCursor(LoadCursor(IDC_ARROW)), HCURSOR(IDC_WAIT));
    QVERIFY(!QApplication::overrideCursor());
    // Setting the arrow twice must do no harm, though there is no override left to take away.
    SetCursor(LoadCursor(IDC_ARROW));
    QVERIFY(!QApplication::overrideCursor());
}

void PlatformTest::clipboardKeepsText() {
    QVERIFY(SetClipboardText("Game 2 No game result at move 40\r\nGame 5 R\xe9ti\r\n"));
    // Unlike the controls, the clipboard keeps CR LF as given. The single byte E9 still goes
    // through the byte-to-text rule and comes back as two bytes of UTF-8.
    QCOMPARE(GetClipboardText(), std::string("Game 2 No game result at move 40\r\nGame 5 R\xc3\xa9ti\r\n"));
}

QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
