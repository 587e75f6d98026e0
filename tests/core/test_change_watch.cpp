// The cache over a watched log folder against a fresh reading: a change made by another
// program shows at the next tick, a tick with nothing reported asks the file system nothing,
// and where notification cannot be trusted every tick asks about every log.
#include "change_watch.h"
#include "log_cache.h"
#include "log_file.h"
#include "log_store_error.h"
#include "statistics.h"
#include "support/change_notice.h"
#include "support/log_fixture.h"
#include "support/reference_readers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>

using namespace pellomar;
using pellomar::test::cache_of_old_logs;
using pellomar::test::ChangeNotice;
using pellomar::test::plain_counts;
using pellomar::test::plain_total;
using pellomar::test::plain_total_all_logs;
using pellomar::test::read_bytes;
using pellomar::test::write_bytes;

namespace {

// The start and stop stay an hour apart whatever the minutes: the figures come from the duration,
// so session(4) counts as 240 seconds. Durations under a day have the same length, which lets one
// session replace another without changing the file's size.
QByteArray session(int minutes) {
    return session_line("01-02-25 10:00:00", "01-02-25 11:00:00", format_time(minutes * 60.0))
               .toUtf8() +
           "\n";
}

// Taken once at program start, so setting it a second time puts exactly the same time back.
const QDateTime OLD = QDateTime::currentDateTime().addSecs(-3600);

void set_modified(const QString& path, const QDateTime& when) {
    QFile file(path);
    // ReadWrite opens the file without emptying it. A failed QVERIFY is recorded but returns from
    // this helper alone; the calling test goes on.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// A log folder with two logs, and elsewhere a folder with the target of a third, linked log.
struct Folders {
    // The temporary folders come before the QDir members because members are initialised in the
    // order of declaration and the QDir members take their paths.
    QTemporaryDir logs_dir;
    QTemporaryDir elsewhere_dir;
    QDir logs{logs_dir.path()};
    QDir elsewhere{elsewhere_dir.path()};

    // The sessions of a come to 30 minutes and those of b to 1. Both files get an old time, so a
    // later change that puts OLD back leaves no trace in the modification time.
    Folders() {
        write_bytes(log("a"), session(10) + session(20) + "TOTAL: 00:30:00\n");
        write_bytes(log("b"), session(1) + "a note\n");
        set_modified(log("a"), OLD);
        set_modified(log("b"), OLD);
#ifdef Q_OS_UNIX
        // The targets are in a folder of their own, so a write to them changes nothing in the log
        // folder itself. The link starts at c.dat with 5 minutes; d.dat has 6, so a switch shows
        // in the total.
        write_bytes(elsewhere.filePath("c.dat"), session(5));
        write_bytes(elsewhere.filePath("d.dat"), session(6));
        QFile::link(elsewhere.filePath("c.dat"), log("c"));
#endif
    }
    QString log(const QString& name) const {
        return log_file_path(logs.path(), name);
    }
};

// What a tick and STOP ask: the total of all logs, the counts, and each log's own total.
QString reading(const Folders& folders, LogCache* cache) {
    const QString folder = folders.logs.path();
    QStringList parts;
    // Without a cache the plain readers answer, with one the cached functions do. Both give the
    // same text for the same logs, so one comparison covers every figure.
    parts << QString::number(cache ? calculate_total_all_logs(folder, *cache)
                                   : plain_total_all_logs(folder));
    const LogCounts counts = cache ? count_logs_and_sessions(folder, *cache) : plain_counts(folder);
    parts
        << QStringLiteral("%1 logs %2 sessions").arg(counts.total_logs).arg(counts.total_sessions);
    // The log called new does not exist until a case makes it, so the two ways must also agree
    // about a missing log.
    for (const char* name : {"a", "b", "c", "new"})
        parts << QString::number(cache ? calculate_total(folders.log(name), *cache)
                                       : plain_total(folders.log(name)));
    return parts.join(QStringLiteral(", "));
}

void write_in_place(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The file is neither emptied nor made anew: bytes beyond those written stay, so session(2)
    // written over b leaves its note in place.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
}

void rename_over(const QString& from, const QString& to) {
    std::error_code error;
    // Unlike QFile::rename, this replaces a file that already has the target name.
    std::filesystem::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(),
                            error);
    QVERIFY2(!error, error.message().c_str());
}

using Change = std::function<void(const Folders&)>;

// A watch whose answers the test chooses.
struct FakeWatch {
    bool trusted = true;
    bool changes = false;
    int covers = 0;

    // Both functions hold a pointer to this object, so it must outlive the cache that gets them.
    // The first answers whether the folders are covered; the second reports a change once and
    // resets the flag.
    ChangeWatch watch() {
        return {[this](const QStringList&) {
                    ++covers;
                    return trusted;
                },
                [this] { return std::exchange(changes, false); }};
    }
};

} // namespace

