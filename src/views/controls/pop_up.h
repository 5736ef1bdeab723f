#pragma once

#include <QComboBox>
#include <QString>

#include <string>
#include <string_view>

// Pop-up menus whose items stand for stored values carry that value as item
// data, like a menu item's represented object.
namespace PopUp {

// A pop-up that takes no keyboard focus, so arrow keys stay with the canvas,
// and that the mouse wheel passes over: the wheel scrolls what holds it, and
// a choice is made only by clicking.
QComboBox* make(QWidget* parent = nullptr);
void add(QComboBox* box, std::string_view title, std::string_view id);
// Selects the first item carrying `id`; leaves the selection when none does.
bool select(QComboBox* box, std::string_view id);
// The id of the selected item, or `fallback` when nothing or no text is selected.
std::string id(const QComboBox* box, std::string_view fallback = {});

} // namespace PopUp
