#include "single_instance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace pellomar;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    QProcess* start_holder(const QString& folder) {
        auto* holder = new QProcess(this);
        holder->start(QStringLiteral(SINGLE_INSTANCE_DRIVER), {folder});
        if (!holder->waitForReadyRead(10000) || !holder->readAll().startsWith("claimed"))
            qFatal("driver did not claim the lock");
        return holder;
    }

  private slots:
    void a_second_claim_is_refused_while_the_first_lives() {
        QTemporaryDir folder;
        QProcess* holder = start_holder(folder.path());
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::already_running);
        holder->kill();
        holder->waitForFinished();
    }

    void a_killed_owner_leaves_a_lock_that_is_taken_over() {
        QTemporaryDir folder;
        QProcess* holder = start_holder(folder.path());
        holder->kill(); // SIGKILL: no destructor releases the lock
        holder->waitForFinished();
        QVERIFY(QFile::exists(folder.filePath("pellomar.lock")));
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
    }

    void a_second_start_reaches_the_first_and_raises_it() {
        QTemporaryDir folder;
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, folder.path()), InstanceClaim::claimed);
        int raised = 0;
        listen_for_raise_requests(guard, folder.path(), [&] { ++raised; });
        // The second start asks from a thread of its own while this one serves: a Windows pipe
        // write waits for its reader, and the reader lives in this thread's event loop.
        std::atomic<bool> asked = false;
        std::thread second_start([&] { asked = ask_running_instance_to_raise(folder.path()); });
        QTRY_COMPARE(raised, 1);
        second_start.join();
        QVERIFY(asked);
    }

    void a_folder_without_room_for_the_lock_is_a_failure_not_another_instance() {
        // A lock file cannot be made inside a regular file, whoever runs the test.
        QTemporaryDir home;
        QFile blocker(home.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        InstanceGuard guard;
        QCOMPARE(claim_single_instance(guard, blocker.fileName()), InstanceClaim::failed);
    }

    void nobody_answers_when_no_instance_runs() {
        QTemporaryDir folder;
        QVERIFY(!ask_running_instance_to_raise(folder.path(), 200));
    }

    void different_folders_never_share_a_socket() {
        QCOMPARE_NE(instance_server_name("/home/a/.config/Pellomar"),
                    instance_server_name("/home/b/.config/Pellomar"));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
