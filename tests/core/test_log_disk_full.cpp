// The append and the autosave write against a real file system that fills up: a small tmpfs
// mounted in a private mount namespace. Whatever little room is left, the old log stays byte for
// byte, the autosave file holds a whole record, nothing is left behind, and once room is made
// the same append completes.
#include "autosave_file.h"
#include "log_file.h"
#include "log_store_error.h"
#include "support/log_fixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace pellomar;
using pellomar::test::read_bytes;

namespace {

const QString LINE = QStringLiteral("05-03-25 14:00:00 | 05-03-25 15:00:00 | TIME: 01:00:00");
// tmpfs hands out room in whole pages, so the tests count free room in steps of this size.
constexpr qint64 PAGE = 4096;

// Opens without O_CREAT, as the targets are files that /proc already holds. The text has to go in
// one write, because an id map accepts only one, so a short write counts as a failure.
bool write_text(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// A private mount namespace: as root directly, otherwise through a user namespace of our own.
QString enter_private_mounts() {
    // A process that may already make mounts gets its namespace here and needs no id mapping. A
    // refusal leads to the detour through a user namespace.
    if (::unshare(CLONE_NEWNS) != 0) {
        // The ids are read before the second unshare: inside a new user namespace without a
        // mapping, getuid and getgid return the overflow id instead of the real one.
        const QByteArray uid = QByteArray::number(::getuid());
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no private mount namespace: ") + qt_error_string(errno);
        // The kernel refuses an unprivileged write to gid_map until setgroups is denied. The
        // result is not checked here, since a refusal that matters shows up in the gid_map write
        // below.
        write_text("/proc/self/setgroups", "deny");
        // Each map has the form "inside outside count": for uid 1000 the text is "0 1000 1", which
        // makes this one user root inside the namespace and maps nobody else.
        if (!write_text("/proc/self/uid_map", "0 " + uid + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + gid + " 1"))
            return QStringLiteral("no id mapping in the user namespace");
    }
    // Mount propagation is switched off for the whole tree, so that the tmpfs mounted later does
    // not show up in the namespace this process came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: ") + qt_error_string(errno);
    return {};
}

// Fills the file system, then gives back `room` bytes.
void fill_leaving(const QString& filler, qint64 room) {
    QFile file(filler);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray block(PAGE, 'f');
    // The flush matters: QFile buffers small writes, so a full file system would otherwise be
    // noticed only later. The loop ends at the first block that does not reach the file system.
    while (file.write(block) == block.size() && file.flush()) {
    }
    file.close();
    const qint64 full = QFileInfo(filler).size();
    QVERIFY(full > room);
    // The new size is rounded down to a whole page, so at least `room` bytes come free. With
    // 176128 bytes written and a room of 4096, the filler shrinks to 172032.
    QVERIFY(QFile::resize(filler, (full - room) / PAGE * PAGE));
}

// Made in main, before the test library starts a thread: a user namespace needs a process with
// one thread.
QString namespace_refused;

} // namespace

// The tmpfs is mounted once over the temporary folder and shared by the tests. Each row lays down
// its old file, lets the filler take the rest, and tries the write under test.
class TestLogDiskFull : public QObject {
    Q_OBJECT

    QTemporaryDir mount_point;
    // Stays false when initTestCase skips, so that cleanupTestCase does not unmount what was never
    // mounted.
    bool mounted = false;
    QString log_path() const { return mount_point.filePath("Work.txt"); }

