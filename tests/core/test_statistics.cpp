// Totals and counts over a whole log folder, what in it is a log, and reading large logs.
#include "file_name_text.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_scan.h"
#include "log_store_error.h"
#include "statistics.h"
#include "support/fresh_reading.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace pellomar;
using pellomar::test::fresh_counts;
using pellomar::test::fresh_total;
using pellomar::test::fresh_total_all_logs;
using pellomar::test::read_log_entries;
using pellomar::test::write_bytes;

// Fills one temporary folder before the first test with logs, files that merely resemble logs, and
// links, then checks the list, totals and counts read from it against sums worked out by hand. The
// later tests leave that folder as it is, and those that need other contents make their own, so
// they do not depend on each other's order. Two constants carry the platform differences into the
// setup and the expected numbers alike. The test of odd file names also reads through one LogCache
// twice, so that a kept reading has to agree with a first one.
class TestStatistics : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // QFile::link makes a shortcut on Windows, which is a regular file and no link.
#ifdef Q_OS_WIN
    static constexpr bool LINKS = false;
#else
    // Decides both whether the links are made and what they add to the expected numbers, so the
    // two cannot disagree.
    static constexpr bool LINKS = true;
#endif
#ifdef Q_OS_WIN
    // Where this is true, Work.TXT is a log and adds one log, one session and 7200 seconds.
    static constexpr bool TXT_IGNORES_CASE = true;
#else
    static constexpr bool TXT_IGNORES_CASE = false;
