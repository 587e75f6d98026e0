// The autosave write killed at random moments: a child process rewrites the autosave file in a
// loop, a minute later each time, and is killed with SIGKILL, hundreds of times. After every
// kill the file is the last record written whole or the one being written, never a mix, and
// recovery can read it. Leftovers of a killed save go with the next write.
#include "atomic_save.h"
#include "autosave_file.h"
#include "log_file.h"
#include "support/crash_child.h"
#include "support/log_fixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

constexpr int MAX_KILLS = 1000;
constexpr qint64 TIME_BUDGET_MS = 20000;

// The record of the minute'th autosave of one session.
AutosaveRecord record(int minute) {
    const QDateTime start(QDate(2025, 3, 5), QTime(14, 7, 9));
    return {QStringLiteral("Project ☕"), format_timestamp(start),
            format_timestamp(start.addSecs(60LL * minute)), format_time(60.0 * minute)};
}

// Everything in the folder but the autosave file itself: only the save's own temporary files
// may ever be there.
QStringList leftovers_of(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll("autosave.txt");
    return names;
}

} // namespace

class TestAutosaveCrash : public QObject {
    Q_OBJECT

  private slots:
    void a_killed_autosave_leaves_the_last_whole_record() {
        QTemporaryDir dir;
        const QString path = dir.filePath("autosave.txt");
        QRandomGenerator* random = QRandomGenerator::global();
        QTemporaryDir scratch;
        const auto range =
            kill_range([&] { write_autosave_file(scratch.filePath("autosave.txt"), record(1)); });
        const auto autosave = [&path](int minute) { write_autosave_file(path, record(minute)); };

        int written = 0; // minutes written whole so far
        int kills = 0;
        int interrupted = 0;
        QSet<QString> leftovers_seen;
        QStringList leftovers;
        QElapsedTimer budget;
        budget.start();
        while (kills < MAX_KILLS && budget.elapsed() < TIME_BUDGET_MS) {
            const Life life =
                run_and_kill(autosave, written + 1,
                             std::chrono::microseconds(random->bounded(int(range.count()))));
            QVERIFY2(life.killed, "the child ended by itself: the write failed");
            ++kills;
            const bool cut = life.started > life.done;
            interrupted += cut;

            if (!QFile::exists(path)) {
                QCOMPARE(written + life.done, 0);
                continue;
            }
            const QByteArray bytes = read_bytes(path);
            const AutosaveRecord read = read_autosave_file(path, dir.path());
            const int last = written + life.done;
            if (cut && autosave_content(read) == autosave_content(record(last + 1))) {
                written = last + 1;
            } else {
                QCOMPARE(bytes, autosave_content(record(last)));
                written = last;
            }

            if (life.done > 0) {
                for (const QString& old : leftovers) {
                    if (is_save_leftover("autosave.txt", old))
                        QVERIFY2(!QFile::exists(dir.filePath(old)), qPrintable(old));
                }
            }
            leftovers = leftovers_of(dir.path());
            for (const QString& leftover : leftovers) {
                QVERIFY2(is_save_leftover("autosave.txt", leftover), qPrintable(leftover));
                leftovers_seen.insert(leftover);
            }
        }
        qInfo("%d kills over 0-%d us, %d inside a write, %d records written, %d leftovers seen",
              kills, int(range.count()), interrupted, written, int(leftovers_seen.size()));
        QVERIFY(interrupted > 0);
        // Whether a random kill lands between the temporary file and its rename depends on the
        // machine's load; test_log_store_faults kills a save at exactly that point.

        write_autosave_file(path, record(written + 1));
        QCOMPARE(read_bytes(path), autosave_content(record(written + 1)));
        QCOMPARE(leftovers_of(dir.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestAutosaveCrash)
#include "test_autosave_crash.moc"
