#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QByteArray;
class QObject;
class QWidget;

// Finding out whether a newer build has been published: a small JSON feed is
// read at most once a day (unless forced), its build compared with ours, and a
// build the user chose to skip is not offered again.
//
// The feed is outside input: its texts are only ever shown as plain text, its
// body is read up to a limit, and only an https download link is opened.
// The request goes through the proxy the environment names, and says it comes
// from "Brenvik Vell/<version>".
namespace UpdateCheck {

// The feed's content.
struct Latest {
    std::string version;
    std::int64_t build = 0;
    std::optional<std::string> notes;
    std::string url;

    bool operator==(const Latest&) const = default;
};

// An unforced check fetches only when more than this has passed since the
// last successful one.
constexpr double checkInterval = 86400;
// The whole fetch, redirects and headers included, however the feed trickles in.
constexpr int deadlineMs = 10'000;
// A feed is a few hundred bytes; anything past this is not a feed.
constexpr qint64 bodyLimit = qint64{64} * 1024;
// Nor are headers past this, all lines together.
constexpr qint64 headerLimit = qint64{64} * 1024;

// Where the feed lives unless UPDATE_FEED says otherwise.
inline constexpr const char* builtInFeed = "https://updates.brenvik.com/vell/feed.json";

// The feed address: UPDATE_FEED when set (no fallback when it is not a usable
// address), else the built-in one. Only https is fetched, and plain http only
// from this computer's own loopback address.
std::optional<QUrl> feed();

// The running build and version, as UPDATE_TEST_CFBundleVersion and
// UPDATE_TEST_CFBundleShortVersionString may override them. A build that is not
// a plain whole number counts as 0.
std::int64_t currentBuild();
QString currentVersion();

// The feed object in `body`, or nothing when it is not one. Its version and
// notes lose the invisible marks that turn text around, and their line and
// paragraph separators become spaces, so they can't dress up as another line.
std::optional<Latest> decode(const QByteArray& body);

// What one check found: a newer build, nothing newer (also inside the
// once-a-day limit or for a skipped build), or why the feed could not be read.
struct Outcome {
    std::optional<Latest> latest;
    std::optional<std::string> failure; // one sentence; set only when the feed was due and not read

    bool operator==(const Outcome&) const = default;
};

// Runs the check: blocks the calling thread for the fetch (at most deadlineMs)
// and never throws. `now` is seconds since 1970. Call it away from the main
// thread. When another thread sets `stop`, the fetch ends at once as a failure.
Outcome run(bool force, double now, const std::atomic<bool>* stop = nullptr);

// run() for the callers that treat a failed read like nothing newer.
std::optional<Latest> check(bool force, double now);

// Runs run() on a worker thread with the current time and hands the outcome
// to `done` on `context`'s thread, unless `context` is gone by then. When the
// application is about to quit, a check still reading stops and is waited for.
void checkInBackground(bool force, QObject* context, std::function<void(Outcome)> done);

// The offer: "Download", "Remind Me Later", "Skip This Version". Main thread.
void offer(const Latest& latest, const QString& appName, QWidget* parent);

// The offer's informative text.
QString offerText(const Latest& latest);
// The link "Download" opens, or nothing when it is not an https address.
std::optional<QUrl> downloadLink(const Latest& latest);

} // namespace UpdateCheck
