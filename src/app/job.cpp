/*
 * Carries a worker's progress to the sheet's widgets and words the error it left behind.
 */
#include "app/job.h"

#include "platform/threads/handoff.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <stdexcept>

void Job::post(QString title, double fraction)
{
    threads::post(sheet.data(), [sheet = sheet, label = label, bar = bar, title = std::move(title), fraction] {
        // The sheet may be gone before this runs, and label and bar with it.
        if (!sheet) return;
        if (!title.isEmpty()) label->setText(title);
        // At a maximum of 1000, 0.25 gives 250 and 1.2 gives 1000.
        bar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * bar->maximum()));
    });
}

void Job::post(double fraction) { post(QString(), fraction); }

QString Job::failure() const
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return QStringLiteral("Something went wrong that the program didn't expect.");
    }
}
