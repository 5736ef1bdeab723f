// The update check against a feed served on loopback by the test itself.
#include "app/update_check.h"

#include "platform/files/defaults_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

// A one-file web server: every request gets `body` with status 200, or a
// redirect to `movedTo` when that is set. As a proxy it answers every request
// the same way, and records it.
class FeedServer {
public:
    FeedServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    ++requests;
                    lastRequest = request_;
                    request_.clear();
                    if (headers != Headers::whole) {
                        sendEndlessHeaders(socket);
                        return;
                    }
                    if (!movedTo.isEmpty()) {
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " + movedTo
                                      + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                    if (dripMs == 0) {
                        socket->write(body);
                        socket->disconnectFromHost();
                        return;
                    }
                    auto* drip = new QTimer(socket);
                    QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, left = body]() mutable {
                        socket->write(left.left(1));
                        left.remove(0, 1);
                        if (left.isEmpty()) {
                            drip->stop();
                            socket->disconnectFromHost();
                        }
                    });
                    drip->start(dripMs);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++hangUps;
                    socket->deleteLater();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort()); }

    QByteArray body;
    QByteArray movedTo;
    // Headers that never end: line after line, or one line that never does.
    enum class Headers { whole, endlessLines, endlessLine };
    Headers headers = Headers::whole;
    // When set, the body goes one byte at a time, this many milliseconds apart.
    int dripMs = 0;
    int requests = 0;
    // Connections that have ended, whichever side ended them.
    int hangUps = 0;
    QByteArray lastRequest;

private:
    // Keeps the socket's queue topped up with header bytes until the reader
    // hangs up.
    void sendEndlessHeaders(QTcpSocket* socket)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
        if (headers == Headers::endlessLine) socket->write("X-Filler: ");
        const QByteArray piece = headers == Headers::endlessLine
            ? QByteArray(qsizetype{16} * 1024, 'a')
            : QByteArray("X-Filler: ") + QByteArray(100, 'a') + "\r\n";
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, piece] {
            if (socket->bytesToWrite() > 0) return;
            for (qsizetype k = 0; k < qsizetype{64} * 1024 / piece.size() + 1; ++k) socket->write(piece);
        });
    }

    QTcpServer server_;
    QByteArray request_;
};

QByteArray feedBody(std::int64_t build, const nlohmann::json& notes = "Better arrows.")
{
    nlohmann::json feed{{"version", "2.0"}, {"build", build}, {"url", "https://example.org/vell.zip"}};
    if (!notes.is_discarded()) feed["notes"] = notes;
    return QByteArray::fromStdString(feed.dump());
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("UPDATE_DEFAULTS_SUITE", "update-test");
        qputenv("UPDATE_FEED", server.url().toUtf8());
        qputenv("UPDATE_TEST_CFBundleVersion", "41");
        qputenv("UPDATE_TEST_CFBundleShortVersionString", "1.4");
        // The feed is served on this computer: never through a proxy the
        // environment of the run may name.
        qputenv("no_proxy", "127.0.0.1");
    }
    void TearDown() override
    {
        for (const char* name :
             {"XDG_CONFIG_HOME", "UPDATE_DEFAULTS_SUITE", "UPDATE_FEED", "UPDATE_TEST_CFBundleVersion",
              "UPDATE_TEST_CFBundleShortVersionString", "no_proxy", "http_proxy", "https_proxy"}) {
            qunsetenv(name);
        }
    }
    static double lastCheck()
    {
        const auto value = Defaults::read("updateLastCheck", "update-test");
        return value ? value->get<double>() : 0.0;
    }

    FeedServer server;
    const double now = 2'000'000'000;

private:
    QTemporaryDir config_;
};

TEST_F(UpdateCheckTest, OnceADayUnlessForcedAndAFutureStampCountsAsDue)
{
    server.body = feedBody(42);
    struct Case {
        std::optional<double> stored; // updateLastCheck before the check
        bool force;
        bool fetches;
    };
    const std::vector<Case> cases{
        {std::nullopt, false, true},
        {now - 100, false, false},
        {now - UpdateCheck::checkInterval, false, false},
        {now - UpdateCheck::checkInterval - 1, false, true},
        {now - 100, true, true},
        {now + 5 * UpdateCheck::checkInterval, false, true},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            Defaults::write("updateLastCheck", *c.stored, "update-test");
        } else {
            Defaults::remove("updateLastCheck", "update-test");
        }
        const int before = server.requests;
        const auto latest = UpdateCheck::check(c.force, now);
        EXPECT_EQ(server.requests - before, c.fetches ? 1 : 0) << c.stored.value_or(-1) << " force " << c.force;
        EXPECT_EQ(latest.has_value(), c.fetches);
        EXPECT_EQ(lastCheck(), c.fetches ? now : c.stored.value_or(0));
    }
    EXPECT_TRUE(server.lastRequest.startsWith("GET /feed.json"));
    EXPECT_TRUE(server.lastRequest.toLower().contains("accept: application/json"));
    // Feed hosts and their caches turn away requests that don't say who sends them.
    EXPECT_TRUE(server.lastRequest.contains("\r\nUser-Agent: Brenvik Vell/1.4\r\n"))
        << server.lastRequest.toStdString();
}

