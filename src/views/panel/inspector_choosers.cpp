// The longer procedures of the panel: the tactics-board chooser, the label
// logo chooser and the zone shape change.
#include "views/panel/inspector.h"

#include "editor/editor.h"
#include "model/user_failure.h"
#include "render/finish/board_inset.h"
#include "render/scene.h"
#include "views/controls/alert.h"
#include "views/controls/open_panel.h"
#include "views/controls/pop_up.h"
#include "views/panel/recent_logos.h"
#include "views/panel/zone_shape.h"
#include "views/style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace {

// Board files are a few kilobytes; anything past the board reader's limit is not read.
std::optional<std::string> readBoardText(const QString& path)
{
    QFile file(path);
    // The size is tested before reading, so an oversized file is opened but never loaded. An empty
    // path or a file that can't be opened gives the same empty result.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > qint64(BoardInset::maxTextBytes)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Decoding puts a replacement character where bytes are not valid UTF-8, so encoding the text
    // again no longer gives the same bytes. A lone byte FF, for example, comes back as the three
    // bytes EF BF BD.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) {
        return std::nullopt; // not UTF-8 text
    }
    return bytes.toStdString();
}

} // namespace

// ---- Tactics-board chooser

void Inspector::addBoardTapped()
{
    if (window() == this) {
        return;
    }
    const std::vector<BoardInset::Entry> boards = BoardInset::available();
    const QString informative = boards.empty()
        ? QStringLiteral("No boards from Brenvik Board on this computer yet. Choose a board file sent "
                         "from another computer, or save a board in Brenvik Board first.")
        : QStringLiteral("Boards drawn in Brenvik Board on this computer or its iPad. It appears as a "
                         "small board over the footage.");

    // Built without a parent and handed to the alert below. The controls become its children
    // through the layout, so they live as long as it does.
    auto* accessory = new QWidget();
    accessory->setFixedWidth(320);
    auto* layout = new QVBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* boardPopup = new QComboBox();
    for (const auto& entry : boards) {
        boardPopup->addItem(QString::fromStdString(entry.name), QString::fromStdString(entry.url.string()));
    }
    if (!boards.empty()) {
        boardPopup->insertSeparator(boardPopup->count());
    }
    // The data "choose" stands where the other entries hold a file path, and both lambdas below
    // test for it. With no boards found this is the only entry, and so the one chosen from the
    // start.
    boardPopup->addItem(QStringLiteral("Choose a board file…"), QStringLiteral("choose"));
    auto* stepPopup = new QComboBox();
    QCheckBox* play = Style::checkBox(QStringLiteral("Play through its steps during the freeze"));
    for (QWidget* control : std::initializer_list<QWidget*>{boardPopup, stepPopup, play}) {
        control->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(control);
    }

    // The steps depend on the chosen board, so their list is rebuilt whenever the board pop-up
    // changes. The lambda holds plain pointers to the controls. Giving the object the same parent
    // as they have means that it does not outlive them.
    auto* refill = new StepRefill(
        [boardPopup, stepPopup, play] {
            stepPopup->clear();
            // -1 means no particular step. The callback at the end falls back to the same value
            // when the step pop-up has no data.
            stepPopup->addItem(QStringLiteral("As the board is now"), -1);
            const QString path = boardPopup->currentData().toString();
            if (path != QStringLiteral("choose")) {
                if (const auto text = readBoardText(path)) {
                    const auto board = BoardInset::decode(*text);
                    // A board that can't be decoded or has no steps counts as 0, which leaves "As
                    // the board is now" as the only entry.
                    const std::size_t n = board && board->steps ? board->steps->size() : 0;
                    for (std::size_t i = 0; i < n; ++i) {
                        // Titles count from 1 and the stored step from 0: "Step 3" carries 2.
                        stepPopup->addItem(QStringLiteral("Step ") + QString::number(i + 1), int(i));
                    }
                }
            }
            // The counts include the first entry, "As the board is now". A board with one step
            // gives 2 entries, so the step can be chosen but there is nothing to play through; two
            // steps give 3, and both controls are enabled.
            stepPopup->setEnabled(stepPopup->count() > 1);
            play->setEnabled(stepPopup->count() > 2);
        },
        accessory);
    connect(boardPopup, &QComboBox::currentIndexChanged, refill, &StepRefill::changed);
    // The pop-up was filled before the signal was connected, so the steps of the first board have
    // to be filled in by hand.
    refill->changed();

    auto* alert = new Alert(window(), QStringLiteral("Add a tactics board"), informative,
                            {QStringLiteral("Add"), QStringLiteral("Cancel")}, accessory);
    QPointer<Inspector> self(this);
    alert->present([self, boardPopup, stepPopup, play](int button) {
        if (button != 0 || !self) {
            return;
        }
        const QVariant stepData = stepPopup->currentData();
        const std::int64_t step = stepData.isValid() ? stepData.toInt() : -1;
        // A disabled box keeps its tick. Ticking it for a board with many steps and then choosing
        // one without steps would otherwise still ask for playing.
        const bool playing = play->isChecked() && play->isEnabled();
        const QString path = boardPopup->currentData().toString();
        if (path != QStringLiteral("choose")) {
            // The file is read again here, since the lambda above keeps none of the text it read.
            if (const auto text = readBoardText(path)) {
                self->editor.addBoard(*text, step, playing);
                return;
            }
        }
        // Reached for "Choose a board file…", and also when a listed board could not be read, so
        // that the user can pick another file.
        self->chooseBoardFile();
    });
}

