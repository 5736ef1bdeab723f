// The main window: toolbar across the top, the picture canvas in the middle,
// the side panel on the right and the bottom bar with the transport row, the
// timeline and the status line.
#include "app/app_delegate.h"

#include "model/colour.h"
#include "model/user_failure.h"
#include "platform/files/defaults_store.h"
#include "views/canvas/canvas_view.h"
#include "views/controls/button.h"
#include "views/controls/fill.h"
#include "views/panel/inspector.h"
#include "views/style.h"
#include "views/timeline_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMargins>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>

namespace {

// Sizes of the window's areas, in points.
constexpr int toolbarHeight = 52;
constexpr int divider = 1;
constexpr int sidePanelWidth = 290;
constexpr int bottomBarHeight = 92;
constexpr int transportLeft = 12;
constexpr int transportTop = 10;
constexpr int timeLabelWidth = 132;
constexpr int timelineGap = 4;
constexpr int timelineRight = 8;
constexpr int timelineTop = 4;
constexpr int timelineHeight = 64;
constexpr int statusInset = 16;
constexpr int statusBottom = 8;
constexpr int toolbarInset = 12;
constexpr int toolbarSpacing = 4;
constexpr int separatorHeight = 24;

// Where the window's frame is kept between runs, in the user-defaults store:
// the frame's top-left as the window manager placed it (decorations
// included), the size of what is inside it, and whether it filled the screen.
// Those are in points, which differ with the screen's scale: the frame of
// each scale is kept apart under "scales", so a session at another scale
// leaves this one's frame as it was. The last frame also stands at the top
// level with its scale, where earlier versions kept their only one.
constexpr const char* frameKey = "VellWindow";
constexpr const char* scalesField = "scales";
constexpr const char* scaleField = "scale";
constexpr const char* earlierField = "earlier";

std::string scaleName(const QWidget& window) { return QString::number(window.devicePixelRatio()).toStdString(); }

void saveFrame(const QMainWindow& window)
{
    const QRect inside = window.normalGeometry();
    const QPoint at = window.isMaximized() ? inside.topLeft() : window.frameGeometry().topLeft();
    const nlohmann::json frame{{"x", at.x()},
                               {"y", at.y()},
                               {"width", inside.width()},
                               {"height", inside.height()},
                               {"maximized", window.isMaximized()}};
    const std::string scale = scaleName(window);
    try {
        const std::optional<nlohmann::json> before = Defaults::read(frameKey);
        nlohmann::json scales = nlohmann::json::object();
        nlohmann::json stored = frame;
        if (before && before->is_object()) {
            const auto kept = before->find(scalesField);
            if (kept != before->end() && kept->is_object()) scales = *kept;
            // A frame of an earlier version, of no known scale, still serves
            // the scales that have none of their own.
            const auto earlier = before->find(earlierField);
            if (earlier != before->end()) {
                stored[earlierField] = *earlier;
            } else if (!before->contains(scaleField) && kept == before->end()) {
                stored[earlierField] = *before;
            }
        }
        scales[scale] = frame;
        stored[scaleField] = scale;
        stored[scalesField] = std::move(scales);
        Defaults::write(frameKey, stored);
    } catch (const UserFailure&) {
        // Not remembering the frame only means the next launch centres the window.
    }
}

// The frame kept for the window's scale: its own, else one an earlier
// version kept, which has no scale.
std::optional<nlohmann::json> frameForScale(const nlohmann::json& stored, const std::string& scale)
{
    if (!stored.is_object()) return std::nullopt;
    const auto scales = stored.find(scalesField);
    if (scales != stored.end() && scales->is_object()) {
        const auto own = scales->find(scale);
        if (own != scales->end()) return *own;
    }
    const auto earlier = stored.find(earlierField);
    if (earlier != stored.end()) return *earlier;
    if (stored.contains(scaleField) || scales != stored.end()) return std::nullopt;
    return stored;
}

// Puts the window where an earlier run kept it; false when nothing usable was kept.
bool restoreFrame(QMainWindow& window)
{
    const std::optional<nlohmann::json> kept = Defaults::read(frameKey);
    if (!kept) return false;
    // An earlier version kept the toolkit's own record of the frame.
    if (kept->is_string()) {
        return window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(kept->get<std::string>())));
    }
    const std::optional<nlohmann::json> stored = frameForScale(*kept, scaleName(window));
    if (!stored || !stored->is_object()) return false;
    const auto number = [&](const char* name) -> std::optional<int> {
        const auto field = stored->find(name);
        if (field == stored->end() || !field->is_number_integer()) return std::nullopt;
        return field->get<int>();
    };
    const auto x = number("x"), y = number("y"), width = number("width"), height = number("height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return false;
    // Before the window is shown, a move places its frame, whose decorations
    // the window manager adds around the content.
    window.resize(*width, *height);
    window.move(*x, *y);
    const auto maximized = stored->find("maximized");
    if (maximized != stored->end() && maximized->is_boolean() && maximized->get<bool>()) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
    return true;
}

