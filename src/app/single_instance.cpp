#include "single_instance.h"

#include "foreground.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace pellomar {

namespace {
constexpr char RAISE_REQUEST[] = "raise\n";

// The host name QLockFile writes: on Windows the NetBIOS computer name, not the DNS host name.
QString lock_host_name() {
#ifdef Q_OS_WIN
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &size))
        return QString::fromWCharArray(name, int(size));
    return {};
#else
    return QSysInfo::machineHostName();
#endif
}

bool names_this_process(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application) &&
           pid == QCoreApplication::applicationPid() &&
           (host.isEmpty() || host == lock_host_name());
}
} // namespace

InstanceGuard::InstanceGuard() = default;
InstanceGuard::~InstanceGuard() = default;

QString instance_server_name(const QString& appdata_folder) {
    const QByteArray key = QDir::cleanPath(QDir(appdata_folder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("pellomar-") + QString::fromLatin1(hash.left(24));
}

InstanceClaim claim_single_instance(InstanceGuard& guard, const QString& appdata_folder) {
    guard.lock =
        std::make_unique<QLockFile>(QDir(appdata_folder).filePath(QStringLiteral("pellomar.lock")));
    // Held for the whole run, so it never goes stale by age; a dead owner's lock is detected
    // through its process id and taken over by tryLock.
    guard.lock->setStaleLockTime(0);
    if (guard.lock->tryLock(0))
        return InstanceClaim::claimed;
    bool held = guard.lock->error() == QLockFile::LockFailedError;
    if (held && names_this_process(*guard.lock)) {
        // Left by a dead process whose id has come back as ours: Windows hands out a freed id
        // again soon, a fresh Wine server always the same few. QLockFile takes the live id
        // with our name for an owner.
        guard.lock->removeStaleLockFile();
        if (guard.lock->tryLock(0))
            return InstanceClaim::claimed;
        held = guard.lock->error() == QLockFile::LockFailedError;
    }
    guard.lock.reset();
    return held ? InstanceClaim::already_running : InstanceClaim::failed;
}

void listen_for_raise_requests(InstanceGuard& guard, const QString& appdata_folder,
                               const std::function<void()>& raise) {
    const QString name = instance_server_name(appdata_folder);
    // We hold the lock, so any socket of that name is a dead instance's leftover.
    QLocalServer::removeServer(name);
    guard.server = std::make_unique<QLocalServer>();
    guard.server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!guard.server->listen(name))
        return; // raising is a convenience; the lock alone keeps a second copy out
    QLocalServer* server = guard.server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, raise] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
                if (socket->readAll().startsWith(RAISE_REQUEST))
                    raise();
                socket->disconnectFromServer();
            });
        }
    });
}

bool ask_running_instance_to_raise(const QString& appdata_folder, int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(instance_server_name(appdata_folder));
    if (!socket.waitForConnected(timeout_ms))
        return false;
    // Before the request: the raise happens while this process still owns the foreground.
    allow_to_take_foreground(server_process_id(socket));
    socket.write(RAISE_REQUEST);
    const bool sent = socket.waitForBytesWritten(timeout_ms);
    socket.disconnectFromServer();
    return sent;
}

} // namespace pellomar
