// Names that try to leave the log folder, name a device, hide, reorder or split, through START
// and STOP, the search, VIEW LOG FILE, the compact total and the first line of a left-over autosave
// file: either refused with the message for it, or stored in exactly one file directly in the log
// folder, with nothing created or changed anywhere else and nothing but that file handed to the
// desktop. Decoys wait where a path-like name would lead.
#include "app_state.h"
#include "compact_state.h"
#include "compact_view.h"
#include "log_scan.h"
#include "session_controller.h"
#include "session_state.h"
#include "session_table.h"
#include "support/app_fixture.h"
#include "support/message_windows.h"
#include "support/wine.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

const QString REQUIRED = QStringLiteral("❌ Log name is required to start!");
const QString INVALID = QStringLiteral("❌ Invalid characters in log name!");
const QString RESERVED = QStringLiteral("❌ Reserved log name!");
const QString TOO_LONG = QStringLiteral("❌ Log name too long!");
const QString NOT_FOUND =
    QStringLiteral("❌ Log file not found! Check the name or press START to create a new log");
const QByteArray DECOY = "01-01-25 10:00:00 | 01-01-25 10:00:07 | TIME: 00:00:07\n";

// Every file under the two temporary folders with a hash of its bytes.
QMap<QString, QByteArray> snapshot(const AppFixture& fixture) {
    QMap<QString, QByteArray> files;
    for (const QString& root : {fixture.home(), fixture.appdata()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QFile file(it.filePath());
            file.open(QIODevice::ReadOnly);
            files[it.filePath()] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
        }
    }
    return files;
}

// The log folder's lock file, which a save leaves there, empty as it must always be.
QString lock_file(const AppFixture& fixture) {
    return QDir(fixture.log_folder()).filePath(".pellomar-lock");
}
QByteArray empty_file_hash() {
    return QCryptographicHash::hash({}, QCryptographicHash::Md5);
}

// Files where "../x", "a/b", "a\b" and a drive or share name would lead if they were taken as
// paths; none of them is a log.
void plant_decoys(const AppFixture& fixture) {
    const QDir logs(fixture.log_folder());
    QDir().mkpath(logs.filePath("a"));
    for (const QString& decoy :
         {logs.filePath("../x.txt"), logs.filePath("a/b.txt"), logs.filePath("a\\b.txt"),
          logs.filePath("../../server/share.txt")}) {
        QDir().mkpath(QFileInfo(decoy).absolutePath());
        QFile file(decoy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(DECOY);
    }
}

QString emoji(int count) {
    return QStringLiteral("🚀").repeated(count);
}

} // namespace

class TestHostileNames : public QObject {
    Q_OBJECT

  private slots:
    void a_hostile_name_is_refused_or_stored_inside_the_log_folder_data() {
        QTest::addColumn<QString>("typed");
        // The file name stored, or empty when START refuses with `refusal`.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("..") << ".." << QString() << REQUIRED;
        QTest::newRow("../x") << "../x" << QString() << INVALID;
        QTest::newRow("a/b") << "a/b" << QString() << INVALID;
        QTest::newRow("a\\b") << "a\\b" << QString() << INVALID;
        QTest::newRow("C:x") << "C:x" << QString() << INVALID;
        QTest::newRow("\\\\server\\share") << "\\\\server\\share" << QString() << INVALID;
        QTest::newRow("CON") << "CON" << QString() << RESERVED;
        QTest::newRow("nul.txt") << "nul.txt" << QString() << RESERVED;
        QTest::newRow("COM1.log") << "COM1.log" << QString() << RESERVED;
        QTest::newRow("a NUL") << QStringLiteral("a") + QChar(0) + "b" << QString() << INVALID;
        QTest::newRow("a tab") << "a\tb" << QString() << INVALID;
#ifdef Q_OS_WIN
        QTest::newRow("75 emoji") << emoji(75) << emoji(75) << QString();
#else
        // 300 bytes: no file system here takes a file name that long.
        QTest::newRow("75 emoji") << emoji(75) << QString() << TOO_LONG;
        QTest::newRow("63 emoji") << emoji(63) << QString() << TOO_LONG;
        QTest::newRow("62 emoji") << emoji(62) << emoji(62) << QString();
        QTest::newRow("61 emoji") << emoji(61) << emoji(61) << QString();
#endif
        QTest::newRow("a right-to-left override")
            << QStringLiteral("\u202Eexe.txt\u202C") << QStringLiteral("\u202Eexe.txt\u202C")
            << QString();
        QTest::newRow("combining marks") << QStringLiteral("Cafe\u0301 a\u0308\u0323")
                                         << QStringLiteral("Cafe\u0301 a\u0308\u0323") << QString();
        QTest::newRow("a leading dot") << ".hidden"
                                       << ".hidden" << QString();
        QTest::newRow("trailing dots and blanks") << "  Work. . ..  "
                                                  << "Work. . " << QString();
    }
    void a_hostile_name_is_refused_or_stored_inside_the_log_folder() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        // NTFS takes 255 UTF-16 units in a name, so Windows stores 75 emoji; beneath Wine the
        // name becomes 300 bytes of UTF-8 on a Linux file system, which allows 255.
        if (qstrcmp(QTest::currentDataTag(), "75 emoji") == 0 && running_under_wine())
            QSKIP("Wine's Linux file system refuses a name Windows takes");
        AppFixture fixture;
        App& app = fixture.start();
        plant_decoys(fixture);
        const auto before = snapshot(fixture);

