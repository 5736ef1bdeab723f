/*
 * Fills and reads combo boxes by the text id stored with each item. add() stores the id as a
 * QString, select() looks for it and id() returns it, so both readers test for that type before
 * using the data.
 */
#include "views/controls/pop_up.h"

#include <QSignalBlocker>
#include <QWheelEvent>

namespace {

class Box : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // A notch of the wheel on its way down the panel would otherwise pick
    // another item and edit the document.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

namespace PopUp {

QComboBox* make(QWidget* parent)
{
    auto* box = new Box(parent);
    box->setFocusPolicy(Qt::NoFocus);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

void add(QComboBox* box, std::string_view title, std::string_view id)
{
    box->addItem(QString::fromUtf8(title.data(), qsizetype(title.size())),
                 QString::fromUtf8(id.data(), qsizetype(id.size())));
}

bool select(QComboBox* box, std::string_view id)
{
    const QString wanted = QString::fromUtf8(id.data(), qsizetype(id.size()));
    for (int i = 0; i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        // An item without text data is passed over; its toString() could be empty and would then
        // match an empty id.
        if (data.typeId() == QMetaType::QString && data.toString() == wanted) {
            // Signals are held back for this scope, so connected handlers do not take a selection
            // made in code for a user's choice.
            const QSignalBlocker quiet(box);
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

std::string id(const QComboBox* box, std::string_view fallback)
{
    const QVariant data = box->currentData();
    if (box->currentIndex() < 0 || data.typeId() != QMetaType::QString) {
        return std::string(fallback);
    }
    return data.toString().toStdString();
}

} // namespace PopUp
