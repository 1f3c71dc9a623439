#pragma once
// The dialogs that the forms build themselves, made without being shown so that tests can
// look at their layout.
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QComboBox;

namespace forms {

// The pick list of InputCombo, laid out in dialog units of its font: cx is the average width
// of the 52 letters A..Z a..z, cy the character height. Client width 180 cx/4; the prompt at
// (8 cx/4, 8 cy/8), word-wrapped, at most 164 cx/4 wide; the drop-down list (no free text,
// first item chosen) 5 pixels below it, 164 cx/4 wide; OK (default) at 38 cx/4 and Cancel at
// 92 cx/4, 50 cx/4 by 14 cy/8, 15 pixels below the list; client height the buttons' bottom
// + 13 pixels.
struct InputComboDialog {
    std::unique_ptr<QDialog> dialog;
    QComboBox* list = nullptr;
    int cx = 0, cy = 0;
};
InputComboDialog BuildInputComboDialog(const std::string& caption, const std::string& prompt,
                                       const std::vector<std::string>& items);

}  // namespace forms
