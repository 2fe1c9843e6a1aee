// The game text as the user reads it in the edit control: wrapped at its
// width with no sideways scrolling, the current half-move's token selected
// and in view, and Ctrl+C copying exactly the characters shown.
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "tests/viewer/testsupport.h"

namespace {

struct Loaded : FileFixture {
    QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(w->GameScore->HWindow); }
};

// One line of legal moves, knights going out and back, of at least n bytes.
QByteArray OneLongLine(int n) {
    QByteArray moves;
    for (int m = 1; moves.size() < n; ++m) moves += QByteArray::number(m) + (m % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
    return moves + "*";
}

}  // namespace

class GameTextTest : public QObject {
    Q_OBJECT

private slots:
    void longLineWraps();
    void currentTokenIsSelected_data();
    void currentTokenIsSelected();
    void copyGivesTheCharactersShown();
    void hugeWordShowsInPieces();
};

// Every token of a 5,000-byte line lies within the control's width, on
// one layout line, so only the vertical bar is needed; the text is the
// file's, with no line break added; the last move is scrolled into view.
void GameTextTest::longLineWraps() {
    Loaded f;
    const QByteArray line = OneLongLine(5000);
    QVERIFY(f.Open("[Event \"Long\"]\n\n" + line + "\n"));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    QPlainTextEdit* edit = f.Edit();
    QCOMPARE(f.w->GameScore->GetText(), line.toStdString() + "\n");
    QCOMPARE(edit->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!edit->horizontalScrollBar()->isVisible());
    QVERIFY(edit->verticalScrollBar()->maximum() > 0);

    QTextDocument* doc = edit->document();
    const QString text = doc->toPlainText();
    const int width = edit->viewport()->width();
    int lines = 0, tokens = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines += b.layout()->lineCount();
    QVERIFY(lines > 20);
    for (qsizetype at = 0; at < text.size();) {
        if (text[at].isSpace()) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const QTextBlock block = doc->findBlock(int(at));
        QTextLayout* layout = block.layout();
        const int from = int(at) - block.position(), to = int(end) - block.position();
        const QTextLine first = layout->lineForTextPosition(from), last = layout->lineForTextPosition(to - 1);
        QVERIFY2(first.isValid() && first.lineNumber() == last.lineNumber(), qPrintable(text.mid(at, end - at)));
        QVERIFY2(first.cursorToX(to) <= width, qPrintable(text.mid(at, end - at)));
        ++tokens;
        at = end;
    }
    QVERIFY(tokens > 1000);

    f.w->HandleEndKeyMsg();
    QVERIFY(edit->textCursor().hasSelection());
    QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
    QVERIFY(edit->verticalScrollBar()->value() > 0);
}

void GameTextTest::currentTokenIsSelected_data() {
    QTest::addColumn<QByteArray>("movetext");
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("token");   // empty: nothing selected
    QTest::addColumn<int>("occurrence");  // which of the token's places in the text shown, from 0
    const QByteArray comments = "1. e4 {e5 is the answer} e5 2. Nf3 {2. Nf3 Nc6 is usual} Nc6 3. Bb5 a6 *";
    QTest::newRow("start") << comments << 0 << "" << 0;
    QTest::newRow("comment shown instead") << comments << 1 << "" << 0;
    QTest::newRow("after a comment naming it") << comments << 2 << "e5" << 1;
    QTest::newRow("after a comment naming both") << comments << 4 << "Nc6" << 1;
    QTest::newRow("first move without a comment") << comments << 5 << "Bb5" << 0;
    // A NAG and a variation, a line break (CR LF in the control), a
    // two-byte letter and a glyph behind the move.
    const QByteArray lines = "1. d4 d5 2. c4 $1 (2. Nf3 Nf6) e6\n3. Nc3 {Sch\xc3\xb6n} Nf6! 4. Bg5 Be7 5. e3 O-O *";
    QTest::newRow("after a variation") << lines << 4 << "e6" << 0;
    QTest::newRow("glyph left out") << lines << 6 << "Nf6" << 1;
    QTest::newRow("second line") << lines << 10 << "O-O" << 0;
    // Not UTF-8 as a whole, for a byte after the token, so read as
    // Windows-1252: the two bytes of a UTF-8 letter are two characters.
    QTest::newRow("Windows-1252") << QByteArray("1. e4 e5 {\xc3\xa9} 2. Nf3 Nc6 {caf\xe9} *") << 3 << "Nf3" << 0;
    // Four bytes of UTF-8, two UTF-16 units.
    QTest::newRow("outside the BMP") << QByteArray("1. e4 {\xf0\x9f\x98\x80} e5 2. Nf3 *") << 2 << "e5" << 0;
    // A promotion whole, its piece with it, and its mark left out.
    const QByteArray promotions = "1. e4 d5 2. exd5 e5 3. dxe6 Qh4 4. exf7+ Kd8 5. fxg8=N Qxh2 6. Rxh2 *";
    QTest::newRow("promotion") << promotions << 9 << "fxg8=N" << 0;
    QTest::newRow("after a promotion") << promotions << 10 << "Qxh2" << 0;
    // The move that cannot be played, as the label shows it.
    QTest::newRow("refused move") << QByteArray("1. e4 e5 2. Nf6 Nc6 0-1") << 3 << "Nf6" << 0;
}

