// The live window on a real X11 display, driven only by events on its
// widgets: quitting ends the program from any of its windows, the mouse wheel
// scrolls the side panel instead of editing through its controls, and the
// window fits a small screen. Runs under a virtual display of 1920 by 1200
// pixels at a scale of 2, a screen of 960 by 600 points.
#include "app/app_delegate.h"

#include "model/settings.h"
#include "platform/files/defaults_store.h"
#include "platform/files/stored_settings.h"
#include "support/clip_maker.h"
#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"
#include "views/panel/inspector.h"
#include "views/settings_window.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace fs = std::filesystem;

namespace {

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run on X11";
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        Defaults::remove("VellWindow");
        launch();
    }

    void launch()
    {
        delegate = std::make_unique<AppDelegate>();
        delegate->checkUpdatesOnLaunch = false;
        delegate->noteRecentDocuments = false;
        delegate->ask = [this](const QString& message, const QString&, const QStringList&) {
            asked.push_back(message);
            if (answers.empty()) return -1;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        delegate->launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->window()));
    }

    fs::path clip(const QString& name) const
    {
        const fs::path file = dir_.filePath(name).toStdString();
        ClipMaker::make(file, ClipMaker::Spec{QSize(64, 48), 25, 50});
        return file;
    }

    // Runs the program's event loop as main() does, with `drive` done once it
    // runs; true when the loop ended by itself.
    static bool runsToTheEnd(const std::function<void()>& drive)
    {
        bool ended = true;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ended = false;
            QCoreApplication::exit(1);
        });
        watchdog.start(15000);
        QTimer::singleShot(0, drive);
        QApplication::exec();
        return ended;
    }

    static std::vector<QWidget*> shownWindows()
    {
        std::vector<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) shown.push_back(widget);
        }
        return shown;
    }

    std::unique_ptr<AppDelegate> delegate;
    std::vector<QString> asked;
    std::deque<int> answers;

private:
    QTemporaryDir dir_;
};