void Inspector::chooseBoardFile()
{
    QPointer<Inspector> self(this);
    OpenPanel::show(window(),
                    QStringLiteral("Choose a board saved by Brenvik Board (a .json file, e.g. sent from another "
                                   "computer)"),
                    OpenPanel::boards(), [self](const QString& file) {
                        if (!self || file.isEmpty()) {
                            return;
                        }
                        if (const auto text = readBoardText(file)) {
                            // The step pop-up and the check box belong to the listed boards. A
                            // board from a file is added as it is now, without playing.
                            self->editor.addBoard(*text, -1, false);
                        }
                    });
}

// ---- Label logo chooser

void Inspector::logoChanged()
{
    const std::string value = PopUp::id(logoPopup);
    // "choose" is the id refreshLogos gives to the last entry. The other entries carry a path, or
    // an empty string for "None", and are stored as they are.
    if (value != "choose") {
        editor.updateSelected(std::nullopt, [&](Drawing& d) { d.logo = value; });
        return;
    }
    const auto& selected = editor.selected();
    if (window() == this || !selected) {
        return;
    }
    // The selection can change while the file panel is open. The id of the drawing that the logo
    // was asked for goes along, and useLabelLogo compares it with the selection at that time.
    const Uuid remembered = *selected;
    QPointer<Inspector> self(this);
    OpenPanel::show(window(), QStringLiteral("Choose a team logo (a PNG with a transparent background looks best)"),
                    OpenPanel::images(), [self, remembered](const QString& file) {
                        if (!self) {
                            return;
                        }
                        // refreshLogos rebuilds the list when its key differs from this one. Its
                        // own key contains at least a "#", so an empty key forces the rebuild.
                        self->logoKey.clear();
                        if (file.isEmpty()) {
                            // The pop-up goes back to the drawing's logo.
                            self->refresh();
                            return;
                        }
                        self->useLabelLogo(file.toStdString(), remembered);
                    });
}

void Inspector::useLabelLogo(const std::filesystem::path& file, const Uuid& forDrawing)
{
    logoKey.clear();
    const std::string path = file.string();
    try {
        RecentLogos::remember(path);
    } catch (const UserFailure& failure) {
        // Not being able to remember the logo is reported but does not stop it: the drawing still
        // gets the logo below.
        say(failure.message());
    }
    // If another drawing has been selected meanwhile, neither drawing gets the logo. The refresh
    // only makes the panel show the stored state again.
    if (editor.selected() && *editor.selected() == forDrawing) {
        editor.updateSelected(std::nullopt, [&](Drawing& d) { d.logo = path; });
    } else {
        refresh();
    }
}

// ---- Zone shapes

void Inspector::zoneShapeTapped(const std::string& shape)
{
    // Passed on before the checks below, so the editor learns the shape even when no zone is
    // selected.
    editor.setZoneShape(shape);
    const auto drawing = editor.selectedDrawing();
    const auto pause = editor.activePause();
    if (!drawing || !pause) {
        // Without a drawing and its freeze there is nothing to convert the points from, so just
        // the style is set.
        editor.updateSelected(std::nullopt, [&](Drawing& d) { d.style = shape; });
        return;
    }
    const auto scene = Renderer::scene(*pause, editor.frameSize(), broadcast());
    // Renderer::scene can come back empty, in which case the conversion gets a null pointer and
    // has to manage without a scene.
    const ZoneShape::Change change = ZoneShape::convert(scene ? &*scene : nullptr, *drawing, shape);
    // The points and the angle belong to the new shape, so they are stored together with it in one
    // edit. Storing the style alone would leave the old shape's points under it.
    editor.updateSelected(std::nullopt, [&](Drawing& d) {
        d.style = change.style;
        d.points = change.points;
        d.angle = change.angle;
    });
}