struct Tool {
    const char* identifier; // the kind's stored name, or "select"
    const char* symbol;
    const char* tip;
    int key = 0; // the key the tip names, if any
};

constexpr std::array<Tool, 13> tools{{
    {"select", "cursorarrow", "Select and move (V)", Qt::Key_V},
    {"ring", "circle", "Ring round a player"},
    {"spotlight", "flashlight.on.fill", "Spotlight: ring with a beam of light"},
    {"arrow", "arrow.up.right", "Arrow: drag along the path"},
    {"run", "figure.run", "Run: dashed arrow"},
    {"zone", "square.dashed", "Zone: drag a shaded area on the grass"},
    {"chain", "point.3.connected.trianglepath.dotted", "Linked players: click each player, double-click to finish"},
    {"highlight", "person.fill.viewfinder", "Player highlight: click a player's feet"},
    {"moved", "figure.walk.motion", "Move player: drag a player to where they should be"},
    {"line", "line.diagonal", "Line across the pitch (e.g. offside line)"},
    {"text", "textformat", "Label: a text box"},
    {"pitchText", "character.textbox", "Pitch text: words painted on the grass, or standing in 3D"},
    {"pen", "pencil.tip", "Freehand pen"},
}};

// How long the frame must stand still before it is saved: a drag across
// the screen is saved once, when it ends.
constexpr int frameSaveDelayMs = 400;

// Closing the window ends the application, so unsaved work is asked about
// before the window goes. The frame is saved whenever it moves or changes
// size, so a crash or a kill does not lose it. The window manager adds its
// decorations after the window is shown; once they are known, or when they
// change, `onFramed` fits the whole frame to the screen again.
class MainWindow : public QMainWindow {
public:
    MainWindow(AppDelegate& delegate, std::function<void()> onFramed)
        : delegate_(delegate), onFramed_(std::move(onFramed))
    {
        frameSaver_.setSingleShot(true);
        frameSaver_.setInterval(frameSaveDelayMs);
        QObject::connect(&frameSaver_, &QTimer::timeout, this, [this] { saveFrame(*this); });
    }

protected:
    void moveEvent(QMoveEvent* event) override
    {
        QMainWindow::moveEvent(event);
        placed();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QMainWindow::resizeEvent(event);
        placed();
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (!delegate_.windowMayClose()) {
            event->ignore();
            return;
        }
        frameSaver_.stop();
        saveFrame(*this);
        event->accept();
        // Closing the main window ends the program: no other window of it
        // (Settings, a warning over it) may stay open and keep it running.
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != this && other->isVisible()) other->close();
        }
    }

private:
    void placed()
    {
        if (!isVisible()) return;
        frameSaver_.start();
        const QRect frame = frameGeometry();
        const QRect inside = geometry();
        const QMargins decorations(inside.left() - frame.left(), inside.top() - frame.top(),
                                   frame.right() - inside.right(), frame.bottom() - inside.bottom());
        if (decorations == decorations_) return;
        decorations_ = decorations;
        QTimer::singleShot(0, this, onFramed_);
    }

    AppDelegate& delegate_;
    std::function<void()> onFramed_;
    QTimer frameSaver_;
    QMargins decorations_;
};

