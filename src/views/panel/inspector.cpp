#include "views/panel/inspector.h"

#include "editor/editor.h"
#include "views/controls/button.h"
#include "views/controls/fill.h"
#include "views/controls/scaled_slider.h"
#include "views/panel/pitch_map_view.h"
#include "views/style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int dividerWidth = 256;
// The content's inset from the panel's edges, and the column between them in
// the panel's 290 points.
constexpr int margin = 16;
constexpr int columnWidth = 290 - 2 * margin;
// Of a titled button's side padding, this much may go when its row is full.
constexpr int squeeze = 12;
const char* const tabTitles[] = {"Clip", "Freeze", "Pitch", "Drawings"};

// The platform's controls in the panel (pop-ups, sliders, check boxes, the
// text field) take the panel's dark colours.
QPalette darkPalette(QPalette palette)
{
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Style::panel());
        palette.setColor(group, QPalette::WindowText, Style::text());
        palette.setColor(group, QPalette::Base, Style::window());
        palette.setColor(group, QPalette::AlternateBase, Style::raised());
        palette.setColor(group, QPalette::Text, Style::text());
        palette.setColor(group, QPalette::Button, Style::raised());
        palette.setColor(group, QPalette::ButtonText, Style::text());
        palette.setColor(group, QPalette::Highlight, Style::lime());
        palette.setColor(group, QPalette::HighlightedText, Style::ink());
        palette.setColor(group, QPalette::PlaceholderText, Style::faint());
        palette.setColor(group, QPalette::ToolTipBase, Style::raised());
        palette.setColor(group, QPalette::ToolTipText, Style::text());
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, Style::panel());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Style::faint());
    palette.setColor(QPalette::Disabled, QPalette::Text, Style::faint());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Style::faint());
    palette.setColor(QPalette::Disabled, QPalette::Base, Style::window());
    palette.setColor(QPalette::Disabled, QPalette::Button, Style::panel());
    return palette;
}

} // namespace

QSize FlippedDoc::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    // With wrapping text shown the scroll view asks the height for its width;
    // otherwise the rows' own heights are the least.
    if (layout() == nullptr || layout()->hasHeightForWidth()) {
        return least;
    }
    return {least.width(), std::max(least.height(), layout()->totalSizeHint().height())};
}

std::optional<Inspector::Tab> Inspector::tabFrom(int raw)
{
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return Tab(raw);
}

Inspector::Inspector(Editor& editor, QWidget* parent) : QWidget(parent), editor(editor)
{
    setPalette(darkPalette(palette()));
    map = new PitchMapView(editor);
    build();
}

void Inspector::build()
{
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* doc = new FlippedDoc();
    scroll_->setWidget(doc);
    // The panel's own colour shows through the scroll view.
    doc->setAutoFillBackground(false);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(2);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        auto* button = new Button(QString::fromUtf8(tabTitles[i]));
        button->setToggle(true);
        button->setTag(i);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolTip(QStringLiteral("Clip: clips, look and freeze effects · Freeze: this pause · Pitch: line "
                                          "up with the pitch · Drawings: what's drawn and its settings"));
        group->addButton(button, i);
        barLayout->addWidget(button, 1);
        tabs.push_back(button);
    }
    connect(group, &QButtonGroup::idClicked, this, &Inspector::tabTapped);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 12, 0, 0);
    frame->setSpacing(4);
    auto* barRow = new QHBoxLayout();
    barRow->setContentsMargins(14, 0, 14, 0);
    barRow->addWidget(bar);
    frame->addLayout(barRow);
    frame->addWidget(scroll_, 1);

    stack = new QWidget();
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(10);
    // The column keeps its width when the scroll bar shows: the bar takes the
    // right margin, as the other platform's scrollers lie over the content.
    stack->setFixedWidth(columnWidth);
    auto* docLayout = new KeptColumn(doc);
    column_ = docLayout;
    docLayout->setContentsMargins(margin, margin, 0, margin);
    docLayout->setSpacing(0);
    docLayout->addWidget(stack, 0, Qt::AlignLeft);
    docLayout->addStretch(1);
    // The scroll view resizes the content on its own events only: when rows
    // grow (another tab, another drawing's rows), the content's least size
    // must grow with them, or the rows are squeezed into the old height, on
    // top of each other, until something else lays the panel out.
    docLayout->setSizeConstraint(QLayout::SetMinimumSize);

    buildClipTab();
    buildFreezeTab();
    buildPitchTab();
    buildDrawingsTab();

    for (Tab t : {Tab::clip, Tab::freeze, Tab::pitch, Tab::drawings}) {
        stackLayout->addWidget(boxes.at(t));
    }
    // A few rows of titled buttons are a little wider than the panel; their
    // buttons may give up part of their padding rather than be cut off.
    for (Button* button : findChildren<Button*>()) {
        if (button->kind() != Button::Kind::icon && button->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) {
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            button->setMinimumWidth(std::max(0, button->sizeHint().width() - squeeze));
        }
    }
    show(Tab::freeze);
}

void Inspector::show(Tab tab)
{
    if (tab != tab_ && column_ != nullptr) {
        column_->least = 0;
    }
    tab_ = tab;
    for (int i = 0; i < int(tabs.size()); ++i) {
        tabs[std::size_t(i)]->setState(i == int(tab));
    }
    for (const auto& [key, panel] : boxes) {
        panel->setHidden(key != tab);
    }
}

void Inspector::tabTapped(int index) { show(tabFrom(index).value_or(Tab::freeze)); }

void Inspector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Style::panel());
}

QWidget* Inspector::divider()
{
    auto* line = new Fill(Style::line());
    line->setFixedSize(dividerWidth, 1);
    return line;
}

QCheckBox* Inspector::checkBox(const char* title)
{
    QCheckBox* box = Style::checkBox(QString::fromUtf8(title));
    box->setFont(Style::font(12.5));
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, Style::text());
    box->setPalette(palette);
    return box;
}

ScaledSlider* Inspector::slider(double value, double minimum, double maximum, int width)
{
    auto* s = new ScaledSlider(value, minimum, maximum);
    s->setFixedWidth(width);
    s->setAttribute(Qt::WA_MacSmallSize);
    return s;
}

QWidget* Inspector::column(const std::vector<QWidget*>& views, int spacing)
{
    auto* group = new QWidget();
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* view : views) {
        place(layout, view);
    }
    return group;
}

void Inspector::place(QLayout* layout, QWidget* view)
{
    // What grows (wrapping text, the lists) takes the column's width, so that
    // its height fits its lines; everything else keeps its own width at the
    // left edge.
    layout->addWidget(view);
    if ((view->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) == 0) {
        layout->setAlignment(view, Qt::AlignLeft);
    }
}

bool Inspector::broadcast() const
{
    const auto& project = editor.project();
    return !project || project->broadcast();
}
