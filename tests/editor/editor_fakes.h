#pragma once
// Stand-ins for the editor's surroundings: a clock the test moves, timers the
// test fires, a player the test drives, and an in-memory pasteboard; plus the
// small clips every editor test opens.

#include "editor/editor.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "support/clip_maker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakes {

struct Timer;

// Shared by the fakes of one editor.
struct World {
    double now = 1000;
    std::vector<Timer*> timers; // live, in order of creation
};

struct Timer final : EditorEnvironment::Timer {
    Timer(std::shared_ptr<World> world, double interval, std::function<void()> fire)
        : world(std::move(world)), interval(interval), fire(std::move(fire))
    {
        this->world->timers.push_back(this);
    }
    ~Timer() override { std::erase(world->timers, this); }
    void invalidate() override { valid = false; }

    std::shared_ptr<World> world;
    double interval;
    std::function<void()> fire;
    bool valid = true;
};

struct Player final : media::Player {
    struct Seek {
        double time;
        std::function<void()> done;
    };

    void setSource(const std::filesystem::path& file, Standing) override { source = file; }
    void seek(double t, std::function<void()> done) override
    {
        time = t;
        seeks.push_back({t, std::move(done)});
    }
    void setStop(std::optional<double> t) override { stop = t; }
    void play() override { speed = 1; }
    void pause() override { speed = 0; }
    double rate() const override { return speed; }
    void setRate(double r) override
    {
        speed = r;
        rates.push_back(r);
    }
    double currentTime() const override { return time; }
    QImage frame() const override { return shown; }
    double frameTime() const override { return shownTime; }
    int addObserver(std::function<void(double)> tick) override
    {
        observers[next] = std::move(tick);
        return next++;
    }
    void removeObserver(int token) override { observers.erase(token); }

    // Runs the completions of the seeks made so far, oldest first.
    void completeSeeks()
    {
        auto pending = std::move(seeks);
        seeks.clear();
        for (auto& s : pending) {
            if (s.done) {
                s.done();
            }
        }
    }
    // One observation of the moving video at t.
    void tick(double t)
    {
        time = t;
        auto copy = observers;
        for (auto& [token, call] : copy) {
            if (observers.count(token) != 0) {
                call(t);
            }
        }
    }

    std::filesystem::path source;
    double time = 0;
    double speed = 0;
    std::optional<double> stop;
    QImage shown; // the moving video's picture
    double shownTime = 0;
    std::vector<Seek> seeks;
    std::vector<double> rates;
    std::map<int, std::function<void(double)>> observers;
    int next = 1;
};

struct MemoryPasteboard final : Pasteboard {
    void write(const QString& type, const QByteArray& data, const QString& plain) override
    {
        entries = {{type, data}};
        text = plain;
    }
    std::optional<QByteArray> data(const QString& type) const override
    {
        auto found = entries.find(type);
        if (found == entries.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::map<QString, QByteArray> entries;
    QString text;
};

// An editor wired to fakes, counting its notifications and keeping its sentences.
struct Rig {
    // The editor starts from the settings every test starts with, or, when a
    // test of the settings asks, from the settings file.
    explicit Rig(bool settingsFromTheFile = false)
    {
        StoredSettings::setTesting(!settingsFromTheFile);
        EditorEnvironment env;
        env.now = [w = world] { return w->now; };
        env.repeat = [w = world](double interval,
                                 std::function<void()> fire) -> std::unique_ptr<EditorEnvironment::Timer> {
            return std::make_unique<Timer>(w, interval, std::move(fire));
        };
        auto p = std::make_unique<Player>();
        player = p.get();
        env.player = std::move(p);
        env.pasteboard = pasteboard;
        editor = std::make_unique<Editor>(std::move(env));
        editor->onChange = [this](const EditorChange&) { ++changes; };
        editor->onStatus = [this](const std::string& s) { sentences.push_back(s); };
    }

    // Fires every live, valid hold timer once.
    void fireTimers()
    {
        auto live = world->timers;
        for (Timer* t : live) {
            if (std::find(world->timers.begin(), world->timers.end(), t) != world->timers.end() && t->valid) {
                auto call = t->fire;
                call();
            }
        }
    }

    std::shared_ptr<World> world = std::make_shared<World>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    Player* player = nullptr;
    std::unique_ptr<Editor> editor;
    int changes = 0;
    std::vector<std::string> sentences;
};

// A scratch folder of its own for each test.
inline std::filesystem::path scratch()
{
    const char* root = std::getenv("BV_TEST_TMP");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::path(root != nullptr ? root : "/tmp") / "editor"
        / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file shared by the tests of one process, made once by `make` on its
// path. Test processes run in parallel, so each makes its own in a folder it
// removes when it ends.
inline std::filesystem::path sharedFile(const std::string& name,
                                        const std::function<void(const std::filesystem::path&)>& make)
{
    struct Folder {
        std::filesystem::path path;
        Folder()
        {
            const char* root = std::getenv("BV_TEST_TMP");
            path = std::filesystem::path(root != nullptr ? root : "/tmp")
                / ("editor-clips-" + std::to_string(QCoreApplication::applicationPid()));
            std::filesystem::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
    static std::map<std::string, std::filesystem::path> made;
    if (auto found = made.find(name); found != made.end()) {
        return found->second;
    }
    auto file = folder.path / name;
    make(file);
    made[name] = file;
    return file;
}

// Clips shared by the tests of one process, made once.
inline std::filesystem::path clip(double fps, int frames, int rotation = 0)
{
    const std::string key = std::to_string(fps) + "-" + std::to_string(frames) + "-" + std::to_string(rotation);
    return sharedFile("clip-" + key + ".mp4", [&](const std::filesystem::path& file) {
        ClipMaker::Spec spec;
        spec.fps = fps;
        spec.frames = frames;
        spec.rotation = rotation;
        ClipMaker::make(file, spec);
    });
}

// The standard test clip: 10 s at 25 fps.
inline std::filesystem::path tenSeconds() { return clip(25, 250); }

// Runs the event loop until `done` holds. It gives up only after a minute,
// far longer than any job takes even in a sanitizer build, so that a test
// fails on what it waits for rather than on the machine's speed.
inline bool waitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return done();
}

// Runs the event loop until `done` holds, asleep in it between events as the
// program's own thread is, so a job's result is taken the moment it is
// posted, while the thread that posted it may still be on its way out of the
// post. Gives up after a minute, as waitFor does.
inline bool idleUntil(const std::function<bool()>& done)
{
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(std::chrono::minutes(1));
    while (!done() && deadline.isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Lets every frame job finish and deliver.
inline void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace fakes
