// MERGE of a log's conflict copies: the log ends with every session of all versions once, the
// copies gone and nothing else touched; killed with SIGKILL at each step of each copy's change,
// the next start leaves a folder whose reading still counts every session once, and a merge
// then finishes; an undo gives back every file byte for byte.
#include "copy_merge.h"
#include "log_cache.h"
#include "log_scan.h"
#include "session_line.h"
#include "statistics.h"
#include "support/crash_child.h"
#include "support/log_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <map>

using namespace pellomar;
using namespace pellomar::test;

namespace {

const QByteArray SHARED = "01-12-26 09:00:00 | 01-12-26 10:00:00 | TIME: 01:00:00\n"
                          "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00\n";
const QByteArray HERE = "03-12-26 09:00:00 | 03-12-26 10:00:00 | TIME: 01:00:00\n";
const QByteArray THERE = "02-12-26 14:00:00 | 02-12-26 14:30:00 | TIME: 00:30:00\n";
const QByteArray ELSEWHERE = "04-12-26 08:00:00 | 04-12-26 08:15:00 | TIME: 00:15:00\n";
// A log of its own whose name looks like a copy's: it shares no line.
const QByteArray LOOK_ALIKE = "10-12-26 09:00:00 | 10-12-26 09:05:00 | TIME: 00:05:00\n";
const qint64 ALL_SECONDS = 3 * 3600 + 30 * 60 + 15 * 60;

struct Folder {
    QTemporaryDir logs;
    QTemporaryDir appdata;
    QString log = logs.filePath("Work.txt");
    QString record = appdata.filePath(LOG_CHANGE_RECORD);
    std::map<QString, QByteArray> before{
        {"Work.txt", SHARED + HERE + "TOTAL: 03:00:00\n"},
        {"Work (conflict 2027-01-04).txt", SHARED + THERE + "TOTAL: 02:30:00\n"},
        {"Work.sync-conflict-20270104-120000-ABCDEFG.txt", SHARED + ELSEWHERE},
        {"Work (1).txt", LOOK_ALIKE + "TOTAL: 00:05:00\n"}};

    Folder() {
        for (const auto& [name, bytes] : before)
            write_bytes(logs.filePath(name), bytes);
    }
    QStringList names() const {
        return without_lock_file(logs.path(), folder_entries(logs.path()));
    }
};

// Empty when the folder reads as Work's five sessions once and the look-alike's one; else why.
QByteArray reading_fault(const Folder& folder) {
    LogCache cache;
    const FolderReading reading = read_log_folder(folder.logs.path(), cache);
    if (reading.counts.total_logs != 2 || reading.counts.total_sessions != 6)
        return "counts " + QByteArray::number(reading.counts.total_logs) + " logs, " +
               QByteArray::number(reading.counts.total_sessions) + " sessions";
    if (reading.total != ALL_SECONDS + 5 * 60)
        return "total " + QByteArray::number(reading.total);
    return {};
}

} // namespace

class TestCopyMerge : public QObject {
    Q_OBJECT

  private slots:
    void the_log_takes_every_session_once_and_the_copies_go() {
        Folder folder;
        QCOMPARE(reading_fault(folder), QByteArray());
        const CopiesMerged merged = merge_conflict_copies(folder.record, folder.log);
        QCOMPARE(merged.failure, QString());
        QCOMPARE(merged.changes.size(), size_t(2));
        // In start order, one total line.
        QCOMPARE(read_bytes(folder.log),
                 "01-12-26 09:00:00 | 01-12-26 10:00:00 | TIME: 01:00:00\n"
                 "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00\n" +
                     THERE + HERE + ELSEWHERE + "TOTAL: 03:45:00\n");
        QCOMPARE(folder.names(), (QStringList{"Work (1).txt", "Work.txt"}));
        QCOMPARE(read_bytes(folder.logs.filePath("Work (1).txt")),
                 folder.before.at("Work (1).txt"));
        QCOMPARE(reading_fault(folder), QByteArray());
        QVERIFY(!QFile::exists(folder.record));

        // Undone last first: every file as it was, byte for byte.
        for (auto change = merged.changes.rbegin(); change != merged.changes.rend(); ++change)
            apply_log_change(folder.record, reversed(*change));
        QCOMPARE(folder.names().size(), qsizetype(folder.before.size()));
        for (const auto& [name, bytes] : folder.before)
            QCOMPARE(read_bytes(folder.logs.filePath(name)), bytes);
    }

