/*
 * Stops exceptions from event handlers before they reach Qt's event loop, words each one by its
 * type and passes the sentence to the installed reporter, or to standard error while there is
 * none.
 */
#include "app/guarded_application.h"

#include "model/user_failure.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

std::function<void(const QString&, const QString&)> sayFailure;

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    std::exception_ptr error;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Whatever it is, it is said below; nothing is swallowed unseen.
        error = std::current_exception();
    }
    const QString said = sentence(error);
    if (sayFailure) {
        sayFailure(failedMessage, said);
    } else {
        std::fprintf(stderr, "%s: %s\n", qPrintable(failedMessage), qPrintable(said));
    }
    // Counts the event as handled, although its handler was cut short.
    return true;
}

void GuardedApplication::onFailure(std::function<void(const QString& message, const QString& sentence)> say)
{
    sayFailure = std::move(say);
}

// Needs a non-null pointer, since rethrowing an empty one is undefined.
QString GuardedApplication::sentence(const std::exception_ptr& error)
{
    const QString stillOpen = QStringLiteral(", and your work is still open.");
    // A std::filesystem::filesystem_error is a system_error too, so it gets the second clause,
    // where code().message() leaves out the paths that its what() may carry.
    try {
        std::rethrow_exception(error);
    } catch (const UserFailure& failure) {
        return QString::fromUtf8(failure.what());
    } catch (const std::system_error& failure) {
        // A file system's or the system's refusal ("File name too long").
        return QStringLiteral("The system refused it (") + QString::fromStdString(failure.code().message())
            + QStringLiteral(")") + stillOpen;
    } catch (...) {
        return QStringLiteral("It stopped on an error the program didn't expect") + stillOpen;
    }
}
