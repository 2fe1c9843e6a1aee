// The text box's formatted view as the user reads it: the move list with
// the current move marked and kept in view with its comment, comments and
// variations in their colours, a click on a move going there, the clocks
// beside the move label, and the choice of view kept between runs.
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <cstring>

#include "engine/engine.h"
#include "tests/viewer/testsupport.h"

namespace {

struct Listed : FileFixture {
    Listed() { MenuItem("&Formatted Game Text")->trigger(); }
    explicit Listed(const KeptChoices& kept) : FileFixture(kept) {}
    QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(w->GameScore->HWindow); }
    // The characters shown, no-break spaces kept.
    QString Shown() const { return Edit()->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'); }
    QString Selected() const { return Edit()->textCursor().selectedText(); }
    // The colour the character at position shows in; "" for the control's own.
    QString ColourAt(int position) const {
        QTextCursor c(Edit()->document());
        c.setPosition(position + 1);
        const QTextCharFormat f = c.charFormat();
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString();
    }
    // Clicks the middle of the character at position, as a user does.
    void ClickAt(int position) {
        QTextCursor c(Edit()->document());
        c.setPosition(position);
        const QRect left = Edit()->cursorRect(c);
        c.setPosition(position + 1);
        const QRect right = Edit()->cursorRect(c);
        QTest::mouseClick(Edit()->viewport(), Qt::LeftButton, {},
                          QPoint((left.x() + right.x()) / 2, left.center().y()));
    }
    bool InView(int position) const {
        QTextCursor c(Edit()->document());
        c.setPosition(position);
        return Edit()->viewport()->rect().contains(Edit()->cursorRect(c));
    }
};

constexpr char kAnnotated[] =
    "[Event \"Annotated\"]\n\n"
    "{A quiet start} 1. e4 $1 e5 2. Nf3 {The knight\ncomes out} Nc6 (2... d6 {Philidor} (2... Nf6)) "
    "3. Bb5 a6 $6 1-0\n";

// The moves with their numbers, no-break spaces holding each number to its
// move and a glyph to the move it judges.
const QString kAnnotatedList = QString::fromUtf8(
    "A quiet start 1.\u00a0e4! e5 2.\u00a0Nf3 The knight comes out 2...\u00a0Nc6 (2...\u00a0d6 Philidor "
    "(2...\u00a0Nf6)) 3.\u00a0Bb5 a6?! 1-0");

}  // namespace

class FormattedTextTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheMoveList();
    void marksTheCurrentMove_data();
    void marksTheCurrentMove();
    void keepsTheMoveAndItsCommentInView();
    void wrapsBetweenMoves();
    void keepsMovesGlyphsAndResultsWhole();
    void clickGoesToTheMove();
    void clocksBesideTheLabel_data();
    void clocksBesideTheLabel();
    void writtenViewIsTheFilesText();
    void choiceKeptBetweenRuns();
};

void FormattedTextTest::showsTheMoveList() {
    Listed f;
    // Another game shown first, from its start by its comment: nothing of
    // its colours goes over to the next.
    QVERIFY(f.Open(QByteArray("[Event \"Other\"]\n\n{A word first} 1. d4 d5 *\n\n") + kAnnotated));
    f.Show(1, 0);
    f.Show(2, 1);
    QVERIFY(f.MenuItem("&Formatted Game Text")->isChecked());
    QVERIFY(!f.MenuItem("Game Text as &Written")->isChecked());
    QCOMPARE(f.Shown(), kAnnotatedList);
    const QString shown = f.Shown();
    // Comments in their colour, a variation lighter, the main line plain.
    const QString comment = f.ColourAt(int(shown.indexOf("knight")));
    const QString variation = f.ColourAt(int(shown.indexOf("d6")));
    QVERIFY(!comment.isEmpty());
    QVERIFY(!variation.isEmpty());
    QVERIFY(comment != variation);
    QCOMPARE(f.ColourAt(int(shown.indexOf("A quiet"))), comment);
    QCOMPARE(f.ColourAt(int(shown.indexOf("Nf6"))), variation);
    QVERIFY(f.ColourAt(int(shown.indexOf("Philidor"))) != comment);
    for (const char* plain : {"e4", "Nc6", "3.", "a6?!", "1-0"})
        QCOMPARE(f.ColourAt(int(shown.indexOf(plain))), QString());
    // Ctrl+C copies the blanks as blanks.
    f.w->GameScore->SelectBytes(0, std::string::npos);
    f.w->GameScore->Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(kAnnotatedList).replace(QChar(0xA0), u' '));
}

