// The autosave file on its own: the four lines as written, and what reading one back accepts.
#include "autosave_file.h"
#include "log_store_error.h"
#include "support/log_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Writes, reads and removes autosave files in a fresh temporary folder for each test and compares
// exact bytes, field values and error reasons. A good file must give its name, times, duration and
// note back; a bad one must end in a LogStoreError. Reading takes the log folder as well as the
// file, because a name that no new log may take still passes while a log of that name lies there.
// PROJECT is the shared sample, and its duration fits its times: 14:07:09 to 15:12:09 is 01:05:00.
const AutosaveRecord PROJECT{"Project", "05-03-25 14:07:09", "05-03-25 15:12:09", "01:05:00"};

} // namespace

// Qt Test runs the private slots in order. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once for each row.
class TestAutosaveFile : public QObject {
    Q_OBJECT

  private slots:
    void written_as_four_lines_replacing_the_old_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath("autosave.txt");
        // The old file has 62 bytes and the new record 53, so a write over the old bytes without
        // cutting the rest would leave a tail and fail the comparison.
        write_bytes(path, "a much longer file that was there before\nwith\nmany\nlines\nmore\n");
        write_autosave_file(path, PROJECT);
        QCOMPARE(read_bytes(path),
                 QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n"));
        // No visible file but the autosave file may remain in the folder once the write has
        // returned.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"autosave.txt"});

        // PROJECT has no note and gave no fifth line above. A note must fit on one line, so its
        // line break becomes a blank and the blanks at its ends go: " call\nAcme " is written as
        // "call Acme".
        AutosaveRecord noted = PROJECT;
        noted.note = QStringLiteral(" call\nAcme ");
        write_autosave_file(path, noted);
        QCOMPARE(read_bytes(path), QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n"
                                              "01:05:00\nNote: call Acme\n"));
        QCOMPARE(read_autosave_file(path, dir.path()).note, QStringLiteral("call Acme"));
    }

    // The start and stop are the same in all rows, so they have no column and read_back compares
    // them with fixed text.
    void read_back_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("log_name");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("note");
        // The tail has no last line end, so a row can add LF, nothing at all or a fifth line to
        // it.
        const QByteArray tail = "05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00";
        QTest::newRow("four lines") << "Project\n" + tail + "\n"
                                    << "Project"
                                    << "01:05:00" << QString();
        QTest::newRow("CR LF line ends")
            << QByteArray("Project\r\n05-03-25 14:07:09\r\n05-03-25 15:12:09\r\n01:05:00\r\n")
            << "Project"
            << "01:05:00" << QString();
        QTest::newRow("CR line ends")
            << QByteArray("Project\r05-03-25 14:07:09\r05-03-25 15:12:09\r01:05:00\r") << "Project"
            << "01:05:00" << QString();
        QTest::newRow("no line end after the fourth") << "Project\n" + tail << "Project"
                                                      << "01:05:00" << QString();
        // A fifth line counts only as a note with its "Note: " mark. The time in this one must not
        // replace the 01:05:00 of line four.
        QTest::newRow("a fifth line is ignored")
            << "Project\n" + tail + "\nextra | TIME: 09:00:00\n"
            << "Project"
            << "01:05:00" << QString();
        // If the mark stayed in the name, recovery would look for a log whose name starts with an
        // invisible character.
        QTest::newRow("a byte-order mark is not part of the name")
            << "\xEF\xBB\xBFProject\n" + tail + "\n"
            << "Project"
            << "01:05:00" << QString();
        // Blanks belong to a log's name, so trimming them here would lead the session to another
        // log.
        QTest::newRow("lines are taken unchanged, blanks and all")
            << QByteArray("  Projekt Ω \n05-03-25 14:07:09\n05-03-25 15:12:09\n1d 02:00:00\n")
            << "  Projekt Ω "
            << "1d 02:00:00" << QString();
        // The bar inside the note stays, while the blank at its end is dropped.
        QTest::newRow("a fifth line holds the note")
            << "Project\n" + tail + "\nNote: call | Acme \n"
            << "Project"
            << "01:05:00" << QString("call | Acme");
        // A stray byte in the note becomes U+FFFD and the session is kept. The same kind of damage
        // in the name refuses the whole file, as a row of refused_data shows.
        QTest::newRow("a note of bytes that are not UTF-8 keeps the session")
            << "Project\n" + tail + "\r\nNote: caf\xE9\r\n"
            << "Project"
            << "01:05:00" << QString("caf\uFFFD");
        // This is the longest duration accepted; one second more is refused in refused_data.
        QTest::newRow("a day part of a leap year exactly")
            << "Project\n" + QByteArray(tail).replace("01:05:00", "366d 00:00:00") << "Project"
            << "366d 00:00:00" << QString();
    }
    void read_back() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, log_name);
        QFETCH(QString, duration);
        QTemporaryDir dir;
        // The folder holds no log, so each name here must pass as one that a new log could take.
        write_bytes(dir.filePath("autosave.txt"), bytes);
        const AutosaveRecord record = read_autosave_file(dir.filePath("autosave.txt"), dir.path());
        QCOMPARE(record.log_name, log_name);
        QCOMPARE(record.start, QString("05-03-25 14:07:09"));
        QCOMPARE(record.stop, QString("05-03-25 15:12:09"));
        QCOMPARE(record.duration, duration);
        QFETCH(QString, note);
        QCOMPARE(record.note, note);
    }

    // A log made by hand under a name no new log may take takes its session back; once it is
    // gone, the name would make a new log and is refused.
    void a_log_made_by_hand_takes_its_recovered_session_data() {
        QTest::addColumn<QString>("name");
        // In refused_data 76 characters are already too many when no such log exists.
        QTest::newRow("longer than the entry allows") << QString(90, 'x');
#ifndef Q_OS_WIN
        // Windows makes no such file under its plain name.
        QTest::newRow("a device name of Windows") << "aux";
#endif
    }
    void a_log_made_by_hand_takes_its_recovered_session() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString autosave = dir.filePath("autosave.txt");
        write_bytes(autosave, name.toUtf8() + "\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n");
        const QString log = dir.filePath(name + ".txt");
        write_bytes(log, "TOTAL: 00:00:00\n");
        QCOMPARE(read_autosave_file(autosave, dir.path()).log_name, name);
        // The autosave file stays the same for both reads, so the log's removal must succeed for
        // the refusal below to prove anything.
        QVERIFY(QFile::remove(log));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, read_autosave_file(autosave, dir.path()));
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The tail begins with a line end, so a row puts its name straight before it, and the tail
        // alone is a file with an empty name.
        const QByteArray tail = "\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n";
        const QString short_file = "Autosave file has fewer than four lines";
        const QString bad_name = "Autosave file names no valid log";
        QTest::newRow("an empty file") << QByteArray() << short_file;
        QTest::newRow("three lines")
            << QByteArray("Project\n05-03-25 14:07:09\n05-03-25 15:12:09\n") << short_file;
        // The bytes FF and FE occur nowhere in valid UTF-8.
        QTest::newRow("not UTF-8") << "Proj\xFF\xFE" + tail << "Autosave file is not valid UTF-8";
        // The name becomes a file name in the log folder, so "../x" would reach a file outside it.
        // Backslashes and drive letters are refused on every system, not just on Windows.
        QTest::newRow("a climb out of the log folder") << "../x" + tail << bad_name;
        QTest::newRow("a climb with backslashes") << "..\\..\\x" + tail << bad_name;
        QTest::newRow("a drive path") << "C:\\x" + tail << bad_name;
        QTest::newRow("an absolute path") << "/etc/x" + tail << bad_name;
        QTest::newRow("an empty name") << tail << bad_name;
        QTest::newRow("a name of blanks") << "   " + tail << bad_name;
        QTest::newRow("a device name of Windows") << "CON" + tail << bad_name;
        QTest::newRow("a control character") << "Pro\tject" + tail << bad_name;
        QTest::newRow("76 characters") << QByteArray(76, 'x') + tail << bad_name;

        // Lines 2 to 4 become part of a log and count in its total: only the forms the program
        // writes pass.
        const auto with = [](QByteArrayView start, QByteArrayView stop, QByteArrayView duration) {
            // The name is always valid here, so only the times or the duration can be the reason
            // for a refusal.
            return "Project\n" + start.toByteArray() + "\n" + stop.toByteArray() + "\n" +
                   duration.toByteArray() + "\n";
        };
        const QString bad_start = "Autosave file holds no valid start time";
        const QString bad_stop = "Autosave file holds no valid stop time";
        const QString bad_duration = "Autosave file holds no valid duration";
        const QByteArray start = "05-03-25 14:07:09", stop = "05-03-25 15:12:09";
        QTest::newRow("a duration of 99:99:99") << with(start, stop, "99:99:99") << bad_duration;
        // A full day belongs in the day part, so the hours end at 23.
        QTest::newRow("24 hours without a day part")
            << with(start, stop, "24:00:00") << bad_duration;
        QTest::newRow("a day part of 0 days") << with(start, stop, "0d 01:00:00") << bad_duration;
        QTest::newRow("a day part with a leading zero")
            << with(start, stop, "01d 01:00:00") << bad_duration;
        QTest::newRow("a duration without seconds") << with(start, stop, "01:05") << bad_duration;
        QTest::newRow("a duration with blanks around it")
            << with(start, stop, " 01:05:00 ") << bad_duration;
        QTest::newRow("a duration with a sign") << with(start, stop, "-01:05:00") << bad_duration;
        // Longer than any session runs: a clock that jumped, however it is written.
        const QString over_a_year = "Autosave file holds a duration over 366 days";
        // A well-formed duration that is too long has its own reason, apart from the one for a
        // malformed duration.
        QTest::newRow("one second over 366 days")
            << with(start, stop, "366d 00:00:01") << over_a_year;
        // These days make 9223372036854720000 seconds, just under the 64-bit limit of
        // 9223372036854775807; one day more would overflow.
        QTest::newRow("the largest day part that fits a number")
            << with(start, stop, "106751991167300d 00:00:00") << over_a_year;
        // Twenty digits do not fit in 64 bits, yet the reason must still be the length and not the
        // form.
        QTest::newRow("a day part too long for a number")
            << with(start, stop, "99999999999999999999d 00:00:00") << over_a_year;
        QTest::newRow("a start on the 32nd")
            << with("32-03-25 14:07:09", stop, "01:05:00") << bad_start;
        // 2025 is no leap year, so the date must be checked against the calendar and not just for
        // two digits.
        QTest::newRow("a start on the 29th of February of 2025")
            << with("29-02-25 14:07:09", stop, "01:05:00") << bad_start;
        QTest::newRow("a start at hour 24")
            << with("05-03-25 24:07:09", stop, "01:05:00") << bad_start;
        QTest::newRow("a start of four-digit year")
            << with("05-03-2025 14:07:09", stop, "01:05:00") << bad_start;
        QTest::newRow("a stop of text") << with(start, "yesterday", "01:05:00") << bad_stop;
        QTest::newRow("a stop at second 60")
            << with(start, "05-03-25 15:12:60", "01:05:00") << bad_stop;
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        write_bytes(dir.filePath("autosave.txt"), bytes);
        // The reason is compared too, which QVERIFY_THROWS_EXCEPTION with the type alone would not
        // do.
        try {
            read_autosave_file(dir.filePath("autosave.txt"), dir.path());
            QFAIL("read");
        } catch (const LogStoreError& error) {
            QCOMPARE(error.reason(), reason);
        }
    }

    // START takes a longer name only for a log made by hand; recovery then finds it there.
    void a_name_over_the_limit_is_read_back_for_a_log_that_exists() {
        QTemporaryDir dir;
        const QString name(80, 'x');
        const QString path = dir.filePath("autosave.txt");
        write_bytes(path, name.toUtf8() + "\n05-03-25 14:07:09\n05-03-25 15:12:09\n01:05:00\n");
        QVERIFY_THROWS_EXCEPTION(LogStoreError, read_autosave_file(path, dir.path()));
        write_bytes(dir.filePath(name + ".txt"), "TOTAL: 00:00:00\n");
        QCOMPARE(read_autosave_file(path, dir.path()).log_name, name);
    }

    void a_missing_file_is_refused_and_removing_it_is_fine() {
        QTemporaryDir dir;
        const QString path = dir.filePath("autosave.txt");
        QVERIFY_THROWS_EXCEPTION(LogStoreError, read_autosave_file(path, dir.path()));
        // The file was never written, so this call must return without an exception.
        remove_autosave_file(path);
        write_autosave_file(path, PROJECT);
        remove_autosave_file(path);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestAutosaveFile)
#include "test_autosave_file.moc"