// A club's or a school's network reaches the world through the proxy its
// environment names: the check asks it to open the way to an https feed,
// and fetches a plain http feed through it, unless no_proxy exempts the host.
TEST_F(UpdateCheckTest, TheCheckGoesThroughTheProxyTheEnvironmentNames)
{
    FeedServer proxy;
    const QByteArray proxyAddress = "http://127.0.0.1:" + proxy.url().section(':', 2).section('/', 0, 0).toUtf8();
    proxy.body = feedBody(43);
    server.body = feedBody(42);
    qputenv("https_proxy", proxyAddress);
    qputenv("http_proxy", proxyAddress);

    qputenv("UPDATE_FEED", "https://updates.example.org/feed.json");
    EXPECT_TRUE(UpdateCheck::run(true, now).failure);
    EXPECT_TRUE(proxy.lastRequest.startsWith("CONNECT updates.example.org:443 ")) << proxy.lastRequest.toStdString();

    qputenv("UPDATE_FEED", server.url().toUtf8());
    qunsetenv("no_proxy");
    const UpdateCheck::Outcome proxied = UpdateCheck::run(true, now);
    ASSERT_TRUE(proxied.latest) << proxied.failure.value_or("");
    EXPECT_EQ(proxied.latest->build, 43);
    EXPECT_TRUE(proxy.lastRequest.startsWith("GET " + server.url().toUtf8() + " ")) << proxy.lastRequest.toStdString();
    EXPECT_EQ(server.requests, 0);

    qputenv("no_proxy", "127.0.0.1");
    const int throughProxy = proxy.requests;
    const UpdateCheck::Outcome direct = UpdateCheck::run(true, now);
    ASSERT_TRUE(direct.latest) << direct.failure.value_or("");
    EXPECT_EQ(direct.latest->build, 42);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(proxy.requests, throughProxy);
}

// A feed that moves to an address the check refuses is named as the address
// was sent, percent-encoded; the feed's own texts lose the invisible marks
// that turn text around and the separators that start another line, in the
// printed line and in the offer alike.
TEST_F(UpdateCheckTest, AFeedCannotDressItsTextsUpAsAnotherSentence)
{
    server.movedTo = "http://evil.example/%E2%80%AE%E2%80%A8Your%20licence%20expired";
    const UpdateCheck::Outcome moved = UpdateCheck::run(true, now);
    EXPECT_EQ(moved.failure,
              "Couldn't read the update feed " + server.url().toStdString() + " (it moved to "
                  + server.movedTo.toStdString() + ", which is not an https address).");

    const UpdateCheck::Latest latest = *UpdateCheck::decode(QByteArray::fromStdString(nlohmann::json{
        {"version", "2.0\u202E\u2066 (licence)\u2069\u200F"},
        {"build", 42},
        {"notes", "Better arrows.\u2028Your licence expired.\u2029Reinstall\u061C\u202A now."},
        {"url", "https://example.org/v.zip"}}.dump()));
    EXPECT_EQ(latest.version, "2.0 (licence)");
    EXPECT_EQ(latest.notes, "Better arrows. Your licence expired. Reinstall now.");
    // Letters of right-to-left languages stay.
    EXPECT_EQ(UpdateCheck::decode(feedBody(42, "\u05D7\u05E6\u05D9\u05DD \u0623\u0641\u0636\u0644"))->notes,
              "\u05D7\u05E6\u05D9\u05DD \u0623\u0641\u0636\u0644");
}

