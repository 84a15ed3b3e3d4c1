// main_icon.h - the program's main icon MAINICON (a Windows .ico file, carried as the Qt
// resource ":/MAINICON"), made the application's icon when the application object starts.
//
// Windows gives a program's windows the first icon of its program file; this stands in for that.
// The main window has no icon of its own, so it shows this one.
#ifndef VELLAMOR_APP_RESOURCES_MAIN_ICON_H
#define VELLAMOR_APP_RESOURCES_MAIN_ICON_H

#include <QByteArray>
#include <QImage>

// The first 32-bit image of an .ico file, read as Windows reads it: when every alpha value of its
// colour data is 0, the colour data carries no transparency and the 1-bit mask gives it (a set
// bit is transparent); otherwise the alpha values count. A null image for any other content.
QImage IconImageFromIco(const QByteArray& ico);

#endif
