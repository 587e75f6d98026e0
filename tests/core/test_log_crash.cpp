// The append killed at random moments: a child process appends in a loop and is killed with
// SIGKILL, hundreds of times. After every kill the log must read as a whole log, holding the
// sessions stored before the interrupted append or one more, and nothing else in the folder may
// pass for a log. Leftovers of a killed save go with the next write.
#include "atomic_save.h"
#include "log_file.h"
#include "log_store_error.h"
#include "statistics.h"
#include "support/crash_child.h"
#include "support/log_fixture.h"
#include "support/whole_log.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using namespace pellomar::test;

namespace {

const QString LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 14:00:01 | TIME: 00:00:01");
constexpr int MAX_KILLS = 1000;
constexpr qint64 TIME_BUDGET_MS = 20000;

// Everything in the folder but the log itself: only the save's own temporary files may ever
// be there.
QStringList temporary_files(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll("Work.txt");
    return pellomar::test::without_lock_file(folder, names);
}

} // namespace

class TestLogCrash : public QObject {
    Q_OBJECT

  private slots:
    void a_killed_append_leaves_a_whole_log_with_the_session_at_most_once() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Work.txt");
        QRandomGenerator* random = QRandomGenerator::global();

        int stored = 0;
        int kills = 0;
        int interrupted = 0;
        QSet<QString> leftovers_seen;
        QStringList leftovers;
        QTemporaryDir scratch;
        const auto range =
            kill_range([&] { append_session_line(scratch.filePath("S.txt"), LINE); });
        const auto append = [&path](int) {
            append_session_line(path, LINE);
            set_log_read_only(path);
        };
        QElapsedTimer budget;
        budget.start();
        while (kills < MAX_KILLS && budget.elapsed() < TIME_BUDGET_MS) {
            const Life life = run_and_kill(
                append, 0, std::chrono::microseconds(random->bounded(int(range.count()))));
            QVERIFY2(life.killed, "the child ended by itself: the append failed");
            ++kills;
            QVERIFY(life.started - life.done <= 1);
            const bool cut = life.started > life.done;
            interrupted += cut;

            QByteArray why;
            const QByteArray bytes = QFile::exists(path) ? read_bytes(path) : QByteArray();
            const int sessions = stored + life.done == 0 && bytes.isEmpty()
                                     ? 0
                                     : sessions_in_whole_log(bytes, LINE.toUtf8(), "\n", why);
            QVERIFY2(sessions >= 0, why.constData());
            QVERIFY2(sessions == stored + life.done || (cut && sessions == stored + life.done + 1),
                     qPrintable(QStringLiteral("%1 sessions after %2 stored and %3 more done")
                                    .arg(sessions)
                                    .arg(stored)
                                    .arg(life.done)));
            stored = sessions;
            // Read-only from the moment it takes the old log's place: no kill leaves it writable.
            if (QFile::exists(path))
                QVERIFY2(is_log_read_only(path), "a kill left the log writable");

            // A finished append of the next life removed what the kill before it left.
            if (life.done > 0) {
                for (const QString& old : leftovers) {
                    if (is_save_leftover("Work.txt", old))
                        QVERIFY2(!QFile::exists(dir.filePath(old)), qPrintable(old));
                }
            }
            leftovers = temporary_files(dir.path());
            for (const QString& leftover : leftovers)
                QVERIFY2(QRegularExpression("^\\.Work\\.txt\\.pellomar-save-[A-Za-z0-9]{6}$")
                             .match(leftover)
                             .hasMatch(),
                         qPrintable(leftover));
            for (const QString& leftover : leftovers)
                leftovers_seen.insert(leftover);
            if (stored > 0)
                QCOMPARE(list_log_files(dir.path()), QStringList{path});
        }
        qInfo("%d kills over 0-%d us, %d inside an append, %d sessions stored, %d leftovers seen",
              kills, int(range.count()), interrupted, stored, int(leftovers_seen.size()));
        QVERIFY(kills > 0);
        QVERIFY(interrupted > 0);
        // Whether a random kill lands between the temporary file and its rename depends on the
        // machine's load; test_log_store_faults kills a save at exactly that point.

        append_session_line(path, LINE);
        set_log_read_only(path);
        QByteArray why;
        QCOMPARE(sessions_in_whole_log(read_bytes(path), LINE.toUtf8(), "\n", why), stored + 1);
        QCOMPARE(temporary_files(dir.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestLogCrash)
#include "test_log_crash.moc"
