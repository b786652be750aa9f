#include "gui/app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace postrix::gui {
namespace {
constexpr int kConnectTimeoutMs = 500;
constexpr int kAttempts = 20; // while a first copy is between taking the lock and listening
} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::NameFor(const std::filesystem::path& workspace) {
    std::error_code ec;
    // The workspace may not exist yet on a first start: the part that does is resolved, the rest kept.
    std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(workspace), ec);
    if (ec) {
        real = std::filesystem::absolute(workspace).lexically_normal();
    }
    std::string text = real.generic_string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    // A hash keeps the socket's path short whatever the folder's name is.
    QByteArray const digest =
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QStringLiteral("Postrix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

bool SingleInstance::SendWake() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write("wake\n");
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kConnectTimeoutMs);
    }
    return true;
}

bool SingleInstance::WakeRunningCopy() {
    // On Qt 6.4 a second listen() on a live name succeeds and steals it, so the name alone cannot
    // decide who runs: the lock file does, and only its holder listens.
    lock_ = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(name_ + QStringLiteral(".lock")));
    lock_->setStaleLockTime(0); // a lock of a dead process is stale at once; a live holder keeps it
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (SendWake()) {
            lock_.reset();
            return true;
        }
        if (lock_->tryLock(0)) {
            QLocalServer::removeServer(name_); // a socket file left by a copy that crashed
            server_ = std::make_unique<QLocalServer>();
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
            if (server_->listen(name_)) {
                return false;
            }
            server_.reset();
            lock_->unlock();
        }
        QThread::msleep(100);
    }
    // Neither answered nor free: run rather than refuse to start at all.
    return false;
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().startsWith("wake")) {
                emit wakeRequested();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace postrix::gui