void FormattedTextTest::marksTheCurrentMove_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("label");
    QTest::newRow("start") << 0 << ""
                           << "   Start";
    QTest::newRow("white's move") << 1 << "e4"
                                  << "1. e4";
    QTest::newRow("after a comment") << 4 << "Nc6"
                                     << "2...Nc6";
    QTest::newRow("after a variation") << 5 << "Bb5"
                                       << "3. Bb5";
    QTest::newRow("last") << 6 << "a6"
                          << "3...a6";
}

void FormattedTextTest::marksTheCurrentMove() {
    QFETCH(int, p);
    QFETCH(QString, selected);
    QFETCH(QString, label);
    Listed f;
    QVERIFY(f.Open(QByteArray("[Event \"Other\"]\n\n1. d4 *\n\n") + kAnnotated));
    f.Show(2, 3);
    f.Show(2, p);
    QCOMPARE(f.Selected(), selected);
    QCOMPARE(QString::fromStdString(f.w->MoveLabel->GetText()), label);
    QCOMPARE(f.Shown(), kAnnotatedList);
    f.w->HandleCopyKeyMsg();
    if (!selected.isEmpty()) QCOMPARE(QGuiApplication::clipboard()->text(), selected);
}

// Stepping through a game with a long comment at every tenth move: the
// current move is in view at each step, and so is the end of its comment
// where both fit, coming in from either side.
void FormattedTextTest::keepsTheMoveAndItsCommentInView() {
    QByteArray game = "[Event \"Long\"]\n\n";
    for (int m = 1; m <= 100; ++m) {
        game += QByteArray::number(m) + (m % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
        if (m % 10 == 0) game += "{The knights go back to where they stood, and the game goes on as before.} ";
    }
    game += "*\n";
    Listed f;
    QVERIFY(f.Open(game));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    for (int p : {20, 120, 200, 40, 1}) {
        f.Show(1, p);
        const QTextCursor c = f.Edit()->textCursor();
        QVERIFY(f.InView(c.selectionStart()));
        QVERIFY(f.InView(c.selectionEnd()));
        if (p % 20 == 0) {
            const int end = int(f.Shown().indexOf("as before.", c.selectionEnd())) + 10;
            QVERIFY2(f.InView(end), qPrintable(QString::number(p)));
        }
    }
    QVERIFY(f.Edit()->verticalScrollBar()->maximum() > 0);
}

// Every number shares its line with its move, and no move is split.
void FormattedTextTest::wrapsBetweenMoves() {
    QByteArray game = "[Event \"Long\"]\n\n";
    for (int m = 1; m <= 300; ++m) game += QByteArray::number(m) + (m % 2 ? ". Nf3 Nf6 " : ". Ng1 Ng8 ");
    game += "*\n";
    Listed f;
    QVERIFY(f.Open(game));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    QTextDocument* doc = f.Edit()->document();
    QCOMPARE(doc->blockCount(), 1);
    const QTextBlock block = doc->begin();
    QTextLayout* layout = block.layout();
    QVERIFY(layout->lineCount() > 5);
    const QString text = block.text();
    int units = 0;
    for (qsizetype at = text.indexOf(u'.'); at >= 0; at = text.indexOf(u'.', at + 1)) {
        qsizetype start = at;
        while (start > 0 && text[start - 1].isDigit()) --start;
        qsizetype end = at + 1;
        while (end < text.size() && text[end] == QChar(0xA0)) ++end;
        while (end < text.size() && text[end] != u' ') ++end;
        QCOMPARE(layout->lineForTextPosition(int(start)).lineNumber(),
                 layout->lineForTextPosition(int(end - 1)).lineNumber());
        ++units;
    }
    QCOMPARE(units, 300);
    QCOMPARE(f.Edit()->horizontalScrollBar()->maximum(), 0);
}

// Castling, a NAG of two signs and a drawn result hold hyphens, slashes
// and signs the text layout would break a line at: at any width each
// stays whole on its line, and a copy of the move is the move's text.
void FormattedTextTest::keepsMovesGlyphsAndResultsWhole() {
    QByteArray game = "[Event \"Castles\"]\n\n1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. O-O $18 O-O $19 ";
    for (int m = 5; m <= 150; ++m) {
        const QByteArray n = QByteArray::number(m);
        game += m % 2 ? n + ". Ne1 Ne8 (" + n + ". O-O-O $19 O-O-O $18) " : n + ". Nf3 Nf6 ";
    }
    game += "1/2-1/2\n";
    Listed f;
    QVERIFY(f.Open(game));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    const QSize size = f.Frame()->size();
    for (int narrower : {0, 7, 19, 31, 53}) {
        f.Frame()->resize(size.width() - narrower, size.height());
        QTest::qWait(20);
        const QTextBlock block = f.Edit()->document()->begin();
        QTextLayout* layout = block.layout();
        QVERIFY(layout->lineCount() > 5);
        const QString text = block.text();
        // Lines break only at the blanks between the pieces of the list.
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = text.indexOf(u' ', at);
            if (end < 0) end = text.size();
            QVERIFY2(layout->lineForTextPosition(int(at)).lineNumber() ==
                         layout->lineForTextPosition(int(end - 1)).lineNumber(),
                     qPrintable(QString("%1 px narrower: %2").arg(narrower).arg(text.mid(at, end - at))));
            at = end + 1;
        }
    }
    QClipboard* clipboard = QApplication::clipboard();
    for (int p : {7, 8}) {
        f.Show(1, p);
        QTest::keyClick(f.Frame(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("O-O"));
    }
}

// A click on a main-line move goes to the position after it, as the keys
// would; on a variation's move or beside the text nothing changes and the
// mark stays.
void FormattedTextTest::clickGoesToTheMove() {
    Listed f;
    QVERIFY(f.Open(kAnnotated));
    QVERIFY(QTest::qWaitForWindowExposed(f.Frame()));
    f.Show(1, 1);
    const QString shown = f.Shown();
    f.ClickAt(int(shown.indexOf("Nc6")) + 1);
    QCOMPARE(f.w->MoveBar->GetPosition(), 4);
    QCOMPARE(f.w->LastMove, 4);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("2...Nc6"));
    QCOMPARE(f.w->Engine.GetPosition().board[42], static_cast<short>(KNIGHT));  // c6
    QCOMPARE(f.Selected(), QString("Nc6"));
    // The number belongs to its move.
    f.ClickAt(int(shown.indexOf("3.")));
    QCOMPARE(f.w->MoveBar->GetPosition(), 5);
    QCOMPARE(f.Selected(), QString("Bb5"));

    const View before = Look(f);
    for (const char* elsewhere : {"d6", "Nf6", "Philidor", "quiet", "1-0"}) {
        f.ClickAt(int(shown.indexOf(elsewhere)));
        QVERIFY2(Look(f) == before, elsewhere);
        QCOMPARE(f.Selected(), QString("Bb5"));
    }
    // Far below the text.
    QTest::mouseClick(f.Edit()->viewport(), Qt::LeftButton, {}, QPoint(5, f.Edit()->viewport()->height() - 5));
    QVERIFY(Look(f) == before);
    QCOMPARE(f.Selected(), QString("Bb5"));
}

