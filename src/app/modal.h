#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Asks and waits for the answer: the alert is modal over `window` (or the
// whole application without one) and the event loop keeps running meanwhile,
// so pictures and background results still arrive. Returns the index of the
// chosen button, or -1 when the alert was closed otherwise.
// An accessory (a text field) shows between the text and the buttons.
int askModal(QWidget* window, const QString& message, const QString& informative, const QStringList& buttons,
             QWidget* accessory = nullptr);
