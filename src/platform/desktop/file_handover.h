#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// Files opened from the file manager while the program runs. The desktop
// starts the program again with the file; that new process hands the file's
// path to the window already running for the same user over a local socket
// and ends, and the running window opens it.
//
// What travels is one absolute path, as bytes, ended by a newline; the
// receiver answers "ok" once it has taken it. A copy started without a file
// sends an empty line instead, which asks the running window to come to the
// front. Only a peer of the same user is listened to or handed a path.
namespace FileHandover {

// The longest path accepted (the system's own limit).
constexpr int maxPathBytes = 4096;
// How long either side waits for the other before giving up.
constexpr int waitMs = 3000;

// The socket the running window listens on: in $XDG_RUNTIME_DIR, the user's
// own run-time folder, when that is set; else a name carrying the user's id in
// the temporary folder.
QString serverName();

// Hands `file` (an absolute path) to the window listening under `name`. True
// once that window has taken it; false when none listens, the listener is
// another user's, or it does not answer in time.
bool send(const QString& name, const std::filesystem::path& file);

// Asks the window listening under `name` to come to the front. True once it
// has; false when none listens, it is another user's, or it does not answer.
bool bringToFront(const QString& name);

// The running window's end: calls `onFile` on the thread it was made on with
// each absolute path handed over, and `onFront` when asked to come to the
// front (without it, that request is refused).
class Receiver {
public:
    explicit Receiver(std::function<void(const std::filesystem::path&)> onFile, std::function<void()> onFront = {});
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Listens under `name`, for this user only. A socket left behind by a
    // window that ended without closing it is removed first. False when a live
    // window already listens there or the socket cannot be made.
    bool listen(const QString& name);

private:
    void accept();
    void read(QLocalSocket* socket, QByteArray& line);

    std::unique_ptr<QLocalServer> server_;
    std::function<void(const std::filesystem::path&)> onFile_;
    std::function<void()> onFront_;
};

} // namespace FileHandover