void FormattedTextTest::clocksBesideTheLabel_data() {
    QTest::addColumn<QByteArray>("movetext");
    QTest::addColumn<int>("p");
    QTest::addColumn<QString>("label");
    const QByteArray online =
        "1. e4 {[%clk 0:25:00]} 1... c5 {[%clk 0:24:58.4]} 2. Nf3 {[%clk 0:24:55]} 2... d6 {[%clk 0:24:03.5]} "
        "3. d4 {[%clk 0:24:50.1]} 0-1";
    QTest::newRow("start") << online << 0 << "   Start";
    QTest::newRow("white's first") << online << 1 << "1. e4   White 0:25:00";
    QTest::newRow("both") << online << 4 << "2...d6   White 0:24:55  Black 0:24:03.5";
    QTest::newRow("last") << online << 5 << "3. d4   White 0:24:50.1  Black 0:24:03.5";
    const QByteArray evals = "1. e4 { [%eval 0.17] [%clk 0:03:00] } 1... e5 { [%eval #-2] [%clk 0:02:59] } *";
    QTest::newRow("eval") << evals << 1 << "1. e4   White 0:03:00  +0.17";
    QTest::newRow("mate") << evals << 2 << "1...e5   White 0:03:00  Black 0:02:59  -#2";
    QTest::newRow("engine") << QByteArray("1. d4 {+0.20/15 0.073s} Nf6 {book} *") << 1 << "1. d4   +0.20/15";
    QTest::newRow("none") << QByteArray("1. d4 {book} Nf6 {a reply} *") << 2 << "1...Nf6";
}