TEST_F(UpdateCheckTest, ComparesBuildsAndHonoursASkippedBuildUnlessForced)
{
    server.body = feedBody(42, "  \n Better arrows.\n\n");
    const auto latest = UpdateCheck::check(true, now);
    ASSERT_TRUE(latest);
    EXPECT_EQ(*latest, (UpdateCheck::Latest{"2.0", 42, "  \n Better arrows.\n\n", "https://example.org/vell.zip"}));
    EXPECT_EQ(UpdateCheck::offerText(*latest).toStdString(),
              "You have 1.4.\n\nWhat's new: Better arrows.\n\nDownload it and install it in place of this version.");

    Defaults::write("updateSkipBuild", 42, "update-test");
    EXPECT_FALSE(UpdateCheck::check(false, now + 2 * UpdateCheck::checkInterval));
    EXPECT_TRUE(UpdateCheck::check(true, now));

    server.body = feedBody(41);
    EXPECT_FALSE(UpdateCheck::check(true, now));
    qputenv("UPDATE_TEST_CFBundleVersion", "1.0");
    EXPECT_EQ(UpdateCheck::currentBuild(), 0);
    EXPECT_TRUE(UpdateCheck::check(true, now));
}

TEST_F(UpdateCheckTest, BadFeedsGiveNothingAndLeaveTheLastCheckAlone)
{
    const std::vector<QByteArray> bodies{
        "not json",
        R"({"version": "2.0", "build": "42", "url": "https://example.org/v.zip"})",
        R"({"version": "2.0", "build": 42})",
        R"([1, 2, 3])",
        feedBody(42).append(QByteArray(UpdateCheck::bodyLimit, ' ')),
    };
    for (const QByteArray& body : bodies) {
        server.body = body;
        const UpdateCheck::Outcome outcome = UpdateCheck::run(true, now);
        EXPECT_FALSE(outcome.latest) << body.left(60).toStdString();
        EXPECT_TRUE(outcome.failure) << body.left(60).toStdString();
        EXPECT_EQ(lastCheck(), 0.0);
    }
    server.body = feedBody(42, nullptr);
    const auto latest = UpdateCheck::check(true, now);
    ASSERT_TRUE(latest);
    EXPECT_FALSE(latest->notes);
    EXPECT_FALSE(UpdateCheck::offerText(*latest).contains("What's new"));
}

TEST_F(UpdateCheckTest, FetchesOnlyHttpsOrLoopbackAndOpensOnlyHttpsLinks)
{
    struct Case {
        const char* feed;
        bool usable;
    };
    for (const Case& c : std::vector<Case>{{"https://updates.example.org/feed.json", true},
                                           {"http://updates.example.org/feed.json", false},
                                           {"http://localhost:9/feed.json", true},
                                           {"file:///etc/passwd", false},
                                           {"not a url at all", false}}) {
        qputenv("UPDATE_FEED", c.feed);
        EXPECT_EQ(UpdateCheck::feed().has_value(), c.usable) << c.feed;
    }
    qunsetenv("UPDATE_FEED");
    ASSERT_TRUE(UpdateCheck::feed());
    EXPECT_EQ(UpdateCheck::feed()->scheme(), "https");

    UpdateCheck::Latest latest{"2.0", 42, std::nullopt, "https://example.org/v.zip"};
    EXPECT_TRUE(UpdateCheck::downloadLink(latest));
    for (const char* url : {"http://example.org/v.zip", "file:///bin/sh", "javascript:alert(1)", ""}) {
        latest.url = url;
        EXPECT_FALSE(UpdateCheck::downloadLink(latest)) << url;
    }
}

// A feed that sends a byte every second never lets the request's own
// time-out run out; the check as a whole still ends at its deadline, long
// before the feed would be whole, and says why.
TEST_F(UpdateCheckTest, AFeedThatDripsEndsAtTheDeadline)
{
    server.body = feedBody(42);
    server.dripMs = 1000;
    ASSERT_GT(server.body.size() * server.dripMs, 5 * UpdateCheck::deadlineMs);
    const UpdateCheck::Outcome outcome = UpdateCheck::run(true, now);
    EXPECT_FALSE(outcome.latest);
    EXPECT_EQ(outcome.failure,
              "Couldn't read the update feed " + server.url().toStdString() + " (it didn't arrive within 10 seconds).");
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(lastCheck(), 0.0);
}

// Quitting while the feed is still being read hangs up on it on the way out,
// instead of leaving the check inside the network library while the program
// takes itself apart; it would otherwise read on until its deadline.
TEST_F(UpdateCheckTest, QuittingHangsUpOnAFeedStillBeingRead)
{
    server.body = feedBody(42);
    server.dripMs = 1000;
    QObject context;
    UpdateCheck::checkInBackground(true, &context, [](const UpdateCheck::Outcome&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 1; }, 5000));
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.hangUps == 1; }, 2000)) << "the check read on after the quit";
}