        app.widgets.category_entry->setText(typed);
        AppFixture::click(app.widgets.start_button);
        if (stored.isEmpty()) {
            QCOMPARE(app.widgets.status_label->text(), refusal);
            QVERIFY(!app.session->running);
            QCOMPARE(snapshot(fixture), before);
        } else {
            QVERIFY(app.session->running);
            fixture.time.advance(5000);
            AppFixture::click(app.widgets.stop_button);
            QVERIFY2(!app.session->running, qPrintable(app.widgets.status_label->text()));
            auto after = snapshot(fixture);
            const QString log = fixture.log_path(stored);
            QVERIFY2(after.remove(log) == 1, qPrintable(log));
            after.remove(QDir(fixture.appdata()).filePath("Pellomar/config.txt"));
            // This computer's record of the sessions it saved.
            after.remove(QDir(fixture.appdata()).filePath("Pellomar/saved-here.txt"));
            QCOMPARE(after.take(lock_file(fixture)), empty_file_hash());
            QCOMPARE(after, before);
            QCOMPARE(fixture.read_log(stored),
                     "05-03-25 14:07:09 | 05-03-25 14:07:14 | TIME: 00:00:05\nTOTAL: 00:00:05\n");
        }
        // The search and VIEW LOG FILE with the name as typed: the stored log or nothing,
        // never a decoy.
        const bool found = !stored.isEmpty() && typed.trimmed() == stored;
        const auto files = snapshot(fixture);
        app.widgets.category_entry->setText(typed);
        AppFixture::click(app.widgets.search_button);
        if (found) {
            QCOMPARE(table_entries(app.widgets.tree).size(), std::size_t(1));
            QCOMPARE(app.widgets.total_label->text(), QString("TOTAL: 00:00:05"));
        } else {
            QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        }
        for (const TableEntry& entry : table_entries(app.widgets.tree))
            QCOMPARE(entry.duration, QString("00:00:05"));
        AppFixture::click(app.widgets.log_button);
        QCOMPARE(fixture.desktop.opened_paths,
                 found ? QStringList{fixture.log_path(stored)} : QStringList{});
        if (!found)
            QCOMPARE(app.widgets.status_label->text(), NOT_FOUND);
        // The compact total of the name as typed: this log's or nothing, never a decoy's.
        enter_compact_view(app);
        fixture.time.advance(500);
        QCOMPARE(app.compact->compact_total_label->text(),
                 QString(found ? "TOTAL: 00:00:05" : "TOTAL: 00:00:00"));
        exit_compact_view(app);
        QCOMPARE(snapshot(fixture), files);
    }

    void a_hostile_first_line_of_the_autosave_file_is_refused_or_stored_inside_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        for (const QString& refused :
             {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
              QStringLiteral("C:x"), QStringLiteral("\\\\server\\share"), QStringLiteral("CON"),
              QStringLiteral("nul.txt"), QStringLiteral("COM1.log"),
              QStringLiteral("a") + QChar(0) + "b", QStringLiteral("a\tb"), QStringLiteral("   "),
              emoji(76)})
            QTest::addRow("%s", qPrintable(refused)) << refused << false;
#ifndef Q_OS_WIN
        QTest::newRow("75 emoji") << emoji(75) << false;
