#include "app/update_check.h"

#include "app/modal.h"
#include "model/user_failure.h"
#include "platform/files/defaults_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <charconv>
#include <memory>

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
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// Only https travels beyond this computer; plain http is for a feed served on
// loopback, as the tests do.
bool fetchable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

// The feed's body; throws a sentence naming why it could not be read.
QByteArray fetch(const QUrl& url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("Accept", "application/json");

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    std::string refused;
    const std::string tooLarge = "it is larger than " + std::to_string(bodyLimit / 1024) + " KiB";
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
        if (fetchable(to)) {
            emit reply->redirectAllowed();
        } else {
            refused = "it moved to " + to.toDisplayString().toStdString() + ", which is not an https address";
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->read(bodyLimit + 1 - body.size());
        if (body.size() > bodyLimit) {
            refused = tooLarge;
            reply->abort();
        }
    });
    // The request's time-out starts again with every byte: a feed that drips
    // would hold the check for as long as it likes.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        refused = "it didn't arrive within " + std::to_string(deadlineMs / 1000) + " seconds";
        reply->abort();
    });
    deadline.start(deadlineMs);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    deadline.stop();
    if (refused.empty() && body.size() <= bodyLimit) body += reply->read(bodyLimit + 1 - body.size());
    if (refused.empty() && body.size() > bodyLimit) refused = tooLarge;
    if (refused.empty() && reply->error() != QNetworkReply::NoError) refused = reply->errorString().toStdString();
    delete reply;
    if (!refused.empty()) {
        throw UserFailure("Couldn't read the update feed " + url.toDisplayString().toStdString() + " (" + refused
                          + ").");
    }
    return body;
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
    latest.version = version->get<std::string>();
    latest.build = build->get<std::int64_t>();
    latest.url = url->get<std::string>();
    if (notes != object.end() && !notes->is_null()) {
        if (!notes->is_string()) return std::nullopt;
        latest.notes = notes->get<std::string>();
    }
    return latest;
}

Outcome run(bool force, double now)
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
        body = fetch(*url);
    } catch (const UserFailure& failure) {
        return {std::nullopt, failure.message()};
    }
    std::optional<Latest> latest = decode(body);
    if (!latest) {
        return {std::nullopt,
                "What the update feed " + url->toDisplayString().toStdString()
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
    QThread* worker = QThread::create([result, force, now] { *result = run(force, now); });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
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
