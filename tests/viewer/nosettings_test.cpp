// The window keeps nothing: a run with the file dialogs (Open, Save As, a
// cancelled Open) leaves the user's home and configuration folders as they
// were. The program starts with both pointed at a fresh folder, before Qt
// reads where they are.
#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/settings.h"
#include "tests/viewer/modalscript.h"
#include "tests/viewer/testsupport.h"

namespace {

QString home;

// Every file and folder under the home folder.
QStringList Everything() {
    QStringList out;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
}

QString QtSettingsFile() { return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(); }

}  // namespace

class NoSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void fileDialogsWriteNothing();
    void viewChoiceGoesWhereItBelongs();
};

void NoSettingsTest::fileDialogsWriteNothing() {
    // Where Qt's dialog would keep its folders, so a write would show.
    QCOMPARE(QtSettingsFile(), home + "/config/QtProject.conf");
    QTemporaryDir dir;
    const QString path = dir.filePath("six.pgn"), copy = dir.filePath("copy.pgn");
    QVERIFY(WriteFile(path, kSixGames));
    WindowFixture f;
    QString startedIn;
    ModalScript script;
    // The user goes to the folder, then picks the file there.
    script
        .Then([&](QWidget* w) {
            if (auto* fd = qobject_cast<QFileDialog*>(w)) fd->setDirectory(dir.path());
            ModalScript::Choose(path)(w);
        })
        .Then(ModalScript::Choose(copy))
        .Then([&](QWidget* w) {
            if (auto* fd = qobject_cast<QFileDialog*>(w)) startedIn = fd->directory().absolutePath();
            ModalScript::Cancel()(w);
        });
    f.MenuItem("&Open...")->trigger();
    QVERIFY(f.WaitForTheFile());
    QCOMPARE(f.w->DataMan.GetGameCount(), 6);
    f.MenuItem("Save &As...")->trigger();
    QVERIFY(f.WaitForTheCopy());
    f.MenuItem("&Open...")->trigger();
    QCOMPARE(script.Seen().size(), size_t(3));
    QVERIFY(!script.Unexpected());
    QVERIFY(QFile::exists(copy));
    // Within the run, the next dialog starts where the last one was left.
    QCOMPARE(startedIn, QDir(dir.path()).absolutePath());
    QCOMPARE(Everything(), QStringList());
    // And settings of the program's own would go where they belong.
    QCOMPARE(QtSettingsFile(), home + "/config/QtProject.conf");
}

// The one choice the program keeps, the View menu's, goes to the desktop's
// place for it, and only when it is made; the next window reads it there.
void NoSettingsTest::viewChoiceGoesWhereItBelongs() {
    const QString file = home + "/config/Kavrin/Kavrin.conf";
    {
        WindowFixture f;
        SetProfileFileForTesting(std::string());
        QVERIFY(!QFile::exists(file));
        f.MenuItem("&Formatted Game Text")->trigger();
        QVERIFY(QFile::exists(file));
        f.MenuItem("Game Text as &Written")->trigger();
    }
    QSettings kept(file, QSettings::IniFormat);
    QCOMPARE(kept.value("View/GameText").toString(), QString("Written"));
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir(home + "/config").rmpath("Kavrin"));
    QCOMPARE(Everything(), QStringList());
}

int main(int argc, char** argv) {
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    home = folder.path();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_STATE_HOME");
    QApplication app(argc, argv);
    NoSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "nosettings_test.moc"