// The bottom bar places its three parts at fixed distances from its edges;
// the timeline takes the width the transport row leaves.
class BottomBar : public Fill {
public:
    BottomBar(QWidget* transport, QWidget* timeline, QLabel* status)
        : Fill(Style::panel()), transport_(transport), timeline_(timeline), status_(status)
    {
        for (QWidget* part : {transport, timeline, static_cast<QWidget*>(status)}) part->setParent(this);
        setFixedHeight(bottomBarHeight);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QSize row = transport_->sizeHint();
        transport_->setGeometry(transportLeft, transportTop, row.width(), row.height());
        const int left = transportLeft + row.width() + timelineGap;
        timeline_->setGeometry(left, timelineTop, std::max(0, width() - timelineRight - left), timelineHeight);
        const int statusHeight = status_->sizeHint().height();
        status_->setGeometry(statusInset, height() - statusBottom - statusHeight, width() - 2 * statusInset,
                             statusHeight);
    }

private:
    QWidget* transport_;
    QWidget* timeline_;
    QLabel* status_;
};

// One line of text cut at its end, with an ellipsis, when it is too long.
class StatusLine : public QLabel {
public:
    StatusLine()
    {
        setFont(Style::font(12));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, Style::muted());
        setPalette(palette);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// The toolbar across the top. On a window narrower than its items at their
// usual sizes it closes the gaps between them, then trims the room around
// the titles, then narrows the symbol buttons, so every title reads whole.
class Toolbar : public Fill {
public:
    explicit Toolbar(const QList<QWidget*>& items) : Fill(Style::panel()), items_(items)
    {
        setFixedHeight(toolbarHeight);
        row_ = Style::row(items, rooms.front().spacing);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(toolbarInset, 0, toolbarInset, 0);
        layout->addWidget(row_, 0, Qt::AlignVCenter);
        // A title that changes (the export button's) asks the row for room.
        row_->installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Fill::resizeEvent(event);
        fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) fit();
        return Fill::eventFilter(watched, event);
    }

private:
    struct Room {
        int spacing;
        int padding;
        int symbolWidth;
    };
    static constexpr std::array<Room, 4> rooms{{
        {toolbarSpacing, Button::titlePadding, Button::iconWidth},
        {2, Button::titlePadding, Button::iconWidth},
        {2, 14, Button::iconWidth},
        {2, 14, 30},
    }};

    int widthWith(const Room& room) const
    {
        int width = 2 * toolbarInset + room.spacing * static_cast<int>(items_.size() - 1);
        for (const QWidget* item : items_) {
            if (const auto* button = qobject_cast<const Button*>(item)) {
                width += button->kind() == Button::Kind::icon ? room.symbolWidth : button->titleWidth() + room.padding;
            } else {
                width += item->minimumSize().width();
            }
        }
        return width;
    }

    void fit()
    {
        const Room* chosen = &rooms.back();
        for (const Room& room : rooms) {
            if (widthWith(room) <= width()) {
                chosen = &room;
                break;
            }
        }
        if (chosen == current_) return;
        current_ = chosen;
        row_->layout()->setSpacing(chosen->spacing);
        for (QWidget* item : items_) {
            if (auto* button = qobject_cast<Button*>(item)) button->setRoom(chosen->padding, chosen->symbolWidth);
        }
    }

    QList<QWidget*> items_;
    QWidget* row_ = nullptr;
    const Room* current_ = &rooms.front();
};

Fill* separator()
{
    auto* line = new Fill(Style::line());
    line->setFixedSize(divider, separatorHeight);
    return line;
}

} // namespace

