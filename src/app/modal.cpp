#include "app/modal.h"

#include "views/controls/alert.h"

#include <QEventLoop>
#include <QPointer>

int askModal(QWidget* window, const QString& message, const QString& informative, const QStringList& buttons,
             QWidget* accessory)
{
    auto* alert = new Alert(window, message, informative, buttons, accessory);
    if (window == nullptr) alert->setWindowModality(Qt::ApplicationModal);
    int choice = -1;
    QEventLoop loop;
    alert->present([&](int pressed) {
        choice = pressed;
        loop.quit();
    });
    loop.exec();
    return choice;
}
