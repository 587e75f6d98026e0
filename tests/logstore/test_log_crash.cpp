// The append killed at random moments: a child process appends in a loop and is killed with
// SIGKILL, hundreds of times. After every kill the log must read as a whole log, holding the
// sessions stored before the interrupted append or one more, and nothing else in the folder may
// pass for a log. Leftovers of a killed save go with the next write.
#include "logstore/atomic_save.h"
#include "logstore/log_file.h"
#include "logstore/log_store_error.h"
#include "logstore/statistics.h"
#include "support/log_fixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pellomar;
using pellomar::test::read_bytes;

namespace {

const QString LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 14:00:01 | TIME: 00:00:01");
constexpr int MAX_KILLS = 1000;
constexpr qint64 TIME_BUDGET_MS = 20000;

// Runs in the child: 's' before each append, 'd' once it is stored and read-only again.
[[noreturn]] void append_forever(const QString& path, int report) {
    for (;;) {
        if (::write(report, "s", 1) != 1)
            ::_exit(2);
        try {
            append_session_line(path, LINE);
            set_log_read_only(path);
        } catch (const LogStoreError&) {
            ::_exit(3);
        }
        if (::write(report, "d", 1) != 1)
            ::_exit(2);
    }
}

struct Life {
    int started = 0;
    int done = 0;
    bool killed = false;
};

// One child, killed after a random moment; what it reported before it died.
Life run_and_kill(const QString& path, std::chrono::microseconds delay) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        append_forever(path, fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    Life life;
    life.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < n; ++i)
            (buffer[i] == 's' ? life.started : life.done)++;
    }
    ::close(fds[0]);
    return life;
}

// Number of sessions in a whole log, or -1 with the fault in why.
int sessions_in_whole_log(const QByteArray& bytes, QByteArray& why) {
    if (!bytes.endsWith('\n')) {
        why = "the last line has no line end";
        return -1;
    }
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    const QByteArray line = LINE.toUtf8();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != line) {
            why = "line " + QByteArray::number(i + 1) + " is not whole: " + lines[i];
            return -1;
        }
    }
    const int sessions = int(lines.size() - 1);
    const QByteArray total = "TOTAL: " + format_time(sessions).toLatin1();
    if (lines.last() != total) {
        why = "the last line is not " + total + ": " + lines.last();
        return -1;
    }
    return sessions;
}

QStringList temporary_files(const QString& folder) {
    return QDir(folder).entryList({"Work.txt.*"}, QDir::Files | QDir::Hidden);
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
        int leftovers_seen = 0;
        QStringList leftovers;
        // Kills spread over a life's first two appends or so: how long one takes here (the
        // flush to disk dominates) sets the range, and a life's start-up comes on top.
        QTemporaryDir scratch;
        append_session_line(scratch.filePath("Scratch.txt"), LINE);
        QElapsedTimer one_append;
        one_append.start();
        append_session_line(scratch.filePath("Scratch.txt"), LINE);
        const int range_us =
            int(qBound(qint64(1000), 2 * one_append.nsecsElapsed() / 1000, qint64(100000)));
        QElapsedTimer budget;
        budget.start();
        while (kills < MAX_KILLS && budget.elapsed() < TIME_BUDGET_MS) {
            const Life life =
                run_and_kill(path, std::chrono::microseconds(random->bounded(range_us)));
            QVERIFY2(life.killed, "the child ended by itself: the append failed");
            ++kills;
            QVERIFY(life.started - life.done <= 1);
            const bool cut = life.started > life.done;
            interrupted += cut;

            QByteArray why;
            const QByteArray bytes = QFile::exists(path) ? read_bytes(path) : QByteArray();
            const int sessions =
                stored + life.done == 0 && bytes.isEmpty() ? 0 : sessions_in_whole_log(bytes, why);
            QVERIFY2(sessions >= 0, why.constData());
            QVERIFY2(sessions == stored + life.done || (cut && sessions == stored + life.done + 1),
                     qPrintable(QStringLiteral("%1 sessions after %2 stored and %3 more done")
                                    .arg(sessions)
                                    .arg(stored)
                                    .arg(life.done)));
            stored = sessions;

            // A finished append of the next life removed what the kill before it left.
            if (life.done > 0) {
                for (const QString& old : leftovers) {
                    if (is_save_leftover("Work.txt", old))
                        QVERIFY2(!QFile::exists(dir.filePath(old)), qPrintable(old));
                }
            }
            leftovers = temporary_files(dir.path());
            for (const QString& leftover : leftovers)
                QVERIFY2(
                    QRegularExpression("^Work\\.txt\\.[A-Za-z]{6}$").match(leftover).hasMatch(),
                    qPrintable(leftover));
            leftovers_seen += int(leftovers.size());
            if (stored > 0)
                QCOMPARE(list_log_files(dir.path()), QStringList{path});
        }
        qInfo("%d kills over 0-%d us, %d inside an append, %d sessions stored, %d leftovers seen",
              kills, range_us, interrupted, stored, leftovers_seen);
        QVERIFY(kills > 0);
        QVERIFY(interrupted > 0);

        append_session_line(path, LINE);
        set_log_read_only(path);
        QByteArray why;
        QCOMPARE(sessions_in_whole_log(read_bytes(path), why), stored + 1);
        for (const QString& leftover : temporary_files(dir.path()))
            QVERIFY2(!is_save_leftover("Work.txt", leftover), qPrintable(leftover));
    }
};

QTEST_GUILESS_MAIN(TestLogCrash)
#include "test_log_crash.moc"
