#pragma once
// Our own symbol images for the toolbar's tools and the transport buttons,
// named like the other platform's symbol library so that the window's tables
// keep their names. Each is vector artwork on a 20-point grid, painted in one
// colour at any scale, so it stays sharp on 1x and 2x screens.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPainter;

namespace Icons {

// Whether a symbol of that name exists.
bool exists(const QString& name);

// Every symbol name, for tests and the UI self-test.
QStringList names();

// The side of the square a symbol fills at a point size (a 15-point symbol
// is 18 points across, like the platform symbols it stands in for).
double side(double pointSize);

// Paints the named symbol centred on centre in colour; nothing for an
// unknown name. The painter's opacity applies as usual.
void paint(QPainter& painter, const QString& name, QPointF centre, double pointSize, const QColor& colour);

} // namespace Icons
