/*
 * Claims a lock file in each of up to two folders and gives each claimed folder a local socket,
 * through which a later start can ask the holder to come forward. claim_single_instance fills the
 * guard, and listen_for_raise_requests then walks guard.claimed, so it has nothing to serve before
 * a successful claim. ask_running_instance_to_raise needs no guard, just the folder: both sides
 * derive the same socket name from its path.
 */
#include "single_instance.h"

#include "foreground.h"
#include "instance_channel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace pellomar {

namespace {

constexpr char RAISE_REQUEST[] = "raise\n";
const QString LOCK_FILE_NAME = QStringLiteral(".pellomar-instance");

// Makes spellings comparable as text: "/d/logs/" and "/d/x/../logs" both give "/d/logs". Links are
// not resolved.
QString clean_folder(const QString& folder) {
    return QDir::cleanPath(QDir(folder).absolutePath());
}

enum class FolderClaim { claimed, busy, obstructed, failed };

// Only a taken lock moves into the guard and so outlives this call. A busy or obstructed folder
// leaves its name there for the caller's message; a failed one leaves nothing.
FolderClaim claim_folder(InstanceGuard& guard, const QString& folder) {
    InstanceGuard::Claimed claim{clean_folder(folder), FileLock(), nullptr};
    QString reason;
    switch (try_lock_file(instance_lock_file(claim.folder), claim.lock, reason)) {
    case LockAttempt::taken:
        guard.claimed.push_back(std::move(claim));
        return FolderClaim::claimed;
    case LockAttempt::busy:
        guard.busy_folder = claim.folder;
        return FolderClaim::busy;
    case LockAttempt::obstructed:
        guard.busy_folder = claim.folder;
        guard.obstruction = reason;
        return FolderClaim::obstructed;
    case LockAttempt::failed:
        break;
    }
    return FolderClaim::failed;
}

} // namespace

// Defined here because the header only declares QLocalServer, and destroying its unique_ptr needs
// the complete type.
InstanceGuard::InstanceGuard() = default;
InstanceGuard::~InstanceGuard() = default;

QString instance_lock_file(const QString& folder) {
    return QDir(folder).filePath(LOCK_FILE_NAME);
}

QString instance_server_name(const QString& folder) {
    const QByteArray key = clean_folder(folder).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    // 24 hex digits keep 96 bits of the hash, so the name has 33 characters however deep the
    // folder lies; Unix limits a socket path to roughly 100 bytes.
    return instance_socket_path(QStringLiteral("pellomar-") + QString::fromLatin1(hash.left(24)));
}

InstanceClaim claim_single_instance(InstanceGuard& guard, const QString& appdata_folder,
                                    const QString& log_folder) {
    // Also gives up the APPDATA claim when the log folder is the one refused, so the guard never
    // keeps half a claim. busy_folder and obstruction stay set.
    const auto refused = [&guard](FolderClaim claim) {
        guard.claimed.clear();
        return claim == FolderClaim::busy ? InstanceClaim::already_running
                                          : InstanceClaim::obstructed;
    };
    switch (const FolderClaim claim = claim_folder(guard, appdata_folder)) {
    case FolderClaim::claimed:
        break;
    case FolderClaim::busy:
    case FolderClaim::obstructed:
        return refused(claim);
    case FolderClaim::failed:
        guard.claimed.clear();
        return InstanceClaim::failed;
    }
    if (log_folder.isEmpty() || clean_folder(log_folder) == clean_folder(appdata_folder))
        return InstanceClaim::claimed;
    switch (const FolderClaim claim = claim_folder(guard, log_folder)) {
    // After a failure the guard holds the APPDATA claim alone, so the log folder gets no socket
    // either.
    case FolderClaim::claimed:
    case FolderClaim::failed:
        return InstanceClaim::claimed;
    case FolderClaim::busy:
    case FolderClaim::obstructed:
        return refused(claim);
    }
    return InstanceClaim::claimed;
}

void listen_for_raise_requests(InstanceGuard& guard, const std::function<void()>& raise) {
    for (InstanceGuard::Claimed& claim : guard.claimed) {
        const QString name = instance_server_name(claim.folder);
        // We hold the folder's lock, so a socket of that name is a dead instance's leftover.
        // Raising is a convenience; the lock alone keeps a second copy out.
        if (!free_socket_name(name))
            continue;
        claim.server = std::make_unique<QLocalServer>();
        // Must precede listen, which applies the access option as it creates the socket.
        claim.server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!claim.server->listen(name))
            continue;
        QLocalServer* server = claim.server.get();
        QObject::connect(server, &QLocalServer::newConnection, server, [server, raise] {
            // One signal may stand for several waiting connections, hence the loop.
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
}

// The timeout applies to connecting and to writing separately, so the default of 1000 ms can block
// for about two seconds. True means the request was written, not that a window came forward.
bool ask_running_instance_to_raise(const QString& folder, int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(instance_server_name(folder));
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
