// The preview heard in the live window on a real X11 display: a sound server
// of the test's own with a null sink, whose monitor records what the window
// played. The clip's sound is a steady tone, dipped for a tenth of a second
// at each half second past a whole one, so the recording tells which clip
// moment it heard and when; the picture's time comes from the editor's
// player as it ticks.
#include "app/app_delegate.h"

#include "platform/files/defaults_store.h"
#include "platform/media/audio.h"
#include "platform/media/writer.h"
#include "selftest/grain.h"
#include "support/clip_maker.h"
#include "support/scratch.h"
#include "views/canvas/canvas_view.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rate = 48000;
constexpr double toneHz = 1000; // a whole wave each millisecond
constexpr double toneLevel = 0.5;
constexpr double dipLevel = 0.2;
constexpr double dipLength = 0.1;
constexpr double fps = 25;

double seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Starts a program with `extra` added to the environment, its standard
// output to `out` when given; it ends with this process.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra = {}, int out = -1)
{
    std::vector<std::string> env(extra);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(out >= 0 ? out : quiet, 1);
        ::dup2(quiet, 2);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

void end(pid_t& pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// A sound server without a sound card: one null sink, reached through a
// socket in a folder of its own.
class SoundServer {
public:
    SoundServer()
    {
        char name[] = "/tmp/bv-sound-XXXXXX"; // short: a socket's path has a small limit
        folder_ = ::mkdtemp(name);
        address = "unix:" + folder_ + "/native";
        const std::vector<std::string> env{"HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_,
                                           "XDG_CONFIG_HOME=" + folder_ + "/config"};
        pid_ = spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                      "--use-pid-file=no", "--realtime=yes", "--high-priority=yes", "-L",
                      "module-null-sink sink_name=preview rate=48000 channels=2", "-L",
                      "module-native-protocol-unix auth-anonymous=1 socket=" + folder_ + "/native"},
                     env);
        // Up once it answers.
        for (int tries = 0; tries < 200 && !up; ++tries) {
            up = control({"info"});
            int status = 0;
            if (!up && ::waitpid(pid_, &status, WNOHANG) == pid_) break;
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Runs pactl on the server; true when it succeeded.
    bool control(const std::vector<std::string>& args) const
    {
        std::vector<std::string> command{"pactl", "-s", address};
        command.insert(command.end(), args.begin(), args.end());
        int status = 0;
        ::waitpid(spawn(command, {"HOME=" + folder_}), &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    ~SoundServer()
    {
        end(pid_);
        fs::remove_all(folder_);
    }

    std::string address;
    bool up = false;

private:
    std::string folder_;
    pid_t pid_ = -1;
};

// Records the null sink's monitor as mono 16-bit samples, noting when each
// piece arrived so that a sample's moment can be told on this process's clock.
// A recorder that asks for a latency of its own pulls the sink's down to it;
// one that asks for none leaves the sink at the latency the program gets alone.
class Recorder {
public:
    Recorder(const std::string& server, std::optional<int> latencyMs)
    {
        int ends[2];
        if (::pipe(ends) != 0) return;
        std::vector<std::string> args{"parec",          "-s",           server,         "-d",   "preview.monitor",
                                      "--format=s16le", "--rate=48000", "--channels=1", "--raw"};
        if (latencyMs) args.push_back("--latency-msec=" + std::to_string(*latencyMs));
        pid_ = spawn(args, {}, ends[1]);
        ::close(ends[1]);
        reader_ = std::thread([this, in = ends[0]] {
            std::vector<std::int16_t> piece(4096);
            std::size_t carried = 0; // bytes of a sample split between reads
            char* bytes = reinterpret_cast<char*>(piece.data());
            for (;;) {
                const ssize_t got = ::read(in, bytes + carried, piece.size() * 2 - carried);
                if (got <= 0) break;
                const double now = seconds(Clock::now());
                const std::size_t whole = (carried + std::size_t(got)) / 2;
                std::lock_guard guard(lock_);
                for (std::size_t i = 0; i < whole; ++i) samples_.push_back(piece[i] / 32768.0f);
                carried = (carried + std::size_t(got)) % 2;
                if (carried) bytes[0] = bytes[whole * 2];
                arrivals_.push_back({now, samples_.size()});
            }
            ::close(in);
        });
    }

    ~Recorder() { stop(); }

    void stop()
    {
        end(pid_);
        if (reader_.joinable()) reader_.join();
    }

    std::size_t size() const
    {
        std::lock_guard guard(lock_);
        return samples_.size();
    }

    struct Arrival {
        double at;           // seconds on the steady clock
        std::size_t samples; // recorded by then
    };

    // The recording, and when its pieces arrived.
    std::pair<std::vector<float>, std::vector<Arrival>> take() const
    {
        std::lock_guard guard(lock_);
        return {samples_, arrivals_};
    }

private:
    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex lock_;
    std::vector<float> samples_;
    std::vector<Arrival> arrivals_;
};

// What the recording holds, a millisecond at a time.
enum class Heard { silence, dip, tone };

struct Stretch {
    double from, to; // seconds on the steady clock
};

struct Listening {
    std::vector<Heard> ms;
    std::vector<double> when; // steady-clock seconds each millisecond was played

    static Listening of(const Recorder& recorder)
    {
        const auto [samples, arrivals] = recorder.take();
        Listening heard;
        constexpr std::size_t block = rate / 1000;
        for (std::size_t i = 0; i + block <= samples.size(); i += block) {
            double sum = 0;
            for (std::size_t j = i; j < i + block; ++j) sum += double(samples[j]) * samples[j];
            const double rms = std::sqrt(sum / block);
            // The monitor hands over each block once the sink has played
            // it, so a sample cannot have been played after it arrived: the
            // earliest arrival against the count over the next half second
            // pins it down (after a sink that stood still, the samples
            // shift). It may still lie late by what the monitor held back,
            // the sink's latency at most: 10 ms with the usual recorder.
            double played = 1e300;
            const auto first =
                std::lower_bound(arrivals.begin(), arrivals.end(), i + block,
                                 [](const Recorder::Arrival& r, std::size_t n) { return r.samples < n; });
            for (auto a = first; a != arrivals.end() && (a == first || a->samples <= i + rate / 2); ++a)
                played = std::min(played, a->at - double(a->samples - i) / rate);
            heard.when.push_back(played);
            heard.ms.push_back(rms < 0.02                                              ? Heard::silence
                                   : rms < (toneLevel + dipLevel) / 2 / std::sqrt(2.0) ? Heard::dip
                                                                                       : Heard::tone);
        }
        return heard;
    }

    double at(std::size_t i) const
    {
        return i < when.size() ? when[i] : when.back() + double(i + 1 - when.size()) / 1000;
    }

    // Stretches of sound, split where silence lasts `gap` seconds or more.
    std::vector<Stretch> sounds(double gap) const
    {
        std::vector<Stretch> found;
        std::size_t quiet = 0;
        for (std::size_t i = 0; i < ms.size(); ++i) {
            if (ms[i] == Heard::silence) {
                ++quiet;
                continue;
            }
            if (found.empty() || double(quiet) / 1000 >= gap) found.push_back({at(i), at(i + 1)});
            found.back().to = at(i + 1);
            quiet = 0;
        }
        return found;
    }

    // The silences inside the stretch, longest first.
    std::vector<double> gaps(const Stretch& within) const
    {
        std::vector<double> found;
        std::size_t quiet = 0;
        for (std::size_t i = 0; i < ms.size(); ++i) {
            if (at(i) < within.from || at(i) >= within.to) continue;
            if (ms[i] == Heard::silence) {
                ++quiet;
            } else if (quiet > 0) {
                found.push_back(double(quiet) / 1000);
                quiet = 0;
            }
        }
        std::sort(found.rbegin(), found.rend());
        return found;
    }

    // The millisecond each dip began to be heard.
    std::vector<std::size_t> dips() const
    {
        std::vector<std::size_t> found;
        for (std::size_t i = 1; i + 30 < ms.size(); ++i) {
            if (ms[i] != Heard::dip || ms[i - 1] != Heard::tone) continue;
            if (std::all_of(ms.begin() + std::ptrdiff_t(i), ms.begin() + std::ptrdiff_t(i + 30),
                            [](Heard h) { return h == Heard::dip; }))
                found.push_back(i);
        }
        return found;
    }

    // Seconds of sound heard from millisecond `from` until steady-clock
    // moment `until`: the clip time the sound moved on by at speed 1 (it
    // stands still while the output runs dry); nothing when the recording
    // ends first or the sound stopped, silent for `gap` seconds or more.
    std::optional<double> heardBetween(std::size_t from, double until, double gap) const
    {
        std::size_t sounding = 0, quiet = 0;
        for (std::size_t i = from; i < ms.size(); ++i) {
            if (at(i) >= until) return double(sounding) / 1000;
            quiet = ms[i] == Heard::silence ? quiet + 1 : 0;
            if (double(quiet) / 1000 >= gap) return std::nullopt;
            sounding += ms[i] != Heard::silence;
        }
        return std::nullopt;
    }
};

// A clip of `length` seconds of the frame-index picture whose sound is the
// tone with its dips, `shorter` seconds shorter than the picture.
// `length` seconds of the tone with its dips.
media::Pcm tone(double length)
{
    media::Pcm sound{rate, 1, {}};
    sound.samples.resize(std::size_t(length * rate));
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = double(i) / rate;
        const double intoSecond = t - std::floor(t);
        const double level = intoSecond >= 0.5 && intoSecond < 0.5 + dipLength ? dipLevel : toneLevel;
        sound.samples[i] = float(level * std::sin(2 * std::numbers::pi * toneHz * t));
    }
    return sound;
}

fs::path toneClip(const fs::path& folder, double length, double shorter = 0)
{
    const fs::path picture = folder / "picture.mp4";
    fs::path clip = folder / "tone.mp4";
    ClipMaker::make(picture, ClipMaker::Spec{QSize(64, 48), fps, int(std::lround(length * fps))});
    media::muxWithAudio(picture, tone(length - shorter), clip);
    return clip;
}

// Four seconds as a camera writes them, over the tone: 1080p with grain in
// every pixel, at 8 Mbit/s with one key frame at the start. Whatever must be
// decoded from the key frame on to reach a moment is costly here, as in a
// match recording. Made once for the tests that share it.
const fs::path& cameraClip()
{
    static const fs::path clip = [] {
        constexpr double length = 4;
        const fs::path folder = support::freshFolder("preview_sound", "camera");
        const fs::path picture = folder / "picture.mp4";
        {
            media::VideoWriter writer(picture, QSize(1920, 1080), fps, 0, media::Compression{8'000'000, 0});
            for (int k = 0; k < int(length * fps); ++k) {
                QImage frame = ClipMaker::picture(QSize(1920, 1080), k).convertToFormat(QImage::Format_ARGB32);
                Grain::add(frame, k);
                writer.write(frame, k / fps);
            }
            writer.finish();
        }
        const fs::path made = folder / "camera.mp4";
        media::muxWithAudio(picture, tone(length), made);
        return made;
    }();
    return clip;
}

// A start of the preview with Space from a still looked at for `look` seconds.
struct SpaceStart {
    struct Freeze {
        double time, hold;
    };
    bool camera; // the camera's clip, fifty frames past its one key frame
    double from, look;
    std::optional<Freeze> freeze = std::nullopt;
    bool server = true;

    std::string name() const
    {
        std::ostringstream said;
        said << (camera ? "camera" : "tone") << " from " << from << " s after a look of " << look << " s";
        if (freeze) said << ", a freeze at " << freeze->time << " s held " << freeze->hold << " s";
        if (!server) said << ", without a sound server";
        return said.str();
    }
};

// What the screen showed from Space: seconds after it unless said.
struct Watched {
    std::optional<double> firstMove;
    // Most the frame on screen was ahead of the clip time due since Space,
    // and behind it on the picture's own clock once it moved.
    double ahead = -1e9, behind = 0;
    // The freeze's frame on screen from and until, on the picture's own
    // clock against its moment.
    std::optional<double> frozenFrom, frozenUntil;
    int shown = -1, stopped = -1; // on screen at the stopping key, and after the stop
};

class HeardPreview : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new SoundServer; }

    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run on X11";
        ASSERT_TRUE(server_->up) << "the sound server did not start";
        qputenv("PULSE_SERVER", QByteArray::fromStdString(server_->address));
        folder_ =
            support::freshFolder("preview_sound", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        qputenv("XDG_CONFIG_HOME", QString::fromStdString((folder_ / "config").string()).toUtf8());
        qputenv("XDG_DATA_HOME", QString::fromStdString((folder_ / "data").string()).toUtf8());
        Defaults::remove("VellWindow");
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->noteRecentDocuments = false;
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
    }

    void TearDown() override { delegate.reset(); }

    // Opens the clip with pauses at (time, seconds held), presses Space on
    // the picture and records until the preview ends; `ticks` gets the
    // picture's time at each moment (steady-clock seconds) the player ticked.
    Listening preview(
        const fs::path& clip, const std::vector<std::pair<double, double>>& pauses, std::map<double, double>& ticks,
        double limit, const std::function<void(double)>& onTick = [](double) {}, bool slowIn = false)
    {
        delegate->open(clip);
        Editor& editor = delegate->editor();
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.duration() > 0; }));
        editor.mutate(std::nullopt, [&](Project& p) {
            for (const auto& [time, held] : pauses) p.pauses.emplace_back(time, held);
            p.slowIn = slowIn;
        });
        editor.seek(0, true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pictureIndex() == 0; }));
        const int token = editor.player().addObserver([&](double t) {
            ticks[seconds(Clock::now())] = t;
            onTick(t);
        });
        Recorder recorder(server_->address, recorderLatencyMs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.size() > 0; }));
        delegate->canvas()->setFocus();
        QTest::keyClick(delegate->canvas(), Qt::Key_Space);
        const auto pressed = Clock::now();
        pressedAt = seconds(pressed);
        firstIndex = pictureIndex();
        EXPECT_TRUE(editor.playing());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor.playing(); }, int(limit * 1000)));
        ended = std::chrono::duration<double>(Clock::now() - pressed).count();
        // The sound heard last has reached the recorder.
        const std::size_t recorded = recorder.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.size() > recorded + rate / 5; }));
        editor.player().removeObserver(token);
        recorder.stop();
        return Listening::of(recorder);
    }

    // Opens `clip` with the start's freeze, looks at its still, presses
    // Space, watches the screen and stops the preview with Space again.
    Watched watchFromSpace(const SpaceStart& start, const fs::path& clip)
    {
        Watched seen;
        Editor& editor = delegate->editor();
        if (!editor.project() || editor.project()->clipURL() != clip) {
            delegate->open(clip);
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor.project() && editor.duration() > 0; }));
        }
        const SpaceStart::Freeze freeze = start.freeze.value_or(SpaceStart::Freeze{1e9, 0});
        editor.mutate(std::nullopt, [&](Project& p) {
            p.pauses.clear();
            if (start.freeze) p.pauses.emplace_back(freeze.time, freeze.hold);
        });
        editor.seek(start.from, true);
        const int still = int(std::lround(start.from * fps));
        const int frozen = int(std::lround(freeze.time * fps));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pictureIndex() == still; }, 20000));
        QTest::qWait(int(start.look * 1000));
        delegate->canvas()->setFocus();
        QTest::keyClick(delegate->canvas(), Qt::Key_Space);
        const auto pressed = Clock::now();
        // Seconds from Space to the freeze, and the clip time due `since` then.
        const double toFreeze = freeze.time - start.from;
        const auto due = [&](double since) {
            if (since < toFreeze) return start.from + since;
            return since < toFreeze + freeze.hold ? freeze.time : freeze.time + since - toFreeze - freeze.hold;
        };
        const double watch = (start.freeze ? toFreeze + freeze.hold : 0) + 3.0;
        // How late the picture started: when it first moved, less the clip
        // time it had moved on by then.
        std::optional<double> late;
        for (;;) {
            QTest::qWait(5);
            seen.shown = pictureIndex();
            const double since = std::chrono::duration<double>(Clock::now() - pressed).count();
            if (since > watch || due(since) > editor.duration() - 0.3) break;
            if (seen.shown != still && !late) {
                seen.firstMove = since;
                late = since - (seen.shown - still) / fps - (toFreeze == 0 ? freeze.hold : 0);
            }
            const double onItsClock = late ? since - *late : 0;
            if (seen.shown == frozen && toFreeze > 0 && !seen.frozenFrom) seen.frozenFrom = onItsClock - toFreeze;
            if (seen.shown != frozen && seen.frozenFrom && !seen.frozenUntil) seen.frozenUntil = onItsClock - toFreeze;
            // The frame on screen may be behind the clip time due by what
            // painting takes, never ahead; once it moves it keeps the
            // clip's speed.
            seen.ahead = std::max(seen.ahead, seen.shown / fps - due(since));
            if (late && since > *seen.firstMove + 0.5)
                seen.behind = std::max(seen.behind, due(onItsClock) - seen.shown / fps);
        }
        QTest::keyClick(delegate->canvas(), Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor.playing(); }));
        QTest::qWait(400); // the exact still
        seen.stopped = pictureIndex();
        return seen;
    }

    // How far the picture was ahead of the sound as each dip was heard, by
    // the clip moment of the dip. `speed` is the speed the project plays a
    // clip time at.
    static std::map<double, double> offsets(
        const Listening& heard, const std::map<double, double>& ticks,
        const std::function<double(double)>& speed = [](double) { return 1.0; })
    {
        std::map<double, double> found;
        for (const std::size_t i : heard.dips()) {
            const double at = heard.at(i);
            const auto after = ticks.lower_bound(at);
            if (after == ticks.end()) continue;
            if (after != ticks.begin() && after->first - std::prev(after)->first <= maxTickGap) {
                const auto before = std::prev(after);
                const double picture = before->second
                    + (after->second - before->second) * (at - before->first) / (after->first - before->first);
                const double dip = std::round(picture - 0.5) + 0.5;
                found[dip] = picture - dip;
                continue;
            }
            // A main thread kept from the processor paints nothing for a
            // while, so no picture stands for the moment the dip was heard:
            // the next one painted, at its own time, is set against the sound
            // heard by then, unbroken, which moved the clip on at its speed.
            const std::optional<double> moved = heard.heardBetween(i, after->first, 0.05);
            if (!moved) continue;
            const auto reached = [&](double from) {
                constexpr double step = 1e-3;
                double clip = from;
                for (double t = 0; t < *moved; t += step) clip += std::min(step, *moved - t) * speed(clip);
                return clip;
            };
            double dip = std::round(after->second - *moved - 0.5) + 0.5;
            // A slowed stretch moves the clip on less than the time heard.
            for (const double later : {dip + 1, dip + 2}) {
                if (std::abs(after->second - reached(later)) < std::abs(after->second - reached(dip))) dip = later;
            }
            found[dip] = after->second - reached(dip);
        }
        return found;
    }

    // The frame index the canvas shows now, or -1 when it shows none (black).
    int pictureIndex() const
    {
        const QImage grabbed = delegate->canvas()->grab().toImage();
        const QRectF frame = delegate->canvas()->frameRect();
        const double dpr = grabbed.devicePixelRatio();
        const QRect pixels(QPointF(frame.topLeft() * dpr).toPoint(), QPointF(frame.bottomRight() * dpr).toPoint());
        return ClipMaker::indexOf(grabbed.copy(pixels).scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    // Ticks further apart than this are not taken to move the picture evenly
    // between them.
    static constexpr double maxTickGap = 0.25;

    // The recorder's own latency; nothing leaves the sink at the program's.
    std::optional<int> recorderLatencyMs = 10;
    // The picture painted just after Space, and seconds from Space to the end.
    int firstIndex = -2;
    double pressedAt = 0, ended = 0;

    std::unique_ptr<AppDelegate> delegate;
    static inline SoundServer* server_ = nullptr;

private:
    fs::path folder_;
};

void report(const std::vector<Stretch>& sounds, const std::map<double, double>& offsets, double origin)
{
    for (const Stretch& s : sounds) std::printf("sound %.3f .. %.3f s\n", s.from - origin, s.to - origin);
    for (const auto& [dip, offset] : offsets)
        std::printf("picture ahead of the sound at %.1f s: %+.1f ms\n", dip, offset * 1000);
}

} // namespace

