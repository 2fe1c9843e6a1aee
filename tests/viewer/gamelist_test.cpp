// The game list as the user meets it: Ctrl+L opens it beside the window
// with a row for each game, the filter keeps the games whose tags hold its
// text, a header click sorts by that column, and Enter or a double click
// shows a game from its start.
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

// Names in both readings of a file, rounds that sort by their numbers, a
// name in a tag name and in movetext, and game 5 faulty.
const char kGames[] =
    "[Event \"Open\"]\n[Round \"10\"]\n[White \"Carlsen, Magnus\"]\n[Black \"Nakamura, Hikaru\"]\n"
    "[Result \"1-0\"]\n[Date \"2019.01.01\"]\n[ECO \"C20\"]\n\n1. e4 e5 1-0\n\n"
    "[Event \"Rapid\"]\n[Round \"9\"]\n[White \"anand\"]\n[Black \"Carlsen, M.\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n"
    "[Event \"Blitz\"]\n[Round \"2\"]\n[White \"M\xc3\xbcller\"]\n\n1. c4 e5 *\n\n"
    "[Event \"Blitz\"]\n[Round \"1\"]\n[White \"M\xfcller\"]\n\n1. Nf3 d5 *\n\n"
    "[Carlsen \"x\"]\n[White \"Zukertort\"]\n\n1. e4 {Carlsen would play} e5 2. Ke3 *\n";

struct ListFixture : FileFixture {
    // Opens the games and the list with Ctrl+L; false when either failed.
    bool OpenList() {
        if (!Open(kGames) || !Activate()) return false;
        QTest::keyClick(Frame(), Qt::Key_L, Qt::ControlModifier);
        if (!w->ListOfGames || !w->ListOfGames->Window() || !w->ListOfGames->Window()->IsShown()) return false;
        table = w->ListOfGames->Window()->HWindow->findChild<QTableView*>();
        filter = w->ListOfGames->Window()->HWindow->findChild<QLineEdit*>();
        return table && filter && QTest::qWaitForWindowExposed(table) && WaitForScans();
    }
    QString Cell(int row, int column) const {
        return table->model()->data(table->model()->index(row, column)).toString();
    }
    // The games of the rows, in order.
    QList<int> Games() const {
        QList<int> games;
        for (int row = 0; row < table->model()->rowCount(); ++row) games << Cell(row, 0).toInt();
        return games;
    }
    // Key by key, each starting the filter afresh; a letter no key gives
    // goes in as an input method puts it.
    void Type(const QString& text) {
        filter->clear();
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(filter, c.toLatin1());
            else
                filter->insert(QString(c));
        }
    }
    void ClickHeader(int column) {
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    QTableView* table = nullptr;
    QLineEdit* filter = nullptr;
};

}  // namespace

class GameListTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithARowForEachGame();
    void filterKeepsGamesWhoseTagsHoldIt_data();
    void filterKeepsGamesWhoseTagsHoldIt();
    void escapeTakesTheFilterBack();
    void headerClickSorts_data();
    void headerClickSorts();
    void enterOrDoubleClickShowsTheGame();
    void faultyGamesAreMarked();
    void anotherFileIsListedAfresh();
};

void GameListTest::opensWithARowForEachGame() {
    ListFixture f;
    QVERIFY(f.OpenList());
    QCOMPARE(f.Games(), (QList<int>{1, 2, 3, 4, 5}));
    QStringList headers;
    for (int c = 0; c < f.table->model()->columnCount(); ++c)
        headers << f.table->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Game", "White", "Black", "Result", "Date", "Event", "Round", "ECO", "Fault"}));
    QStringList first;
    for (int c = 0; c < 9; ++c) first << f.Cell(0, c);
    QCOMPARE(first,
             (QStringList{"1", "Carlsen, Magnus", "Nakamura, Hikaru", "1-0", "2019.01.01", "Open", "10", "C20", ""}));
    // Both readings of a file show the same name.
    QCOMPARE(f.Cell(2, 1), QString::fromUtf8("M\xc3\xbcller"));
    QCOMPARE(f.Cell(3, 1), QString::fromUtf8("M\xc3\xbcller"));
    QVERIFY(f.w->ListOfGames->Window()->HWindow->windowTitle().endsWith("  5 games"));
}

void GameListTest::filterKeepsGamesWhoseTagsHoldIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("games");
    QTest::newRow("a player in either colour") << "carlsen" << QList<int>{1, 2};
    QTest::newRow("in another case, with blanks around") << "  CARLSEN, M " << QList<int>{1, 2};
    QTest::newRow("an accented name, both encodings") << QString::fromUtf8("m\xc3\xbcller") << QList<int>{3, 4};
    QTest::newRow("an event") << "blitz" << QList<int>{3, 4};
    QTest::newRow("a date") << "2019.01" << QList<int>{1};
    QTest::newRow("a tag name is no value") << "event" << QList<int>{};
    QTest::newRow("nor is the movetext") << "would play" << QList<int>{};
    QTest::newRow("nothing: every game") << "" << QList<int>{1, 2, 3, 4, 5};
}

void GameListTest::filterKeepsGamesWhoseTagsHoldIt() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, games);
    ListFixture f;
    QVERIFY(f.OpenList());
    f.Type(typed);
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), games);
    if (!typed.trimmed().isEmpty())
        QVERIFY(
            f.w->ListOfGames->Window()->HWindow->windowTitle().endsWith(QString("  %1 of 5 games").arg(games.size())));
}

