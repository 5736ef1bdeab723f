// A file handed from a newly started copy of the program to the running
// window: it arrives as the path it was, anything else a peer sends is
// refused, and a socket left behind by a window that is gone is taken over.
#include "platform/desktop/file_handover.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileHandoverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString name() const { return dir_.filePath("open.sock"); }

    // What a peer gets back for the bytes it sends, and what the window received.
    QByteArray exchange(const QByteArray& bytes)
    {
        QLocalSocket peer;
        peer.connectToServer(name());
        EXPECT_TRUE(peer.waitForConnected(1000));
        peer.write(bytes);
        QByteArray answer;
        for (int i = 0; i < 100 && peer.state() == QLocalSocket::ConnectedState && !answer.endsWith('\n'); ++i) {
            QTest::qWait(20);
            answer += peer.readAll();
        }
        answer += peer.readAll();
        return answer;
    }

    std::vector<fs::path> received;
    FileHandover::Receiver receiver{[this](const fs::path& file) { received.push_back(file); }};

private:
    QTemporaryDir dir_;
};

TEST_F(FileHandoverTest, ASecondCopysFileReachesTheRunningWindow)
{
    ASSERT_TRUE(receiver.listen(name()));
    const fs::path file = "/home/coach/Matches/Derby – 2nd half.mp4";
    // The sending copy blocks until the window has the path; the window's
    // event loop runs here meanwhile.
    std::future<bool> sent = std::async(std::launch::async, [&] { return FileHandover::send(name(), file); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(received, std::vector<fs::path>{file});

    // A second window of the same user finds the name taken and leaves it.
    FileHandover::Receiver second{[](const fs::path&) {}};
    EXPECT_FALSE(second.listen(name()));
}

TEST_F(FileHandoverTest, APeerGetsOnePathAConnectionAndNothingElse)
{
    ASSERT_TRUE(receiver.listen(name()));
    struct Case {
        const char* what;
        QByteArray bytes;
        QByteArray answer;
        std::vector<fs::path> received;
    };
    const std::vector<Case> cases{
        {"a path", "/clips/a.mp4\n", "ok\n", {"/clips/a.mp4"}},
        {"only the first of two lines", "/clips/b.mp4\n/clips/c.mp4\n", "ok\n", {"/clips/b.mp4"}},
        {"a relative path", "clips/a.mp4\n", "", {}},
        {"an empty line", "\n", "", {}},
        {"a NUL inside", QByteArray("/clips/a.mp4\0/etc/x\n", 21), "", {}},
        {"a line longer than any path", "/" + QByteArray(FileHandover::maxPathBytes, 'a') + "\n", "", {}},
        {"the longest path",
         "/" + QByteArray(FileHandover::maxPathBytes - 1, 'a') + "\n",
         "ok\n",
         {"/" + std::string(FileHandover::maxPathBytes - 1, 'a')}},
    };
    for (const Case& c : cases) {
        received.clear();
        EXPECT_EQ(exchange(c.bytes), c.answer) << c.what;
        EXPECT_EQ(received, c.received) << c.what;
    }
}

TEST_F(FileHandoverTest, ACopyStartedWithoutAFileBringsTheRunningWindowToTheFront)
{
    int fronted = 0;
    FileHandover::Receiver window{[this](const fs::path& file) { received.push_back(file); }, [&] { ++fronted; }};
    ASSERT_TRUE(window.listen(name()));
    std::future<bool> sent = std::async(std::launch::async, [&] { return FileHandover::bringToFront(name()); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(fronted, 1);
    EXPECT_TRUE(received.empty());

    // Paths still arrive as paths.
    EXPECT_EQ(exchange("/clips/a.mp4\n"), "ok\n");
    EXPECT_EQ(received, std::vector<fs::path>{"/clips/a.mp4"});
    EXPECT_EQ(fronted, 1);
}

TEST_F(FileHandoverTest, NothingIsSentWhereNoWindowListens)
{
    EXPECT_FALSE(FileHandover::send(name(), "/clips/a.mp4"));
    EXPECT_FALSE(FileHandover::bringToFront(name()));
    // Nor is a path that is not absolute ever sent.
    ASSERT_TRUE(receiver.listen(name()));
    EXPECT_FALSE(FileHandover::send(name(), "clips/a.mp4"));
    EXPECT_TRUE(received.empty());
}

TEST_F(FileHandoverTest, ASocketLeftByAWindowThatIsGoneIsTakenOver)
{
    // A socket bound and never closed, as a crashed window leaves it.
    const QByteArray path = name().toUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(path.toStdString()));

    ASSERT_TRUE(receiver.listen(name()));
    EXPECT_EQ(exchange("/clips/a.mp4\n"), "ok\n");
    EXPECT_EQ(received, std::vector<fs::path>{"/clips/a.mp4"});
}

TEST_F(FileHandoverTest, AListenerOfAnotherUserIsHandedNothing)
{
    // Another user's listener under the name, as one could squat a name in
    // the shared temporary folder. Only root can start one as another user.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    constexpr uid_t nobody = 65534;
    QTemporaryDir shared;
    fs::permissions(shared.path().toStdString(), fs::perms::all);
    const QByteArray socketPath = (shared.path() + "/open.sock").toUtf8();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Plain system calls only: a listener that exits with 1 when it is
        // sent a byte, and with 0 when the peer hangs up first.
        if (::setuid(nobody) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), static_cast<std::size_t>(socketPath.size()));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
            ::_exit(3);
        }
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        const int peer = ::accept(fd, nullptr, nullptr);
        char byte = 0;
        ::_exit(::read(peer, &byte, 1) > 0 ? 1 : 0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_FALSE(FileHandover::send(QString::fromUtf8(socketPath), "/clips/a.mp4"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener was sent the path";
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileHandoverName, IsTheUsersOwn)
{
    const QString saved = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(FileHandover::serverName(), runtime.filePath("brenvik-vell-open"));
    // Without a run-time folder the name carries the user's id.
    qputenv("XDG_RUNTIME_DIR", "");
    EXPECT_TRUE(FileHandover::serverName().endsWith("-" + QString::number(::getuid())));
    qputenv("XDG_RUNTIME_DIR", saved.toUtf8());
}

} // namespace
