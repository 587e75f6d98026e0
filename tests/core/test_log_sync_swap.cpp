// A sync tool that puts another version of the log in place at any moment of a save: at each
// call the save makes, in turn, the fault library swaps the other computer's version in. Every
// line of both versions must end in the log exactly once, with the save's own change made on
// top. Runs under the LD_PRELOAD fault library.
#include "log_figures.h"
#include "log_file.h"
#include "session_edit.h"
#include "support/fault_matrix.h"
#include "support/log_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <functional>

using namespace pellomar;
using namespace pellomar::test;

namespace {

const QByteArray SHARED = "01-12-26 09:00:00 | 01-12-26 10:00:00 | TIME: 01:00:00\n"
                          "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00\n"
                          "03-12-26 09:00:00 | 03-12-26 10:00:00 | TIME: 01:00:00\n";
const QByteArray READ_HERE = SHARED + "TOTAL: 03:00:00\n";
// The other computer's version: its own session at the end.
const QByteArray OTHERS_LINE = "04-01-27 11:00:00 | 04-01-27 11:30:00 | TIME: 00:30:00";
const QByteArray ARRIVING = SHARED + OTHERS_LINE + "\nTOTAL: 03:30:00\n";
const QByteArray OURS = "04-01-27 14:00:00 | 04-01-27 15:00:00 | TIME: 01:00:00";
const TableEntry SECOND{"Work", "02-12-26 09:00:00", "02-12-26 10:00:00", "01:00:00"};
const QByteArray SECOND_LINE = "02-12-26 09:00:00 | 02-12-26 10:00:00 | TIME: 01:00:00";
const QByteArray SECOND_EDITED = "02-12-26 09:00:00 | 02-12-26 09:15:00 | TIME: 00:15:00";

struct Action {
    const char* name;
    std::function<void(const QString&)> run;
    // The lines the log must hold afterwards, each once, in any order.
    QByteArrayList lines;
};

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"STOP's append",
         [](const QString& path) { append_session_line(path, QString::fromUtf8(OURS)); },
         SHARED.trimmed().split('\n') << OTHERS_LINE << OURS},
        {"a delete",
         [](const QString& path) { QVERIFY(rewrite_log_lines(path, SECOND, std::nullopt).found); },
         QByteArrayList{SHARED.split('\n')[0], SHARED.split('\n')[2], OTHERS_LINE}},
        {"an edit",
         [](const QString& path) {
             const EditedSession edited{
                 QDateTime::fromString("02-12-2026 09:00:00", "dd-MM-yyyy HH:mm:ss"),
                 QDateTime::fromString("02-12-2026 09:15:00", "dd-MM-yyyy HH:mm:ss")};
             QVERIFY(rewrite_log_lines(path, SECOND, edited).found);
         },
         QByteArrayList{SHARED.split('\n')[0], SECOND_EDITED, SHARED.split('\n')[2], OTHERS_LINE}},
    };
    return all;
}

// The folder of the log, and beside it (outside the folder the library watches) the other
// computer's version waiting to be swapped in, as a sync tool keeps its downloads.
struct Folders {
    QTemporaryDir root;
    QString log_folder = root.filePath("logs");
    QString path = log_folder + "/Work.txt";
    QString arriving = root.filePath("incoming/Work.txt");

    Folders() {
        QDir(root.path()).mkpath("logs");
        QDir(root.path()).mkpath("incoming");
        write_bytes(path, READ_HERE);
        write_bytes(arriving, ARRIVING);
        qputenv("PELLOMAR_SWAP_FROM", QFile::encodeName(arriving));
        qputenv("PELLOMAR_SWAP_TO", QFile::encodeName(path));
    }
    ~Folders() {
        qunsetenv("PELLOMAR_SWAP_FROM");
        qunsetenv("PELLOMAR_SWAP_TO");
    }
};

} // namespace

class TestLogSyncSwap : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY2(fault_hits() >= 0, "the fault library is not preloaded"); }

    // Each action twice: with the swap of the two files, and on a file system that refuses it
    // (every swap fails with EINVAL), where the identity is checked right before a plain
    // rename. There a version arriving between that check and the rename is lost, as no call
    // closes the gap: that one step has no row.
    void every_line_of_both_versions_stays_once_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("rule");
        for (const bool refused : {false, true}) {
            // A swap is the first rename of each round, its fallback the second.
            const QByteArray einval = QByteArray::number(EINVAL);
            const QByteArray refusal =
                refused ? "rename:1:" + einval + ",rename:3:" + einval + ",rename:5:" + einval + ","
                        : QByteArray();
            for (int a = 0; a < int(actions().size()); ++a) {
                Folders folders;
                QByteArrayList trace;
                {
                    // A clean run, every call on the folder counted (stat and read included: a
                    // version may arrive between any two of them).
                    Faults counting(folders.log_folder, refusal + "open:0:EIO");
                    actions()[a].run(folders.path);
                    trace = fault_trace();
                }
                QVERIFY2(trace.size() > 5, actions()[a].name);
                std::map<QByteArray, int> seen;
                for (const QByteArray& step : trace) {
                    const QByteArray call = step.first(step.indexOf(' '));
                    const int nth = ++seen[call];
                    // A refused swap does nothing, so a version arriving at it arrives at the
                    // look before it; one arriving at the plain rename is the gap.
                    if (refused && call == "rename")
                        continue;
                    const QByteArray rule = call + ':' + QByteArray::number(nth) + ":SWAP";
                    QTest::addRow("%s%s, another version arriving at %s (%s)", actions()[a].name,
                                  refused ? " without the swap" : "",
                                  with_temporary(step).constData(), rule.constData())
                        << a << refusal + rule;
                }
            }
        }
    }

    void every_line_of_both_versions_stays_once() {
        QFETCH(int, action);
        QFETCH(QByteArray, rule);
        Folders folders;
        {
            Faults swapping(folders.log_folder, rule);
            actions()[size_t(action)].run(folders.path);
            QVERIFY(fault_hits() >= 1);
        }
        QVERIFY2(!QFileInfo::exists(folders.arriving), "the other version never arrived");
        const QByteArray log = read_bytes(folders.path);
        QByteArrayList lines = log.trimmed().split('\n');
        QVERIFY2(lines.last().startsWith("TOTAL: "), log.constData());
        const QByteArray total = lines.takeLast();
        for (const QByteArray& wanted : actions()[size_t(action)].lines)
            QVERIFY2(lines.count(wanted) == 1, (wanted + " not once in:\n" + log).constData());
        QCOMPARE(lines.size(), actions()[size_t(action)].lines.size());
        QCOMPARE(total, "TOTAL: " + format_total(figures_of(log).total_own).toLatin1());
        // Nothing of the save's own is left behind, and the other version is not kept aside.
        QCOMPARE(without_lock_file(folders.log_folder, folder_entries(folders.log_folder)),
                 QStringList{"Work.txt"});
    }
};

QTEST_GUILESS_MAIN(TestLogSyncSwap)
#include "test_log_sync_swap.moc"