// Lets a test row carry the function in a QVariant. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Change)

class TestChangeWatch : public QObject {
    Q_OBJECT

  private slots:
    void a_change_by_another_program_shows_at_the_next_tick_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("an append") << Change([](const Folders& f) {
            QFile file(f.log("a"));
            QVERIFY(file.open(QIODevice::Append));
            file.write(session(7));
        });
        // 10 minutes become 40 in as many characters and the old time returns, so neither size nor
        // modification time gives the change away.
        QTest::newRow("a same-size rewrite, its time put back") << Change([](const Folders& f) {
            write_in_place(f.log("a"), read_bytes(f.log("a")).replace("00:10:00", "00:40:00"));
            set_modified(f.log("a"), OLD);
        });
        QTest::newRow("a replacement by rename") << Change([](const Folders& f) {
            write_bytes(f.logs.filePath("a.tmp"), session(3));
            rename_over(f.logs.filePath("a.tmp"), f.log("a"));
        });
        QTest::newRow("a removal")
            << Change([](const Folders& f) { QVERIFY(QFile::remove(f.log("b"))); });
        QTest::newRow("a new log")
            << Change([](const Folders& f) { write_bytes(f.log("new"), session(9)); });
        // Past the kernel's queue of events (16384 by default): the lost events are reported
        // as an overflow, which asks for everything again.
        QTest::newRow("more changes than the kernel queues") << Change([](const Folders& f) {
            // 17000 rounds go past the 16384 events. The time switches between two values, so
            // after the first round each one sets a time the file does not have.
            for (int i = 0; i < 17000; ++i)
                set_modified(f.log("b"), OLD.addSecs(i % 2));
            // The only change to the sessions comes last, when the queue may already be full: its
            // own event can be lost, and the overflow has to lead to the new reading.
            write_in_place(f.log("b"), session(2));
        });
#ifdef Q_OS_UNIX
        QTest::newRow("a link retargeted") << Change([](const Folders& f) {
            QVERIFY(QFile::remove(f.log("c")));
            QVERIFY(QFile::link(f.elsewhere.filePath("d.dat"), f.log("c")));
        });
        // The link in the log folder stays untouched; the event happens in the target's folder,
        // which must be watched too.
        QTest::newRow("a linked log's target rewritten in its own folder") << Change(
            [](const Folders& f) { write_in_place(f.elsewhere.filePath("c.dat"), session(8)); });
        QTest::newRow("a linked log's target replaced by rename") << Change([](const Folders& f) {
            rename_over(f.elsewhere.filePath("d.dat"), f.elsewhere.filePath("c.dat"));
        });
#endif
    }

    void a_change_by_another_program_shows_at_the_next_tick() {
        QFETCH(Change, change);
        Folders folders;
        LogCache cache = cache_of_old_logs();
        cache.set_change_watch(kernel_change_watch());
        const QString before = reading(folders, nullptr);
        // This first cached reading fills the cache; the ticks below can then be answered from
        // memory.
        QCOMPARE(reading(folders, &cache), before);
        // Nothing changed: the figures come from memory, no log is asked about or read.
        const qint64 scans = cache.folder_scans();
        const qint64 reads = cache.files_read();
        for (int tick = 0; tick < 3; ++tick)
            QCOMPARE(reading(folders, &cache), before);
        QCOMPARE(cache.folder_scans(), scans);
        QCOMPARE(cache.files_read(), reads);

        {
            // The notice is set up before the change, so the change cannot slip by before anyone
            // listens, and it is asked before the cache is read again.
            const ChangeNotice notice(folders.logs.path());
            change(folders);
            QVERIFY(notice.arrived());
        }
        const QString after = reading(folders, nullptr);
        // Guards the case itself: if the change altered no figure, a stale cache would pass too.
        QVERIFY(after != before);
        QCOMPARE(reading(folders, &cache), after);
        // One reading asks six questions, yet the folder is scanned once: the first question after
        // the change renews what the others use. The reading after it adds no scan.
        QCOMPARE(cache.folder_scans(), scans + 1);
        QCOMPARE(reading(folders, &cache), after);
        QCOMPARE(cache.folder_scans(), scans + 1);
    }

    // Where the watch cannot be trusted, every tick asks about every log, and sees a change
    // that keeps the size and puts the time back.
    void the_stat_scan_serves_where_notification_cannot_be_trusted_data() {
        // The column holds a maker and not a finished watch, because the fake it points into is
        // made by the test function for each row.
        QTest::addColumn<std::function<ChangeWatch(FakeWatch&)>>("make");
        QTest::addColumn<bool>("scans_every_tick");
        QTest::newRow("a remote file system")
            << std::function<ChangeWatch(FakeWatch&)>([](FakeWatch&) {
                   // The function given calls every path not local, so the real watch declines
                   // without a remote file system being there.
                   return kernel_change_watch([](const QString&) { return false; });
               })
            << true;
        QTest::newRow("a watch the kernel refuses, or the watch limit reached")
            << std::function<ChangeWatch(FakeWatch&)>([](FakeWatch& fake) {
                   fake.trusted = false;
                   return fake.watch();
               })
            << true;
        // The other side: a trusted watch that reports nothing is believed.
        QTest::newRow("a trusted watch that reports nothing")
            << std::function<ChangeWatch(FakeWatch&)>([](FakeWatch& fake) { return fake.watch(); })
            << false;
    }

    void the_stat_scan_serves_where_notification_cannot_be_trusted() {
        QFETCH(std::function<ChangeWatch(FakeWatch&)>, make);
        QFETCH(bool, scans_every_tick);
        Folders folders;
        // Declared before the cache and so destroyed after it, since the cache's watch may point
        // into it.
        FakeWatch fake;
        LogCache cache = cache_of_old_logs();
        cache.set_change_watch(make(fake));
        const QString before = reading(folders, &cache);
        QCOMPARE(before, reading(folders, nullptr));
        const qint64 scans = cache.folder_scans();
        QCOMPARE(reading(folders, &cache), before);
        // Unwatched, the total of all logs and the counts each scan the folder, which makes 2; the
        // totals of single logs add none.
        QCOMPARE(cache.folder_scans(), scans + (scans_every_tick ? 2 : 0));

        write_in_place(folders.log("a"), read_bytes(folders.log("a")).replace("00:10", "00:50"));
        set_modified(folders.log("a"), OLD);
        const QString after = reading(folders, nullptr);
        // The trusted watch kept silent about a real change, so the old figures are expected: this
        // shows that the cache relies on the watch and does not look for itself.
        QCOMPARE(reading(folders, &cache), scans_every_tick ? after : before);
        // A trusted watch that lost its events says so, and the next tick asks again.
        fake.changes = true;
        QCOMPARE(reading(folders, &cache), after);
    }

    // A watch that failed is tried again at the next tick: a log folder made again after
    // being removed is watched again.
    void a_lost_folder_is_watched_again_once_it_is_back() {
        Folders folders;
        LogCache cache = cache_of_old_logs();
        cache.set_change_watch(kernel_change_watch());
        QCOMPARE(reading(folders, &cache), reading(folders, nullptr));
        const QString path = folders.logs.path();
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY_THROWS_EXCEPTION(LogStoreError, calculate_total_all_logs(path, cache));
        // The folder has the same path but is a new one, so a watch on the removed folder does not
        // cover it.
        QVERIFY(QDir().mkpath(path));
        write_bytes(folders.log("a"), session(4));
        QCOMPARE(calculate_total_all_logs(path, cache), qint64(240));
        const qint64 scans = cache.folder_scans();
        QCOMPARE(calculate_total_all_logs(path, cache), qint64(240));
        // The second total cost no scan, so the new folder is watched again and not merely scanned
        // at every call.
        QCOMPARE(cache.folder_scans(), scans);
        const ChangeNotice notice(path);
        write_bytes(folders.log("b"), session(1));
        QVERIFY(notice.arrived());
        // The 240 seconds of a and the 60 of b.
        QCOMPARE(calculate_total_all_logs(path, cache), qint64(300));
    }

