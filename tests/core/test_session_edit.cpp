// Editing and deleting the session a table row shows: the line found by the table's reading of
// it, every other line kept byte for byte, the total made afresh, one atomic save, read-only
// after. A line that changed meanwhile writes nothing; a failing save keeps the old bytes.
#include "log_file.h"
#include "log_store_error.h"
#include "platform.h"
#include "session_edit.h"
#include "support/faults.h"
#include "support/log_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

// Each case builds log bytes by hand, has them edited, and compares the result with bytes spelled
// out in full. The first test goes through the file with rewrite_log_lines, under a setup that may
// protect the log, link it or make the save fail. The later ones call edited_session_line on a
// single line, or find_session_line and then rewritten_log on a buffer, where the offsets found by
// the first are the input of the second. An edit is an optional EditedSession: without a value the
// matched line is deleted.
Q_DECLARE_METATYPE(pellomar::TableEntry)

namespace {

// State of the log before the edit. failing_save also sets the file read-only, so that row can
// check that a failed write gives the protection back.
enum class Setup { plain, read_only, link, failing_save };

// Stands in the "after" column for "the same bytes as before". It also switches the protection
// check: with it the log must be as protected as it was, without it the log must be read-only.
const QByteArray UNCHANGED = "<unchanged>";

// Turns a stamp in the log's form into the date and time an edit carries. Qt reads the two-digit
// "yy" as 19yy, so 01-03-25 comes out as 1925 and the added hundred years make it 2025.
QDateTime at(const char* stamp) {
    return QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("dd-MM-yy HH:mm:ss"))
        .addYears(100);
}

} // namespace

// Qt Test runs a slot named with the suffix _data before the slot it belongs to, then calls that
// one once per row. A renamed slot therefore needs its partner renamed too.
class TestSessionEdit : public QObject {
    Q_OBJECT

  private slots:
    // Values are streamed in the order in which the columns are added, and QFETCH looks them up by
    // column name and type. A new column means a new value in each row.
    void rewrite_finds_the_row_and_keeps_the_rest_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<TableEntry>("row");
        // Empty: the line is deleted; else the new start and stop.
        QTest::addColumn<QString>("new_start");
        QTest::addColumn<QString>("new_stop");
        // The enum travels as an int, so it needs no registration with Qt's type system. The test
        // casts it back to Setup.
        QTest::addColumn<int>("setup");
        // Not compared in the failing_save row, where the call throws before it can return a
        // result.
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("after");