#endif

  private slots:
    // Qt Test calls this once, before the other tests. A file added here changes the expected
    // names, total and counts further down.
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        // Gives 300 + 60 = 360 seconds. The total line must not add its 360 again.
        write_bytes(d.filePath("alpha.txt"), "a | b | TIME: 00:05:00\n"
                                             "a | b | TIME: 00:01:00 | Recovered session\n"
                                             "TOTAL: 00:06:00\n");
        // Unreadable durations still count as sessions; "TIME:" without a blank counts here.
        write_bytes(d.filePath("beta.txt"), "x | y | TIME: 1d 00:00:00\n"
                                            "x | y | TIME: abc\n"
                                            "x | y | TIME:00:05:00");
        // Counts as a log with no session and no time.
        write_bytes(d.filePath("empty.txt"), "");
        // Starts with a byte order mark and holds bytes that are not valid UTF-8; neither may keep
        // its 4 seconds from being read.
        write_bytes(d.filePath("latin1.txt"), "\xEF\xBB\xBF"
                                              "caf\xE9 | \xFF | TIME: 00:00:04\r\n");
        // Lines end in CR alone here. A reader that split at LF only would see a single line
        // instead of a total and two sessions.
        write_bytes(d.filePath("cr.txt"),
                    "TOTAL: 1\ra | b | TIME: 00:00:01\ra | b | TIME: 00:00:02\r");
        // The link makes alpha.txt count twice, in the list as well as in the totals and counts.
        if (LINKS)
            QVERIFY(QFile::link(d.filePath("alpha.txt"), d.filePath("link.txt")));
        // None of these is a log.
        write_bytes(d.filePath("notes.md"), "a | b | TIME: 05:00:00\n");
        write_bytes(d.filePath("Work.txt.Ab12Cd"), "a | b | TIME: 05:00:00\n");
        // A log where file names ignore letter case, as STOP's "Work.txt" opens it there.
        write_bytes(d.filePath("Work.TXT"), "a | b | TIME: 02:00:00\n");
        // A folder is no log even with the right extension, and the log inside it is not picked up
        // either. Its five hours would stand out in the total.
        QVERIFY(d.mkdir("x.txt"));
        write_bytes(d.filePath("x.txt/inside.txt"), "a | b | TIME: 05:00:00\n");
        // The name would pass, but there is no file behind the link.
        if (LINKS)
            QVERIFY(QFile::link(d.filePath("gone"), d.filePath("dangling.txt")));
    }

    void only_regular_txt_files_and_links_to_them_are_logs() {
        QStringList names;
        for (const QString& path : list_log_files(dir.path()))
            names << QFileInfo(path).fileName();
        // Sorted, because the test does not rely on the order in which list_log_files returns the
        // paths.
        names.sort();
        QStringList expected{"alpha.txt", "beta.txt", "cr.txt", "empty.txt", "latin1.txt"};
        if (LINKS)
            expected << "link.txt";
        // Goes to the front because a capital letter sorts before the small ones.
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
        // Contains ".txt" but does not end in it, so a save that is under way does not show up as
        // a second log.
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
        // Without a case argument the answer follows the platform's rule for file names.
        QCOMPARE(is_log_file_name(file_name), TXT_IGNORES_CASE ? any_case : exact);
    }

    // With links and case-sensitive names this is 360 + 360 + 86700 + 4 + 3 = 87427; on Windows it
    // is 360 + 86700 + 4 + 3 + 7200 = 94267.
    void the_total_of_all_logs_adds_every_readable_duration() {
        // alpha 360 (and again through the link), beta 86400 + 300, latin1 4, cr 3.
        QCOMPARE(fresh_total_all_logs(dir.path()),
                 qint64(360 + (LINKS ? 360 : 0) + 86700 + 4 + 3 + (TXT_IGNORES_CASE ? 7200 : 0)));
        // The log's own total is lower than its share above: it takes the one day, but not the
        // five minutes whose "TIME:" has no blank after it.
        QCOMPARE(fresh_total(dir.filePath("beta.txt")), qint64(86400));
    }

    // A line counts by its "TIME:", readable or not, so beta.txt gives 3 although "abc" adds no
    // time. With links the sum is 2 + 2 + 3 + 0 + 1 + 2 = 10 sessions in 6 logs.
    void counts_take_every_line_with_time_as_a_session() {
        const LogCounts counts = fresh_counts(dir.path());
        QCOMPARE(counts.total_logs, qint64((LINKS ? 6 : 5) + (TXT_IGNORES_CASE ? 1 : 0)));
        QCOMPARE(counts.total_sessions,
                 qint64(2 + (LINKS ? 2 : 0) + 3 + 0 + 1 + 2 + (TXT_IGNORES_CASE ? 1 : 0)));
    }

    // A folder that exists but holds no log is no error, unlike the missing one in
    // a_missing_folder_is_an_error.
    void an_empty_folder_gives_zeros() {
        QTemporaryDir empty;
        QCOMPARE(fresh_total_all_logs(empty.path()), qint64(0));
        QCOMPARE(format_time(double(fresh_total_all_logs(empty.path()))),
                 QStringLiteral("00:00:00"));
        const LogCounts counts = fresh_counts(empty.path());
        QCOMPARE(counts.total_logs, qint64(0));
        QCOMPARE(counts.total_sessions, qint64(0));
    }

    void large_logs_are_read_whole_across_lines_of_any_length() {
        // Lines straddle every read boundary, one line is longer than any buffer, line ends mix.
        QTemporaryDir big;
        QByteArray bytes = QByteArray(300000, 'y') + " | b | TIME: 00:00:02\n";
        // The 0 to 6 leading blanks vary the line lengths, so the line ends shift against any
        // fixed buffer size. Odd lines end in CR LF, even ones in CR alone.
        for (int i = 0; i < 20000; ++i)
            bytes += QByteArray(i % 7, ' ') + "a | b | TIME: 00:00:01" + (i % 2 ? "\r\n" : "\r");
        write_bytes(big.filePath("big.txt"), bytes);
        // The long line gives 2 seconds and the 20000 short ones give 1 each, which makes 20002
        // seconds in 20001 sessions.
        QCOMPARE(fresh_total(big.filePath("big.txt")), qint64(20002));
        QCOMPARE(fresh_total_all_logs(big.path()), qint64(20002));
        QCOMPARE(fresh_counts(big.path()).total_sessions, qint64(20001));
        const std::vector<TableEntry> entries = read_log_entries(big.filePath("big.txt"), "big");
        QCOMPARE(entries.size(), std::size_t(20001));
        // The first field must come back in full length, neither cut nor split, and the entries
        // must keep the order of the file.
        QCOMPARE(entries.front().start, QString(300000, 'y'));
        QCOMPARE(entries.back(), (TableEntry{"big", "a", "b", "00:00:01"}));
    }

    void a_name_that_does_not_survive_utf8_is_no_log_to_any_reader_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("is_log");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("Bad\xFF\xFEName.txt") << false;
        // C0 AF spells "/" in two bytes, a form that UTF-8 does not allow.
        QTest::newRow("an overlong slash") << QByteArray("x\xC0\xAF.txt") << false;
        // ED A0 80 would be the surrogate U+D800, which has no valid form in UTF-8.
        QTest::newRow("a surrogate spelled in UTF-8") << QByteArray("\xED\xA0\x80.txt") << false;
        QTest::newRow("letters beyond ASCII") << QByteArray("Projekt \xCE\xA9.txt") << true;
        // These bytes are valid UTF-8 for U+FFFD, the character that decoding also puts in place
        // of bad bytes. Looking for it in the decoded name would wrongly refuse this log.
        QTest::newRow("the replacement character itself") << QByteArray("\xEF\xBF\xBD.txt") << true;
    }
    void a_name_that_does_not_survive_utf8_is_no_log_to_any_reader() {
#ifdef Q_OS_WIN
        QSKIP("names are UTF-16 there, decided by file_name_from_utf16");
#else
        QFETCH(QByteArray, name);
        QFETCH(bool, is_log);
        QTemporaryDir folder;
        // A log with a plain name that must be counted in each case, so that refusing the other
        // does not lose the whole folder.
        write_bytes(folder.filePath("Good.txt"), "a | 01-01-25 10:00:00 | TIME: 00:00:05\n");
        // By its bytes: QFile would take the name as text.
        const QByteArray raw = QFile::encodeName(folder.path()) + '/' + name;
        const QByteArray line = "c | 02-01-25 10:00:00 | TIME: 00:00:07\n";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, line.constData(), size_t(line.size())), ssize_t(line.size()));
        ::close(fd);

        // Both files hold one session, so this number also serves for the sessions and the
        // entries. The total is 5 seconds, or 5 + 7 = 12 with the second log.
        const qint64 logs = is_log ? 2 : 1;
        const qint64 total = is_log ? 12 : 5;
        QCOMPARE(qint64(list_log_files(folder.path()).size()), logs);
        QCOMPARE(fresh_total_all_logs(folder.path()), total);
        QCOMPARE(fresh_counts(folder.path()).total_logs, logs);
        QCOMPARE(fresh_counts(folder.path()).total_sessions, logs);
        QCOMPARE(qint64(load_all_log_entries(folder.path()).size()), logs);
        // Through the cache: first read, then kept, as start-up and the later counts see it.
        LogCache cache;
        // The cache outlives the loop, so the second pass meets what the first one kept. A name
        // refused on the first reading must not come back through it.
        for (int pass = 0; pass < 2; ++pass) {
            const FolderReading reading = read_log_folder(folder.path(), cache);
            QCOMPARE(reading.counts.total_logs, logs);
            QCOMPARE(reading.counts.total_sessions, logs);
            QCOMPARE(reading.total, total);
            QCOMPARE(qint64(reading.entries.size()), logs);
            const LogCounts counts = count_logs_and_sessions(folder.path(), cache);
            QCOMPARE(counts.total_logs, logs);
            QCOMPARE(counts.total_sessions, logs);
            QCOMPARE(calculate_total_all_logs(folder.path(), cache), total);
        }