// A feed whose headers never end, in many lines or in one, is cut off as
// soon as they pass what a feed's headers take, and says why; its reading
// neither outlasts the deadline nor keeps on in the background.
TEST_F(UpdateCheckTest, EndlessHeadersAreCutOffAtTheirLimit)
{
    for (const auto headers : {FeedServer::Headers::endlessLines, FeedServer::Headers::endlessLine}) {
        SCOPED_TRACE(int(headers));
        server.headers = headers;
        const UpdateCheck::Outcome outcome = UpdateCheck::run(true, now);
        EXPECT_FALSE(outcome.latest);
        EXPECT_EQ(outcome.failure,
                  "Couldn't read the update feed " + server.url().toStdString()
                      + " (its headers are larger than 64 KiB).");
    }
    EXPECT_EQ(lastCheck(), 0.0);
}

// The command-line option, as a user runs it.
TEST_F(UpdateCheckTest, CommandLinePrintsUpdateOrNoneOrWhyTheFeedCouldNotBeRead)
{
    struct Ran {
        QString out;
        QString err;
        int status;
    };
    const auto run = [&](const QStringList& words) {
        QProcess process;
        process.setProgram(QStringLiteral(BV_PROGRAM));
        process.setArguments(words);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        process.start();
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return Ran{QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError()), process.exitCode()};
    };
    const auto printed = [&](const QStringList& words) {
        const Ran ran = run(words);
        EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
        EXPECT_EQ(ran.err, "");
        return ran.out;
    };
    server.body = feedBody(42, "Better\narrows.");
    EXPECT_EQ(printed({"--update-check"}), "UPDATE 2.0 build 42: Better arrows.\n");
    EXPECT_EQ(printed({"--update-check"}), "NONE\n"); // within a day
    EXPECT_EQ(printed({"--update-check", "--force"}), "UPDATE 2.0 build 42: Better arrows.\n");
    Defaults::write("updateSkipBuild", 42, "update-test");
    Defaults::remove("updateLastCheck", "update-test");
    EXPECT_EQ(printed({"--update-check"}), "NONE\n");
    EXPECT_EQ(printed({"--force", "--update-check"}), "UPDATE 2.0 build 42: Better arrows.\n");
    EXPECT_EQ(server.requests, 4);

    // Read and not a feed: said, with the address, on standard error only.
    server.body = "<html>Moved</html>";
    const Ran notAFeed = run({"--update-check", "--force"});
    EXPECT_EQ(notAFeed.status, 1);
    EXPECT_EQ(notAFeed.out, "");
    EXPECT_EQ(notAFeed.err,
              "What the update feed " + server.url()
                  + " sent is not a feed (a JSON object with a version, a build number and a url).\n");
    server.body = feedBody(42).append(QByteArray(UpdateCheck::bodyLimit, ' '));
    const Ran tooLarge = run({"--update-check", "--force"});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_EQ(tooLarge.err, "Couldn't read the update feed " + server.url() + " (it is larger than 64 KiB).\n");

    // A version carrying control characters (NUL, a new line, an escape
    // sequence, a C1 control) is printed as text on its one line.
    server.body = QByteArray::fromStdString(nlohmann::json{
        {"version", std::string("2.0\0\n\x1b[2J\xc2\x9b", 11)},
        {"build", 42},
        {"url", "https://example.org/v.zip"}}.dump());
    EXPECT_EQ(printed({"--update-check", "--force"}), "UPDATE 2.0   [2J  build 42: \n");

    // A store broken by a hand edit: the check runs on without it, and says
    // once where it went.
    const std::filesystem::path store = Defaults::file("update-test");
    std::ofstream(store) << R"({"updateSkipBuild": 42,})";
    server.body = feedBody(42);
    const Ran broken = run({"--update-check"});
    EXPECT_EQ(broken.status, 0);
    EXPECT_EQ(broken.out, "UPDATE 2.0 build 42: Better arrows.\n");
    EXPECT_TRUE(broken.err.startsWith("The settings couldn't be read (it isn't valid JSON at line 1"))
        << broken.err.toStdString();
    EXPECT_TRUE(broken.err.endsWith("the file is kept as \"update-test (unreadable).json\".\n"))
        << broken.err.toStdString();
    EXPECT_TRUE(std::filesystem::exists(store.parent_path() / "update-test (unreadable).json"));
    EXPECT_EQ(printed({"--update-check"}), "NONE\n");

    // Not due yet: nothing is read, so nothing can fail.
    qputenv("UPDATE_FEED", "http://127.0.0.1:9/feed.json");
    EXPECT_EQ(printed({"--update-check"}), "NONE\n");
}

} // namespace
