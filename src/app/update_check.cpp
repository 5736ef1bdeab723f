#include "app/update_check.h"

#include "app/modal.h"
#include "model/plain_text.h"
#include "model/user_failure.h"
#include "platform/files/defaults_store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>

#ifndef BV_VERSION
#define BV_VERSION "1.0"
#endif
#ifndef BV_BUILD
#define BV_BUILD "1"
#endif

namespace UpdateCheck {

namespace {

constexpr const char* lastCheckKey = "updateLastCheck";
constexpr const char* skipBuildKey = "updateSkipBuild";

std::string suite() { return qEnvironmentVariable("UPDATE_DEFAULTS_SUITE").toStdString(); }

// The running application's own values, as a test may override them.
QString info(const char* key, const char* builtIn)
{
    const QByteArray name = QByteArray("UPDATE_TEST_") + key;
    if (qEnvironmentVariableIsSet(name.constData())) return qEnvironmentVariable(name.constData());
    return QString::fromUtf8(builtIn);
}

bool isLoopback(const QUrl& url)
{
    const std::string host = url.host().toStdString();
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Only https travels beyond this computer; plain http is for a feed served on
// loopback, as the tests do.
bool fetchable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

// An address as it travels, percent-encoded: decoded, a redirect's path could
// carry line breaks and right-to-left marks that make the sentence around it
// say something else.
std::string shown(const QUrl& url) { return url.toEncoded().toStdString(); }

// What one request brought back, and why it was cut short when it was.
struct Transfer {
    QByteArray body;
    qint64 headerBytes = 0;
    bool headersDone = false;
    std::string refused;
};

std::string headersTooLarge() { return "its headers are larger than " + std::to_string(headerLimit / 1024) + " KiB"; }

std::string bodyTooLarge() { return "it is larger than " + std::to_string(bodyLimit / 1024) + " KiB"; }

// The transfer stops at the first piece past a limit: a piece not taken
// whole ends it.
std::size_t takeHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer->headerBytes += qint64(bytes);
    if (transfer->headerBytes > headerLimit) {
        transfer->refused = headersTooLarge();
        return 0;
    }
    // A blank line ends a response's headers (a redirect's too).
    transfer->headersDone = bytes <= 2 && (bytes == 0 || data[0] == '\r' || data[0] == '\n');
    return bytes;
}

std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + qint64(bytes) > bodyLimit) {
        transfer->refused = bodyTooLarge();
        return 0;
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How long the transfer waits for its sockets before this thread's own
// events are handled again.
constexpr int pollMs = 10;

// Runs the transfer while this thread's events go on being handled, as the
// request did before: a feed served by this very process (a test's loopback
// server) is answered meanwhile. Setting `stop` ends it within a poll.
CURLcode perform(CURL* curl, const std::atomic<bool>* stop)
{
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) return CURLE_FAILED_INIT;
    int running = 1;
    while (running > 0) {
        if (stop != nullptr && stop->load()) {
            curl_multi_remove_handle(multi.get(), curl);
            return CURLE_ABORTED_BY_CALLBACK;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (running > 0) {
            curl_multi_poll(multi.get(), nullptr, 0, pollMs, nullptr);
            QCoreApplication::processEvents();
        }
    }
    CURLcode result = CURLE_FAILED_INIT;
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

// Redirects followed before the feed counts as lost.
constexpr int redirectLimit = 5;

// The feed's body; throws a sentence naming why it could not be read. One
// deadline covers the whole fetch, headers and redirects included, and
// neither the headers nor the body may grow past their limits: a feed that
// never ends can hold the check no longer than the deadline, nor take more
// memory than the limits.
QByteArray fetch(const QUrl& url, const std::atomic<bool>* stop)
{
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const auto failed = [&](const std::string& why) {
        return UserFailure("Couldn't read the update feed " + shown(url) + " (" + why + ").");
    };
    const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    const std::unique_ptr<curl_slist, HeaderListDeleter> accept(curl_slist_append(nullptr, "Accept: application/json"));
    if (!handle || !accept) throw failed("the network library could not start");
    CURL* curl = handle.get();
    QElapsedTimer clock;
    clock.start();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Feed hosts and their caches turn away requests that don't say what sends them.
    const QByteArray agent = (QStringLiteral("Brenvik Vell/") + currentVersion()).toUtf8();
    QUrl at = url;
    for (int redirects = 0;; ++redirects) {
        Transfer transfer;
        error[0] = '\0';
        const QByteArray address = at.toEncoded();
        const long left = std::max<long>(1, deadlineMs - long(clock.elapsed()));
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, accept.get());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // No proxy is set here: the library takes the one the environment
        // names (https_proxy, http_proxy, no_proxy), as a club's or a
        // school's network needs.
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, left);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, takeHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        const CURLcode result = perform(curl, stop);
        if (result == CURLE_ABORTED_BY_CALLBACK) throw failed("the program quit while it was read");
        if (!transfer.refused.empty()) throw failed(transfer.refused);
        if (result == CURLE_OPERATION_TIMEDOUT)
            throw failed("it didn't arrive within " + std::to_string(deadlineMs / 1000) + " seconds");
        // The library's own guard against one endless header line (it holds
        // a line whole before handing it on, at most 100 KiB).
        if (result == CURLE_OUT_OF_MEMORY && !transfer.headersDone) throw failed(headersTooLarge());
        // Where the system said why it could not connect, its words are the
        // clearest ("Connection refused"), as the check always said them.
        long systemError = 0;
        if (result == CURLE_COULDNT_CONNECT && curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &systemError) == CURLE_OK
            && systemError != 0)
            throw failed(std::strerror(int(systemError)));
        if (result != CURLE_OK) throw failed(error[0] != 0 ? error : curl_easy_strerror(result));
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400) {
            const char* location = nullptr;
            curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
            const QUrl to(QString::fromUtf8(location ? location : ""));
            if (!fetchable(to)) throw failed("it moved to " + shown(to) + ", which is not an https address");
            if (redirects >= redirectLimit)
                throw failed("it moved more than " + std::to_string(redirectLimit) + " times");
            at = to;
            continue;
        }
        if (status != 200) throw failed("the server answered " + std::to_string(status));
        return transfer.body;
    }
}

