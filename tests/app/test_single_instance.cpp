/*
 * Checks how an instance of the program claims its folders, using real processes, lock files and
 * local sockets in temporary folders. A separate driver process plays the first instance where a
 * test needs an owner that can be killed; elsewhere the test process claims for itself and serves
 * raise requests from its own event loop. The tests walk through refusal while an owner lives,
 * takeover after it dies, lock paths that cannot be used, and where the socket is placed. An
 * InstanceGuard carries the outcome of each claim, so several tests close a scope around one
 * before checking what remains.
 */
#include "file_lock.h"
#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace pellomar;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QProcess* start_holder(const QString& folder, const QStringList& more = {}) {
        // The test object owns the process, so a failed check that returns before the kill still
        // leaves it to be ended when the QProcess is destroyed.
        auto* holder = new QProcess(this);
        holder->start(QStringLiteral(SINGLE_INSTANCE_DRIVER), QStringList{folder} + more);
        // The driver prints its word only after claiming and starting to listen, so from here on
        // the locks are held and raise requests can be answered. This function returns a value,
        // which rules out QVERIFY; qFatal ends the run instead.
        if (!holder->waitForReadyRead(10000) || !holder->readAll().startsWith("claimed"))
            qFatal("driver did not claim the lock");
        return holder;
    }

    // Needs a guard that has already claimed the folder.
    static void raise_from_a_second_start(InstanceGuard& guard, const QString& folder) {
        int raised = 0;
        listen_for_raise_requests(guard, [&] { ++raised; });
        // The second start asks from a thread of its own while this one serves: a Windows pipe
        // write waits for its reader, and the reader lives in this thread's event loop.
        std::atomic<bool> asked = false;
        std::thread second_start([&] { asked = ask_running_instance_to_raise(folder); });
        // The retrying compare runs the event loop, which is what lets the request be served.
        // Joining before it would block that loop while the other thread waits for an answer;
        // asked is read only after the join.
        QTRY_COMPARE(raised, 1);
        second_start.join();
        QVERIFY(asked);
    }

  private slots:
    void a_second_claim_is_refused_while_the_first_lives_data() {
        QTest::addColumn<bool>("on_the_log_folder");
        QTest::newRow("the same APPDATA folder") << false;
        QTest::newRow("another APPDATA folder, the same log folder") << true;
    }
    void a_second_claim_is_refused_while_the_first_lives() {
        QFETCH(bool, on_the_log_folder);
        QTemporaryDir first_appdata, second_appdata, logs;
        QProcess* holder = start_holder(first_appdata.path(), {logs.path()});
        // With false both claims name the same APPDATA folder, so that is the busy one. With true
        // the second APPDATA folder is free and only the shared log folder can cause the refusal.
        const QString appdata = on_the_log_folder ? second_appdata.path() : first_appdata.path();
        {
            // The scope ends the refused guard, so nothing it may hold can affect the claim made
            // after the kill.
            InstanceGuard guard;
            QCOMPARE(claim_single_instance(guard, appdata, logs.path()),
                     InstanceClaim::already_running);
            QCOMPARE(guard.busy_folder, on_the_log_folder ? logs.path() : first_appdata.path());
            // Whichever lock was busy, its socket reaches the first one.
            QVERIFY(ask_running_instance_to_raise(guard.busy_folder));
        }
        holder->kill();
        // The system drops a process's locks when it ends, so claiming before it has finished
        // would be a race.
        holder->waitForFinished();
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, appdata, logs.path()), InstanceClaim::claimed);
    }

    void a_killed_owner_leaves_nothing_that_stands_in_the_way() {
        QTemporaryDir folder;
        QProcess* holder = start_holder(folder.path());
        holder->kill(); // SIGKILL: no destructor releases the lock or removes the socket
        holder->waitForFinished();
        // The file outlives its owner, which shows that the next claim succeeds over a leftover
        // file and not because there was none.
        QVERIFY(QFile::exists(instance_lock_file(folder.path())));
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
        raise_from_a_second_start(guard, folder.path());
    }

    void a_lock_file_copied_in_from_elsewhere_blocks_nothing() {
        // A synced folder brings the file of a Pellomar that runs on another computer; here the
        // holder runs on this one, which is harder still.
        QTemporaryDir elsewhere, folder;
        QProcess* holder = start_holder(elsewhere.path());
        // QFile::copy never overwrites, so the copy has to be in place before this folder is first
        // claimed.
        QVERIFY(
            QFile::copy(instance_lock_file(elsewhere.path()), instance_lock_file(folder.path())));
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
        QCOMPARE(QFileInfo(instance_lock_file(folder.path())).size(), 0);
        holder->kill();
        holder->waitForFinished();
    }

    void a_second_start_reaches_the_first_and_raises_it() {
        QTemporaryDir folder;
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
        raise_from_a_second_start(guard, folder.path());
    }

    void a_folder_without_room_for_the_lock_is_a_failure_not_another_instance() {
        // A lock file cannot be made inside a regular file, whoever runs the test.
        QTemporaryDir home;
        QFile blocker(home.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, blocker.fileName()), InstanceClaim::failed);
        // A log folder like that only goes without its lock.
        QTemporaryDir appdata;
        // The guard of the failed claim is used again, so a failure must leave it fit for another
        // try.
        QCOMPARE(claim_single_instance(guard, appdata.path(), blocker.fileName()),
                 InstanceClaim::claimed);
    }

    // Something else in a lock file's place would let a second Pellomar in unseen: the claim
    // is refused, naming the folder, and nothing is made through a link or waited for on a pipe.
    void something_else_in_the_lock_file_s_place_refuses_the_claim_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("in_the_log_folder");
        QTest::addColumn<QString>("obstruction");
        // Two folders with three kinds of obstruction give six rows, or two on Windows, where only
        // the folder kind is built.
        for (const bool log_folder : {false, true}) {
            const char* where = log_folder ? "the log folder" : "the APPDATA folder";
            QTest::addRow("a folder in %s", where) << "folder" << log_folder << "a folder";
#ifndef Q_OS_WIN
            QTest::addRow("a pipe in %s", where) << "pipe" << log_folder << "a pipe";
            QTest::addRow("a dangling link in %s", where) << "link" << log_folder << "a link";
#endif
        }
    }
    void something_else_in_the_lock_file_s_place_refuses_the_claim() {
        QFETCH(QString, kind);
        QFETCH(bool, in_the_log_folder);
        QFETCH(QString, obstruction);
        QTemporaryDir appdata, logs, elsewhere;
        const QString folder = in_the_log_folder ? logs.path() : appdata.path();
        const QString lock = instance_lock_file(folder);
        // Nothing creates this path, so the link to it dangles. A claim that opened the lock by
        // following the link would make the file here, where the check below finds it.
        const QString target = elsewhere.filePath("made-through-the-link");
        if (kind == "folder")
            QVERIFY(QDir().mkdir(lock));
#ifndef Q_OS_WIN
        // A plain one-way open of a pipe waits for the other end, so a claim that tried it would
        // hang here.
        if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        if (kind == "link")
            QVERIFY(QFile::link(target, lock));
#endif
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, appdata.path(), logs.path()),
                 InstanceClaim::obstructed);
        QCOMPARE(guard.busy_folder, QDir::cleanPath(folder));
        QCOMPARE(guard.obstruction, obstruction);
        // Holds for both folders: with only the log folder obstructed, the free APPDATA folder is
        // not kept either.
        QVERIFY(guard.claimed.empty());
        QVERIFY(!QFileInfo::exists(target));
        // Once it is gone the claim goes through.
        QVERIFY(kind == "folder" ? QDir().rmdir(lock) : QFile::remove(lock));
        InstanceGuard next;
        QCOMPARE(claim_single_instance(next, appdata.path(), logs.path()), InstanceClaim::claimed);
    }

    void nobody_answers_when_no_instance_runs() {
        QTemporaryDir folder;
        QVERIFY(!ask_running_instance_to_raise(folder.path(), 200));
    }

    void different_folders_never_share_a_socket() {
        // The paths differ only in the middle, so a name built from the last component alone would
        // be the same for both.
        QCOMPARE_NE(instance_server_name("/home/a/.config/Pellomar"),
                    instance_server_name("/home/b/.config/Pellomar"));
    }

