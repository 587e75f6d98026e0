// The table menu's changes of stored sessions: a session added at its place by start, moved
// between two logs, a log renamed or merged into another, each undone by its reverse byte for
// byte; a change refused when a file is not as planned; and what a start does with the intent
// record a change cut short left behind.
#include "log_changes.h"
#include "log_file.h"
#include "platform.h"
#include "support/log_fixture.h"
#include "two_log_change.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// The test's texts are written with LF; the program writes the platform's line end.
QByteArray lines(QByteArray text) {
    // The replace edits the by-value copy, so a constant passed in keeps its LF. The input has to
    // be LF only: a text that already had CR LF would come out as CR CR LF on Windows.
    return ON_WINDOWS ? text.replace("\n", "\r\n") : text;
}

QDateTime at(const char* stamp) {
    // Qt reads a two-digit year as 19xx, so "05-01-27" parses as 1927; the hundred years added
    // make it 2027.
    return QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("dd-MM-yy HH:mm:ss"))
        .addYears(100);
}

// The three sessions are in start order and last 60, 30 and 15 minutes, so the sums tell which
// ones were counted: the first and third give 01:15:00, all three 01:45:00. They carry no line
// end, which lets a test put a note behind TIME.
const QByteArray MON = "05-01-27 09:00:00 | 05-01-27 10:00:00 | TIME: 01:00:00";
const QByteArray TUE = "06-01-27 09:00:00 | 06-01-27 09:30:00 | TIME: 00:30:00";
const QByteArray WED = "07-01-27 09:00:00 | 07-01-27 09:15:00 | TIME: 00:15:00";

// The record gets a directory of its own, apart from the logs it speaks of. Both directories go
// with the struct, so each data row that makes a Folder starts from nothing.
struct Folder {
    QTemporaryDir logs;
    QTemporaryDir appdata;
    QString path(const QString& name) const { return logs.filePath(name + ".txt"); }
    QString record() const { return appdata.filePath(LOG_CHANGE_RECORD); }
    void write(const QString& name, const QByteArray& text) const {
        // Read-only is also the state in which the tests expect a change to leave a log, so
        // changes made to these files must cope with write protection.
        write_bytes(path(name), lines(text));
        set_log_read_only(path(name));
    }
    // FileContent tells a missing file from an empty one: no value means no file, as after a
    // rename, and the comparisons in the tests rely on that difference.
    FileContent read(const QString& name) const { return current_content(path(name)); }
};

// As a kill leaves the folder: the file gone though the program made it read-only, which
// Windows refuses to remove.
void remove_file(const QString& path) {
    if (!QFile::exists(path))
        return;
    clear_log_read_only(path);
    // In a helper, QVERIFY records the failure and returns from the helper alone; the calling test
    // runs on.
    QVERIFY(QFile::remove(path));
}

} // namespace

// Test columns and QFETCH pass values through the meta-type system, so the type must be declared
// to it. The macro specializes a global template and therefore has to stand outside the namespaces
// and the class.
Q_DECLARE_METATYPE(pellomar::FileContent)

class TestLogChanges : public QObject {
    Q_OBJECT