  private slots:
    void initTestCase() {
        const QString& refused = namespace_refused;
        if (!refused.isEmpty())
            QSKIP(qPrintable(QStringLiteral("a small tmpfs cannot be mounted here (") + refused +
                             QStringLiteral("); the disk-full promises are covered by the fault "
                                            "library only")));
        const QByteArray where = mount_point.path().toLocal8Bit();
        // 256 KiB is 64 pages: enough for the old log of 21 pages and a new one of 21 beside it,
        // yet quick to fill.
        if (::mount("pellomar-full", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0700") != 0)
            QSKIP(qPrintable(QStringLiteral("tmpfs not mounted: ") + qt_error_string(errno)));
        mounted = true;
    }
    void cleanupTestCase() {
        if (mounted)
            ::umount(mount_point.path().toLocal8Bit().constData());
    }
    // Runs after each data row, so the next one starts with the filler's room free again and
    // without a log.
    void cleanup() {
        QFile::remove(mount_point.filePath("filler"));
        if (QFile::exists(log_path())) {
            clear_log_read_only(log_path());
            QFile::remove(log_path());
        }
    }

    void a_full_disk_refuses_the_append_and_keeps_the_log_data() {
        QTest::addColumn<qint64>("room");
        QTest::newRow("not a byte left") << qint64(0);
        QTest::newRow("one page left") << PAGE;
        // A negative room is counted back from what the new log needs: 86016 - 4096 leaves 81920
        // bytes, or 20 of the 21 pages.
        QTest::newRow("room for all but the last page of the new log") << qint64(-PAGE);
    }
    void a_full_disk_refuses_the_append_and_keeps_the_log() {
        QFETCH(qint64, room);
        // About 80 KiB of sessions: the new log needs that much room beside the old one.
        QByteArray old;
        for (int i = 0; i < 1500; ++i)
            old += "01-03-25 09:00:00 | 01-03-25 09:00:01 | TIME: 00:00:01\n";
        // 1500 sessions of one second make 25 minutes. At 55 bytes a line plus these 16, the old
        // log has 82516 bytes.
        old += "TOTAL: 00:25:00\n";
        pellomar::test::write_bytes(log_path(), old);
        set_log_read_only(log_path());
        // Rounds the new log up to whole pages. The full PAGE, not PAGE - 1, also covers the line
        // end that LINE lacks: (82516 + 54 + 4096) / 4096 gives 21 pages, 86016 bytes.
        const qint64 needed = (old.size() + LINE.size() + PAGE) / PAGE * PAGE;
        fill_leaving(mount_point.filePath("filler"), room < 0 ? needed + room : room);

        try {
            append_session_line(log_path(), LINE);
            QFAIL("the append reported success on a full disk");
        } catch (const LogStoreError& error) {
            QCOMPARE(error.reason(), QStringLiteral("No space left on device"));
        }
        QCOMPARE(read_bytes(log_path()), old);
        QVERIFY(is_log_read_only(log_path()));
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        // The sort is by character code, which puts the capital W before the f.
        QCOMPARE(test::without_lock_file(
                     mount_point.path(),
                     QDir(mount_point.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)),
                 (QStringList{"Work.txt", "filler"}));

        QVERIFY(QFile::remove(mount_point.filePath("filler")));
        append_session_line(log_path(), LINE);
        set_log_read_only(log_path());
        // The 16 bytes chopped off are the old total line with its line end. 25 minutes and the
        // new hour make 01:25:00.
        QCOMPARE(read_bytes(log_path()), old.chopped(16) + LINE.toUtf8() + "\nTOTAL: 01:25:00\n");
    }

    void the_autosave_file_is_the_old_record_or_the_new_one_on_a_full_disk_data() {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("written");
        QTest::newRow("not a byte left: the old record stays") << qint64(0) << false;
        QTest::newRow("one page left: the new record fits") << PAGE << true;
    }
    void the_autosave_file_is_the_old_record_or_the_new_one_on_a_full_disk() {
        QFETCH(qint64, room);
        QFETCH(bool, written);
        const QString path = mount_point.filePath("autosave.txt");
        const AutosaveRecord first{"Project", "05-03-25 14:07:09", "05-03-25 14:08:09", "00:01:00"};
        const AutosaveRecord second{"Project", "05-03-25 14:07:09", "05-03-25 14:09:09",
                                    "00:02:00"};
        // Written while there is still room, so the old record already has its page when the disk
        // fills.
        write_autosave_file(path, first);
        fill_leaving(mount_point.filePath("filler"), room);
        try {
            write_autosave_file(path, second);
            // Both ways out are checked against the row: a success where none was expected fails
            // here, an error where the record should fit fails in the handler.
            QVERIFY(written);
        } catch (const LogStoreError& error) {
            QVERIFY(!written);
            QCOMPARE(error.reason(), QStringLiteral("No space left on device"));
        }
        QCOMPARE(read_bytes(path), autosave_content(written ? second : first));
        QCOMPARE(test::without_lock_file(
                     mount_point.path(),
                     QDir(mount_point.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)),
                 (QStringList{"autosave.txt", "filler"}));
        // cleanup knows only the log and the filler, so this test removes its own file before the
        // next row.
        QFile::remove(path);
    }
};

int main(int argc, char** argv) {
    namespace_refused = enter_private_mounts();
    QCoreApplication app(argc, argv);
    TestLogDiskFull test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_log_disk_full.moc"
