#include "views/controls/label_field.h"

#include <QKeyEvent>

namespace {

bool isHistoryKey(const QKeyEvent* key) { return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo); }

} // namespace

LabelField::LabelField(QWidget* parent) : QLineEdit(parent) { setFrame(true); }

bool LabelField::event(QEvent* event)
{
    // Declining the shortcut override lets the window's Undo and Redo take the key.
    if (event->type() == QEvent::ShortcutOverride && isHistoryKey(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return false;
    }
    return QLineEdit::event(event);
}

void LabelField::keyPressEvent(QKeyEvent* event)
{
    if (isHistoryKey(event)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
