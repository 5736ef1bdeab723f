#include "views/controls/alert.h"

#include "views/controls/button.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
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
    // A title bar is too short for a sentence; the message is shown inside.
    setWindowTitle(QGuiApplication::applicationDisplayName());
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
    // The platform's alerts put the first button, the one Return presses,
    // at the right edge, in the accent.
    // Unlike the main window's, an alert's buttons take the keyboard: Tab
    // reaches each, Space presses the one that has it, and it starts on the
    // default one.
    Button* first = nullptr;
    for (int i = int(buttons.size()) - 1; i >= 0; --i) {
        auto* button = new Button(buttons[i], i == 0 ? Button::Kind::primary : Button::Kind::normal);
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QAbstractButton::clicked, this, [this, i] { press(i); });
        row->addWidget(button);
        first = button;
    }
    layout->addLayout(row);
    if (first != nullptr) first->setFocus();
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

void Alert::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        press(0);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Alert::press(int index)
{
    pressed_ = index;
    done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
}
