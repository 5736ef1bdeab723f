#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A small window-modal alert in the program's dark look, with the buttons in
// the order given (the first is the default, pressed by Return), an optional
// accessory view under the text, and a completion that receives the index of
// the button pressed (-1 when closed otherwise, Escape included). Tab moves
// the keyboard between the buttons and Space presses the one that has it.
class Alert : public QDialog {
    Q_OBJECT
public:
    Alert(QWidget* window, const QString& message, const QString& informative, const QStringList& buttons,
          QWidget* accessory = nullptr);

    // Shows the alert over its window and calls `done` once it ends; the
    // alert deletes itself afterwards.
    void present(std::function<void(int)> completion);

    // Ends the alert as if the button at `index` had been pressed.
    void press(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int pressed_ = -1;
};