void FormattedTextTest::clocksBesideTheLabel() {
    QFETCH(QByteArray, movetext);
    QFETCH(int, p);
    QFETCH(QString, label);
    Listed f;
    QVERIFY(f.Open("[Event \"Clocks\"]\n\n" + movetext + "\n"));
    f.Show(1, p);
    QCOMPARE(QString::fromStdString(f.w->MoveLabel->GetText()), label);
}

// The written view shows the file's movetext, or the comment at the move,
// as the program always did; back in the formatted view the list returns.
void FormattedTextTest::writtenViewIsTheFilesText() {
    Listed f;
    QVERIFY(f.Open(kAnnotated));
    f.Show(1, 3);
    f.MenuItem("Game Text as &Written")->trigger();
    QVERIFY(f.MenuItem("Game Text as &Written")->isChecked());
    QVERIFY(!f.MenuItem("&Formatted Game Text")->isChecked());
    QCOMPARE(f.w->GameScore->GetText(), std::string("The knight\ncomes out\n"));
    f.Show(1, 5);
    QCOMPARE(f.w->GameScore->GetText(), std::string(kAnnotated + std::strlen("[Event \"Annotated\"]\n\n")));
    QCOMPARE(f.Selected(), QString("Bb5"));
    // A click there changes nothing.
    const View before = Look(f);
    f.ClickAt(int(f.Shown().indexOf("Nc6")));
    QVERIFY(Look(f) == before);
    f.MenuItem("&Formatted Game Text")->trigger();
    QCOMPARE(f.Shown(), kAnnotatedList);
    QCOMPARE(f.Selected(), QString("Bb5"));
}

// The view chosen is the one the next run starts in; a missing or broken
// file of choices gives the formatted view.
void FormattedTextTest::choiceKeptBetweenRuns() {
    QTemporaryDir folder;
    const WindowFixture::KeptChoices kept{folder.path()};
    {
        Listed first(kept);
        QVERIFY(first.MenuItem("&Formatted Game Text")->isChecked());
        first.MenuItem("Game Text as &Written")->trigger();
    }
    {
        Listed second(kept);
        QVERIFY(second.MenuItem("Game Text as &Written")->isChecked());
        QVERIFY(second.Open(kAnnotated));
        second.Show(1, 5);
        QCOMPARE(second.Selected(), QString("Bb5"));
        QVERIFY(second.Shown().startsWith("{A quiet start}"));
        second.MenuItem("&Formatted Game Text")->trigger();
    }
    {
        Listed third(kept);
        QVERIFY(third.MenuItem("&Formatted Game Text")->isChecked());
    }
    const QString file = folder.filePath("Kavrin.conf");
    QVERIFY(QFile::exists(file));
    for (const QByteArray& broken : {QByteArray("\x01\xff[[[=\n\x00\x00"), QByteArray("[View]\nGameText=Other\n")}) {
        QVERIFY(WriteFile(file, broken));
        Listed again(kept);
        QVERIFY(again.MenuItem("&Formatted Game Text")->isChecked());
    }
}

QTEST_MAIN(FormattedTextTest)
#include "formattedtext_test.moc"
