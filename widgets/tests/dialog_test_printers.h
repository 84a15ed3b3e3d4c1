// dialog_test_printers.h - readable Qt strings in GoogleTest's failure messages.
#ifndef VELLAMOR_WIDGETS_TESTS_DIALOG_TEST_PRINTERS_H
#define VELLAMOR_WIDGETS_TESTS_DIALOG_TEST_PRINTERS_H

#include <QString>
#include <QStringList>
#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// The elements carry no quotes, so a text that itself contains " | " reads like two.
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << "{ " << texts.join(" | ").toStdString() << " }";
}

#endif