void AppDelegate::buildWindow()
{
    auto* window = new MainWindow(*this, [this] { fitToScreen(false); });
    window_ = window;
    window->setWindowTitle(appName);
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    auto* content = new Fill(Style::window());
    content->setObjectName(QStringLiteral("content"));
    window->setCentralWidget(content);

    // ---- The views. The canvas, timeline and side panel are made with the editor.
    canvas_ = new CanvasView(*editor_);
    canvas_->setObjectName(QStringLiteral("Canvas"));
    timeline_ = new TimelineView(*editor_);
    timeline_->setObjectName(QStringLiteral("Timeline"));
    inspector_ = new Inspector(*editor_);
    inspector_->setObjectName(QStringLiteral("Side panel"));
    inspector_->setFixedWidth(sidePanelWidth);
    wireViews();

    // ---- Toolbar
    openButton_ = new Button(QStringLiteral("Open\u2026"), Button::Kind::normal);
    connect(openButton_, &QAbstractButton::clicked, this, [this] { openDocument(); });
    QList<QWidget*> items{openButton_, separator()};
    for (std::size_t row = 0; row < tools.size(); ++row) {
        auto* button = new Button(QString(), Button::Kind::icon);
        button->setSymbol(QString::fromLatin1(tools[row].symbol));
        button->setToolTip(QString::fromUtf8(tools[row].tip));
        button->setTag(static_cast<int>(row));
        button->setToggle(true);
        button->setIdentifier(QString::fromLatin1(tools[row].identifier));
        connect(button, &QAbstractButton::clicked, this, [this, button] { toolTapped(button); });
        if (tools[row].key != 0) {
            // A text field with the keyboard keeps the letter for itself.
            auto* key = new QShortcut(QKeySequence(tools[row].key), window);
            connect(key, &QShortcut::activated, this, [this, button] {
                if (button->isEnabled()) toolTapped(button);
            });
        }
        toolButtons_.push_back(button);
        items.append(button);
    }
    items.append(separator());
    for (const std::string_view ink : Style::inks) {
        const Rgba rgba = Colour::hex(ink, 1.0);
        auto* swatch = new Button(QString(), Button::Kind::icon);
        swatch->setSwatch(QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue), float(rgba.alpha)));
        swatch->setIdentifier(QString::fromLatin1(ink.data(), qsizetype(ink.size())));
        swatch->setToolTip(QStringLiteral("Drawing colour"));
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { colourTapped(swatch); });
        colourButtons_.push_back(swatch);
        items.append(swatch);
    }
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    items.append(spacer);

    addPauseButton_->setToolTip(QStringLiteral("Freeze the clip at this frame (Shift+Ctrl+P)"));
    connect(addPauseButton_, &QAbstractButton::clicked, this, [this] { addPause(); });
    calibrateButton_->setToggle(true);
    calibrateButton_->setToolTip(QStringLiteral("Line the grid up with the pitch so drawings sit in perspective"));
    connect(calibrateButton_, &QAbstractButton::clicked, this, [this] { toggleCalibrate(); });
    connect(exportButton_, &QAbstractButton::clicked, this, [this] { exportAll(); });
    items.append({addPauseButton_, calibrateButton_, exportButton_});

    auto* toolbar = new Toolbar(items);

    // ---- Transport row
    playButton_->setSymbol(QStringLiteral("play.fill"));
    playButton_->setToolTip(QStringLiteral("Preview with pauses (Space)"));
    connect(playButton_, &QAbstractButton::clicked, this, [this] { togglePreview(); });
    prevButton_ = new Button(QString(), Button::Kind::icon);
    prevButton_->setSymbol(QStringLiteral("backward.frame.fill"));
    prevButton_->setToolTip(QStringLiteral("Previous frame (\u2190)"));
    connect(prevButton_, &QAbstractButton::clicked, this, [this] { prevFrame(); });
    nextButton_ = new Button(QString(), Button::Kind::icon);
    nextButton_->setSymbol(QStringLiteral("forward.frame.fill"));
    nextButton_->setToolTip(QStringLiteral("Next frame (\u2192)"));
    connect(nextButton_, &QAbstractButton::clicked, this, [this] { nextFrame(); });
    // The interface face's digits are all one width, so the readout does not jitter.
    timeLabel_->setFont(Style::font(12, QFont::DemiBold));
    timeLabel_->setFixedWidth(timeLabelWidth);
    QWidget* transport = Style::row({prevButton_, playButton_, nextButton_, timeLabel_}, 2);
    statusLabel_ = new StatusLine;
    statusLabel_->setObjectName(QStringLiteral("status"));
    auto* bottomBar = new BottomBar(transport, timeline_, statusLabel_);

    // ---- The areas, with one-point dividers between them
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(canvas_, 1);
    auto* sideDivider = new Fill(Style::line());
    sideDivider->setFixedWidth(divider);
    middle->addWidget(sideDivider);
    middle->addWidget(inspector_);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar);
    auto* topDivider = new Fill(Style::line());
    topDivider->setFixedHeight(divider);
    column->addWidget(topDivider);
    column->addLayout(middle, 1);
    auto* bottomDivider = new Fill(Style::line());
    bottomDivider->setFixedHeight(divider);
    column->addWidget(bottomDivider);
    column->addWidget(bottomBar);

    statusTimer_ = new QTimer(this);
    statusTimer_->setSingleShot(true);
    statusTimer_->setInterval(statusSeconds * 1000);
    connect(statusTimer_, &QTimer::timeout, this, [this] { statusLabel_->clear(); });
}

