#include "app/app_delegate.h"

#include "app/guarded_application.h"
#include "app/job.h"
#include "app/modal.h"
#include "app/update_check.h"
#include "platform/files/defaults_store.h"
#include "platform/threads/handoff.h"
#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"
#include "views/panel/inspector.h"
#include "views/settings_window.h"
#include "views/style.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

namespace {

// The dark look from the views' palette, for the platform's own controls
// (alerts, panels, menus, the progress bar) that do not paint themselves.
void setDarkLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    p.setColor(QPalette::Window, Style::panel());
    p.setColor(QPalette::WindowText, Style::text());
    p.setColor(QPalette::Base, Style::window());
    p.setColor(QPalette::AlternateBase, Style::raised());
    p.setColor(QPalette::ToolTipBase, Style::raised());
    p.setColor(QPalette::ToolTipText, Style::text());
    p.setColor(QPalette::PlaceholderText, Style::faint());
    p.setColor(QPalette::Text, Style::text());
    p.setColor(QPalette::Button, Style::raised());
    p.setColor(QPalette::ButtonText, Style::text());
    p.setColor(QPalette::BrightText, Style::danger());
    p.setColor(QPalette::Highlight, Style::lime());
    p.setColor(QPalette::HighlightedText, Style::ink());
    p.setColor(QPalette::Link, Style::lime());
    p.setColor(QPalette::Mid, Style::raised());
    p.setColor(QPalette::Dark, Style::window());
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Light, Style::muted());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, Style::faint());
    }
    QApplication::setPalette(p);
}

} // namespace

AppDelegate::AppDelegate(std::unique_ptr<Editor> editor) : editor_(std::move(editor))
{
    playButton_ = new Button(QString(), Button::Kind::icon);
    timeLabel_ = Style::label(QStringLiteral("0:00.00"), 12, QFont::DemiBold, Style::text());
    calibrateButton_ = new Button(QStringLiteral("Line up pitch"), Button::Kind::normal);
    addPauseButton_ = new Button(QStringLiteral("\uFF0B Pause"), Button::Kind::normal);
    exportButton_ = new Button(QStringLiteral("Export video\u2026"), Button::Kind::primary);
    useStandardPanels();
}

AppDelegate::~AppDelegate()
{
    *alive_ = false;
    Defaults::onUnreadable(nullptr);
    GuardedApplication::onFailure(nullptr);
    if (job_) {
        job_->stop.request_stop();
        if (job_->thread.joinable()) job_->thread.join();
    }
    editor_->onChange = nullptr;
    editor_->onStatus = nullptr;
    // The window's views go first; the keyboard leaving them must not reach back.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    delete window_;
}

QWidget* AppDelegate::content() const { return window_ ? window_->centralWidget() : nullptr; }

void AppDelegate::launch()
{
    setDarkLook();
    // A command that fails in a way it doesn't say itself says so here.
    GuardedApplication::onFailure(
        [this](const QString& message, const QString& sentence) { alert(message, sentence); });
    buildWindow();
    buildMenu();
    placeWindow();
    wireEditor();
    refresh();
    window_->show();
    // An unreadable settings file is found on the first read, which making
    // the editor did; later ones may be found on any thread. The sentence is
    // said after the file opened at launch has said it opened, or the coach
    // would never see it.
    const auto sayUnreadableSettings = [this] {
        Defaults::onUnreadable([this](const std::string& sentence) {
            threads::post(this, [this, text = QString::fromStdString(sentence)] { status(text); });
        });
    };
    // The frame's own size (title bar, borders) is known once it is shown,
    // and another screen may be smaller.
    QTimer::singleShot(0, this, [this] { fitToScreen(false); });
    connect(window_->windowHandle(), &QWindow::screenChanged, this, [this] { fitToScreen(false); });
    // Space and the arrow keys work the picture from the start.
    canvas_->setFocus();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        window_->raise();
        window_->activateWindow();
    }

    if (openOnLaunch) {
        const std::filesystem::path url = *openOnLaunch;
        QTimer::singleShot(0, this, [this, url, sayUnreadableSettings] {
            open(url);
            sayUnreadableSettings();
        });
    } else {
        sayUnreadableSettings();
    }
    if (checkUpdatesOnLaunch) {
        QTimer::singleShot(updateDelayMs, this, [this] {
            UpdateCheck::checkInBackground(false, this, [this](const UpdateCheck::Outcome& outcome) {
                if (outcome.latest) UpdateCheck::offer(*outcome.latest, appName, window_);
            });
        });
    }
}

void AppDelegate::wireEditor()
{
    const std::weak_ptr<bool> alive = alive_;
    editor_->onChange = [this, alive](const EditorChange& change) {
        if (!alive.expired()) changed(change.what);
    };
    editor_->onStatus = statusSink();
    canvas_->onStatus = statusSink();
    inspector_->onStatus = statusSink();
}

void AppDelegate::changed(Changes what)
{
    if (what.empty()) return;
    const bool posted = !pending_.empty();
    pending_ |= what;
    if (posted) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const Changes gathered = pending_;
            pending_ = Changes();
            refresh(gathered);
        },
        Qt::QueuedConnection);
}

std::function<void(const std::string&)> AppDelegate::statusSink()
{
    return [this, alive = std::weak_ptr<bool>(alive_)](const std::string& sentence) {
        if (!alive.expired()) status(QString::fromStdString(sentence));
    };
}

void AppDelegate::checkForUpdates()
{
    UpdateCheck::checkInBackground(true, this, [this](const UpdateCheck::Outcome& outcome) {
        if (outcome.latest) {
            UpdateCheck::offer(*outcome.latest, appName, window_);
        } else if (outcome.failure) {
            // A feed that could not be read says nothing about being up to date.
            alert(QStringLiteral("Couldn't check for updates"), QString::fromStdString(*outcome.failure));
        } else {
            alert(appName + QStringLiteral(" is up to date"),
                  QStringLiteral("You have the latest version, ") + UpdateCheck::currentVersion()
                      + QStringLiteral("."));
        }
    });
}

void AppDelegate::alert(const QString& message, const QString& informative)
{
    ask(message, informative, {QStringLiteral("OK")});
}

void AppDelegate::showSettings()
{
    const std::weak_ptr<bool> alive = alive_;
    SettingsWindow& settings = SettingsWindow::shared();
    // Only the working choices follow at once; the other settings reach new
    // clips, freezes and drawings through the settings themselves.
    settings.onChange = [this, alive](const Settings& saved) {
        if (alive.expired()) return;
        editor_->setColor(saved.colour);
        editor_->setLabelFont(saved.labelFont);
        editor_->setZoneShape(saved.zoneShape);
        editor_->setStraightArrows(saved.straightArrows);
    };
    settings.show();
}
