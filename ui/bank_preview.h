#pragma once
// A look before loading: beside the file chooser's list, the 40 patch names of the bank file
// under the highlight, read when the highlight comes to it (only that file, once each time).
#include <string_view>

namespace ui {

// The box of names, right of the chooser's list, and the screen under it kept; Close puts the
// screen back.
void OpenBankPreview();
// The names of the bank file `dosName` in the box (two columns of 20), or why there are none.
void ShowBankPreview(std::string_view dosName);
void CloseBankPreview();

// Whether a file of this name is a bank file whose names are shown.
bool IsPreviewedFile(std::string_view fileName);

}  // namespace ui
