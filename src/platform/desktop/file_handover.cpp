#include "platform/desktop/file_handover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace FileHandover {

namespace {

constexpr const char* socketName = "brenvik-vell-open";
// How long a socket found at the name gets to answer before it counts as
// left behind by a window that is gone.
constexpr int staleCheckMs = 500;
constexpr char taken[] = "ok\n";

// Whether the process at the other end of the socket runs as this user.
bool sameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
        && peer.uid == ::getuid();
}

// A path as it may arrive: absolute, not empty, no NUL, within the limit.
bool acceptable(const QByteArray& path)
{
    return !path.isEmpty() && path.size() <= maxPathBytes && path.front() == '/' && !path.contains('\0');
}

// Sends one line (without its newline) and waits for the window to take it.
bool handOver(const QString& name, const QByteArray& line)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(waitMs) || !sameUser(socket)) return false;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(waitMs)) return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(waitMs)) return false;
    }
    return socket.readLine() == taken;
}

} // namespace

QString serverName()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QLatin1String(socketName));
    }
    return QDir(QDir::tempPath()).filePath(QLatin1String(socketName) + QLatin1Char('-') + QString::number(::getuid()));
}

bool send(const QString& name, const std::filesystem::path& file)
{
    const QByteArray path = QByteArray::fromStdString(file.string());
    if (!file.is_absolute() || !acceptable(path)) return false;
    return handOver(name, path);
}

bool bringToFront(const QString& name) { return handOver(name, QByteArray()); }

Receiver::Receiver(std::function<void(const std::filesystem::path&)> onFile, std::function<void()> onFront)
    : server_(std::make_unique<QLocalServer>()), onFile_(std::move(onFile)), onFront_(std::move(onFront))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
}

Receiver::~Receiver() = default;

bool Receiver::listen(const QString& name)
{
    // Asked first: listening for this user only makes the socket aside and
    // moves it over the name, which would take a live window's name away.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(staleCheckMs)) return false;
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void Receiver::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(waitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        auto line = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, line] { read(socket, *line); });
        if (socket->bytesAvailable() > 0) read(socket, *line);
    }
}

void Receiver::read(QLocalSocket* socket, QByteArray& line)
{
    if (socket->state() != QLocalSocket::ConnectedState) return;
    line += socket->read(maxPathBytes + 1 - line.size());
    const qsizetype end = line.indexOf('\n');
    if (end < 0 && line.size() <= maxPathBytes) return;
    // One path a connection: whatever follows it is not read.
    const QByteArray path = line.left(end);
    const bool front = end == 0 && onFront_;
    if (end < 0 || (!front && !acceptable(path))) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->write(taken);
    socket->flush();
    socket->disconnectFromServer();
    if (front) {
        onFront_();
    } else {
        onFile_(std::filesystem::path(path.toStdString()));
    }
}

} // namespace FileHandover
