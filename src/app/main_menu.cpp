// The main menu. Ctrl stands for the other platform's command key. The
// clipboard commands go to a text field when one has the keyboard, else to
// the canvas; everything else is the delegate's.
#include "app/app_delegate.h"

#include "app/modal.h"
#include "app/update_check.h"
#include "views/canvas/canvas_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Item {
    QString title; // empty for a separator
    QKeySequence key;
    std::function<void()> action;
    QAction** kept = nullptr; // where the made item is kept, when it is
};

// The widget that has the keyboard when it edits text, else null.
QWidget* textField()
{
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) {
        return focus;
    }
    return nullptr;
}

// Runs a clipboard command on the text field that has the keyboard; false
// when none has it.
bool inTextField(const char* slot)
{
    QWidget* field = textField();
    return field != nullptr && QMetaObject::invokeMethod(field, slot);
}

} // namespace

void AppDelegate::buildMenu()
{
    QMenuBar* bar = window_->menuBar();
    // Escape closes a menu into the toolkit's keyboard walk of the menu bar,
    // which keeps the keys until a second Escape: the arrows and Space would
    // do nothing. The keys go back to whatever had them when the menu opened.
    const auto keysBefore = std::make_shared<QPointer<QWidget>>();
    const auto giveKeysBack = [this, bar, keysBefore] {
        if (QApplication::focusWidget() != bar || QApplication::activePopupWidget() != nullptr) return;
        QWidget* before = *keysBefore;
        (before != nullptr && before->isVisible() && before->isEnabled() ? before : canvas_)->setFocus();
    };
    const auto menu = [&](const QString& title, const std::vector<Item>& items) {
        QMenu* submenu = bar->addMenu(title);
        connect(submenu, &QMenu::aboutToShow, this, [bar, keysBefore] {
            if (QApplication::focusWidget() != bar) *keysBefore = QApplication::focusWidget();
        });
        connect(submenu, &QMenu::aboutToHide, this,
                [this, giveKeysBack] { QTimer::singleShot(0, this, giveKeysBack); });
        for (const Item& item : items) {
            if (item.title.isEmpty()) {
                submenu->addSeparator();
                continue;
            }
            QAction* action = submenu->addAction(item.title);
            action->setShortcut(item.key);
            // The menu is the whole program's, as a desktop's global menu bar
            // is: its keys work from every window of it (Ctrl+Q in Settings).
            action->setShortcutContext(Qt::ApplicationShortcut);
            action->setMenuRole(QAction::NoRole);
            connect(action, &QAction::triggered, this, item.action);
            if (item.kept != nullptr) *item.kept = action;
        }
        return submenu;
    };
    // The canvas's own commands; a text field with the keyboard keeps its own.
    const auto canvasCommand = [this](const char* textSlot, CanvasView::EditAction action) {
        return [this, textSlot, action] {
            if (textField() != nullptr) {
                if (*textSlot != '\0') inTextField(textSlot);
                return;
            }
            canvas_->perform(action);
        };
    };
    const Item separator{};

    menu(
        appName,
        {
            {QStringLiteral("About Brenvik Vell"),
             {},
             [this] {
                 askModal(window_, appName,
                          QStringLiteral("Version ") + UpdateCheck::currentVersion() + QStringLiteral(" (")
                              + QString::number(UpdateCheck::currentBuild()) + QStringLiteral(")"),
                          {QStringLiteral("OK")});
             }},
            {QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { showSettings(); }},
            {QStringLiteral("Check for Updates\u2026"), {}, [this] { checkForUpdates(); }},
            separator,
            {QStringLiteral("Hide Brenvik Vell"), QKeySequence(Qt::CTRL | Qt::Key_H),
             [this] { window_->showMinimized(); }},
            {QStringLiteral("Quit Brenvik Vell"), QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { quit(); }, &quitAction_},
        });
    menu(QStringLiteral("File"),
         {
             {QStringLiteral("Open Clips or Project\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O),
              [this] { openDocument(); }},
             {QStringLiteral("Add Clips\u2026"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O),
              [this] { addClipsDocument(); }},
             separator,
             {QStringLiteral("Save Project"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveDocument(); }},
             {QStringLiteral("Save Project As\u2026"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S),
              [this] { saveDocumentAs(); }},
             separator,
             {QStringLiteral("Export Video\u2026"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportVideo(); }},
             {QStringLiteral("Export All Clips\u2026"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E),
              [this] { exportAll(); }},
             separator,
             {QStringLiteral("Send to Brenvik\u2026"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_T),
              [this] { sendToBrenvik(); }},
         });
    using Edit = CanvasView::EditAction;
    QMenu* edit = menu(
        QStringLiteral("Edit"),
        {
            {QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoEdit(); }},
            {QStringLiteral("Redo"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), [this] { redoEdit(); }},
            separator,
            {QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), canvasCommand("cut", Edit::cut),
             &editActions_[std::size_t(Edit::cut)]},
            {QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), canvasCommand("copy", Edit::copy),
             &editActions_[std::size_t(Edit::copy)]},
            {QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), canvasCommand("paste", Edit::paste),
             &editActions_[std::size_t(Edit::paste)]},
            {QStringLiteral("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), canvasCommand("", Edit::duplicate),
             &editActions_[std::size_t(Edit::duplicate)]},
            {QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), [] { inTextField("selectAll"); }},
            separator,
            {QStringLiteral("Add Pause Here"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P), [this] { addPause(); }},
            {QStringLiteral("Delete Pause"), {}, [this] { deletePause(); }},
        });
    // A disabled item's key does nothing either, so the clipboard keys obey
    // the same rule as the menu. What the rule reads can change without an
    // edit: the keyboard moving to a text field, or another program copying.
    connect(edit, &QMenu::aboutToShow, this, [this] { refreshEditMenu(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { refreshEditMenu(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { refreshEditMenu(); });
    menu(QStringLiteral("Play"),
         {
             {QStringLiteral("Preview"), QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { togglePreview(); }},
             {QStringLiteral("Previous Frame  (\u2190)"), {}, [this] { prevFrame(); }},
             {QStringLiteral("Next Frame  (\u2192)"), {}, [this] { nextFrame(); }},
         });
    menu(QStringLiteral("Window"),
         {
             {QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M),
              [this] {
                  QWidget* front = QApplication::activeWindow();
                  (front != nullptr ? front : window_.data())->showMinimized();
              }},
         });
}

void AppDelegate::refreshEditMenu()
{
    if (!canvas_) return;
    // A text field with the keyboard takes cut, copy and paste itself; it has
    // nothing to duplicate.
    const bool typing = textField() != nullptr;
    for (std::size_t i = 0; i < editActions_.size(); ++i) {
        if (editActions_[i] == nullptr) continue;
        const auto action = static_cast<CanvasView::EditAction>(i);
        editActions_[i]->setEnabled(typing ? action != CanvasView::EditAction::duplicate : canvas_->canPerform(action));
    }
}