  private slots:
    void an_added_session_goes_to_its_place_by_start_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("after");
        // The hand-written line with its outer spaces sits between two sessions. The rows that use
        // this log expect it back unchanged, while TOTAL, here 60 + 15 minutes, is worked out
        // anew.
        const QByteArray log = MON + "\n  kept as typed \n" + WED + "\nTOTAL: 01:15:00\n";
        QTest::newRow("first") << log << "04-01-27 08:00:00"
                               << "04-01-27 08:10:00" << QString()
                               << "04-01-27 08:00:00 | 04-01-27 08:10:00 | TIME: 00:10:00\n" + MON +
                                      "\n  kept as typed \n" + WED + "\nTOTAL: 01:25:00\n";
        // The note contains the field separator itself and must be written whole, not cut at its
        // bar. The session lands behind the hand-written line, directly before the first later
        // start, and 01:15:00 + 00:30:00 gives 01:45:00.
        QTest::newRow("in the middle, with a note")
            << log << "06-01-27 09:00:00"
            << "06-01-27 09:30:00"
            << "standup | Acme"
            << MON + "\n  kept as typed \n" + TUE + " | Note: standup | Acme\n" + WED +
                   "\nTOTAL: 01:45:00\n";
        // No stored start is later, so the line goes behind the last session but still before
        // TOTAL, which stays the last line: 75 + 1 minutes.
        QTest::newRow("last") << log << "08-01-27 09:00:00"
                              << "08-01-27 09:01:00" << QString()
                              << MON + "\n  kept as typed \n" + WED +
                                     "\n08-01-27 09:00:00 | 08-01-27 09:01:00 | TIME: 00:01:00\n"
                                     "TOTAL: 01:16:00\n";
        // With equal starts the stored session stays first and the new one goes behind it; the
        // notes are what tells the two lines apart. Both count, so 00:30:00 becomes 01:00:00.
        QTest::newRow("after a session of the same start")
            << QByteArray(TUE + " | Note: old\nTOTAL: 00:30:00\n") << "06-01-27 09:00:00"
            << "06-01-27 09:30:00"
            << "new" << TUE + " | Note: old\n" + TUE + " | Note: new\nTOTAL: 01:00:00\n";
        // An empty log column stands for no file at all, not for an empty file: the test body then
        // writes none.
        QTest::newRow("into a new log")
            << QByteArray() << "06-01-27 09:00:00"
            << "06-01-27 09:30:00" << QString() << TUE + "\nTOTAL: 00:30:00\n";
    }
    void an_added_session_goes_to_its_place_by_start() {
        QFETCH(QByteArray, log);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, note);
        QFETCH(QByteArray, after);
        Folder folder;
        if (!log.isEmpty())
            folder.write("Work", log);
        // A null note gives a line without a Note part, as the rows "first" and "last" expect.
        const LogChange change = plan_session_add(
            folder.path("Work"), {at(qPrintable(start)), at(qPrintable(stop)), note});
        QVERIFY(apply_log_change(folder.record(), change).isEmpty());
        // The whole file is compared, so one check covers the place of the line, the hand-written
        // text, the total and the line ends.
        QCOMPARE(folder.read("Work"), FileContent(lines(after)));
        QVERIFY(is_log_read_only(folder.path("Work")));
        // The undo takes it back, also to no file at all.
        apply_log_change(folder.record(), reversed(change));
        // For a new log the expected result is no value: the undo must remove the file, and an
        // empty Work.txt left behind would fail here.
        QCOMPARE(folder.read("Work"), log.isEmpty() ? FileContent() : FileContent(lines(log)));
    }

    // Each change of two files, then its reverse: every file as it was, byte for byte.
    void two_logs_changed_and_changed_back_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<FileContent>("a_after");
        QTest::addColumn<FileContent>("b_after");
        const QByteArray a = MON + "\n" + WED + "\nTOTAL: 01:15:00\n";
        const QByteArray b = TUE + " | Note: x\nTOTAL: 00:30:00\n";
        // A loses 60 of its 75 minutes and B grows from 30 to 90. The moved line goes in front of
        // B's session because it starts earlier, and it takes the note given with the move.
        QTest::newRow("a move from A to B")
            << "move" << a << b << FileContent(WED + "\nTOTAL: 00:15:00\n")
            << FileContent(MON + " | Note: moved\n" + TUE + " | Note: x\nTOTAL: 01:30:00\n");
        // B loses its one session but keeps its file, with a total of zero. The note given with
        // the move replaces the stored "x".
        QTest::newRow("a move back from B to A")
            << "move back" << a << b
            << FileContent(MON + "\n" + TUE + " | Note: moved\n" + WED + "\nTOTAL: 01:45:00\n")
            << FileContent("TOTAL: 00:00:00\n");
        QTest::newRow("a move into a new log")
            << "move" << a << QByteArray() << FileContent(WED + "\nTOTAL: 00:15:00\n")
            << FileContent(MON + " | Note: moved\nTOTAL: 01:00:00\n");
        // The target must not exist, so b is empty; the bytes go over unchanged, total line
        // included.
        QTest::newRow("a rename") << "rename" << a << QByteArray() << FileContent()
                                  << FileContent(a);
        // The stored "TOTAL: 9" is dropped, not added: 60 + 15 + 30 minutes give 01:45:00. The
        // hand-written line stood between two sessions and ends up behind all of them, because the
        // sessions of both logs are sorted into one run.
        QTest::newRow("a merge, sessions in start order, hand lines after")
            << "merge" << QByteArray("\xEF\xBB\xBF" + MON + "\nby hand\n" + WED + "\nTOTAL: 9\n")
            << b << FileContent()
            << FileContent(MON + "\n" + TUE + " | Note: x\n" + WED +
                           "\nby hand\nTOTAL: 01:45:00\n");
    }
    void two_logs_changed_and_changed_back() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(FileContent, a_after);
        QFETCH(FileContent, b_after);
        Folder folder;
        folder.write("A", a);
        if (!b.isEmpty())
            folder.write("B", b);
        const QString pa = folder.path("A");
        const QString pb = folder.path("B");
        // Start and stop equal those of the row that is moved, so the note is the one thing the
        // move edits.
        const EditedSession moved{at("05-01-27 09:00:00"), at("05-01-27 10:00:00"), "moved"};
        LogChange change;
        // A move's plan is optional and is dereferenced unchecked, so the row has to match a
        // stored line: log name, start, stop and time as the file has them.
        if (kind == "move")
            change = *plan_session_move(
                pa, {"A", "05-01-27 09:00:00", "05-01-27 10:00:00", "01:00:00"}, pb, moved);
        else if (kind == "move back")
            change =
                *plan_session_move(pb, {"B", "06-01-27 09:00:00", "06-01-27 09:30:00", "00:30:00"},
                                   pa, {at("06-01-27 09:00:00"), at("06-01-27 09:30:00"), "moved"});
        else if (kind == "rename")
            change = plan_log_rename(pa, pb);
        else
            change = plan_log_merge(pa, pb);
        apply_log_change(folder.record(), change);
        // No value passes through as it is, so an expected missing file stays missing and isn't
        // turned into an empty text.
        const auto with_line_ends = [](const FileContent& text) {
            return text ? FileContent(lines(*text)) : text;
        };
        // A merged log's byte-order mark goes with the removed file.
        QCOMPARE(folder.read("A"), kind == "merge" ? a_after : with_line_ends(a_after));
        QCOMPARE(folder.read("B"), with_line_ends(b_after));
        // A record left behind would block the next change, here the undo below, so a finished
        // change has to take its own away.
        QVERIFY(!QFile::exists(folder.record()));
        for (const QString& path : {pa, pb}) {
            if (QFile::exists(path))
                QVERIFY(is_log_read_only(path));
        }

        // The reverse swaps the roles of before and after. For the merge it must bring back the
        // byte-order mark and the odd "TOTAL: 9", which can't be worked out from the merged log;
        // this needs the full old bytes in the change.
        apply_log_change(folder.record(), reversed(change));
        QCOMPARE(folder.read("A"), FileContent(lines(a)));
        QCOMPARE(folder.read("B"), b.isEmpty() ? FileContent() : FileContent(lines(b)));
        QVERIFY(!QFile::exists(folder.record()));
    }

    void a_change_is_refused_when_a_file_is_not_as_planned() {
        Folder folder;
        folder.write("A", MON + "\nTOTAL: 01:00:00\n");
        // B doesn't exist when the plan is made, so the plan expects no file there. The B written
        // next breaks that expectation, though A is still as planned.
        const LogChange change = plan_log_rename(folder.path("A"), folder.path("B"));
        // Another program made B meanwhile: nothing is written, no record left.
        folder.write("B", TUE + "\nTOTAL: 00:30:00\n");
        try {
            // QFAIL returns from the test, so the checks behind the catch are reached only when
            // the expected error was thrown.
            apply_log_change(folder.record(), change);
            QFAIL("the change was applied");
        } catch (const FileChangedError& error) {
            QCOMPARE(error.path(), folder.path("B"));
            QCOMPARE(error.reason(), QStringLiteral("B.txt changed since"));
        }
        // One file that differs stops the whole change: A matched its plan and still must not be
        // removed.
        QCOMPARE(folder.read("A"), FileContent(lines(MON + "\nTOTAL: 01:00:00\n")));
        QCOMPARE(folder.read("B"), FileContent(lines(TUE + "\nTOTAL: 00:30:00\n")));
        QVERIFY(!QFile::exists(folder.record()));

        // A record left unfinished by an earlier start is never overwritten.
        write_bytes(folder.record(), "left");
        // With B gone both files match the plan again, so the refusal that follows can come only
        // from the record in the way.
        remove_file(folder.path("B"));
        try {
            apply_log_change(folder.record(), change);
            QFAIL("the change was applied over a record left");
        } catch (const LogStoreError& error) {
            // The reason says where the record is, so that the user can look at it.
            QVERIFY2(error.reason().contains(QDir::toNativeSeparators(folder.record())),
                     qPrintable(error.reason()));
        }
        QCOMPARE(read_bytes(folder.record()), QByteArray("left"));
        QVERIFY(!QFile::exists(folder.path("B")));
    }

    // What a start finds after a change cut short: each file as before, as after, or changed
    // by something else since.
    void a_start_finishes_a_change_cut_short_data() {
        QTest::addColumn<int>("a_state");
        QTest::addColumn<int>("b_state");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("a_final");
        QTest::addColumn<int>("b_final");
        // The test body doesn't see these names: its content lambda takes 0 as before, 1 as after
        // and the rest as other, so this order has to stay in step with it.
        enum { before, after, other };
        using O = ChangeFinished::Outcome;
        QTest::newRow("killed before the first write: nothing to do")
            << int(before) << int(before) << int(O::undone) << int(before) << int(before);
        // One file after and one before is finished forwards, not rolled back: both end as after.
        QTest::newRow("killed after the first write: completed")
            << int(after) << int(before) << int(O::completed) << int(after) << int(after);
        QTest::newRow("killed before the record went: completed")
            << int(after) << int(after) << int(O::completed) << int(after) << int(after);
        // B holds neither its before nor its after, so neither direction can be taken without
        // losing what is there now; A keeps its after too.
        QTest::newRow("a file changed since: both left alone, the record kept")
            << int(after) << int(other) << int(O::kept) << int(after) << int(other);
    }
    void a_start_finishes_a_change_cut_short() {
        QFETCH(int, a_state);
        QFETCH(int, b_state);
        QFETCH(int, outcome);
        QFETCH(int, a_final);
        QFETCH(int, b_final);
        Folder folder;
        folder.write("A", MON + "\n" + WED + "\nTOTAL: 01:15:00\n");
        const TableEntry row{"A", "05-01-27 09:00:00", "05-01-27 10:00:00", "01:00:00"};
        // B has no file yet, so its before is no value, and the state "before" means a missing
        // B.txt.
        const LogChange change =
            *plan_session_move(folder.path("A"), row, folder.path("B"),
                               {at("05-01-27 09:00:00"), at("05-01-27 10:00:00")});
        // The move writes B, then A.
        const FileChange& b = change.files[0];
        const FileChange& a = change.files[1];
        const auto content = [](const FileChange& file, int state) {
            return state == 0 ? file.before : state == 1 ? file.after : FileContent("other\n");
        };
        // The record as the change writes it, the files as the kill left them.
        apply_log_change(folder.record(), change, [&](ChangeStep step, int) {
            // The record is on disk at this step and is removed once the change is done, so the
            // copy has to be taken now.
            if (step != ChangeStep::record_written)
                return;
            QFile::copy(folder.record(), folder.record() + ".kept");
        });
        // QFile::rename doesn't replace an existing file; it works here because the finished
        // change has removed its own record.
        QFile::rename(folder.record() + ".kept", folder.record());
        // The change ran to its end, so both files are now as after. Each is removed and then
        // written in the row's state; a state without a value leaves it missing.
        for (const auto& [file, state] : {std::pair{&a, a_state}, std::pair{&b, b_state}}) {
            remove_file(file->path);
            if (const FileContent text = content(*file, state))
                write_bytes(file->path, *text);
        }

        const ChangeFinished finished = finish_log_change(folder.record(), folder.logs.path());
        QCOMPARE(int(finished.outcome), outcome);
        QCOMPARE(current_content(a.path), content(a, a_final));
        QCOMPARE(current_content(b.path), content(b, b_final));
        // The record survives exactly when the outcome is kept; in the other outcomes it must be
        // gone, or it would block the next change.
        QCOMPARE(QFile::exists(folder.record()), outcome == int(ChangeFinished::Outcome::kept));
        if (outcome == int(ChangeFinished::Outcome::kept))
            QCOMPARE(finished.file_names, QStringList{"B.txt"});
    }

    // The record is outside input at the next start: it names files of the log folder only.
    // Were these names followed, the file elsewhere (as the record's before) would be removed.
    void a_record_that_names_a_file_elsewhere_touches_nothing_data() {
        QTest::addColumn<QString>("name");
        // %1 becomes the name of the second temporary directory. Both directories lie side by
        // side, so the climb from the log folder really leads to the victim.
        QTest::newRow("a climb out of the folder") << "../%1/victim.txt";
        QTest::newRow("an absolute path") << "%2";
        QTest::newRow("a backslash") << "..\\%1\\victim.txt";
    }
    void a_record_that_names_a_file_elsewhere_touches_nothing() {
        QFETCH(QString, name);
        Folder folder;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath("victim.txt");
        write_bytes(victim, "precious\n");
        QByteArray record;
        QDataStream out(&record, QIODevice::WriteOnly);
        // The encoding depends on the stream's version; fixing it keeps these bytes the same under
        // a newer Qt.
        out.setVersion(QDataStream::Qt_6_4);
        // Each file is its name, then before and after, both as a flag and the bytes. The first
        // goes from "precious" to no file, the second, A.txt, from no file to "x".
        out << QByteArray("PELLOMAR LOG CHANGE") << quint32(1) << quint32(2)
            << QString(name)
                   .replace("%1", QFileInfo(elsewhere.path()).fileName())
                   .replace("%2", victim)
            << true << QByteArray("precious\n") << false << QByteArray() << QStringLiteral("A.txt")
            << false << QByteArray() << true << QByteArray("x\n");
        write_bytes(folder.record(), record);
        // Both files are as their recorded before, which for names inside the folder ends as
        // undone; kept shows that the record was refused.
        QCOMPARE(finish_log_change(folder.record(), folder.logs.path()).outcome,
                 ChangeFinished::Outcome::kept);
        QCOMPARE(read_bytes(victim), QByteArray("precious\n"));
        // A.txt is a proper name, yet it isn't written either: one bad name rules out the whole
        // record.
        QVERIFY(!QFile::exists(folder.path("A")));
    }

