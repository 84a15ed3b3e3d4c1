// core_qt_printers.h - lets GoogleTest print Qt strings in failure messages.
#ifndef VELLAMOR_WIDGETS_TESTS_CORE_QT_PRINTERS_H
#define VELLAMOR_WIDGETS_TESTS_CORE_QT_PRINTERS_H

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

#endif
