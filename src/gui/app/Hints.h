// Hint texts (tool tips) switched on or off for the whole application, as the "Show Hints" setting says.
#pragma once

namespace postrix::gui {

// Hints are on until the first call says otherwise. Both need the QApplication to exist.
void SetHintsShown(bool shown);
bool HintsShown();

} // namespace postrix::gui
