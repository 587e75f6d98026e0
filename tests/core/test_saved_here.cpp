// The record of the sessions this computer saved: a session a sync took away is found, one
// the user deleted through Pellomar is not, one deleted by hand is found but never put back
// by itself, old entries go at start-up, and a restore puts the lines back at their places.
#include "saved_here.h"
#include "support/log_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The lines carry no line end, since they are both recorded as they are and joined into files with
// an LF. Their durations add up to 01:45:00.
const QByteArray MON = "04-01-27 09:00:00 | 04-01-27 10:00:00 | TIME: 01:00:00";
const QByteArray TUE = "05-01-27 09:00:00 | 05-01-27 09:30:00 | TIME: 00:30:00";
const QByteArray WED = "06-01-27 09:00:00 | 06-01-27 09:15:00 | TIME: 00:15:00";
// A fixed day, handed to the calls that record and trim, keeps the ages in these tests free of the
// computer's clock.
const QDate TODAY(2027, 1, 6);

// The record and the logs live in separate temporary folders, both removed with the struct.
// Members are initialised in the order they are declared, so logs must stand before work, whose
// path is made from it.
struct Folders {
    QTemporaryDir appdata;
    QTemporaryDir logs;
    QString work = logs.filePath("Work.txt");

    // Three sessions saved here, the log as this computer left it.
    Folders() {
        for (const QByteArray& line : {MON, TUE, WED})
            record_saved_here(appdata.path(), "Work", line, TODAY);
        write_bytes(work, MON + "\n" + TUE + "\n" + WED + "\nTOTAL: 01:45:00\n");
    }
    std::vector<VanishedSessions> vanished(const std::vector<LogVersions>& with_copies = {}) const {
        return find_vanished_sessions(appdata.path(), logs.path(), with_copies);
    }
};

// Flattens the result to one "log name: line" per missing session, so that a comparison checks the
// log, the lines and their order together.
QByteArrayList lines_of(const std::vector<VanishedSessions>& found) {
    QByteArrayList lines;
    for (const VanishedSessions& log : found)
        for (const QByteArray& line : log.lines)
            lines << log.log_name.toUtf8() + ": " + line;
    return lines;
}

} // namespace

class TestSavedHere : public QObject {
    Q_OBJECT

  private slots:
    void nothing_is_missing_from_the_log_as_saved() {
        QCOMPARE(lines_of(Folders().vanished()), {});
    }

    void a_sync_that_replaced_the_log_is_found() {
        Folders folders;
        // The other computer's version, from before Tuesday's session.
        write_bytes(folders.work, MON +
                                      "\n05-01-27 14:00:00 | 05-01-27 15:00:00 | TIME: 01:00:00\n" +
                                      WED + "\nTOTAL: 02:15:00\n");
        // A failed QCOMPARE leaves the test, so front() below is reached only when a log was
        // found.
        QCOMPARE(lines_of(folders.vanished()), QByteArrayList{"Work: " + TUE});
        // Put back at its place by start, the other computer's line kept.
        const LogChange restore = plan_restore(folders.vanished().front());
        apply_log_change(QString(), restore);
        // Tuesday's 09:00 session goes in before the 14:00 one, and the TOTAL is brought up with
        // it: 02:15:00 + 00:30:00 = 02:45:00.
        QCOMPARE(read_bytes(folders.work),
                 MON + "\n" + TUE + "\n05-01-27 14:00:00 | 05-01-27 15:00:00 | TIME: 01:00:00\n" +
                     WED + "\nTOTAL: 02:45:00\n");
        QCOMPARE(lines_of(folders.vanished()), {});
    }

    void a_log_gone_whole_is_found() {
        Folders folders;
        QFile::remove(folders.work);
        // The search goes by the record, so a log whose file no longer exists still yields its
        // three sessions.
        QCOMPARE(lines_of(folders.vanished()).size(), 3);
    }

