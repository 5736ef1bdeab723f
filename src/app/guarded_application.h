#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The one place where every command starts: a menu item or its key, a button,
// a job's result handed back to the main thread all reach the program as
// events. Qt carries no exception through its event loop, and one escaping
// there would end the process with the coach's unsaved work. One that escapes
// a command is caught here instead, the command ends, and what failed is said
// in the program's own alert; the work stays open.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Where a failed command is said, with the alert's message and its one
    // sentence; standard error until set (and when set to nothing).
    static void onFailure(std::function<void(const QString& message, const QString& sentence)> say);

    // The alert's message for a command that failed.
    static inline const QString failedMessage = QStringLiteral("Couldn't finish that");
    // The sentence for what escaped a command: a UserFailure's own, else one
    // naming the system's reason where there is one.
    static QString sentence(const std::exception_ptr& error);
};
