// Where the files go, on every system, and which Documents folder holds the logs.
#include "storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;

// Feeds storage_locations() its folders and a platform flag as plain arguments, so the rules of
// each system can be checked on any one of them. locations() works on path strings alone,
// the_documents_folder() needs real files in a temporary home because existing logs sway the
// choice, and the last test goes through the process environment. A slot ending in _data fills the
// table for the slot of the same name, which Qt Test runs once per row.
class TestStorage : public QObject {
    Q_OBJECT

  private slots:
    void locations_data() {
        QTest::addColumn<QString>("appdata");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("appdata_folder");
        QTest::newRow("APPDATA wins on Windows") << "/h/AppData/Roaming"
                                                 << "" << true << "/h/AppData/Roaming/Pellomar";
        // Both variables are set here, so the row fixes the order between them: /data wins over
        // /xdg although the windows flag is false.
        QTest::newRow("APPDATA wins elsewhere too") << "/data"
                                                    << "/xdg" << false << "/data/Pellomar";
        QTest::newRow("the XDG config folder stands in for APPDATA")
            << ""
            << "/xdg" << false << "/xdg/Pellomar";
        QTest::newRow("without either, ~/.config") << ""
                                                   << "" << false << "/h/.config/Pellomar";
        // The XDG rules accept absolute paths alone, so "cfg" must give the same result as an
        // empty variable and not a folder relative to the working directory.
        QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
            << ""
            << "cfg" << false << "/h/.config/Pellomar";
    }
    void locations() {
        QFETCH(QString, appdata);
        QFETCH(QString, xdg);
        QFETCH(bool, windows);
        QFETCH(QString, appdata_folder);
        const auto locations = storage_locations("/h", "/h/Documents", appdata, xdg, windows);
        // A failed QVERIFY returns from the slot, which keeps the lines below from dereferencing
        // an empty result.
        QVERIFY(locations);
        QCOMPARE(locations->BASE_FOLDER, QString("/h/Documents/Pellomar"));
        QCOMPARE(locations->LOG_FOLDER, QString("/h/Documents/Pellomar/Pellomar_Logs"));
        QCOMPARE(locations->APPDATA_FOLDER, appdata_folder);
        QCOMPARE(locations->AUTOSAVE_FILE, appdata_folder + "/autosave.txt");
        QCOMPARE(locations->CONFIG_FILE, appdata_folder + "/config.txt");
    }

    void windows_without_appdata_has_no_place() {
        // With the windows flag set, neither the XDG folder nor ~/.config stands in for an empty
        // APPDATA: the result is empty although /xdg is given.
        QVERIFY(!storage_locations("/h", "/h/Documents", "", "/xdg", true));
    }

    // Which Pellomar folder holds the logs, with Documents at another place than home/Documents
    // (redirected, synced, or named in the desktop's language).
    void the_documents_folder_data() {
        QTest::addColumn<QString>("documents");
        QTest::addColumn<QStringList>("files"); // below home, made before the choice
        QTest::addColumn<QString>("base");
        const QString old_log = "Documents/Pellomar/Pellomar_Logs/Work.txt";
        const QString new_log = "Dokumente/Pellomar/Pellomar_Logs/Work.txt";
        QTest::newRow("the system's Documents folder, nothing anywhere yet")
            << "Dokumente" << QStringList{} << "Dokumente/Pellomar";
        QTest::newRow("no Documents folder from the system: home/Documents")
            << "" << QStringList{} << "Documents/Pellomar";
        // Here the system names Dokumente, but Work.txt lies under Documents, so the base stays
        // Documents/Pellomar and the user's logs are not lost from view.
        QTest::newRow("logs at the old place only are kept there")
            << "Dokumente" << QStringList{old_log} << "Documents/Pellomar";
        QTest::newRow("logs at both places: the system's folder")
            << "Dokumente" << QStringList{old_log, new_log} << "Dokumente/Pellomar";
        QTest::newRow("logs at the new place only")
            << "Dokumente" << QStringList{new_log} << "Dokumente/Pellomar";
        // The old log folder exists but holds just notes.md, so the folder's existence alone must
        // not tip the choice.
        QTest::newRow("an old Pellomar folder without logs is left behind")
            << "Dokumente" << QStringList{"Documents/Pellomar/Pellomar_Logs/notes.md"}
            << "Dokumente/Pellomar";
        QTest::newRow("the same folder both ways")
            << "Documents" << QStringList{old_log} << "Documents/Pellomar";
    }
    void the_documents_folder() {
        QFETCH(QString, documents);
        QFETCH(QStringList, files);
        QFETCH(QString, base);
        QTemporaryDir home;
        const QDir dir(home.path());
        for (const QString& file : files) {
            // Opening a file for writing does not make its parent folders, so they are made first.
            QVERIFY(dir.mkpath(QFileInfo(dir.filePath(file)).path()));
            QFile made(dir.filePath(file));
            // Opening creates the file and leaves it empty, so in these rows a log counts by its
            // place and name, not by its contents.
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        // An empty cell must arrive as an empty string, because dir.filePath("") would name the
        // home folder itself.
        const auto locations = storage_locations(
            home.path(), documents.isEmpty() ? QString() : dir.filePath(documents), "/data", "",
            false);
        QVERIFY(locations);
        QCOMPARE(locations->BASE_FOLDER, dir.filePath(base));
        QCOMPARE(locations->LOG_FOLDER, dir.filePath(base + "/Pellomar_Logs"));
    }

#ifndef Q_OS_WIN
    // The desktop's own name for Documents, as its user folders file gives it.
    void the_xdg_documents_folder_is_read_from_the_user_folders_file() {
        QTemporaryDir home;
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, a difference the restoring below relies on.
        const QByteArray saved_home = qgetenv("HOME");
        const QByteArray saved_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        QVERIFY(QDir(home.path()).mkpath(".config"));
        QVERIFY(QDir(home.path()).mkpath("Dokumente"));
        QFile dirs(home.filePath(".config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        // Closing flushes the buffered line to disk, where the lookup reads it.
        dirs.close();
        const auto locations = storage_locations_from_environment();
        qputenv("HOME", saved_home);
        // Putting back an empty value would leave the variable defined where it was unset before.
        if (saved_config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_config);
        QVERIFY(locations);
        QCOMPARE(locations->LOG_FOLDER, home.filePath("Dokumente/Pellomar/Pellomar_Logs"));
    }
#endif
};

// No GUI application is made, so these tests need no display.
QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
