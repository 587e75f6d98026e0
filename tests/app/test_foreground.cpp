// The second start hands the foreground to the process that really serves the instance's
// channel: the id comes from the connection itself, never from a lock file a dead process left.
#include "foreground.h"
#include "single_instance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pellomar;

class ForegroundTest : public QObject {
    Q_OBJECT

  private slots:
    void the_channel_names_the_running_instance() {
        QTemporaryDir folder;
        QProcess holder;
        holder.start(QStringLiteral(SINGLE_INSTANCE_DRIVER), {folder.path()});
        QVERIFY(holder.waitForReadyRead(10000));
        QVERIFY(holder.readAll().startsWith("claimed"));

        QLocalSocket socket;
        socket.connectToServer(instance_server_name(folder.path()));
        QVERIFY(socket.waitForConnected(5000));
        QCOMPARE(server_process_id(socket), holder.processId());
        QCOMPARE_NE(server_process_id(socket), QCoreApplication::applicationPid());
        socket.disconnectFromServer();

        holder.kill();
        holder.waitForFinished();
    }

    void an_unconnected_socket_names_nobody() {
        const QLocalSocket socket;
        QCOMPARE(server_process_id(socket), 0);
    }
};

QTEST_GUILESS_MAIN(ForegroundTest)
#include "test_foreground.moc"
