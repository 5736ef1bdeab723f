#include "views/controls/alert.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The widest the explanation gets before it wraps.
constexpr double textWidth = 360;

} // namespace

Alert::Alert(QWidget* window, const QString& message, const QString& informative, const QStringList& buttons,
             QWidget* accessory)
    : QDialog(window)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(message);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(message);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto* text = new QLabel(informative);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    // A window's layout does not give wrapping text the height of its lines
    // at the width it ends up with: the text gets the size of its lines at
    // its widest, measured as they are painted.
    text->ensurePolished();
    const QRectF lines = QFontMetricsF(text->font(), text)
                             .boundingRect(QRectF(0, 0, textWidth, QWIDGETSIZE_MAX),
                                           int(text->alignment()) | Qt::TextWordWrap, informative);
    text->setFixedSize(int(std::ceil(lines.width())), int(std::ceil(lines.height())));

    if (accessory != nullptr) {
        layout->addWidget(accessory);
    }

    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The platform's alerts put the first button at the right edge.
    for (int i = int(buttons.size()) - 1; i >= 0; --i) {
        auto* button = new QPushButton(buttons[i]);
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        connect(button, &QPushButton::clicked, this, [this, i] { press(i); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void Alert::present(std::function<void(int)> completion)
{
    connect(this, &QDialog::finished, this, [this, completion = std::move(completion)](int) {
        if (completion) {
            completion(pressed_);
        }
        deleteLater();
    });
    open();
}

void Alert::press(int index)
{
    pressed_ = index;
    done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
}