#endif
        // Never made by START, but harmless: a file of that name inside the log folder.
        QTest::newRow("..") << ".." << true;
        QTest::newRow("61 emoji") << emoji(61) << true;
        QTest::newRow("a right-to-left override") << QStringLiteral("\u202Eexe.txt\u202C") << true;
        QTest::newRow("combining marks") << QStringLiteral("Cafe\u0301") << true;
    }
    void a_hostile_first_line_of_the_autosave_file_is_refused_or_stored_inside() {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        AppFixture fixture;
        const QString autosave = QDir(fixture.appdata()).filePath("Pellomar/autosave.txt");
        QVERIFY(QDir().mkpath(QFileInfo(autosave).path()));
        QFile file(autosave);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8() + "\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n");
        file.close();
        App& app = fixture.start();
        plant_decoys(fixture);
        auto before = snapshot(fixture);
        QDialog* window = message_window(app, "recovery_window");
        QVERIFY(window);

        press(window, "save_view_button");
        if (!stored) {
            QCOMPARE(recovery_message(app),
                     QString("❌ Session not recovered: Autosave file names no valid log"));
            QCOMPARE(snapshot(fixture), before);
            QCOMPARE(fixture.desktop.opened_paths, QStringList{});
            return;
        }
        QVERIFY(!message_window(app, "recovery_window"));
        auto after = snapshot(fixture);
        QVERIFY2(after.remove(fixture.log_path(name)) == 1, qPrintable(fixture.log_path(name)));
        QVERIFY(before.remove(autosave) == 1);
        // This computer's record of the sessions it saved.
        QVERIFY(after.remove(QDir(fixture.appdata()).filePath("Pellomar/saved-here.txt")) == 1);
        QCOMPARE(after.take(lock_file(fixture)), empty_file_hash());
        QCOMPARE(after, before);
        QCOMPARE(fixture.desktop.opened_paths, QStringList{fixture.log_path(name)});
        QCOMPARE(QFileInfo(fixture.log_path(name)).absolutePath(), fixture.log_folder());
    }

    void a_76th_character_is_not_typed() {
        AppFixture fixture;
        App& app = fixture.start();
        AppFixture::type(app.widgets.category_entry, QStringLiteral("€").repeated(76));
        QCOMPARE(app.widgets.category_entry->text(), QStringLiteral("€").repeated(75));
        AppFixture::click(app.widgets.start_button);
        fixture.time.advance(1000);
        AppFixture::click(app.widgets.stop_button);
        QVERIFY2(!app.session->running, qPrintable(app.widgets.status_label->text()));
        QCOMPARE(QDir(fixture.log_folder()).entryList(QDir::Files),
                 QStringList{QStringLiteral("€").repeated(75) + ".txt"});
    }

    void names_that_differ_only_in_letter_case_are_separate_logs_here() {
        AppFixture fixture;
        App& app = fixture.start();
        for (const QString& name : {QStringLiteral("Work"), QStringLiteral("work")}) {
            app.widgets.category_entry->setText(name);
            AppFixture::click(app.widgets.start_button);
            fixture.time.advance(name == "Work" ? 2000 : 3000);
            AppFixture::click(app.widgets.stop_button);
        }
#ifdef Q_OS_WIN
        // Windows file names ignore letter case: both names lead to the one file.
        QCOMPARE(fixture.read_log("work"),
                 "05-03-25 14:07:09 | 05-03-25 14:07:11 | TIME: 00:00:02\n"
                 "05-03-25 14:07:11 | 05-03-25 14:07:14 | TIME: 00:00:03\nTOTAL: 00:00:05\n");
        QCOMPARE(load_table_entries(fixture.log_folder(), "work").size(), std::size_t(2));
#else
        QCOMPARE(fixture.read_log("Work"),
                 "05-03-25 14:07:09 | 05-03-25 14:07:11 | TIME: 00:00:02\nTOTAL: 00:00:02\n");
        QCOMPARE(fixture.read_log("work"),
                 "05-03-25 14:07:11 | 05-03-25 14:07:14 | TIME: 00:00:03\nTOTAL: 00:00:03\n");
        QCOMPARE(load_table_entries(fixture.log_folder(), "work").size(), std::size_t(1));
#endif
    }
};

QTEST_MAIN(TestHostileNames)
#include "test_hostile_names.moc"