TEST_F(HeardPreview, SoundStopsForTheHoldAndGoesOnWithThePicture)
{
    // With the recorder's own short latency and with the program's, as a
    // coach has it: an output that rendered far ahead lost the first part of
    // each start's sound to what it had already handed on. At the program's
    // latency the recorder hears each piece late by up to the output's lead,
    // so the dips tell only that the picture keeps with the sound to that.
    for (const std::optional<int> latency : {std::optional<int>(10), std::optional<int>()}) {
        SCOPED_TRACE(latency ? "recorded at 10 ms" : "recorded at the program's latency");
        recorderLatencyMs = latency;
        const fs::path clip =
            toneClip(support::freshFolder("preview_sound", "clip7-" + std::to_string(latency.value_or(0))), 7);
        std::map<double, double> ticks;
        const Listening heard = preview(clip, {{2.0, 3.0}}, ticks, 20);

        const std::vector<Stretch> sounds = heard.sounds(0.05);
        ASSERT_FALSE(sounds.empty());
        report(sounds, offsets(heard, ticks), sounds.front().from);
        ASSERT_EQ(sounds.size(), 2u) << "the tone plays to the pause, is silent for the hold, and plays on";
        EXPECT_NEAR(sounds[0].to - sounds[0].from, 2.0, 0.1);
        EXPECT_NEAR(sounds[1].from - sounds[0].to, 3.0, 0.1);
        EXPECT_NEAR(sounds[1].to - sounds[1].from, 5.0 - 1 / fps, 0.1);
        for (const Stretch& s : sounds) {
            const std::vector<double> gaps = heard.gaps(s);
            EXPECT_TRUE(gaps.empty() || gaps.front() < 0.05) << gaps.front();
        }
        // Every millisecond of the clip's sound is heard, whenever it was.
        const auto sounding =
            std::count_if(heard.ms.begin(), heard.ms.end(), [](Heard h) { return h != Heard::silence; });
        EXPECT_NEAR(double(sounding) / 1000, 7.0 - 1 / fps, 0.05);

        const std::map<double, double> found = offsets(heard, ticks);
        for (const double dip : {0.5, 1.5, 2.5, 3.5}) {
            ASSERT_TRUE(found.count(dip)) << dip;
            EXPECT_LE(std::abs(found.at(dip)), 0.045) << dip;
        }
    }
}

