#pragma once
// The default window icon: PNGs compiled into the program as a GResource, given to GTK for every
// window, so the window manager and the task switcher pick the size they draw.
#include <string>
#include <vector>

namespace desktop {

// Makes the icons at these resource paths the default icon of every window. An icon that cannot
// be read is left out (the reason goes to the log); none at all leaves the window without one.
// Main thread, after GTK is initialised.
void set_default_window_icon(const std::vector<std::string>& resources);

}  // namespace desktop
