// Space to a moving picture: from starting the preview on a still the coach
// has been looking at until the picture shows the next frame, through the
// editor as the window uses it, on eight seconds of a camera's 1080p25 clip
// with its one key frame at the start, from 1 s in. Measured with a sound
// server of the benchmark's own (a null sink, the program its only client)
// and without one, in frames of the clip: one frame is the least there is,
// as the next frame is due a frame after the start.
#include "editor/editor.h"
#include "model/settings.h"
#include "platform/files/stored_settings.h"
#include "support/event_loop.h"
#include "support/grainy_clip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double from = 1.0;
// The coach looks at the still this long before pressing Space.
constexpr auto looking = std::chrono::milliseconds(2000);
constexpr double limit = 10; // seconds a start may take before it counts as stuck

// A PulseAudio server with one null sink, reached through a socket in a
// folder of its own; it ends with this process.
class SoundServer {
public:
    SoundServer()
    {
        char name[] = "/tmp/bv-bench-sound-XXXXXX";
        folder_ = ::mkdtemp(name);
        address = "unix:" + folder_ + "/native";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::setenv("HOME", folder_.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + folder_ + "/native";
            ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                     "--use-pid-file=no", "-L", "module-null-sink sink_name=preview rate=48000 channels=2", "-L",
                     socket.c_str(), nullptr);
            ::_exit(127);
        }
        for (int tries = 0; tries < 200 && !up; ++tries) {
            up = std::filesystem::exists(folder_ + "/native");
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    ~SoundServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }

    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    std::string address;
    bool up = false;

private:
    std::string folder_;
    pid_t pid_ = -1;
};

// Runs the event loop for a while, as a coach looking at the picture.
void lookFor(std::chrono::milliseconds time)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Seeks exactly to t and runs the event loop until a picture other than
// the one shown before has come; false when none came.
bool show(Editor& editor, double t)
{
    const qint64 before = editor.image() ? editor.image()->cacheKey() : 0;
    editor.seek(t, true);
    return BenchEvents::waitFor([&] { return editor.image() && editor.image()->cacheKey() != before; }, limit);
}

void spaceToAMovingPicture(benchmark::State& state)
{
    const bool withServer = state.range(0) != 0;
    std::unique_ptr<SoundServer> server;
    if (withServer) {
        server = std::make_unique<SoundServer>();
        if (!server->up) {
            state.SkipWithError("The sound server did not start.");
            return;
        }
        qputenv("PULSE_SERVER", QByteArray::fromStdString(server->address));
    } else {
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
    }
    const auto clip = BenchClips::grainyCamera();
    auto editor = std::make_unique<Editor>();
    editor->openClip(clip);
    const double frame = editor->frameStep();
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        // By way of the first frame, so that the still at the start is one
        // decoded anew, whatever the decoder kept from the start before.
        if (!show(*editor, 0) || !show(*editor, from)) {
            state.SkipWithError("The still did not show.");
            return;
        }
        lookFor(looking);
        state.ResumeTiming();
        const auto pressed = std::chrono::steady_clock::now();
        editor->togglePreview();
        qint64 first = 0;
        const bool moved = BenchEvents::waitFor(
            [&] {
                if (!editor->videoMoving()) return false;
                const qint64 shown = editor->player().frame().cacheKey();
                if (first == 0) first = shown;
                return shown != first;
            },
            limit);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        state.PauseTiming();
        editor->togglePreview();
        if (!moved) {
            state.SkipWithError("The picture did not move.");
            return;
        }
        frames.push_back(took / frame);
        state.ResumeTiming();
    }
    editor.reset();
    QThreadPool::globalInstance()->waitForDone();
    std::sort(frames.begin(), frames.end());
    if (frames.empty()) return;
    state.counters["frames_median"] = frames[frames.size() / 2];
    state.counters["frames_low"] = frames.front();
    state.counters["frames_high"] = frames.back();
}
BENCHMARK(spaceToAMovingPicture)
    ->ArgName("server")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    StoredSettings::setTesting(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