TEST_F(HeardPreview, SlowInSlowsTheSoundWithThePicture)
{
    // At the program's own latency, while slowed, the sound was held to a
    // fifth of a second past what was heard, less than the output's lead:
    // it stopped for seconds.
    for (const std::optional<int> latency : {std::optional<int>(10), std::optional<int>()}) {
        SCOPED_TRACE(latency ? "recorded at 10 ms" : "recorded at the program's latency");
        recorderLatencyMs = latency;
        const fs::path clip =
            toneClip(support::freshFolder("preview_sound", "clip5-" + std::to_string(latency.value_or(0))), 5);
        std::map<double, double> ticks;
        const Listening heard = preview(
            clip, {{2.0, 1.0}}, ticks, 20, [](double) {}, true);

        // The sound reaches the pause (held from half a frame before it) as
        // late as the slow-in makes it.
        double slowed = 0;
        const Project& project = *delegate->editor().project();
        for (double t = 0; t < 2.0 - 0.5 / fps; t += 1e-4) slowed += 1e-4 / project.slowSpeed(t, fps).value_or(1.0);
        const std::vector<Stretch> sounds = heard.sounds(0.05);
        ASSERT_FALSE(sounds.empty());
        const std::map<double, double> found =
            offsets(heard, ticks, [&](double t) { return project.slowSpeed(t, fps).value_or(1.0); });
        report(sounds, found, sounds.front().from);
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_NEAR(sounds[0].to - sounds[0].from, slowed, 0.1);
        EXPECT_NEAR(sounds[1].from - sounds[0].to, 1.0, 0.1);
        EXPECT_NEAR(sounds[1].to - sounds[1].from, 3.0 - 1 / fps, 0.1);
        for (const double dip : {0.5, 1.5, 2.5}) {
            ASSERT_TRUE(found.count(dip)) << dip;
            EXPECT_LE(std::abs(found.at(dip)), 0.045) << dip;
        }
    }
}

