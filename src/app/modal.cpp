#include "app/modal.h"

#include "views/controls/alert.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>

namespace {

// A question asked while a dialog is already up over the window (the
// export's progress sheet) comes over that dialog. The window manager hands
// the keyboard from a window to the dialog over it; with both over the same
// window it may hand it to the window itself, which the question blocks, and
// every key is lost.
QWidget* over(QWidget* window)
{
    QWidget* top = QApplication::activeModalWidget();
    if (window == nullptr || top == nullptr || top == window || !top->isVisible()) return window;
    for (QWidget* under = top->parentWidget(); under != nullptr; under = under->parentWidget()) {
        if (under->window() == window) return top;
    }
    return window;
}

} // namespace

int askModal(QWidget* window, const QString& message, const QString& informative, const QStringList& buttons,
             QWidget* accessory)
{
    auto* alert = new Alert(over(window), message, informative, buttons, accessory);
    if (window == nullptr) alert->setWindowModality(Qt::ApplicationModal);
    int choice = -1;
    QEventLoop loop;
    alert->present([&](int pressed) {
        choice = pressed;
        loop.quit();
    });
    // The dialog it came over may end and take the question with it.
    QObject::connect(alert, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return choice;
}