#ifndef Q_OS_WIN
    void the_socket_lives_in_the_runtime_folder_where_there_is_one_data() {
        QTest::addColumn<bool>("runtime_folder");
        QTest::newRow("XDG_RUNTIME_DIR set") << true;
        QTest::newRow("XDG_RUNTIME_DIR unset: the temporary folder") << false;
    }
    void the_socket_lives_in_the_runtime_folder_where_there_is_one() {
        QFETCH(bool, runtime_folder);
        QTemporaryDir runtime, folder;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        if (runtime_folder)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // The variable is set before the name is asked for and stays so until the guard is gone,
        // so name and server see the same environment.
        const QString name = instance_server_name(folder.path());
        const QString expected_folder = runtime_folder ? runtime.path() : QDir::tempPath();
        {
            InstanceGuard guard;
            QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
            listen_for_raise_requests(guard, [] {});
            // Taking the last component works whether the name is a full path or a bare one: for
            // "/run/x/n" and for "n" the expected path is "n" inside the expected folder.
            QCOMPARE(guard.claimed.front().server->fullServerName(),
                     QDir(expected_folder).filePath(QFileInfo(name).fileName()));
            QVERIFY(QFileInfo::exists(guard.claimed.front().server->fullServerName()));
        }
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    void a_file_of_the_socket_s_name_that_is_no_socket_is_left_alone() {
        QTemporaryDir folder;
        const QString path = instance_server_name(folder.path());
        // A bare name is placed in the temporary folder, where QLocalServer puts it on Unix.
        const QString file = QFileInfo(path).isAbsolute() ? path : QDir::temp().filePath(path);
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not Pellomar's");
        other.close();
        {
            // The guard is destroyed before the file is read again, so both listening and cleaning
            // up have had their chance to remove it. The claim itself must succeed although the
            // socket's name is taken.
            InstanceGuard guard;
            QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
            listen_for_raise_requests(guard, [] {});
        }
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not Pellomar's"));
        // This file can lie outside the QTemporaryDir, so it is removed by hand.
        kept.remove();
    }
#endif
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