// Escape while the filter runs takes it back; once nothing runs, it puts
// the list away.
void GameListTest::escapeTakesTheFilterBack() {
    ListFixture f;
    QVERIFY(f.OpenList());
    f.Type("carlsen");
    QVERIFY(f.w->ListOfGames->Busy());
    QTest::keyClick(f.filter, Qt::Key_Escape);
    QVERIFY(!f.w->ListOfGames->Busy());
    QCOMPARE(f.filter->text(), QString());
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), (QList<int>{1, 2, 3, 4, 5}));
    QVERIFY(f.w->ListOfGames->Window()->IsShown());
    QTest::keyClick(f.table, Qt::Key_Escape);
    QVERIFY(!f.w->ListOfGames->Window()->IsShown());
}

void GameListTest::headerClickSorts_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<int>>("games");
    // Keys in any case of their letters and in either encoding, ties in
    // game order.
    QTest::newRow("white") << "" << 1 << 1 << QList<int>{2, 1, 3, 4, 5};
    QTest::newRow("white, the other way") << "" << 1 << 2 << QList<int>{5, 4, 3, 1, 2};
    QTest::newRow("round by its number; none first") << "" << 6 << 1 << QList<int>{5, 4, 3, 2, 1};
    QTest::newRow("result") << "" << 3 << 1 << QList<int>{3, 4, 5, 2, 1};
    QTest::newRow("game, the other way") << "" << 0 << 2 << QList<int>{5, 4, 3, 2, 1};
    QTest::newRow("round, filtered") << "blitz" << 6 << 1 << QList<int>{4, 3};
}

void GameListTest::headerClickSorts() {
    QFETCH(QString, filter);
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QList<int>, games);
    ListFixture f;
    QVERIFY(f.OpenList());
    if (!filter.isEmpty()) {
        f.Type(filter);
        QVERIFY(f.WaitForScans());
    }
    for (int i = 0; i < clicks; ++i) {
        f.ClickHeader(column);
        QVERIFY(f.WaitForScans());
    }
    QCOMPARE(f.Games(), games);
    QHeaderView* header = f.table->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), clicks % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    // The sort holds when the filter changes.
    f.Type("carlsen");
    QVERIFY(f.WaitForScans());
    QList<int> kept;
    for (int g : games)
        if (g <= 2) kept << g;
    if (filter.isEmpty()) QCOMPARE(f.Games(), kept);
}

// Enter on a row, in the filter line, or a double click: that game from
// its start, the list staying open.
void GameListTest::enterOrDoubleClickShowsTheGame() {
    ListFixture f;
    QVERIFY(f.OpenList());
    f.Show(2, 2);
    f.ClickHeader(1);
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), (QList<int>{2, 1, 3, 4, 5}));

    f.table->setCurrentIndex(f.table->model()->index(4, 0));
    QTest::keyClick(f.table, Qt::Key_Return);
    QCOMPARE(f.w->GameBar->GetPosition(), 5);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);
    QCOMPARE(f.w->MoveLabel->GetText(), std::string("   Start"));
    QCOMPARE(f.w->GameLabel->GetText(), std::string("Game 5"));

    const QPoint at = f.table->visualRect(f.table->model()->index(1, 3)).center();
    QTest::mouseClick(f.table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.table->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(f.w->GameBar->GetPosition(), 1);
    QCOMPARE(f.w->MoveBar->GetPosition(), 0);

    f.Type("zukert");
    QVERIFY(f.WaitForScans());
    QTest::keyClick(f.filter, Qt::Key_Return);
    QCOMPARE(f.w->GameBar->GetPosition(), 5);
    QVERIFY(f.w->ListOfGames->Window()->IsShown());
}

// Once Find Errors has found them, faulty games carry their diagnosis and
// sort first by it.
void GameListTest::faultyGamesAreMarked() {
    ListFixture f;
    QVERIFY(f.OpenList());
    QCOMPARE(f.Cell(4, 8), QString());
    ModalScript script;
    script.Then(ModalScript::Press(QMessageBox::Yes)).Then(ModalScript::Press(QMessageBox::No));
    f.w->CMErrors();
    QVERIFY(f.WaitForScans());
    QVERIFY(!script.Unexpected());
    QCOMPARE(f.Cell(4, 8), QString("White's move 2 illegal"));
    QCOMPARE(f.Cell(0, 8), QString());
    f.ClickHeader(8);
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), (QList<int>{5, 1, 2, 3, 4}));
}

// A file opened under the same name, with the list open and with it put
// away: the list shows the new games, filtered as before.
void GameListTest::anotherFileIsListedAfresh() {
    ListFixture f;
    QVERIFY(f.OpenList());
    f.Type("blitz");
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), (QList<int>{3, 4}));
    QVERIFY(
        f.Open("[Event \"Blitz\"]\n[White \"Tal\"]\n\n1. e4 *\n\n[Event \"Open\"]\n\n1. d4 *\n\n"
               "[Event \"Blitz\"]\n[White \"Petrosian\"]\n\n1. c4 *\n"));
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), (QList<int>{1, 3}));
    QCOMPARE(f.Cell(1, 1), QString("Petrosian"));

    QTest::keyClick(f.table, Qt::Key_Escape);
    QVERIFY(!f.w->ListOfGames->Window()->IsShown());
    // As many games as before, so only the load tells the list is stale.
    QVERIFY(
        f.Open("[Event \"Blitz\"]\n[White \"Smyslov\"]\n\n1. e4 *\n\n[Event \"Open\"]\n\n1. d4 *\n\n"
               "[Event \"Open\"]\n\n1. c4 *\n"));
    QVERIFY(!f.w->ListOfGames->Busy());
    f.w->CMGameList();
    QVERIFY(f.WaitForScans());
    QCOMPARE(f.Games(), (QList<int>{1}));
    QCOMPARE(f.Cell(0, 1), QString("Smyslov"));
}

QTEST_MAIN(GameListTest)
#include "gamelist_test.moc"