double storedNumber(const char* key)
{
    const std::optional<nlohmann::json> value = Defaults::read(key, suite());
    return value && value->is_number() ? value->get<double>() : 0.0;
}

std::optional<std::int64_t> wholeNumber(const QString& text)
{
    const std::string s = text.toStdString();
    std::size_t start = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) start = 1;
    if (start == s.size()) return std::nullopt;
    for (std::size_t i = start; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<QUrl> feed()
{
    if (qEnvironmentVariableIsSet("UPDATE_FEED")) {
        const QUrl url(qEnvironmentVariable("UPDATE_FEED"), QUrl::StrictMode);
        if (!fetchable(url)) return std::nullopt;
        return url;
    }
    return QUrl(QString::fromLatin1(builtInFeed));
}

std::int64_t currentBuild() { return wholeNumber(info("CFBundleVersion", BV_BUILD)).value_or(0); }

QString currentVersion() { return info("CFBundleShortVersionString", BV_VERSION); }

std::optional<Latest> decode(const QByteArray& body)
{
    const nlohmann::json object = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto version = object.find("version");
    const auto build = object.find("build");
    const auto url = object.find("url");
    const auto notes = object.find("notes");
    if (version == object.end() || !version->is_string()) return std::nullopt;
    if (build == object.end() || !build->is_number_integer()) return std::nullopt;
    if (url == object.end() || !url->is_string()) return std::nullopt;
    Latest latest;
    latest.version = PlainText::withoutHiddenControls(version->get<std::string>());
    latest.build = build->get<std::int64_t>();
    latest.url = url->get<std::string>();
    if (notes != object.end() && !notes->is_null()) {
        if (!notes->is_string()) return std::nullopt;
        latest.notes = PlainText::withoutHiddenControls(notes->get<std::string>());
    }
    return latest;
}

Outcome run(bool force, double now, const std::atomic<bool>* stop)
{
    if (!force) {
        const double last = storedNumber(lastCheckKey);
        // A last check stamped in the future (a clock set back, a hand-edited
        // store) would otherwise silence the check until that day comes.
        if (last <= now && now - last <= checkInterval) return {};
    }
    const std::optional<QUrl> url = feed();
    if (!url) {
        const std::string address = qEnvironmentVariable("UPDATE_FEED").toStdString();
        return {std::nullopt,
                "The update feed address in UPDATE_FEED, " + address
                    + ", is not an https address (plain http is read only from this computer)."};
    }
    QByteArray body;
    try {
        body = fetch(*url, stop);
    } catch (const UserFailure& failure) {
        return {std::nullopt, failure.message()};
    }
    std::optional<Latest> latest = decode(body);
    if (!latest) {
        return {std::nullopt,
                "What the update feed " + shown(*url)
                    + " sent is not a feed (a JSON object with a version, a build number and a url)."};
    }
    try {
        Defaults::write(lastCheckKey, now, suite());
    } catch (const UserFailure&) {
        // Not remembering the time only means the next launch checks again.
    }
    if (currentBuild() >= latest->build) return {};
    if (!force) {
        const double skipped = storedNumber(skipBuildKey);
        if (skipped == static_cast<double>(latest->build)) return {};
    }
    return {std::move(latest), std::nullopt};
}

std::optional<Latest> check(bool force, double now) { return run(force, now).latest; }

void checkInBackground(bool force, QObject* context, std::function<void(Outcome)> done)
{
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    auto result = std::make_shared<Outcome>();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QThread* worker = QThread::create([result, stop, force, now] { *result = run(force, now, stop.get()); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // A check still reading when the program quits hangs up and is waited
    // for: a thread left inside the network library while the program takes
    // itself apart can bring it down on the way out.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, worker, [worker, stop] {
        *stop = true;
        worker->wait();
    });
    QObject::connect(worker, &QThread::finished, context, [result, done = std::move(done)] { done(*result); });
    worker->start();
}

QString offerText(const Latest& latest)
{
    QString text = QStringLiteral("You have ") + currentVersion() + QStringLiteral(".");
    if (latest.notes) {
        const QString notes = QString::fromStdString(*latest.notes).trimmed();
        if (!notes.isEmpty()) text += QStringLiteral("\n\nWhat's new: ") + notes;
    }
    text += QStringLiteral("\n\nDownload it and install it in place of this version.");
    return text;
}

std::optional<QUrl> downloadLink(const Latest& latest)
{
    const QUrl url(QString::fromStdString(latest.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

void offer(const Latest& latest, const QString& appName, QWidget* parent)
{
    const QString message =
        appName + QStringLiteral(" ") + QString::fromStdString(latest.version) + QStringLiteral(" is available");
    if (parent != nullptr) {
        parent->raise();
        parent->activateWindow();
    }
    const int choice =
        askModal(parent, message, offerText(latest),
                 {QStringLiteral("Download"), QStringLiteral("Remind Me Later"), QStringLiteral("Skip This Version")});
    if (choice == 0) {
        if (const std::optional<QUrl> link = downloadLink(latest)) QDesktopServices::openUrl(*link);
    } else if (choice == 2) {
        try {
            Defaults::write(skipBuildKey, latest.build, suite());
        } catch (const UserFailure& failure) {
            askModal(parent, QStringLiteral("Couldn't skip this version"), QString::fromStdString(failure.message()),
                     {QStringLiteral("OK")});
        }
    }
}

} // namespace UpdateCheck