    void a_line_in_a_conflict_copy_is_not_missing() {
        Folders folders;
        write_bytes(folders.work, MON + "\n" + WED + "\n");
        const QString copy = folders.logs.filePath("Work (1).txt");
        write_bytes(copy, MON + "\n" + TUE + "\n");
        // The log itself lacks Tuesday's line; only the copy listed beside its path keeps it from
        // being reported.
        QCOMPARE(lines_of(folders.vanished({{folders.work, {copy}}})), {});
    }

    void a_delete_through_pellomar_leaves_the_record() {
        Folders folders;
        // The bytes are read before the change is applied, because the change carries both states
        // and its reversal needs the earlier one.
        const QByteArray before = read_bytes(folders.work);
        const QByteArray after = MON + "\n" + WED + "\nTOTAL: 01:15:00\n";
        const LogChange deleted{{{folders.work, before, after}}};
        apply_log_change(QString(), deleted);
        record_log_change(folders.appdata.path(), deleted, TODAY);
        QCOMPARE(lines_of(folders.vanished()), {});
        // Its undo brings the line back, and into the record again.
        apply_log_change(QString(), reversed(deleted));
        record_log_change(folders.appdata.path(), reversed(deleted), TODAY);
        // The line is now taken out of the file without telling the record. It can be reported
        // only if the undo put it back into the record.
        write_bytes(folders.work, after);
        QCOMPARE(lines_of(folders.vanished()), QByteArrayList{"Work: " + TUE});
    }

    void a_delete_by_hand_is_told_and_never_undone_by_itself() {
        Folders folders;
        const QByteArray edited = MON + "\n" + WED + "\nTOTAL: 01:15:00\n";
        // Only the file changes and no record_log_change follows, which is what sets this apart
        // from a delete through the program.
        write_bytes(folders.work, edited);
        QCOMPARE(lines_of(folders.vanished()), QByteArrayList{"Work: " + TUE});
        // Looking for missing sessions must leave the log's bytes as they are.
        QCOMPARE(read_bytes(folders.work), edited);
    }

    void old_entries_go_at_start_up_data() {
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("kept");
        // Both sides of the limit are tried: an entry exactly SAVED_HERE_DAYS old stays, one a day
        // older goes.
        QTest::newRow("saved today") << 0 << true;
        QTest::newRow("saved sixty days ago") << SAVED_HERE_DAYS << true;
        QTest::newRow("saved sixty-one days ago") << SAVED_HERE_DAYS + 1 << false;
    }
    void old_entries_go_at_start_up() {
        QFETCH(int, age);
        QFETCH(bool, kept);
        Folders folders;
        // The session itself is 97 days before TODAY in every row, yet it is kept when saved
        // today: the age counts from the day of saving, not from the session's date.
        const QByteArray old = "01-10-26 09:00:00 | 01-10-26 10:00:00 | TIME: 01:00:00";
        record_saved_here(folders.appdata.path(), "Work", old, TODAY.addDays(-age));
        trim_saved_here(folders.appdata.path(), TODAY);
        QCOMPARE(lines_of(folders.vanished()).contains("Work: " + old), kept);
        // The three sessions from the constructor are still in the log, so the count depends on
        // the old line alone.
        QCOMPARE(lines_of(folders.vanished()).size(), kept ? 1 : 0);
    }

    void a_record_not_in_its_form_is_passed_over() {
        Folders folders;
        // Replaces the whole record. An entry is a date, a log name and a session line parted by
        // tabs; the first three fail in the name, the date and the session line in turn, and the
        // fourth is good.
        write_bytes(folders.appdata.filePath(SAVED_HERE_FILE),
                    "2027-01-06\t../../etc/passwd\t" + MON + "\n" + "not a date\tWork\t" + MON +
                        "\n2027-01-06\tWork\tno session here\n2027-01-06\tWork\t" + TUE + "\n");
        // Monday's line is missing from the log too, so it would be reported if either of the bad
        // entries that hold it were accepted.
        write_bytes(folders.work, WED + "\n");
        QCOMPARE(lines_of(folders.vanished()), QByteArrayList{"Work: " + TUE});
    }
};

QTEST_GUILESS_MAIN(TestSavedHere)
#include "test_saved_here.moc"
