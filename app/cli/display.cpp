// display.cpp - the display check from the environment alone.
#include "display.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#ifndef _WIN32
namespace {

// Decides from environment variables alone whether the window can appear. A display variable that
// is set settles it; failing that, the platforms listed for Qt are compared with the names here,
// and one match is enough. On Windows none of this is compiled and the answer is fixed.
constexpr std::string_view kPlatformsWithoutDisplay[] = {
    "offscreen", "minimal", "minimalegl", "vnc", "linuxfb", "eglfs", "vkkhrdisplay",
};

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool PlatformNeedsNoDisplay(std::string_view platforms) {
  while (!platforms.empty()) {
    // find gives npos for the last entry, which min turns into the rest of the list;
    // "xcb;offscreen:x" yields "xcb", then "offscreen".
    const std::size_t end = std::min(platforms.find(';'), platforms.size());
    const std::string_view entry = platforms.substr(0, end);
    const std::string_view name = entry.substr(0, std::min(entry.find(':'), entry.size()));
    if (std::find(std::begin(kPlatformsWithoutDisplay), std::end(kPlatformsWithoutDisplay), name) !=
        std::end(kPlatformsWithoutDisplay)) {
      return true;
    }
    // Past the last entry there is no ";" to skip, and remove_prefix must not exceed the size.
    platforms.remove_prefix(std::min(end + 1, platforms.size()));
  }
  return false;
}

}  // namespace
#endif

std::optional<std::string> MissingDisplayMessage() {
#ifdef _WIN32
  return std::nullopt;  // a Windows session always has its desktop
#else
  if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return std::nullopt;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && PlatformNeedsNoDisplay(platform)) return std::nullopt;
  return "Keine grafische Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist "
         "gesetzt), das Fenster kann nicht erscheinen. Ohne Anzeige dient die Befehlszeile "
         "(Übersicht: vellamor --help).";
#endif
}
