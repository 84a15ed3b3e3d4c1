// independent_reader.h - what Debian's dbfread (run with /usr/bin/python3) reads in a DBF file, so
// that tests do not check our files with our own reader.
#ifndef VELLAMOR_APP_TESTS_INDEPENDENT_READER_H
#define VELLAMOR_APP_TESTS_INDEPENDENT_READER_H

#include <QString>
#include <QStringList>
#include <vector>

struct IndependentRead {
  QString encoding;  // the code page that the header declares, e.g. "cp850"
  QStringList fields;
  std::vector<QStringList> records;  // those not deleted, in file order
};

// Reads `file`; a failure of the reader is a test failure and gives an empty result.
IndependentRead ReadIndependently(const QString& file);

#endif
