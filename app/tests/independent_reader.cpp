/*
 * Runs a Python script on a DBF file as a separate process and turns the JSON it prints into an
 * IndependentRead. The code page, field names and records are all taken over as text.
 */
#include "independent_reader.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

IndependentRead ReadIndependently(const QString& file) {
  QProcess reader;
  reader.start("/usr/bin/python3", {QStringLiteral(APP_TESTS_DIR "/read_dbf.py"), file});
  // The exit code is looked at only once the process has ended; a reader that cannot start or
  // needs over 60 seconds fails here too.
  if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
    ADD_FAILURE() << "the independent reader failed on " << file.toStdString() << ": "
                  << reader.readAllStandardError().toStdString();
    return {};
  }
  const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
  IndependentRead result;
  result.encoding = read["encoding"].toString();
  for (const QJsonValue& field : read["fields"].toArray()) result.fields << field.toString();
  for (const QJsonValue& record : read["records"].toArray()) {
    QStringList values;
    // toString gives an empty text for a JSON value that is not a string.
    for (const QJsonValue& value : record.toArray()) values << value.toString();
    result.records.push_back(values);
  }
  return result;
}