        // The row as the table shows it. Its two stamps and its duration pick the line; "Work"
        // matches the file name used below.
        const TableEntry first{"Work", "01-03-25 09:00:00", "01-03-25 10:00:00", "01:00:00"};
        // One hour and thirty minutes give the 01:30:00 of the total. The blanks around the note
        // are deliberate: trimming them would show in the comparison.
        const QByteArray two = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                               "  a note by hand, kept as typed  \n"
                               "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                               "TOTAL: 01:30:00\n";
        // The stop moves from 10:00 to 09:45, so 45 minutes plus the untouched 30 make 01:15:00.
        QTest::newRow("one line edited, a note and the other session byte for byte")
            << two << first << "01-03-25 09:00:00"
            << "01-03-25 09:45:00" << int(Setup::plain) << true
            << QByteArray("01-03-25 09:00:00 | 01-03-25 09:45:00 | TIME: 00:45:00\n"
                          "  a note by hand, kept as typed  \n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 01:15:00\n");
        // With the first session gone, its hour leaves the total and 30 minutes remain. The note
        // below it belongs to no session and stays.
        QTest::newRow("one line deleted")
            << two << first << ""
            << "" << int(Setup::plain) << true
            << QByteArray("  a note by hand, kept as typed  \n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n");
        // Both lines read the same, so the row cannot tell them apart. Removing both would leave a
        // total of 00:00:00 instead of 01:00:00.
        QTest::newRow("of identical lines only the first goes")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                          "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                          "TOTAL: 02:00:00\n")
            << first << ""
            << "" << int(Setup::plain) << true
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                          "TOTAL: 01:00:00\n");
        // The row says 00:01:30 while the file says 90s, so comparing text would miss the line.
        // The old total of zero fits a duration that the totals don't read; once rewritten as
        // 00:02:00 it counts.
        QTest::newRow("a hand-made 90s is found by its reading and written in the program's form")
            << QByteArray(" 01-03-25 09:00:00 |01-03-25 09:01:30| TIME: 90s\n"
                          "TOTAL: 00:00:00\n")
            << TableEntry{"Work", "01-03-25 09:00:00", "01-03-25 09:01:30", "00:01:30"}
            << "01-03-25 09:00:00"
            << "01-03-25 09:02:00" << int(Setup::plain) << true
            << QByteArray("01-03-25 09:00:00 | 01-03-25 09:02:00 | TIME: 00:02:00\n"
                          "TOTAL: 00:02:00\n");
        // Moving the stop to 14:37:09 leaves 30 minutes. The mark behind the duration has to
        // survive, since it is what tells a recovered session from a normal one.
        QTest::newRow("a recovered line keeps its mark")
            << QByteArray("05-03-25 14:07:09 | 05-03-25 15:12:09 | TIME: 01:05:00 | "
                          "Recovered session\nTOTAL: 01:05:00\n")
            << TableEntry{"Work", "05-03-25 14:07:09", "05-03-25 15:12:09", "01:05:00"}
            << "05-03-25 14:07:09"
            << "05-03-25 14:37:09" << int(Setup::plain) << true
            << QByteArray("05-03-25 14:07:09 | 05-03-25 14:37:09 | TIME: 00:30:00 | "
                          "Recovered session\nTOTAL: 00:30:00\n");
        // The old total stands at the top here, so it has to be recognised wherever it is. "last
        // note" gets a line end before the new total is appended; otherwise the two would run
        // together. The blank line is kept, and with no session left the total is zero.
        QTest::newRow("stray totals go, a last line without its line end keeps its own line")
            << QByteArray("TOTAL: 09:00:00\n"
                          "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\n"
                          "\n"
                          "last note")
            << first << ""
            << "" << int(Setup::plain) << true << QByteArray("\nlast note\nTOTAL: 00:00:00\n");
        // The row's stop is one second later than the one in the file. A near match must not be
        // taken for the session the user picked.
        QTest::newRow("a line changed meanwhile is not found and nothing is written")
            << two << TableEntry{"Work", "01-03-25 09:00:00", "01-03-25 10:00:01", "01:00:00"} << ""
            << "" << int(Setup::plain) << false << UNCHANGED;
        // Stamps alone do not identify a session: here they agree and the duration differs by one
        // second.
        QTest::newRow("the same stamps with another duration are another session")
            << two << TableEntry{"Work", "01-03-25 09:00:00", "01-03-25 10:00:00", "01:00:01"} << ""
            << "" << int(Setup::plain) << false << UNCHANGED;
        QTest::newRow("a read-only log is written and read-only again")
            << two << first << ""
            << "" << int(Setup::read_only) << true
            << QByteArray("  a note by hand, kept as typed  \n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n");
#ifndef Q_OS_WIN
        // Left out on Windows, where QFile::link makes a shortcut file instead of a symbolic link.
        QTest::newRow("a link is read through and replaced, its target left alone")
            << two << first << ""
            << "" << int(Setup::link) << true
            << QByteArray("  a note by hand, kept as typed  \n"
                          "02-03-25 09:00:00 | 02-03-25 09:30:00 | TIME: 00:30:00\n"
                          "TOTAL: 00:30:00\n");