    void a_look_alike_is_never_touched() {
        Folder folder;
        const QString look_alike = folder.logs.filePath("Work (1).txt");
        const CopiesMerged merged = merge_conflict_copies(folder.record, look_alike);
        QVERIFY(merged.changes.empty());
        QCOMPARE(folder.names().size(), qsizetype(folder.before.size()));
        for (const auto& [name, bytes] : folder.before)
            QCOMPARE(read_bytes(folder.logs.filePath(name)), bytes);
    }

    // A sync that brings a new version of the copy while the log is merged: the copy is not
    // removed, the log goes back, and the next MERGE takes the new line too.
    void a_copy_changed_during_the_merge_stays() {
        Folder folder;
        const QString copy = folder.logs.filePath("Work (conflict 2027-01-04).txt");
        const QByteArray arrived = folder.before.at("Work (conflict 2027-01-04).txt") +
                                   "05-12-26 09:00:00 | 05-12-26 09:10:00 | TIME: 00:10:00\n";
        bool synced = false;
        const CopiesMerged merged =
            merge_conflict_copies(folder.record, folder.log, [&](ChangeStep at, int file) {
                if (at == ChangeStep::file_written && file == 0 && !synced) {
                    synced = true;
                    write_bytes(copy, arrived);
                }
            });
        QVERIFY(synced);
        QCOMPARE(merged.failure, QString("Work (conflict 2027-01-04).txt changed since"));
        QCOMPARE(read_bytes(copy), arrived);
        QCOMPARE(read_bytes(folder.log), folder.before.at("Work.txt"));
        QCOMPARE(merge_conflict_copies(folder.record, folder.log).failure, QString());
        QVERIFY(read_bytes(folder.log).contains("05-12-26 09:00:00 | 05-12-26 09:10:00"));
    }

    void killed_at_each_step_data() {
        QTest::addColumn<int>("copy");
        QTest::addColumn<int>("step");
        for (int copy = 0; copy < 2; ++copy) {
            QTest::addRow("copy %d, killed with the record written", copy + 1) << copy << 0;
            QTest::addRow("copy %d, killed with the log merged", copy + 1) << copy << 1;
            QTest::addRow("copy %d, killed with the copy removed", copy + 1) << copy << 2;
        }
    }
    void killed_at_each_step() {
        QFETCH(int, copy);
        QFETCH(int, step);
        Folder folder;
        const Life life = run_and_kill(
            [&](int) {
                int changes = 0;
                merge_conflict_copies(folder.record, folder.log, [&](ChangeStep at, int file) {
                    if (changes == copy &&
                        (at == ChangeStep::record_written ? 0 : file + 1) == step)
                        ::raise(SIGKILL);
                    if (at == ChangeStep::file_written && file == 1)
                        ++changes;
                });
            },
            0, std::chrono::milliseconds(500));
        QVERIFY(life.killed);
        QCOMPARE(life.done, 0);
        // What a start does first, then the reading: every session once.
        QVERIFY(finish_log_change(folder.record, folder.logs.path()).outcome !=
                ChangeFinished::Outcome::kept);
        QCOMPARE(reading_fault(folder), QByteArray());
        // A second MERGE finishes it.
        QCOMPARE(merge_conflict_copies(folder.record, folder.log).failure, QString());
        QCOMPARE(folder.names(), (QStringList{"Work (1).txt", "Work.txt"}));
        std::map<QByteArray, int> seen;
        for (const QByteArray& line : read_bytes(folder.log).split('\n'))
            if (read_session_line(line))
                ++seen[line];
        QCOMPARE(seen.size(), size_t(5));
        for (const auto& [line, times] : seen)
            QVERIFY2(times == 1, line.constData());
    }
};

QTEST_GUILESS_MAIN(TestCopyMerge)
#include "test_copy_merge.moc"
