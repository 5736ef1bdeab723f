#include "app/window_run.h"

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "app/guarded_application.h"
#include "platform/desktop/file_handover.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace WindowRun {

const char* const needsDisplay =
    "Brenvik Vell needs a display to show its window; without one, use a tool option (--make-sample, "
    "--make-sample-project, --render-test, --style-test, --marketing-shots, --tactics-test, --zone-test, "
    "--update-check or a self-test), or --snapshot-ui or --ui-test, which draw the window offscreen.";

namespace {

bool drawsWithoutScreen(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The platforms Qt tries in turn. A display that cannot be reached falls back
// to drawing offscreen instead of ending the process inside Qt's platform
// plugin; the run then decides whether it can do without a screen.
QByteArray platforms(bool scripted)
{
    QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty()) {
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (!x11 && !wayland) return scripted ? QByteArray("offscreen") : QByteArray();
        chosen = wayland && x11 ? "wayland;xcb" : wayland ? "wayland" : "xcb";
    }
    if (!chosen.contains("offscreen")) chosen += ";offscreen";
    return chosen;
}

void writeSnapshot(AppDelegate& delegate, const std::filesystem::path& file)
{
    // A missing window or an unwritable file writes nothing; the run still ends well.
    if (QWidget* content = delegate.content()) {
        content->grab().save(QString::fromStdString(file.string()), "PNG");
    }
}

} // namespace

Options options(std::span<const std::string> words)
{
    Options result;
    if (const auto open = CommandLine::fileToOpen(words)) result.open = std::filesystem::path(*open);
    if (const auto snapshot = CommandLine::argument(words, "--snapshot-ui")) {
        result.snapshot = std::filesystem::path(*snapshot);
    }
    if (const auto delay = CommandLine::argument(words, "--delay")) {
        result.delay = CommandLine::number(*delay).value_or(defaultDelay);
    }
    result.script = CommandLine::argument(words, "--script");
    if (const auto dir = CommandLine::argument(words, "--ui-test")) result.uiTest = std::filesystem::path(*dir);
    return result;
}

int run(int argc, char** argv, const Options& options, const Hooks& hooks)
{
    const bool scripted = options.snapshot.has_value() || options.uiTest.has_value();
    const QByteArray platform = platforms(scripted);
    if (platform.isEmpty()) {
        std::fprintf(stderr, "%s\n", needsDisplay);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", platform);
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(AppDelegate::appName);
    QApplication::setOrganizationName(AppDelegate::appName);
    // Lets the desktop match the window to the installed desktop file and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("brenvik-vell"));
    if (!scripted && drawsWithoutScreen(QGuiApplication::platformName())) {
        std::fprintf(stderr, "%s\n", needsDisplay);
        return 1;
    }

    // A copy started while this user's window already runs hands its file
    // over (the file manager opening a clip), or without one brings that
    // window to the front, and ends: one window takes every file. Scripted
    // runs stand on their own: they neither hand over nor listen.
    const QString handoverName = FileHandover::serverName();
    if (!scripted
        && (options.open ? FileHandover::send(handoverName, std::filesystem::absolute(*options.open))
                         : FileHandover::bringToFront(handoverName))) {
        return 0;
    }

    AppDelegate delegate;
    if (options.open) delegate.openOnLaunch = std::filesystem::absolute(*options.open);
    // A scripted run answers no update offer, nobody is there to click it,
    // and it leaves the user's recent files alone.
    delegate.checkUpdatesOnLaunch = !scripted;
    delegate.noteRecentDocuments = !scripted;
    // Made after the delegate, so it is gone before the delegate is.
    std::optional<FileHandover::Receiver> receiver;
    if (!scripted) {
        receiver.emplace([&delegate](const std::filesystem::path& file) { delegate.openFile(file); },
                         [&delegate] { delegate.bringToFront(); });
        // Without the socket the window still works; files opened from the
        // file manager then start a window of their own.
        receiver->listen(handoverName);
    }

    if (options.snapshot) {
        const std::filesystem::path file = std::filesystem::absolute(*options.snapshot);
        QTimer::singleShot(static_cast<int>(options.delay * 1000), &app, [&delegate, &options, &hooks, file] {
            if (options.script) {
                if (hooks.runScript) {
                    hooks.runScript(*options.script, delegate, file);
                } else {
                    std::fprintf(stderr, "The UI script runner isn't part of this build yet.\n");
                }
            }
            QTimer::singleShot(static_cast<int>(pictureAfterScript * 1000), qApp, [&delegate, file] {
                writeSnapshot(delegate, file);
                QCoreApplication::exit(0);
            });
        });
    }
    if (options.uiTest) {
        const std::filesystem::path dir = std::filesystem::absolute(*options.uiTest);
        QTimer::singleShot(static_cast<int>(uiTestDelay * 1000), &app, [&delegate, &hooks, dir] {
            if (!hooks.uiTest) {
                std::fprintf(stderr, "The UI self-test isn't part of this build yet.\n");
                QCoreApplication::exit(1);
                return;
            }
            QCoreApplication::exit(hooks.uiTest(delegate, dir));
        });
    }
    delegate.launch();
    return QApplication::exec();
}

} // namespace WindowRun
