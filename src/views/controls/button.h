#pragma once
// The one self-drawn button of the main window: a flat, rounded, dark capsule
// with a lime accent. The kind picks the look; a button can also be a toggle,
// a symbol-only button or a colour swatch. Buttons take no keyboard focus,
// so Space and the arrow keys stay with the canvas; an alert gives its own
// buttons the focus, and the one that has it shows a ring.

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { normal, primary, danger, icon };

    // Heights of the capsule and of symbol-only buttons.
    static constexpr int height = 30;
    static constexpr int iconHeight = 34;
    static constexpr int iconWidth = 36;
    // Space around a title, both sides together.
    static constexpr int titlePadding = 26;
    static constexpr double titleSize = 12.5;
    static constexpr double symbolSize = 15;

    explicit Button(const QString& title, Kind kind = Kind::normal, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);

    // A toggle keeps its on or off state between clicks.
    bool isToggle() const { return isCheckable(); }
    void setToggle(bool on)
    {
        setCheckable(on);
        if (on) setChecked(on_);
    }

    // On or off, for toggles and swatches; owners also set it in code. Qt
    // keeps a checked state only for checkable buttons, so a swatch, which
    // is not a toggle, keeps its own.
    bool state() const { return isCheckable() ? isChecked() : on_; }
    void setState(bool on);

    // Name of a symbol drawn instead of the title; a name without a symbol
    // leaves the title showing.
    const std::optional<QString>& symbol() const { return symbol_; }
    void setSymbol(std::optional<QString> name);

    // A colour disc shown instead of symbol or title.
    const std::optional<QColor>& swatch() const { return swatch_; }
    void setSwatch(std::optional<QColor> colour);

    // Position in a list of buttons of one choice, and the text that names
    // what the button stands for (a tool's kind, a swatch's colour).
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const QString& identifier() const { return identifier_; }
    void setIdentifier(QString identifier) { identifier_ = std::move(identifier); }

    bool hovered() const { return hover_; }
    // Lime background: primary buttons and toggles that are on.
    bool lit() const;

    // A narrow window takes room from around titles and beside symbols
    // before any title is cut (the toolbar does); the sizes above are the
    // usual ones.
    void setRoom(int padding, int symbolWidth);
    // The title's own width, without the room around it.
    int titleWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    Kind kind_ = Kind::normal;
    std::optional<QString> symbol_;
    std::optional<QColor> swatch_;
    int tag_ = 0;
    QString identifier_;
    bool hover_ = false;
    bool on_ = false;
    int padding_ = titlePadding;
    int symbolWidth_ = iconWidth;
};
