#pragma once

#include <functional>
#include <vector>

#include <QKeySequence>
#include <QString>

namespace zubrelt {

class CropWindow;
struct PhotoRules;

// A key of the clerk's fast path and what it does to the window.
struct ShortcutKey {
  QKeySequence keys;
  std::function<void(CropWindow&)> act;
};

// One line of the help box and the keys it explains.
struct ShortcutRow {
  QString help;
  std::vector<ShortcutKey> keys;
};

// Every shortcut of the window, in the help box's order: the window binds
// these keys and the help box lists these lines, so the two cannot differ.
const std::vector<ShortcutRow>& ShortcutTable();

// The help box's text: the shortcuts, then the [photo] keys with the values
// in force.
QString ShortcutHelpText(const PhotoRules& rules);

}  // namespace zubrelt
