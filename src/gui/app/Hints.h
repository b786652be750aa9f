// Hint texts (tool tips) switched on or off for the whole application, as the "Show Hints" setting says,
// and wrapped to a readable width.
#pragma once

#include <QString>

namespace postrix::gui {

// The widest line of a shown plain-text hint, in characters.
inline constexpr int kHintLineLength = 60;

// Hints are on until the first call says otherwise. Both need the QApplication to exist.
void SetHintsShown(bool shown);
bool HintsShown();

// A plain-text hint broken between words into lines of at most kHintLineLength characters (a longer
// word keeps its own line); its own line breaks stay. Rich text is returned as it is: it wraps itself.
QString WrapHint(const QString& hint);

} // namespace postrix::gui
