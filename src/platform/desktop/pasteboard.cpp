/*
 * Puts typed bytes and plain text on Qt's clipboard and reads the bytes back, keeping no state
 * between calls.
 */
#include "platform/desktop/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class SystemPasteboard final : public Pasteboard {
public:
    void write(const QString& type, const QByteArray& data, const QString& text) override
    {
        // Both formats share one object, since a second setMimeData would replace the first.
        auto* mime = new QMimeData;
        mime->setData(type, data);
        mime->setText(text);
        // The clipboard takes ownership of the mime data.
        QGuiApplication::clipboard()->setMimeData(mime);
    }

    std::optional<QByteArray> data(const QString& type) const override
    {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        // Without hasFormat, a missing type would come back as an empty array, indistinguishable
        // from empty data.
        if (mime == nullptr || !mime->hasFormat(type)) {
            return std::nullopt;
        }
        return mime->data(type);
    }
};

} // namespace

std::shared_ptr<Pasteboard> Pasteboard::system() { return std::make_shared<SystemPasteboard>(); }