void AppDelegate::placeWindow()
{
    // The content view has the window's first size; a frame saved by an
    // earlier run comes back, else the window is centred.
    const int menuHeight = window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    window_->resize(windowWidth, windowHeight + menuHeight);
    const bool restored = restoreFrame(*window_);
    fitToScreen(!restored);
}

void AppDelegate::fitToScreen(bool centre)
{
    QWidget* content = window_->centralWidget();
    content->setMinimumSize(minimumWidth, minimumHeight);
    // The offscreen platform's screen is a stand-in of no particular size:
    // a window drawn there keeps its own.
    const QScreen* screen = QGuiApplication::screenAt(window_->frameGeometry().center());
    if (screen == nullptr) screen = window_->screen();
    if (screen == nullptr || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        if (centre && screen != nullptr) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
        return;
    }
    // A maximized or full-screen window is the window manager's to place.
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // Never larger than the screen's free area (a small screen, or a large
    // scale): the title bar and the toolbar must stay where they can be reached.
    const QRect area = screen->availableGeometry();
    const QSize frameExtra = window_->frameGeometry().size() - window_->geometry().size();
    const int menuHeight = window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    const QSize room(area.width() - frameExtra.width(), area.height() - frameExtra.height() - menuHeight);
    content->setMinimumSize(std::min(minimumWidth, room.width()), std::min(minimumHeight, room.height()));
    // The window takes its least size from its layout, which otherwise learns
    // of the smaller content only after the resize below was held to the old one.
    window_->layout()->activate();

    QRect frame = window_->frameGeometry();
    if (frame.width() > area.width() || frame.height() > area.height()) {
        window_->resize(std::min(window_->width(), area.width() - frameExtra.width()),
                        std::min(window_->height(), area.height() - frameExtra.height()));
        frame = window_->frameGeometry();
    }
    if (centre) {
        frame.moveCenter(area.center());
    }
    // A frame saved on a screen that is gone or smaller comes back inside this one.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    // Moving to where it is would place the content, not the frame, there
    // while the decorations are not yet known.
    if (frame.topLeft() != window_->frameGeometry().topLeft()) window_->move(frame.topLeft());
}

void AppDelegate::wireViews()
{
    const std::weak_ptr<bool> alive = alive_;
    canvas_->onOpenURL = [this, alive](const std::filesystem::path& url) {
        if (!alive.expired()) open(url);
    };
    // Dropped files replace the document (after asking) unless they are clips
    // added to an open one.
    canvas_->onOpenURLs = [this, alive](const std::vector<std::filesystem::path>& urls) {
        if (alive.expired()) return;
        const bool replaces = !editor_->project() || std::any_of(urls.begin(), urls.end(), isProjectFile);
        if (!replaces) {
            addClips(urls);
        } else if (confirmDiscard()) {
            open(urls);
        }
    };
    canvas_->onAddedText = [this, alive] {
        if (!alive.expired()) inspector_->focusText();
    };
    inspector_->onAddClips = [this, alive] {
        if (!alive.expired()) addClipsDocument();
    };
}

void AppDelegate::status(const QString& text)
{
    statusLabel_->setText(text);
    statusTimer_->start();
}

bool AppDelegate::windowMayClose() { return confirmDiscard(); }
