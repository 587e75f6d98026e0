// A move of a session between two logs, and a merge of two logs, killed with SIGKILL: at each
// step the change can stop at, and at random moments hundreds of times. After every kill the
// next start finishes what it finds, and then every session is in exactly one of the two logs,
// once, each log whole with its one total line.
#include "log_changes.h"
#include "log_file.h"
#include "session_line.h"
#include "support/crash_child.h"
#include "support/log_fixture.h"
#include "two_log_change.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace pellomar;
using namespace pellomar::test;

namespace {

// Runs a planned change of two log files in a child process that dies partway, then recovers in
// the parent and judges what is on disk. Logs builds the files and keeps the record's path in a
// second folder; a plan goes to apply_log_change inside run_and_kill, start() does the recovery,
// and fault_of reads both files afresh. start() has to come before fault_of, because a half-done
// change may hold a session in both logs.
constexpr int MAX_KILLS = 600;
constexpr qint64 TIME_BUDGET_MS = 12000;

const QByteArray MON = "05-01-27 09:00:00 | 05-01-27 10:00:00 | TIME: 01:00:00 | Note: a | b";
const QByteArray TUE = "06-01-27 09:00:00 | 06-01-27 09:30:00 | TIME: 00:30:00";
const QByteArray WED = "07-01-27 09:00:00 | 07-01-27 09:15:00 | TIME: 00:15:00 | Recovered session";
// Names MON by the texts of its start, end and length, so it has to change whenever MON does.
const TableEntry MOVED{"", "05-01-27 09:00:00", "05-01-27 10:00:00", "01:00:00"};

// One pair of logs in folders of its own: A holds 3600 + 900 s, B 1800 s. The folders are declared
// before the paths because the paths are built from them.
struct Logs {
    QTemporaryDir logs;
    QTemporaryDir appdata;
    QString a = logs.filePath("A.txt");
    QString b = logs.filePath("B.txt");
    QString record = appdata.filePath(LOG_CHANGE_RECORD);

    Logs() {
        write_bytes(a, MON + "\n" + WED + "\nTOTAL: 01:15:00\n");
        write_bytes(b, TUE + "\nTOTAL: 00:30:00\n");
    }

    // What a start does first.
    ChangeFinished start() const { return finish_log_change(record, logs.path()); }

    // The session moves to the other log, wherever it is now.
    void move() const {
        // Asks the disk, since a killed round may have left the session on either side.
        const bool in_a = read_bytes(a).contains(MOVED.start.toUtf8());
        // Qt reads the two-digit year 27 as 1927, and the 100 years make it 2027. With the stop
        // 3600 s later the times stay the same, so fault_of can look for MON unchanged in either
        // log.
        const QDateTime start =
            QDateTime::fromString(MOVED.start, "dd-MM-yy HH:mm:ss").addYears(100);
        const std::optional<LogChange> change =
            plan_session_move(in_a ? a : b, MOVED, in_a ? b : a, {start, start.addSecs(3600)});
        if (!change)
            throw LogStoreError("the session is in neither log");
        apply_log_change(record, *change);
    }
};

// Empty when each session is once in the two logs, each log whole; else what is wrong.
QByteArray fault_of(const Logs& logs) {
    QMap<QByteArray, int> seen;
    for (const QString& path : {logs.a, logs.b}) {
        // A merge leaves only one file. Skipping the missing one hides no loss, as the counts
        // below still want each session.
        const FileContent bytes = current_content(path);
        if (!bytes)
            continue;
        const QList<QByteArray> lines = bytes->split('\n');
        // The newline at the end makes split give an empty last item, so the last line is at
        // size() - 2. The newline is tested first: an empty file has one item and would be indexed
        // at -1.
        if (!bytes->endsWith('\n') || !lines[lines.size() - 2].startsWith("TOTAL: "))
            return path.toUtf8() + " has no total line last: " + *bytes;
        qint64 total = 0;
        for (const QByteArray& line : lines) {
            if (const std::optional<SessionLine> session = read_session_line(line)) {
                seen[line]++;
                total += session->own_seconds;
            }
        }
        // With MON moved to B, for example, A needs 900 s, 00:15:00, and B 1800 + 3600 s,
        // 01:30:00.
        if (lines[lines.size() - 2] != "TOTAL: " + format_time(double(total)).toLatin1())
            return path.toUtf8() + " has a wrong total: " + *bytes;
    }
    for (const QByteArray& line : {MON, TUE, WED}) {
        if (seen.value(line) != 1)
            return line + " is in the logs " + QByteArray::number(seen.value(line)) + " times";
    }
    // All three were found once, so a further key is a line that reads as a session but differs
    // from them, such as an altered copy.
    if (seen.size() != 3)
        return "a line that was no session of either log";
    return {};
}

} // namespace