#endif
    }

    // A high surrogate must be followed by a low one. D800 stands before a full stop and DC00 has
    // nothing before it, while D83D DE80 together make U+1F680.
    void a_name_of_utf16_units_that_do_not_pair_is_no_name() {
        const char16_t lone_high[] = {u'a', 0xD800, u'.', u't', u'x', u't'};
        const char16_t lone_low[] = {0xDC00, u'.', u't', u'x', u't'};
        const char16_t pair[] = {0xD83D, 0xDE80, u'.', u't', u'x', u't'};
        // The lengths are given because the arrays have no terminating zero.
        QVERIFY(!file_name_from_utf16(QStringView(lone_high, 6)));
        QVERIFY(!file_name_from_utf16(QStringView(lone_low, 5)));
        QCOMPARE(file_name_from_utf16(QStringView(pair, 6)), QString::fromUtf8("🚀.txt"));
    }

    // The readers throw rather than return an empty list or zero, so a folder that cannot be found
    // is not taken for one without logs.
    void a_missing_folder_is_an_error() {
        const QString missing = dir.filePath("missing");
        QVERIFY_THROWS_EXCEPTION(LogStoreError, list_log_files(missing));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, fresh_total_all_logs(missing));
        QVERIFY_THROWS_EXCEPTION(LogStoreError, fresh_counts(missing));
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
