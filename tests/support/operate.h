#pragma once
// Operating widgets as a person does: a click where the control is drawn,
// letters typed into a closed pop-up to pick an item, a slider's knob taken
// and dragged along its groove, a colour chosen in the picker a colour well
// opens. Whatever the control's owner wired to it runs as it would for the
// user, so a control connected to the wrong action, or reading the wrong
// widget, shows in what it changed.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace operate {

// Runs the posted layouts and refreshes, as the event loop does between two
// actions of the user.
inline void settle()
{
    constexpr int passes = 5;
    for (int i = 0; i < passes; ++i) QApplication::processEvents();
}

// The shown control titled `title` among the children of `panel`.
template <typename Control> Control* named(QWidget* panel, const QString& title)
{
    for (Control* control : panel->findChildren<Control*>()) {
        if (control->isVisible() && control->text() == title) return control;
    }
    ADD_FAILURE() << "no control titled " << title.toStdString();
    return nullptr;
}

// The shown control beside the caption `caption` in its row, or in the row
// just under it, titled `title` when one is given.
template <typename Control> Control* beside(QWidget* panel, const QString& caption, const QString& title = {})
{
    const auto fits = [&](QObject* object) -> Control* {
        auto* control = qobject_cast<Control*>(object);
        if (control == nullptr || !control->isVisible()) return nullptr;
        if constexpr (std::is_base_of_v<QAbstractButton, Control>) {
            if (!title.isEmpty() && control->text() != title) return nullptr;
        }
        return control;
    };
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text() != caption) continue;
        QWidget* row = label->parentWidget();
        QList<QObject*> near = row->children();
        const int at = row->layout() ? row->layout()->indexOf(label) : -1;
        if (at >= 0 && at + 1 < row->layout()->count()) {
            if (QWidget* under = row->layout()->itemAt(at + 1)->widget()) {
                near.append(under);
                near.append(under->children());
            }
        }
        for (QObject* object : near) {
            if (Control* control = fits(object)) return control;
        }
    }
    ADD_FAILURE() << "no control beside " << caption.toStdString() << " " << title.toStdString();
    return nullptr;
}

// A click in the middle of a button, or on a check box's square.
inline void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QPoint at = button->rect().center();
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(box);
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    settle();
}

// Opens the pop-up, moves the highlight to the item titled `title` with the
// arrow keys and takes it with Return.
inline void choose(QComboBox* box, const QString& title)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible()) << title.toStdString();
    const int target = box->findText(title);
    ASSERT_GE(target, 0) << title.toStdString();
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    for (int step = 0; step < box->count() && list->currentIndex().row() != target; ++step) {
        QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(list->currentIndex().row(), target) << title.toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    ASSERT_EQ(box->currentText().toStdString(), title.toStdString());
}

// The next item of the pop-up, by the arrow key.
inline void chooseNext(QComboBox* box)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QTest::keyClick(box, Qt::Key_Down);
    settle();
}

inline QStyleOptionSlider sliderOption(const QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->orientation() == Qt::Horizontal
        ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
        : !slider->invertedAppearance();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    if (slider->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return option;
}

// Takes the knob of a horizontal slider and drags it to where the groove
// stands for `fraction` of the way from its least to its greatest value.
inline void slide(QSlider* slider, double fraction)
{
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->isVisible());
    ASSERT_TRUE(slider->isEnabled());
    const QStyleOptionSlider option = sliderOption(slider);
    QStyle* style = slider->style();
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QPoint grip = handle.center();
    const int target = slider->minimum() + int(std::lround(fraction * (slider->maximum() - slider->minimum())));
    const int left = groove.x()
        + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), target, groove.width() - handle.width(),
                                          option.upsideDown);
    const QPoint to(left + grip.x() - handle.x(), grip.y());
    QTest::mousePress(slider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(slider, (grip + to) / 2);
    QTest::mouseMove(slider, to);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    settle();
}

// Clicks a colour well and picks `colour` in the picker it opens.
inline void pickColour(QPushButton* well, const QColor& colour)
{
    click(well);
    auto* picker = well->findChild<QColorDialog*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    picker->setCurrentColor(colour);
    picker->close();
    settle();
}

} // namespace operate