#endif
        // The edit itself is valid and its line exists, so the error can come from the save alone.
        QTest::newRow("a failing save keeps the old bytes and their protection")
            << two << first << "01-03-25 09:00:00"
            << "01-03-25 09:45:00" << int(Setup::failing_save) << true << UNCHANGED;
    }

    void rewrite_finds_the_row_and_keeps_the_rest() {
        QFETCH(QByteArray, before);
        QFETCH(TableEntry, row);
        QFETCH(QString, new_start);
        QFETCH(QString, new_stop);
        QFETCH(int, setup);
        QFETCH(bool, found);
        QFETCH(QByteArray, after);
        // Asked before anything is created. Without the library the rename would succeed, and the
        // expected exception would never come.
        if (Setup(setup) == Setup::failing_save && !fault_library_loaded())
            QSKIP("the LD_PRELOAD fault library is not loaded here");

        QTemporaryDir folder;
        // The link's target lives in a folder of its own, so it cannot show up when the log's
        // folder is listed at the end.
        QTemporaryDir elsewhere;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("Work.txt"));
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("Work.txt"));
        if (Setup(setup) == Setup::link) {
            write_bytes(target, before);
            QVERIFY(QFile::link(target, path));
        } else {
            write_bytes(path, before);
        }
        // Remembered for the last check, which needs to know how the log was protected before the
        // call.
        const bool protect =
            Setup(setup) == Setup::read_only || Setup(setup) == Setup::failing_save;
        // Has to follow the writing of the starting bytes, which would otherwise meet a protected
        // file.
        if (protect)
            set_log_read_only(path);
        // Stays without a value when new_start is empty, which asks for the deletion of the line.
        std::optional<EditedSession> edited;
        if (!new_start.isEmpty())
            edited = EditedSession{at(qPrintable(new_start)), at(qPrintable(new_stop))};

        if (Setup(setup) == Setup::failing_save) {
            // Named, so that it lives until the end of the block and covers the call below. An
            // unnamed object would be gone before the save began.
            const Faults faults(folder.path(), "rename:1+:EIO");
            QVERIFY_THROWS_EXCEPTION(LogStoreError, rewrite_log_lines(path, row, edited));
        } else {
            QCOMPARE(rewrite_log_lines(path, row, edited).found, found);
        }

        // Read back from the disk after the failing save as well: an exception alone would not
        // prove that the old bytes survived.
        QCOMPARE(read_bytes(path), after == UNCHANGED ? before : after);
        if (Setup(setup) == Setup::link) {
            // The new file takes the place of the link itself. The target must still hold the
            // starting bytes, which shows that the write did not go through the link.
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(read_bytes(target), before);
        }
        // Nothing left beside the log: no temporary file of the save.
        QCOMPARE(folder_entries(folder.path()), QStringList{"Work.txt"});
        // Protected as after every write, or as it was when nothing was written.
        QCOMPARE(is_log_read_only(path), after == UNCHANGED ? protect : true);
    }

    // A note edited or a session moved, its stamps as they were, keeps the line's own first three
    // fields: STOP's duration counts the fractions of a second that the stamps drop.
    void untouched_stamps_keep_the_recorded_duration_data() {
        QTest::addColumn<QByteArray>("old_line");
        // The stop given by the edit. The start is the same in each case and is set in the test.
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<QByteArray>("edited");
        // The stamps are 3601 seconds apart but the line records 3600. Working the duration out
        // again would turn 01:00:00 into 01:00:01, although only the note changed.
        QTest::newRow("a duration a second short of the stamps")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:01 | TIME: 01:00:00 | Note: a")
            << QByteArray("01-03-25 10:00:01")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:01 | TIME: 01:00:00 | Note: b");
        // Equal moments count as untouched even when their text differs: 1-3-25 9:00:00 is
        // 01-03-25 09:00:00. The line keeps its one-digit form and gains the note.
        QTest::newRow("stamps written by hand with one digit")
            << QByteArray("1-3-25 9:00:00 | 1-3-25 10:00:01 | TIME: 01:00:00")
            << QByteArray("01-03-25 10:00:01")
            << QByteArray("1-3-25 9:00:00 | 1-3-25 10:00:01 | TIME: 01:00:00 | Note: b");
        // One second off the stop makes the span exactly 3600 seconds. The duration looks the same
        // as before, but now it is computed from the new stamps.
        QTest::newRow("a stop changed gives fresh fields")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:01 | TIME: 01:00:00 | Note: a")
            << QByteArray("01-03-25 10:00:00")
            << QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00 | Note: b");
    }
    void untouched_stamps_keep_the_recorded_duration() {
        QFETCH(QByteArray, old_line);
        QFETCH(QByteArray, stop);
        QFETCH(QByteArray, edited);
        const EditedSession session{at("01-03-25 09:00:00"), at(stop.constData()),
                                    QStringLiteral("b")};
        QCOMPARE(edited_session_line(old_line, session), edited);
    }

    // Everything after the duration stays as it was; only a note given by the edit replaces the
    // line's own.
    void an_edit_keeps_the_fields_after_the_duration_data() {
        QTest::addColumn<QByteArray>("old_line");
        // Tells an edit that says nothing about the note from one that gives an empty note. The
        // first keeps the line's note, the second removes it, and an empty QString alone could not
        // express both.
        QTest::addColumn<bool>("with_note");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("edited");
        // The three leading fields expected after the edit: the stop moves to 09:45, which leaves
        // 45 minutes. What follows them differs by case.
        const QByteArray head = "01-03-25 09:00:00 | 01-03-25 09:45:00 | TIME: 00:45:00";
        const QByteArray old = "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00";
        QTest::newRow("a hand-written field")
            << old + " | billed #42 | x" << false << QString() << head + " | billed #42 | x";
        // A field of 1,048,576 bytes must come through whole, without being cut at some line
        // length.
        QTest::newRow("a long tail") << old + " | " + QByteArray(1 << 20, 'y') << false << QString()
                                     << head + " | " + QByteArray(1 << 20, 'y');
        // The blanks before the bar and at the end of the line are part of the tail, so it has to
        // be copied and not split and joined again.
        QTest::newRow("blanks as they were")
            << old + "   |  odd  " << false << QString() << head + "   |  odd  ";
        QTest::newRow("the note kept")
            << old + " | Note: a | b" << false << QString() << head + " | Note: a | b";
        // The given note is brought into its stored form first: the outer blanks go and the line
        // break becomes one blank.
        QTest::newRow("the note replaced, the mark before it kept")
            << old + " | Recovered session | Note: old" << true << QStringLiteral(" new\nnote ")
            << head + " | Recovered session | Note: new note";
        // The separator in front of the note goes with it, so no empty field is left behind
        // "billed".
        QTest::newRow("the note removed")
            << old + " | billed | Note: old" << true << QString() << head + " | billed";
        QTest::newRow("a note added")
            << old << true << QStringLiteral("call") << head + " | Note: call";
    }
    void an_edit_keeps_the_fields_after_the_duration() {
        QFETCH(QByteArray, old_line);
        QFETCH(bool, with_note);
        QFETCH(QString, note);
        QFETCH(QByteArray, edited);
        EditedSession session{at("01-03-25 09:00:00"), at("01-03-25 09:45:00")};
        // Without this assignment the note has no value, which leaves the line's own note in
        // place.
        if (with_note)
            session.note = note;
        QCOMPARE(edited_session_line(old_line, session), edited);

        // The same through the file, the line found by the table's reading of it.
        QTemporaryDir folder;
        const QString path = folder.filePath("Work.txt");
        write_bytes(path, old_line + "\r\nTOTAL: 01:00:00\r\n");
        // Describes the line before the edit. It fits each case, because nothing after the
        // duration takes part in the match.
        const TableEntry row{"Work", "01-03-25 09:00:00", "01-03-25 10:00:00", "01:00:00"};
        QVERIFY(rewrite_log_lines(path, row, session).found);
        // Raw bytes are compared because line ends matter here: the input has CR LF, while the
        // edited line and the new total get the platform's LINE_END.
        QCOMPARE(raw_bytes(path),
                 edited + LINE_END.toByteArray() + "TOTAL: 00:45:00" + LINE_END.toByteArray());
    }

    // The durations 1:0:0 and 01:00:00 both read as one hour, so two lines match and the order in
    // the file decides.
    void the_first_of_several_matches_and_its_offsets() {
        const QByteArray bytes = "\xEF\xBB\xBF"
                                 "note\r\n"
                                 "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 1:0:0\r\n"
                                 "01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\r\n";
        const std::optional<MatchedLine> line = find_session_line(
            bytes, {"Work", "01-03-25 09:00:00", "01-03-25 10:00:00", "01:00:00"});
        QVERIFY(line);
        // The end offset is exclusive and stops before the CR LF, so the slice is the bare line.
        // Its begin counts from the first byte of the buffer, the three-byte mark included.
        QCOMPARE(bytes.sliced(line->begin, line->end - line->begin),
                 QByteArray("01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 1:0:0"));
        QVERIFY(!line->recovered);
        // The mark at the start of the file and the kept lines' CR LF stay as they were.
        QVERIFY(rewritten_log(bytes, *line, std::nullopt)
                    .startsWith("\xEF\xBB\xBF"
                                "note\r\n01-03-25 09:00:00 | 01-03-25 10:00:00 | TIME: 01:00:00\r\n"
                                "TOTAL: 01:00:00"));
    }
};

// Gives the tests a main function with a core application and no GUI. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSessionEdit)
#include "test_session_edit.moc"
