#pragma once
// A plain area painted in one colour: backgrounds and one-point separators.
// Its size comes from the layout that places it.

#include <QColor>
#include <QWidget>

class Fill : public QWidget {
    Q_OBJECT
public:
    explicit Fill(const QColor& color, QWidget* parent = nullptr);

    const QColor& color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};