TEST_F(HeardPreview, SoundAndPictureStayTogetherForAMinute)
{
    const fs::path clip = toneClip(support::freshFolder("preview_sound", "clip62"), 62);
    std::map<double, double> ticks;
    const Listening heard = preview(clip, {}, ticks, 80);

    const std::vector<Stretch> sounds = heard.sounds(0.05);
    ASSERT_FALSE(sounds.empty());
    report(sounds, offsets(heard, ticks), sounds.front().from);
    ASSERT_EQ(sounds.size(), 1u) << "no gap of 50 ms or more";
    EXPECT_NEAR(sounds[0].to - sounds[0].from, 62 - 1 / fps, 0.1);
    const std::map<double, double> found = offsets(heard, ticks);
    for (const double dip : {0.5, 30.5, 60.5}) {
        ASSERT_TRUE(found.count(dip)) << dip;
        EXPECT_LE(std::abs(found.at(dip)), 0.045) << dip;
    }
}

TEST_F(HeardPreview, PictureWaitsWhileTheSoundStandsStill)
{
    // The output stands still for 0.4 s from 1.0 s of the clip on, as a
    // sound device that stalls does: the picture waits with it.
    const fs::path clip = toneClip(support::freshFolder("preview_sound", "clip4"), 4);
    std::map<double, double> ticks;
    bool stalled = false;
    const Listening heard = preview(clip, {}, ticks, 20, [&](double t) {
        if (stalled || t < 1.0) return;
        stalled = true;
        ASSERT_TRUE(server_->control({"suspend-sink", "preview", "1"}));
        QTimer::singleShot(400, [] { server_->control({"suspend-sink", "preview", "0"}); });
    });
    ASSERT_TRUE(stalled);
    const std::vector<Stretch> sounds = heard.sounds(0.05);
    ASSERT_FALSE(sounds.empty());
    const std::map<double, double> found = offsets(heard, ticks);
    report(sounds, found, sounds.front().from);
    for (const double dip : {0.5, 1.5, 2.5, 3.5}) {
        ASSERT_TRUE(found.count(dip)) << dip;
        EXPECT_LE(std::abs(found.at(dip)), 0.045) << dip;
    }
}