// One notch of the wheel over the shown part of `control`, delivered as the
// window delivers the window system's: to the widget under the point, going
// on to its parents while none takes it. False when no part of it shows.
bool wheelOver(QWidget* control, int notches)
{
    const QRegion shown = control->visibleRegion();
    if (shown.isEmpty()) return false;
    QWidget* window = control->window();
    const QPoint at = control->mapTo(window, shown.boundingRect().center());
    QWidget* under = window->childAt(at);
    if (under != control && !control->isAncestorOf(under)) return false;
    QWheelEvent event(QPointF(under->mapFrom(window, at)), QPointF(window->mapToGlobal(at)), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sending would mark the event as the program's own, which is not passed on.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(under, &event);
    return true;
}

// The pop-ups and sliders a coach can reach in `area` now.
std::vector<QWidget*> controlsShownIn(QWidget* area)
{
    std::vector<QWidget*> shown;
    for (QWidget* control : area->findChildren<QWidget*>()) {
        if ((qobject_cast<QComboBox*>(control) || qobject_cast<QSlider*>(control)) && control->isVisible()) {
            shown.push_back(control);
        }
    }
    return shown;
}

TEST_F(LiveWindow, QuittingAfterOpeningAClipEndsTheProgram)
{
    delegate->open(clip("a.mp4"));
    // Every tab once, with a pause and a drawing, so that each part of the
    // panel has been shown.
    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    delegate->editor().add(Drawing(Kind::ring, "#ff4d4d", {Pt{0.5, 0.6}}));
    for (Button* tab : delegate->inspector()->tabs) QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(shownWindows(), std::vector<QWidget*>{delegate->window()}) << "a view became a window of its own";

    answers = {2}; // Don't Save
    EXPECT_TRUE(runsToTheEnd([&] { QTest::keyClick(delegate->canvas(), Qt::Key_Q, Qt::ControlModifier); }));
    EXPECT_EQ(asked, std::vector<QString>{"Save changes to this project?"});
    EXPECT_TRUE(shownWindows().empty());
}

TEST_F(LiveWindow, QuittingWithSettingsOpenEndsTheProgramFromEitherWindow)
{
    SettingsWindow& settings = SettingsWindow::shared();
    const auto openSettings = [&] {
        // The main window has the keyboard again, as a window manager gives
        // it back when Settings goes (this display has none).
        delegate->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(delegate->window())) return false;
        QTest::keyClick(delegate->canvas(), Qt::Key_Comma, Qt::ControlModifier);
        return QTest::qWaitForWindowActive(&settings);
    };
    struct Case {
        const char* how;
        std::function<void()> quit;
    };
    const std::vector<Case> cases{
        {"Ctrl+Q in Settings", [&] { QTest::keyClick(&settings, Qt::Key_Q, Qt::ControlModifier); }},
        {"Ctrl+Q in the main window", [&] { QTest::keyClick(delegate->canvas(), Qt::Key_Q, Qt::ControlModifier); }},
        {"closing the main window", [&] { delegate->window()->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (!delegate) launch();
        delegate->open(clip("a.mp4"));
        const bool ended = runsToTheEnd([&] {
            ASSERT_TRUE(openSettings());
            // Escape puts Settings away; every change is already kept.
            QTest::keyClick(&settings, Qt::Key_Escape);
            EXPECT_FALSE(settings.isVisible());
            ASSERT_TRUE(openSettings());
            c.quit();
        });
        EXPECT_TRUE(ended);
        EXPECT_TRUE(shownWindows().empty());
        settings.close();
        delegate.reset();
    }
}

TEST_F(LiveWindow, TheWheelScrollsThePanelAndNeverEditsThroughItsControls)
{
    delegate->open(clip("a.mp4"));
    QTest::mouseClick(delegate->addPauseButton(), Qt::LeftButton);
    Editor& editor = delegate->editor();
    std::vector<Uuid> drawings;
    for (const Kind kind : Kind::allCases()) {
        editor.add(Drawing(kind, "#ff4d4d", {Pt{0.3, 0.5}, Pt{0.5, 0.6}, Pt{0.6, 0.7}}, "Press"));
        drawings.push_back(*editor.selected());
    }
    Inspector* panel = delegate->inspector();
    QScrollBar* scroll = panel->findChild<QScrollArea*>()->verticalScrollBar();

    // Over each pop-up and slider shown, in each tab and for each kind of
    // drawing selected: the document stays as it was, and the panel scrolls
    // when it has anywhere to go.
    int wheeled = 0;
    const auto wheelOverEachControl = [&](const QString& where) {
        for (QWidget* control : controlsShownIn(panel)) {
            panel->findChild<QScrollArea*>()->ensureWidgetVisible(control);
            QTest::qWait(0);
            const std::vector<Project> before = editor.clips();
            const int at = scroll->value();
            const int notches = at < scroll->maximum() ? 1 : -1;
            // One the panel cannot bring into view is no coach's to wheel over.
            if (!wheelOver(control, notches)) continue;
            ++wheeled;
            QTest::qWait(0);
            EXPECT_EQ(editor.clips(), before) << where.toStdString() << ": " << control->metaObject()->className()
                                              << " " << control->objectName().toStdString();
            if (scroll->maximum() > 0) {
                EXPECT_NE(scroll->value(), at) << where.toStdString() << ": the panel did not scroll";
            }
        }
    };
    for (int tab = 0; tab < 3; ++tab) {
        QTest::mouseClick(panel->tabs[std::size_t(tab)], Qt::LeftButton);
        wheelOverEachControl(QStringLiteral("tab %1").arg(tab));
    }
    QTest::mouseClick(panel->tabs[3], Qt::LeftButton);
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        editor.setSelected(drawings[i]);
        wheelOverEachControl(QString::fromUtf8(Kind::allCases()[i].rawValue().data()));
    }
    EXPECT_GT(scroll->maximum(), 0) << "the panel never had anything to scroll";
    EXPECT_GE(wheeled, 40);

    // The Settings window's own pop-ups and slider keep the settings too.
    SettingsWindow& settings = SettingsWindow::shared();
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    const Settings kept = StoredSettings::current();
    const std::vector<QWidget*> controls = controlsShownIn(&settings);
    EXPECT_GE(controls.size(), 8u);
    for (QWidget* control : controls) {
        EXPECT_TRUE(wheelOver(control, 1) && wheelOver(control, -1)) << control->metaObject()->className();
    }
    EXPECT_EQ(StoredSettings::current(), kept);
    settings.close();
}

TEST_F(LiveWindow, TheWindowFitsASmallScreen)
{
    const QRect area = delegate->window()->screen()->availableGeometry();
    ASSERT_LE(area.width(), 1000) << "run on a screen of 960 by 600 points";
    const auto onScreen = [&] {
        const QRect frame = delegate->window()->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        EXPECT_LE(delegate->window()->minimumSizeHint().width(), area.width());
        EXPECT_LE(delegate->window()->minimumSize().width(), area.width());
        EXPECT_LE(delegate->window()->minimumSize().height(), area.height());
    };
    onScreen();

    // At the least size it can take, every toolbar title still reads whole.
    delegate->open(clip("a.mp4"));
    delegate->addClips({clip("b.mp4")});
    delegate->window()->resize(1, 1);
    QTest::qWait(50);
    onScreen();
    for (Button* button : {delegate->addPauseButton(), delegate->calibrateButton(), delegate->exportButton()}) {
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        const QRect shown(button->mapTo(delegate->window(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(delegate->window()->rect().contains(shown)) << button->text().toStdString();
    }

    // A frame saved on a larger screen comes back on this one.
    delegate->window()->setGeometry(area.right() + 500, area.bottom() + 300, 1360, 840);
    delegate->window()->close();
    delegate.reset();
    launch();
    onScreen();
}

} // namespace
