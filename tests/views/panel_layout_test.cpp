// The side panel's rows at their size: for every tab, every kind of selected
// drawing and a short and a tall panel, each row shows its whole content and
// stays inside the panel's column; a short panel scrolls instead of squeezing.
// ctest runs this suite once at 1× and once more with QT_SCALE_FACTOR=2.
#include "panel_fixture.h"

#include "views/controls/button.h"
#include "views/panel/inspector.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using panel::Panel;
using Tab = Inspector::Tab;

namespace {

// The side panel's width in the window, and its column inside the margins.
constexpr int panelWidth = 290;
constexpr int margin = 16;
// The least room beside a button's title, both sides together.
constexpr double titleRoom = 8;
// Shorter than most tabs, the panel's height in the window, taller than any tab.
constexpr int panelHeights[] = {320, 690, 2400};

Drawing make(Kind kind, std::size_t points) { return Drawing(kind, "#ff4d4d", std::vector<Pt>(points, Pt{0.5, 0.6})); }

// The drawing of a kind with every row its kind can show: a second colour, a
// moved tag, a long label, followed players, a board of steps.
Drawing fullest(Kind kind)
{
    // A chain needs three players for its area style; a moved player's line
    // row shows from three points.
    const bool chain = kind == Kind::chain;
    Drawing d = make(kind, chain ? 3 : kind == Kind::moved ? 5 : 2);
    d.color2 = "#3fa9ff";
    d.labelOffset = {0.05, 0.02};
    d.text = "Press high";
    d.height = 7.5;
    if (chain) {
        d.style = "area";
    }
    if (kind == Kind::counter) {
        d.style = "stand";
    }
    if (kind.canFollow()) {
        d.tracks = std::vector<std::vector<Pt>>(d.points.size(), std::vector<Pt>(60, Pt{0.5, 0.6}));
    }
    if (kind == Kind::inset) {
        d.board = R"({"steps":[{},{},{}]})";
        d.stayBefore = 2;
    }
    return d;
}

// Where a widget lies in the scroll view's content.
QRect inDoc(const QWidget* widget, const QWidget* doc)
{
    return QRect(widget->mapTo(doc, QPoint(0, 0)), widget->size());
}

// A widget as a fault names it: its kind, its title, what holds it and where.
std::string described(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    const QRect g = w->geometry();
    return std::string(w->metaObject()->className()) + " \"" + text.left(40).toStdString() + "\" in "
        + w->parentWidget()->metaObject()->className() + " at " + std::to_string(g.x()) + "," + std::to_string(g.y())
        + " " + std::to_string(g.width()) + "×" + std::to_string(g.height());
}

// Views side by side or one above the other keep at least their stack's
// spacing between them: adds to `found` those of `holders`' stacks that do not.
void spacingFaults(const std::vector<QWidget*>& holders, std::vector<std::string>& found)
{
    for (QWidget* holder : holders) {
        const auto* stack = qobject_cast<const QBoxLayout*>(holder->layout());
        if (stack == nullptr) continue;
        const bool across = stack->direction() == QBoxLayout::LeftToRight;
        const QWidget* before = nullptr;
        for (int i = 0; i < stack->count(); ++i) {
            const QWidget* w = stack->itemAt(i)->widget();
            if (w == nullptr || w->isHidden() || w->size().isEmpty()) continue;
            if (before != nullptr) {
                const QRect a = before->geometry();
                const QRect b = w->geometry();
                const int gap = across ? b.left() - a.right() - 1 : b.top() - a.bottom() - 1;
                if (gap < stack->spacing()) {
                    found.push_back(described(w) + " is " + std::to_string(gap) + " from " + described(before)
                                    + ", not " + std::to_string(stack->spacing()));
                }
            }
            before = w;
        }
    }
}

// What is wrong with the shown rows of the panel's visible tab, one sentence each.
std::vector<std::string> faults(Inspector& inspector)
{
    std::vector<std::string> found;
    auto* scroll = inspector.findChild<QScrollArea*>();
    QWidget* doc = scroll->widget();
    // The scroll bar, when shown, takes the right margin and nothing of the column.
    const QRect column(margin, 0, std::min(panelWidth - 2 * margin, scroll->viewport()->width() - margin),
                       doc->height());
    QWidget* box = inspector.boxes.at(inspector.tab());

    std::vector<QWidget*> shown;
    for (QWidget* w : box->findChildren<QWidget*>()) {
        // A row whose views are all hidden shows nothing and has no size.
        if (w->isVisibleTo(&inspector) && !w->isWindow() && !w->size().isEmpty()
            && !qobject_cast<QComboBox*>(w->parentWidget())) {
            shown.push_back(w);
        }
    }
    for (QWidget* w : shown) {
        const QRect r = inDoc(w, doc);
        if (!column.contains(r)) {
            found.push_back(described(w) + " lies outside the panel's column");
        }
        if (!QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry())) {
            found.push_back(described(w) + " is cut by what holds it");
        }
        // A size set on the widget stands before the one it hints at.
        const QSize least(w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width(),
                          w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height());
        if (w->height() < least.height() || w->width() < least.width()) {
            found.push_back(described(w) + " is smaller than its least size");
        }
        if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && !label->text().isEmpty()) {
            const QFontMetricsF metrics(label->font(), label);
            const QRectF room = label->contentsRect();
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRectF needed = metrics.boundingRect(room, flags, label->text());
            if (needed.width() > room.width() + 0.5 || needed.height() > room.height() + 0.5) {
                found.push_back(described(w) + " needs " + std::to_string(needed.width()) + "×"
                                + std::to_string(needed.height()) + " and shows " + std::to_string(room.width()) + "×"
                                + std::to_string(room.height()));
            }
        } else if (!qobject_cast<QLabel*>(w) && w->layout() == nullptr && w->height() < w->sizeHint().height()) {
            found.push_back(described(w) + " is lower than its size");
        }
        if (qobject_cast<const QCheckBox*>(w) != nullptr && w->width() < w->sizeHint().width()) {
            found.push_back(described(w) + " cuts its title");
        }
        if (const auto* button = qobject_cast<const Button*>(w);
            button != nullptr && !button->text().isEmpty() && !button->swatch()) {
            const QFontMetricsF metrics(button->font(), button);
            if (metrics.horizontalAdvance(button->text()) + titleRoom > button->width()) {
                found.push_back(described(w) + " cuts its title");
            }
        }
    }
    shown.push_back(box);
    spacingFaults(shown, found);
    return found;
}