TEST_F(HeardPreview, SpaceKeepsThePictureAndTheHoldStartsOnThePausesOwnFrame)
{
    // The hold's picture is looked at as the main thread first comes back
    // from the tick that began it, before anything else arrives.
    const fs::path clip = toneClip(support::freshFolder("preview_sound", "clip4"), 4);
    std::map<double, double> ticks;
    std::vector<int> held;
    const auto look = [&] {
        if (delegate->editor().previewClock() && held.empty()) held.push_back(pictureIndex());
    };
    preview(clip, {{2.0, 1.0}}, ticks, 20, [&](double t) {
        if (t > 1.8) QTimer::singleShot(0, look);
    });
    EXPECT_EQ(firstIndex, 0) << "the picture stays until the first played frame replaces it";
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], 50) << "the pause's own frame";
}

TEST_F(HeardPreview, TheSoundStopsAtThePauseWhenTheMainThreadIsLate)
{
    const fs::path clip = toneClip(support::freshFolder("preview_sound", "clip4"), 4);
    std::map<double, double> ticks;
    bool blocked = false;
    const Listening heard = preview(clip, {{2.0, 1.0}}, ticks, 20, [&](double t) {
        if (blocked || t < 1.8) return;
        blocked = true;
        // The main thread kept from running past the pause's moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    });
    const std::vector<Stretch> sounds = heard.sounds(0.05);
    ASSERT_FALSE(sounds.empty());
    report(sounds, offsets(heard, ticks), sounds.front().from);
    EXPECT_NEAR(sounds[0].to - sounds[0].from, 2.0, 0.1);
}

TEST_F(HeardPreview, EndsAtTheClipsEndWhateverTheSoundDoes)
{
    // The recorder asks for no latency of its own, so the sink runs at the
    // program's, as on a desktop where the program is the only sound.
    recorderLatencyMs.reset();
    for (const double shorter : {0.0, 1.0}) {
        SCOPED_TRACE(shorter);
        const fs::path clip =
            toneClip(support::freshFolder("preview_sound", "end" + std::to_string(int(shorter))), 3, shorter);
        std::map<double, double> ticks;
        const Listening heard = preview(clip, {}, ticks, 20);
        EXPECT_FALSE(delegate->editor().playing());
        EXPECT_NEAR(delegate->editor().time(), 3 - 1 / fps, 1e-6);
        // Judged from the last half second of the clip on, as a busy machine
        // may stall the sound on the way: the preview ends as the clip's last
        // frame is due, once the sound has nothing more to play.
        const auto near = std::find_if(ticks.begin(), ticks.end(), [](const auto& tick) { return tick.second > 2.5; });
        ASSERT_NE(near, ticks.end());
        const double late = pressedAt + ended - near->first - (3 - 1 / fps - near->second);
        std::printf("sound %.0f s shorter: the preview ended %.3f s after Space, %+.3f s after the clip's end\n",
                    shorter, ended, late);
        EXPECT_LT(late, 0.5);
    }
}

TEST_F(HeardPreview, PictureFollowsTheSoundHeardAtTheProgramsOwnLatency)
{
    // Without a latency of its own the recorder hears each dip late by what
    // the monitor held back, up to the sink's latency, and the picture then
    // looks ahead by as much: this bounds how far the picture runs ahead of
    // the sound, not how far it falls behind.
    recorderLatencyMs.reset();
    const fs::path clip = toneClip(support::freshFolder("preview_sound", "clip7"), 7);
    std::map<double, double> ticks;
    const Listening heard = preview(clip, {}, ticks, 30);
    const std::vector<Stretch> sounds = heard.sounds(0.05);
    ASSERT_FALSE(sounds.empty());
    const std::map<double, double> found = offsets(heard, ticks);
    report(sounds, found, sounds.front().from);
    for (const double dip : {1.5, 3.5, 5.5}) {
        ASSERT_TRUE(found.count(dip)) << dip;
        EXPECT_LE(std::abs(found.at(dip)), 0.045) << dip;
    }
}

TEST_F(HeardPreview, TheClockWaitsForTheFirstSoundAndThenNeverStandsStill)
{
    // Alone, the program gets a sink that still plays out what it rendered
    // ahead before the preview's sound began: the clock must not run on
    // before that sound is heard, nor wait for the sound to catch up after.
    recorderLatencyMs.reset();
    const fs::path clip = toneClip(support::freshFolder("preview_sound", "clip4"), 4);
    std::map<double, double> ticks;
    preview(clip, {}, ticks, 20);
    // The longest the picture's time stood still between its first move and
    // the last second of the clip.
    double longest = 0;
    std::optional<std::pair<double, double>> since; // (steady-clock moment, picture time)
    for (const auto& [at, t] : ticks) {
        if (t <= 0 || t >= 3) continue;
        if (!since || t != since->second) {
            since = {at, t};
            continue;
        }
        longest = std::max(longest, at - since->first);
    }
    std::printf("the picture's time stood still for %.3f s at most\n", longest);
    EXPECT_LT(longest, 0.3);
}

TEST_F(HeardPreview, SpaceMovesACamerasPictureAtOnceWithItsSound)
{
    // Fifty frames past the clip's one key frame: decoding them again at
    // each Space kept the picture still for most of a second.
    constexpr double from = 2.0;
    constexpr int starts = 3;
    const int still = int(from * fps);
    const fs::path& clip = cameraClip();
    for (const bool withServer : {true, false}) {
        SCOPED_TRACE(withServer ? "with a sound server" : "without one");
        delegate.reset();
        qputenv("PULSE_SERVER", QByteArray::fromStdString(server_->address + (withServer ? "" : "-gone")));
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->noteRecentDocuments = false;
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
        delegate->open(clip);
        Editor& editor = delegate->editor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.duration() > 0; }));
        std::vector<double> waits;
        for (int start = 0; start < starts; ++start) {
            editor.seek(from, true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return pictureIndex() == still; }, 20000));
            std::optional<Recorder> recorder;
            if (withServer) {
                recorder.emplace(server_->address, recorderLatencyMs);
                ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->size() > 0; }));
            }
            // The coach looks at the picture before pressing Space, long
            // enough on a busy machine for the decoder to get ready to step
            // on from it.
            QTest::qWait(2500);
            std::map<double, double> ticks;
            const int token = editor.player().addObserver([&](double t) { ticks[seconds(Clock::now())] = t; });
            delegate->canvas()->setFocus();
            QTest::keyClick(delegate->canvas(), Qt::Key_Space);
            const auto pressed = Clock::now();
            int shown = still;
            while (shown == still && Clock::now() - pressed < std::chrono::seconds(5)) {
                QTest::qWait(2);
                shown = pictureIndex();
            }
            waits.push_back(std::chrono::duration<double>(Clock::now() - pressed).count());
            EXPECT_GT(shown, still) << "the picture moves on from where it stood";
            // On past the first dip of the sound, and stopped.
            EXPECT_TRUE(QTest::qWaitFor([&] { return editor.time() > from + 0.7; }, 10000));
            if (editor.playing()) QTest::keyClick(delegate->canvas(), Qt::Key_Space);
            EXPECT_FALSE(editor.playing());
            editor.player().removeObserver(token);
            if (!recorder) continue;
            const std::size_t recorded = recorder->size();
            EXPECT_TRUE(QTest::qWaitFor([&] { return recorder->size() > recorded + rate / 5; }));
            recorder->stop();
            const Listening heard = Listening::of(*recorder);
            const std::vector<Stretch> sounds = heard.sounds(0.05);
            const std::map<double, double> found = offsets(heard, ticks);
            if (!sounds.empty()) report(sounds, found, seconds(pressed));
            EXPECT_EQ(sounds.size(), 1u) << "the sound plays from Space to the stop without a gap";
            ASSERT_TRUE(found.count(from + 0.5));
            EXPECT_LE(std::abs(found.at(from + 0.5)), 0.045) << "the picture keeps with the sound";
        }
        std::sort(waits.begin(), waits.end());
        std::printf("%s: the picture moved %.3f, %.3f, %.3f s after Space\n",
                    withServer ? "with a sound server" : "without one", waits[0], waits[1], waits[2]);
        // On 8 cores at a load of 20 to 40, decoding the fifty frames again
        // took 0.39 to 0.92 s without a server and 1.0 to 2.2 s with one;
        // going on from the picture shown, 0.05 to 0.13 s and 0.07 to
        // 0.62 s, the sound's own start included.
        EXPECT_LT(waits[starts / 2], withServer ? 0.7 : 0.3);
    }
}