void GameTextTest::currentTokenIsSelected() {
    QFETCH(QByteArray, movetext);
    QFETCH(int, p);
    QFETCH(QString, token);
    QFETCH(int, occurrence);
    Loaded f;
    // Another game first, so the game text is set anew and not kept.
    QVERIFY(f.Open("[Event \"Other\"]\n\n1. e4 *\n\n[Event \"This\"]\n\n" + movetext + "\n"));
    f.Show(2, 1);
    f.Show(2, p);
    QPlainTextEdit* edit = f.Edit();
    const QTextCursor c = edit->textCursor();
    if (token.isEmpty()) {
        QVERIFY(!c.hasSelection());
        return;
    }
    const QString shown = edit->document()->toPlainText();
    QVERIFY(shown.startsWith(QString::fromLatin1(movetext.left(5))));
    qsizetype at = -1;
    for (int k = 0; k <= occurrence; ++k) at = shown.indexOf(token, at + 1);
    QVERIFY(at >= 0);
    QCOMPARE(c.selectionStart(), int(at));
    QCOMPARE(c.selectionEnd(), int(at + token.size()));
    QCOMPARE(QString::fromStdString(f.w->GameScore->GetSelectedText()), token);
    // Back at the start, the mark is gone.
    f.w->HandleHomeKeyMsg();
    QVERIFY(!edit->textCursor().hasSelection());
}

// Ctrl+C puts the selection on the clipboard as shown: wrapping adds no
// line break and a no-break space stays one; with nothing selected the
// clipboard is left alone.
void GameTextTest::copyGivesTheCharactersShown() {
    Loaded f;
    QByteArray line = OneLongLine(2000);
    line.insert(line.indexOf(" Nf6 ") + 4, " {quiet\xc2\xa0start}\n");
    QVERIFY(f.Open("[Event \"Long\"]\n\n" + line + "\n"));
    QVERIFY(f.Activate());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    QTest::keyClick(f.Frame(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("before"));

    f.w->GameScore->SelectBytes(0, std::string::npos);
    QTest::keyClick(f.Frame(), Qt::Key_C, Qt::ControlModifier);
    const QString expected = QString::fromUtf8(line + "\n");
    QVERIFY(expected.contains(QChar(0xA0)));
    QCOMPARE(clipboard->text(), expected);
    QCOMPARE(QString::fromStdString(f.w->GameScore->GetText()), expected);

    // The current move, as Ctrl+C after a step finds it.
    f.w->HandleDownKeyMsg();
    QTest::keyClick(f.Frame(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("Nf3"));
}

// A comment that is one word of 100,000 letters: the game text and the
// comment are shown whole, the word cut into lines the edit control lays
// out at once, and the move after it is still the one selected.
void GameTextTest::hugeWordShowsInPieces() {
    Loaded f;
    const QByteArray word(100000, 'a');
    const QByteArray movetext = "1. e4 {" + word + "} e5 *";
    QVERIFY(f.Open("[Event \"Word\"]\n\n" + movetext + "\n"));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    // The longest stretch of the document shown without a blank or a line break.
    auto longestRun = [&] {
        qsizetype run = 0, longest = 0;
        for (QChar c : f.Edit()->document()->toPlainText())
            longest = std::max(longest, run = c == u' ' || c == u'\n' ? 0 : run + 1);
        return longest;
    };
    QCOMPARE(f.w->GameScore->GetText(), movetext.toStdString() + "\n");
    QVERIFY(longestRun() <= 4096);
    f.w->HandleDownKeyMsg();
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("1. e4"));
    QVERIFY(f.w->GameScore->GetText().find(word.toStdString()) != std::string::npos);
    QVERIFY(longestRun() <= 4096);
    f.w->HandleDownKeyMsg();
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("1...e5"));
    QCOMPARE(f.w->GameScore->GetSelectedText(), std::string("e5"));
    QVERIFY(f.Edit()->viewport()->rect().contains(f.Edit()->cursorRect()));
}

QTEST_MAIN(GameTextTest)
#include "gametext_test.moc"
