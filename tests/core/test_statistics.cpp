// Totals and counts over a whole log folder, what in it is a log, and reading large logs.
#include "log_file.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "statistics.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;
using pellomar::test::read_log_entries;
using pellomar::test::write_bytes;

class TestStatistics : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // QFile::link makes a shortcut on Windows, which is a regular file and no link.
#ifdef Q_OS_WIN
    static constexpr bool LINKS = false;
#else
    static constexpr bool LINKS = true;
#endif
#ifdef Q_OS_WIN
    static constexpr bool TXT_IGNORES_CASE = true;
#else
    static constexpr bool TXT_IGNORES_CASE = false;
#endif

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        write_bytes(d.filePath("alpha.txt"), "a | b | TIME: 00:05:00\n"
                                             "a | b | TIME: 00:01:00 | Recovered session\n"
                                             "TOTAL: 00:06:00\n");
        // Unreadable durations still count as sessions; "TIME:" without a blank counts here.
        write_bytes(d.filePath("beta.txt"), "x | y | TIME: 1d 00:00:00\n"
                                            "x | y | TIME: abc\n"
                                            "x | y | TIME:00:05:00");
        write_bytes(d.filePath("empty.txt"), "");
        write_bytes(d.filePath("latin1.txt"), "\xEF\xBB\xBF"
                                              "caf\xE9 | \xFF | TIME: 00:00:04\r\n");
        write_bytes(d.filePath("cr.txt"),
                    "TOTAL: 1\ra | b | TIME: 00:00:01\ra | b | TIME: 00:00:02\r");
        if (LINKS)
            QVERIFY(QFile::link(d.filePath("alpha.txt"), d.filePath("link.txt")));
        // None of these is a log.
        write_bytes(d.filePath("notes.md"), "a | b | TIME: 05:00:00\n");
        write_bytes(d.filePath("Work.txt.Ab12Cd"), "a | b | TIME: 05:00:00\n");
        // A log where file names ignore letter case, as STOP's "Work.txt" opens it there.
        write_bytes(d.filePath("Work.TXT"), "a | b | TIME: 02:00:00\n");
        QVERIFY(d.mkdir("x.txt"));
        write_bytes(d.filePath("x.txt/inside.txt"), "a | b | TIME: 05:00:00\n");
        if (LINKS)
            QVERIFY(QFile::link(d.filePath("gone"), d.filePath("dangling.txt")));
    }

    void only_regular_txt_files_and_links_to_them_are_logs() {
        QStringList names;
        for (const QString& path : list_log_files(dir.path()))
            names << QFileInfo(path).fileName();
        names.sort();
        QStringList expected{"alpha.txt", "beta.txt", "cr.txt", "empty.txt", "latin1.txt"};
        if (LINKS)
            expected << "link.txt";
        if (TXT_IGNORES_CASE)
            expected.prepend("Work.TXT");
        QCOMPARE(names, expected);
    }

    void the_log_extension_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("any_case");
        QTest::newRow("a plain log") << "Work.txt" << true << true;
        QTest::newRow("capitals in the extension") << "Work.TXT" << false << true;
        QTest::newRow("mixed case") << "Work.Txt" << false << true;
        QTest::newRow("a save's temporary name")
            << ".Work.txt.pellomar-save-Ab12Cd" << false << false;
        QTest::newRow("a backup beside a log") << "Work.txt.Backup" << false << false;
        QTest::newRow("another extension") << "notes.md" << false << false;
        QTest::newRow("txt without its dot") << "Worktxt" << false << false;
    }
    void the_log_extension() {
        QFETCH(QString, file_name);
        QFETCH(bool, exact);
        QFETCH(bool, any_case);
        QCOMPARE(is_log_file_name(file_name, Qt::CaseSensitive), exact);
        QCOMPARE(is_log_file_name(file_name, Qt::CaseInsensitive), any_case);
        QCOMPARE(is_log_file_name(file_name), TXT_IGNORES_CASE ? any_case : exact);
    }

    void the_total_of_all_logs_adds_every_readable_duration() {
        // alpha 360 (and again through the link), beta 86400 + 300, latin1 4, cr 3.
        QCOMPARE(calculate_total_all_logs(dir.path()),
                 qint64(360 + (LINKS ? 360 : 0) + 86700 + 4 + 3 + (TXT_IGNORES_CASE ? 7200 : 0)));
        QCOMPARE(calculate_total(dir.filePath("beta.txt")), qint64(86400));
    }

    void counts_take_every_line_with_time_as_a_session() {
        const LogCounts counts = count_logs_and_sessions(dir.path());
        QCOMPARE(counts.total_logs, qint64((LINKS ? 6 : 5) + (TXT_IGNORES_CASE ? 1 : 0)));
        QCOMPARE(counts.total_sessions,
                 qint64(2 + (LINKS ? 2 : 0) + 3 + 0 + 1 + 2 + (TXT_IGNORES_CASE ? 1 : 0)));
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

    void large_logs_are_read_whole_across_lines_of_any_length() {
        // Lines straddle every read boundary, one line is longer than any buffer, line ends mix.
        QTemporaryDir big;
        QByteArray bytes = QByteArray(300000, 'y') + " | b | TIME: 00:00:02\n";
        for (int i = 0; i < 20000; ++i)
            bytes += QByteArray(i % 7, ' ') + "a | b | TIME: 00:00:01" + (i % 2 ? "\r\n" : "\r");
        write_bytes(big.filePath("big.txt"), bytes);
        QCOMPARE(calculate_total(big.filePath("big.txt")), qint64(20002));
        QCOMPARE(calculate_total_all_logs(big.path()), qint64(20002));
        QCOMPARE(count_logs_and_sessions(big.path()).total_sessions, qint64(20001));
        const std::vector<TableEntry> entries = read_log_entries(big.filePath("big.txt"), "big");
        QCOMPARE(entries.size(), std::size_t(20001));
        QCOMPARE(entries.front().start, QString(300000, 'y'));
        QCOMPARE(entries.back(), (TableEntry{"big", "a", "b", "00:00:01"}));
    }

    void a_missing_folder_is_an_error() {
        const QString missing = dir.filePath("missing");
        QVERIFY_THROWS_EXCEPTION(LogStoreError, list_log_files(missing));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, calculate_total_all_logs(missing));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, count_logs_and_sessions(missing));
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