TEST_F(HeardPreview, ThePicturePlaysFromWhereSpaceWasPressed)
{
    // The program alone on the sink, as a coach has it: nothing records, so
    // nothing pulls the sink's latency down. The frame on screen is read every
    // few milliseconds against the steady clock from Space. An output that
    // took the first sound faster than it played it showed seconds of the
    // clip in half a second, the sound skipping with it.
    const fs::path tone = toneClip(support::freshFolder("preview_sound", "clip10"), 10);
    const std::vector<SpaceStart> starts{
        {false, 1.0, 1},
        {false, 1.0, 1},
        {false, 1.0, 1},
        {false, 0.0, 10},
        {false, 1.0, 10},
        {false, 1.0, 10},
        {false, 3.0, 1, SpaceStart::Freeze{3.0, 1.0}},
        {false, 1.0, 1, SpaceStart::Freeze{2.0, 1.0}},
        {true, 2.0, 1},
        {false, 1.0, 1, std::nullopt, false},
        {false, 1.0, 1, SpaceStart::Freeze{2.0, 1.0}, false},
    };
    std::vector<double> moved;
    for (const SpaceStart& start : starts) {
        SCOPED_TRACE(start.name());
        if (!start.server && qgetenv("PULSE_SERVER").toStdString() == server_->address) {
            // The window as launched without one.
            delegate.reset();
            qputenv("PULSE_SERVER", QByteArray::fromStdString(server_->address + "-gone"));
            delegate = std::make_unique<AppDelegate>();
            delegate->checkUpdatesOnLaunch = false;
            delegate->noteRecentDocuments = false;
            delegate->launch();
            ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
        }
        const Watched seen = watchFromSpace(start, start.camera ? cameraClip() : tone);
        std::printf("%s: the picture moved %.3f s after Space; at most %+.3f s ahead and %.3f s behind; "
                    "stopped on %d with %d on screen",
                    start.name().c_str(), seen.firstMove.value_or(-1), seen.ahead, seen.behind, seen.stopped,
                    seen.shown);
        if (seen.frozenFrom) {
            std::printf("; the freeze's frame from %+.3f s to %+.3f s", *seen.frozenFrom,
                        seen.frozenUntil.value_or(99) - start.freeze->hold);
        }
        std::printf("\n");
        ASSERT_TRUE(seen.firstMove);
        const bool holdsFirst = start.freeze && start.freeze->time == start.from;
        if (!holdsFirst) moved.push_back(*seen.firstMove);
        EXPECT_LE(seen.ahead, 0.25) << "the picture never runs ahead of the clip from Space";
        EXPECT_LE(seen.behind, 0.25) << "and plays it at the clip's speed";
        EXPECT_GE(seen.stopped, seen.shown) << "a stop lands on the frame on screen at the key, or the next";
        EXPECT_LE(seen.stopped, seen.shown + 1);
        if (start.freeze && !holdsFirst) {
            ASSERT_TRUE(seen.frozenFrom && seen.frozenUntil) << "the freeze's frame was shown";
            EXPECT_LT(std::abs(*seen.frozenFrom), 1.5 / fps) << "the freeze comes on time";
            EXPECT_GT(*seen.frozenUntil - *seen.frozenFrom, start.freeze->hold) << "and is seen for its whole hold";
        }
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_LT(moved[moved.size() / 2], 0.2) << "Space moves the picture at once";
}
