// display.h - whether the window can be shown at all, checked before any Qt object exists:
// without a display Qt aborts with a message that blames the installation.
#ifndef VELLAMOR_APP_CLI_DISPLAY_H
#define VELLAMOR_APP_CLI_DISPLAY_H

#include <optional>
#include <string>

// Nothing when the window has somewhere to go: DISPLAY or WAYLAND_DISPLAY is set and not
// empty, or QT_QPA_PLATFORM (a list separated by ";", each entry maybe with ":options") names a
// platform that needs no display server (offscreen, minimal, minimalegl, vnc, linuxfb, eglfs,
// vkkhrdisplay). Otherwise the German message saying so, for standard error (without the program's
// name).
std::optional<std::string> MissingDisplayMessage();

#endif