class TestTwoLogCrash : public QObject {
    Q_OBJECT

  private slots:
    // Step 0 dies with both logs untouched, so the start undoes the change; from step 1 on a log
    // is already new, so the start completes it.
    void killed_at_each_step_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("outcome");
        using O = ChangeFinished::Outcome;
        for (const bool merge : {false, true}) {
            const char* kind = merge ? "merge" : "move";
            QTest::addRow("%s killed with the record written", kind)
                << merge << 0 << int(O::undone);
            QTest::addRow("%s killed after the first log", kind) << merge << 1 << int(O::completed);
            QTest::addRow("%s killed after the second log", kind)
                << merge << 2 << int(O::completed);
        }
    }
    void killed_at_each_step() {
        QFETCH(bool, merge);
        QFETCH(int, step);
        QFETCH(int, outcome);
        const Logs logs;
        const LogChange change =
            merge ? plan_log_merge(logs.a, logs.b)
                  : *plan_session_move(logs.a, MOVED, logs.b,
                                       {QDateTime(QDate(2027, 1, 5), QTime(9, 0)),
                                        QDateTime(QDate(2027, 1, 5), QTime(10, 0))});
        // The hook kills the child from inside apply_log_change, so even step 2 counts as started
        // and not done, and the record is still there.
        const Life life = run_and_kill(
            [&](int) {
                apply_log_change(logs.record, change, [step](ChangeStep at, int file) {
                    if ((at == ChangeStep::record_written ? 0 : file + 1) == step)
                        ::raise(SIGKILL);
                });
            },
            0, std::chrono::seconds(1));
        QVERIFY(life.killed);
        QCOMPARE(life.started, 1);
        QCOMPARE(life.done, 0);
        QVERIFY(QFile::exists(logs.record));
        QCOMPARE(int(logs.start().outcome), outcome);
        QCOMPARE(fault_of(logs), QByteArray());
        QVERIFY(!QFile::exists(logs.record));
        for (const FileChange& file : change.files)
            QCOMPARE(current_content(file.path),
                     outcome == int(ChangeFinished::Outcome::completed) ? file.after : file.before);
    }

    void killed_at_random_moments_data() {
        QTest::addColumn<bool>("merge");
        QTest::newRow("a session moved back and forth") << false;
        QTest::newRow("two logs merged and the merge undone") << true;
    }
    // The same logs serve all rounds of a row, so each round begins with what the last kill and
    // start left.
    void killed_at_random_moments() {
        QFETCH(bool, merge);
        const Logs logs;
        const LogChange merged = plan_log_merge(logs.a, logs.b);
        // Both plans come from the first contents and stay valid, because recovery brings the logs
        // back to one of two states, told apart by whether A exists.
        const LogChange unmerged = reversed(merged);
        const auto change = [&](int) {
            logs.start();
            if (!merge)
                logs.move();
            else
                apply_log_change(logs.record, QFile::exists(logs.a) ? merged : unmerged);
        };
        // A move costs about what a merge does: two saves and the record.
        const Logs scratch;
        const auto range = kill_range([&] { scratch.move(); });
        QVERIFY(logs.start().outcome == ChangeFinished::Outcome::none);

        QRandomGenerator* random = QRandomGenerator::global();
        int kills = 0;
        int changes = 0;
        int cut = 0;
        int finished = 0;
        QElapsedTimer budget;
        budget.start();
        while (kills < MAX_KILLS && budget.elapsed() < TIME_BUDGET_MS) {
            const Life life = run_and_kill(
                change, 0, std::chrono::microseconds(random->bounded(int(range.count()))));
            QVERIFY2(life.killed, "the child ended by itself: a change failed");
            ++kills;
            changes += life.done;
            cut += life.started > life.done;
            // Looked up before start(), which removes the record. A kill before the record is
            // written counts as cut but not as finished.
            const bool recorded = QFile::exists(logs.record);
            const ChangeFinished done = logs.start();
            finished += recorded;
            QVERIFY(done.outcome != ChangeFinished::Outcome::kept);
            const QByteArray fault = fault_of(logs);
            QVERIFY2(fault.isEmpty(), fault.constData());
        }
        qInfo("%d kills over 0-%d us, %d changes done, %d cut short, %d finished by a start", kills,
              int(range.count()), changes, cut, finished);
        // Together these show that the delays reached past a whole change and also fell inside
        // one; otherwise the rounds would prove little.
        QVERIFY(changes > 0);
        QVERIFY(cut > 0);
    }
};

QTEST_GUILESS_MAIN(TestTwoLogCrash)
#include "test_two_log_crash.moc"
