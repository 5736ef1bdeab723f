// The main window: toolbar across the top, the picture canvas in the middle,
// the side panel on the right and the bottom bar with the transport row, the
// timeline and the status line.
#include "app/app_delegate.h"

#include "model/colour.h"
#include "model/defaults_store.h"
#include "model/failure.h"
#include "views/controls/button.h"
#include "views/canvas/canvas_view.h"
#include "views/panel/inspector.h"
#include "views/timeline_view.h"
#include "views/controls/fill.h"
#include "views/style.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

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
constexpr int separatorHeight = 24;

// Where the window's frame is kept between runs, in the user-defaults store.
constexpr const char* frameKey = "VellWindow";

QByteArray savedFrame()
{
    const std::optional<nlohmann::json> stored = Defaults::read(frameKey);
    if (!stored || !stored->is_string()) return {};
    return QByteArray::fromBase64(QByteArray::fromStdString(stored->get<std::string>()));
}

void saveFrame(const QByteArray& frame)
{
    try {
        Defaults::write(frameKey, frame.toBase64().toStdString());
    } catch (const Exporter::Failure&) {
        // Not remembering the frame only means the next launch centres the window.
    }
}

struct Tool {
    const char* identifier;  // the kind's stored name, or "select"
    const char* symbol;
    const char* tip;
};

constexpr std::array<Tool, 13> tools{{
    {"select", "cursorarrow", "Select and move (V)"},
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

// Closing the window ends the application, so unsaved work is asked about
// before the window goes.
class MainWindow : public QMainWindow {
public:
    explicit MainWindow(AppDelegate& delegate) : delegate_(delegate) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!delegate_.windowMayClose()) {
            event->ignore();
            return;
        }
        saveFrame(saveGeometry());
        event->accept();
    }

private:
    AppDelegate& delegate_;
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

Fill* separator()
{
    auto* line = new Fill(Style::line());
    line->setFixedSize(divider, separatorHeight);
    return line;
}

} // namespace

void AppDelegate::buildWindow()
{
    auto* window = new MainWindow(*this);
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

    auto* toolbar = new Fill(Style::panel());
    toolbar->setFixedHeight(toolbarHeight);
    QWidget* toolRow = Style::row(items, 4);
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(toolbarInset, 0, toolbarInset, 0);
    toolbarLayout->addWidget(toolRow, 0, Qt::AlignVCenter);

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
    QWidget* content = window_->centralWidget();
    content->setMinimumSize(minimumWidth, minimumHeight);
    const int menuHeight = window_->menuWidget() ? window_->menuWidget()->sizeHint().height() : 0;
    window_->resize(windowWidth, windowHeight + menuHeight);
    if (!window_->restoreGeometry(savedFrame())) {
        if (const QScreen* screen = window_->screen()) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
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

bool AppDelegate::windowMayClose()
{
    return confirmDiscard();
}