#ifdef LOG_SAVER_DRIVER
    // From the first check to the last write, another Pellomar saving to the folder waits.
    void the_folder_lock_is_held_across_both_files() {
        Folder folder;
        folder.write("A", MON + "\nTOTAL: 01:00:00\n");
        const LogChange change = plan_log_rename(folder.path("A"), folder.path("B"));
        QStringList refused;
        apply_log_change(folder.record(), change, [&](ChangeStep step, int file) {
            // This is the gap between the two writes, with file 0 changed and file 1 not yet; a
            // lock taken for each file alone would be open here.
            if (step != ChangeStep::file_written || file != 0)
                return;
            QProcess other;
            // The other process saves to C.txt, which the change doesn't touch, so its refusal
            // shows that the lock covers the folder and not single logs.
            other.start(QStringLiteral(LOG_SAVER_DRIVER), {folder.path("C"), "C", "1"});
            QVERIFY(other.waitForFinished(10000));
            refused.append(QString::fromUtf8(other.readAllStandardError()).trimmed());
        });
        // One entry exactly: the callback got past its filter once, and the child was turned away
        // by the lock and by nothing else.
        QCOMPARE(refused, QStringList{"save 0 failed: Log folder busy: another Pellomar is "
                                      "saving to it"});
        QVERIFY(!QFile::exists(folder.path("C")));
    }
#endif
};

QTEST_GUILESS_MAIN(TestLogChanges)
#include "test_log_changes.moc"
