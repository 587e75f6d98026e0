// Totals and counts over a whole log folder, and what in it is a log.
#include "logstore/log_file.h"
#include "logstore/log_store_error.h"
#include "logstore/statistics.h"
#include "support/log_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using pellomar::test::write_bytes;

// The folder is built once in initTestCase and then only read, so the figures expected below
// depend on each file written there: one more log changes the names, the total and the counts
// together.
class TestStatistics : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        // Worth 300 + 60 = 360 seconds in two sessions. The TOTAL line holds no "TIME:", so it
        // must add neither a session nor its own 360 seconds.
        write_bytes(d.filePath("alpha.txt"), "a | b | TIME: 00:05:00\n"
                                             "a | b | TIME: 00:01:00 | Recovered session\n"
                                             "TOTAL: 00:06:00\n");
        // Unreadable durations still count as sessions; "TIME:" without a blank counts here.
        write_bytes(d.filePath("beta.txt"), "x | y | TIME: 1d 00:00:00\n"
                                            "x | y | TIME: abc\n"
                                            "x | y | TIME:00:05:00");
        write_bytes(d.filePath("empty.txt"), "");
        // The literal is split after the byte-order mark because a hex escape takes every hex
        // digit that follows, and the c, a and f of the text are hex digits. The bytes E9 and FF
        // are not valid UTF-8 here, yet the line must still count.
        write_bytes(d.filePath("latin1.txt"), "\xEF\xBB\xBF" "caf\xE9 | \xFF | TIME: 00:00:04\r\n");
        // A bare carriage return has to end a line too; otherwise the three lines would run
        // together and the 1 + 2 seconds would not be found.
        write_bytes(d.filePath("cr.txt"), "TOTAL: 1\ra | b | TIME: 00:00:01\ra | b | TIME: 00:00:02\r");
        QVERIFY(QFile::link(d.filePath("alpha.txt"), d.filePath("link.txt")));
        // None of these is a log.
        write_bytes(d.filePath("notes.md"), "a | b | TIME: 05:00:00\n");
        write_bytes(d.filePath("Work.TXT"), "a | b | TIME: 05:00:00\n");
        write_bytes(d.filePath("Work.txt.Ab12Cd"), "a | b | TIME: 05:00:00\n");
        // A folder whose name ends like a log's; neither it nor the file inside may be listed.
        QVERIFY(d.mkdir("x.txt"));
        write_bytes(d.filePath("x.txt/inside.txt"), "a | b | TIME: 05:00:00\n");
        QVERIFY(QFile::link(d.filePath("gone"), d.filePath("dangling.txt")));
    }

    void only_regular_txt_files_and_links_to_them_are_logs() {
        QStringList names;
        for (const QString& path : list_log_files(dir.path()))
            names << QFileInfo(path).fileName();
        // Sorted because the test does not depend on the order in which the logs are listed.
        names.sort();
        QCOMPARE(names, (QStringList{"alpha.txt", "beta.txt", "cr.txt", "empty.txt", "latin1.txt",
                                     "link.txt"}));
    }

    void the_total_of_all_logs_adds_every_readable_duration() {
        // alpha 360 (and again through the link), beta 86400 + 300, latin1 4, cr 3.
        QCOMPARE(calculate_total_all_logs(dir.path()), qint64(360 + 360 + 86700 + 4 + 3));
        // The total of a single log skips "TIME:00:05:00", which has no blank after the marker,
        // and gives 86400; the folder total above takes those 300 seconds as well.
        QCOMPARE(calculate_total(dir.filePath("beta.txt")), qint64(86400));
    }

    void counts_take_every_line_with_time_as_a_session() {
        const LogCounts counts = count_logs_and_sessions(dir.path());
        QCOMPARE(counts.total_logs, qint64(6));
        // The terms stand for alpha, link, beta, empty, latin1 and cr, 10 sessions in all. The
        // empty log adds nothing here but is still one of the 6 logs.
        QCOMPARE(counts.total_sessions, qint64(2 + 2 + 3 + 0 + 1 + 2));
    }

    void an_empty_folder_gives_zeros() {
        QTemporaryDir empty;
        QCOMPARE(calculate_total_all_logs(empty.path()), qint64(0));
        QCOMPARE(format_time(double(calculate_total_all_logs(empty.path()))),
                 QStringLiteral("00:00:00"));
        const LogCounts counts = count_logs_and_sessions(empty.path());
        QCOMPARE(counts.total_logs, qint64(0));
        QCOMPARE(counts.total_sessions, qint64(0));
    }

    // Unlike an empty folder, a missing one must not pass for zeros, or a lost folder would look
    // like no work done.
    void a_missing_folder_is_an_error() {
        const QString missing = dir.filePath("missing");
        QVERIFY_THROWS_EXCEPTION(LogStoreError, list_log_files(missing));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, calculate_total_all_logs(missing));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, count_logs_and_sessions(missing));
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