struct Case {
    const char* what;
    Tab tab;
    std::function<void(Panel&)> setUp;
};

std::vector<Case> cases()
{
    std::vector<Case> all{
        {"no clip, Freeze tab", Tab::freeze, [](Panel&) {}},
        {"no clip, Clip tab", Tab::clip, [](Panel&) {}},
        {"no pause, Freeze tab", Tab::freeze, [](Panel& p) { p.editor->openClip(fakes::tenSeconds()); }},
        {"no pause, Pitch tab", Tab::pitch, [](Panel& p) { p.editor->openClip(fakes::tenSeconds()); }},
        {"no pause, Drawings tab", Tab::drawings, [](Panel& p) { p.editor->openClip(fakes::tenSeconds()); }},
        {"two clips, Clip tab", Tab::clip,
         [](Panel& p) {
             p.editor->openClips({fakes::tenSeconds(), fakes::tenSeconds()});
             p.editor->showClip(1);
         }},
        {"a pause flipped to tactics, Freeze tab", Tab::freeze,
         [](Panel& p) {
             p.openWithPause();
             p.editor->updatePause(std::nullopt, [](Pause& pause) {
                 pause.tactics = true;
                 pause.stickFor = 4;
             });
         }},
        {"a pause while lining up, Pitch tab", Tab::pitch,
         [](Panel& p) {
             p.openWithPause();
             p.editor->setCalibrating(true);
             p.editor->setActiveLandmark(p.pause().calibration.marks.begin()->first);
         }},
        {"an empty pause, Drawings tab", Tab::drawings, [](Panel& p) { p.openWithPause(); }},
        {"a pause whose drawing was deleted, Drawings tab", Tab::drawings,
         [](Panel& p) {
             p.openWithPause({make(Kind::ring, 1)});
             p.select(0);
             p.editor->deleteSelected();
         }},
        {"a pause of many drawings, Drawings tab", Tab::drawings,
         [](Panel& p) {
             std::vector<Drawing> arrows;
             for (int i = 0; i < 14; ++i) {
                 arrows.push_back(make(Kind::arrow, 2));
             }
             p.openWithPause(arrows);
             p.select(6);
         }},
        {"the sample's drawings, Drawings tab", Tab::drawings,
         [](Panel& p) {
             std::vector<Drawing> ds{Drawing(Kind::highlight, "#ffe14d", {Pt{0.6, 0.6}}, "Lindqvist"),
                                     Drawing(Kind::spotlight, "#ffe14d", {Pt{0.5, 0.6}}, "Okafor"),
                                     make(Kind::chain, 3),
                                     make(Kind::arrow, 2),
                                     make(Kind::arrow, 2),
                                     make(Kind::run, 3),
                                     make(Kind::zone, 2),
                                     make(Kind::line, 2),
                                     Drawing(Kind::text, "#ffe14d", {Pt{0.1, 0.1}}, "Attack the space behind")};
             p.openWithPause(ds);
             p.select(1);
         }},
    };
    for (const Kind& kind : Kind::allCases()) {
        all.push_back({nullptr, Tab::drawings, [kind](Panel& p) {
                           p.openWithPause({make(Kind::ring, 1), fullest(kind)});
                           p.select(1);
                       }});
    }
    return all;
}

} // namespace

TEST(PanelLayout, EveryRowShowsWholeInsideTheColumnAtAnyHeight)
{
    const double ratio = QApplication::primaryScreen()->devicePixelRatio();
    for (const Case& c : cases()) {
        // Set up once, then laid out again at each height as the window is
        // resized: the rows are measured afresh whatever height came before.
        Panel p;
        for (int height : panelHeights) {
            p.window->resize(panelWidth, height);
            p.inspector->setGeometry(0, 0, panelWidth, height);
            p.window->show();
            if (height == panelHeights[0]) {
                c.setUp(p);
            }
            p.inspector->refresh();
            p.inspector->show(c.tab);
            const std::string what = c.what != nullptr
                ? c.what
                : "a " + std::string(p.editor->selectedDrawing()->kind.rawValue()) + " selected";
            SCOPED_TRACE(what + ", panel " + std::to_string(height) + " high at " + std::to_string(ratio) + "×");
            // Each level of nested rows lays out on an event of its own.
            for (int level = 0; level < 10; ++level) {
                QApplication::processEvents();
            }
            for (const std::string& fault : faults(*p.inspector)) {
                ADD_FAILURE() << fault;
            }
            if (const char* folder = std::getenv("BV_PANEL_PICTURES")) {
                std::string file = what + " " + std::to_string(height) + " " + std::to_string(int(ratio)) + "x.png";
                std::replace(file.begin(), file.end(), ',', ' ');
                p.inspector->grab().save(QString::fromStdString(std::string(folder) + "/" + file));
                p.inspector->findChild<QScrollArea*>()->widget()->grab().save(
                    QString::fromStdString(std::string(folder) + "/whole " + file));
            }
            p.window->hide();
        }
    }
}
