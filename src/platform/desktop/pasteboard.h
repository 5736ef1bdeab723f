#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// The system clipboard as the editor uses it: one private data type beside a
// plain-text line. Tests and window-less runs put an in-memory board in its place.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Replaces the whole contents with `data` under `type` and `text` as plain text.
    virtual void write(const QString& type, const QByteArray& data, const QString& text) = 0;
    // The data under `type`, or nothing when the board holds none.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;

    // The application's clipboard (QGuiApplication::clipboard()); needs a
    // QGuiApplication and the main thread.
    static std::shared_ptr<Pasteboard> system();
};
