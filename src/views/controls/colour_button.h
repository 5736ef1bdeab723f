#pragma once

#include <QColor>
#include <QPushButton>

class QColorDialog;

// A colour well: a small button showing its colour that opens the colour
// picker. Every colour picked while the picker is open is reported by
// picked(), so a drag across the picker edits live; the owner gives those
// edits one undo key so that the drag is one step.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr);

    QColor colour() const { return colour_; }
    // Shows the colour without reporting it.
    void setColour(const QColor& colour);
    // Counts the times the picker was opened: the colours picked in one
    // opening share a number, so that the owner can make them one undo step.
    int gesture() const { return gesture_; }

signals:
    void picked(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPicker();

    QColor colour_{Qt::white};
    QColorDialog* picker_ = nullptr;
    int gesture_ = 0;
};
