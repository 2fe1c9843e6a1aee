// The About and Help boxes as the Help menu shows them: built from their
// data, and closed by their button, Enter, Escape or the close button.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "resources/dialogs.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/platformsupport.h"
#include "tests/viewer/testsupport.h"

namespace {

// Each item other than "&About..." gets the Help template, so a new box needs its own case here.
// The text must match the menu item exactly, since the same string also finds the menu entry.
const DialogTemplate* BoxFor(const QString& item) {
    return FindDialogTemplate(item == "&About..." ? "AboutDialog" : "HelpDialog");
}

}  // namespace

class InfoBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void showTheirData_data();
    void showTheirData();
    void close_data();
    void close();
};

void InfoBoxesTest::showTheirData_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("about") << "&About...";
    QTest::newRow("help") << "&Help...";
}

// The step runs while the box is open and only gathers values; the comparisons wait until the
// command has returned. A QCOMPARE inside the lambda would leave just the lambda on failure, and
// the box would stay open.
void InfoBoxesTest::showTheirData() {
    QFETCH(QString, item);
    const DialogTemplate* t = BoxFor(item);
    QVERIFY(t);
    WindowFixture f;
    QString caption;
    QStringList texts, buttons;
    bool iconShown = false;
    QSize size, expectedSize;
    QStringList unfit;
    ModalScript script;
    script.Then([&](QWidget* box) {
        caption = box->windowTitle();
        // A label with a pixmap counts as the icon, and its text is not collected. The others are
        // listed in child order, which has to match the order of the template's items.
        for (QLabel* l : box->findChildren<QLabel*>()) {
            if (!l->pixmap().isNull())
                iconShown = true;
            else
                texts << l->text();
        }
        for (QPushButton* b : box->findChildren<QPushButton*>()) buttons << b->text();
        QFontMetrics fm(box->font());
        // The template's size is converted through the box itself, so this has to happen before it
        // closes.
        expectedSize = DialogPixels(box, 0, 0, t->w, t->h).size();
        size = box->size();
        // Every text fits its place in the box, wrapped where it is meant
        // to wrap: none is cut short.
        for (QLabel* l : box->findChildren<QLabel*>()) {
            if (!l->pixmap().isNull()) continue;
            QRect room = l->contentsRect();
            // The height of 10000 leaves the wrapped text free to grow downwards, so the result
            // tells how tall it must be at the label's width. A single word too long to wrap shows
            // up as excess width instead.
            QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, l->text());
            if (needed.width() > room.width() || needed.height() > room.height()) unfit << l->text();
        }
        box->close();
    });
    f.MenuItem(item)->trigger();
    QCOMPARE(script.Seen().size(), size_t(1));

    QStringList expectedTexts;
    bool hasIcon = false;
    for (int i = 0; i < t->itemCount; ++i) {
        const DialogItem& d = t->items[i];
        if (d.kind == DialogItemKind::Icon) hasIcon = true;
        // Every other kind is expected as a label, empty texts included, so a dropped blank line
        // fails the comparison too.
        if (d.kind != DialogItemKind::Icon && d.kind != DialogItemKind::PushButton)
            expectedTexts << QString::fromUtf8(d.text);
    }
    QCOMPARE(caption, QString::fromUtf8(t->caption));
    QCOMPARE(texts, expectedTexts);
    QCOMPARE(buttons, QStringList{"OK"});
    QCOMPARE(iconShown, hasIcon);
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(" | ")));
    QCOMPARE(size, expectedSize);
    if (item == "&Help...") {
        QCOMPARE(texts.last(), QString());  // the last line is there, empty
        // The keys beyond the first ones, each named.
        const QString keys = texts.join(' ');
        for (const char* key : {"<home>", "<end>", "<page up>", "<page down>", "wheel", "<ctrl>+\"C\"", "<ctrl>+\"G\"",
                                "<F3>", "<F4>", "<shift>", "View", "<ctrl>+\"L\"", "<esc>"})
            QVERIFY2(keys.contains(key), key);
    }
}

void InfoBoxesTest::close_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("how");
    // Two items by four ways give eight rows. Adding 1 skips the ampersand in the row's name only,
    // as in "Help... enter"; the item column keeps it for the menu lookup.
    for (const char* item : {"&About...", "&Help..."})
        for (const char* how : {"button", "enter", "escape", "close"})
            QTest::newRow(qPrintable(QString("%1 %2").arg(item + 1, how))) << item << how;
}

void InfoBoxesTest::close() {
    QFETCH(QString, item);
    QFETCH(QString, how);
    WindowFixture f;
    bool forced = false;
    ModalScript script;
    script.Then([&](QWidget* box) {
        // Should the way under test not close it, end the box and fail.
        QTimer::singleShot(3000, box, [&forced, box] {
            // Set before the box ends, so the check after the command can tell a forced end from a
            // normal one.
            forced = true;
            static_cast<QDialog*>(box)->done(-1);
        });
        if (how == "button")
            box->findChild<QPushButton*>()->click();
        else if (how == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    f.MenuItem(item)->trigger();
    QCOMPARE(script.Seen().size(), size_t(1));
    QVERIFY(!forced);
    QVERIFY(!QApplication::activeModalWidget());
    // Each command builds a fresh box.
    script.Then([](QWidget* box) { box->close(); });
    // The first step is used up, so the second had to be queued before this, or the box would
    // count as unexpected.
    f.MenuItem(item)->trigger();
    QCOMPARE(script.Seen().size(), size_t(2));
    QVERIFY(!script.Unexpected());
}

QTEST_MAIN(InfoBoxesTest)
#include "infoboxes_test.moc"
