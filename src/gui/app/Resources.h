// The pictures compiled into the program; registered once before the first window uses them.
#pragma once

namespace postrix::gui {

// Safe to call any number of times.
void InitResources();

} // namespace postrix::gui
