#pragma once
// A transparent layer over the canvas that paints, while the preview plays
// between pauses, what must show over the moving video: drawings that follow
// players or stay on the pitch, tactics boards, and the corner logo. Mouse
// events pass through it to the canvas.

#include <QImage>
#include <QPointer>
#include <QWidget>

class CanvasView;

class FollowOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FollowOverlay(CanvasView* canvas);

    // Paints the overlay into target (the canvas's logical size, at the
    // target's device pixel ratio); false when nothing shows now.
    bool paint(QImage& target) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CanvasView> canvas_;
    QImage backing_;
};
