#pragma once

#include <QLineEdit>

// The label text field of the side panel. Undo and redo keys pass through it
// to the document's undo, because every keystroke is already a document edit.
class LabelField : public QLineEdit {
    Q_OBJECT
public:
    explicit LabelField(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