#ifdef Q_OS_LINUX
    void file_system_types_data() {
        // 64 bits hold a type such as 0xFF534D42 as a positive number, which a signed 32-bit
        // integer could not.
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("local");
        QTest::newRow("ext4") << qint64(0xEF53) << true;
        // Differs from the 9P number below in its last digit alone, so the whole value has to be
        // compared.
        QTest::newRow("tmpfs") << qint64(0x01021994) << true;
        QTest::newRow("btrfs") << qint64(0x9123683E) << true;
        QTest::newRow("overlay") << qint64(0x794C7630) << true;
        // A network file system can be changed from another machine without the local kernel
        // reporting it, so such types must not count as local.
        QTest::newRow("NFS") << qint64(0x6969) << false;
        QTest::newRow("CIFS") << qint64(0xFF534D42) << false;
        QTest::newRow("SMB2") << qint64(0xFE534D42) << false;
        QTest::newRow("FUSE") << qint64(0x65735546) << false;
        QTest::newRow("9P") << qint64(0x01021997) << false;
    }

    void file_system_types() {
        QFETCH(qint64, type);
        QFETCH(bool, local);
        QCOMPARE(local_file_system_type(type), local);
    }
#endif
};

QTEST_GUILESS_MAIN(TestChangeWatch)
#include "support/reference_readers.h"
#include "test_change_watch.moc"
