// exceptions.h - the failures of the data-set layer, of the platform kind: every failure is an
// exception derived from Exception, whose Message() is the text the error box shows (UTF-8).
#ifndef VELLAMOR_DATASET_EXCEPTIONS_H
#define VELLAMOR_DATASET_EXCEPTIONS_H

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The text the error box shows for `error`: the message of the innermost exception it wraps
// (std::nested_exception) in place of its own unless that is empty, with "." appended when the
// text ends in a character above "." in code order. The command line prints the same text.
std::string ErrorBoxText(const Exception& error);

// A silent abort: the error box shows nothing.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A value that a field refuses (a text it cannot store, a number, date or logical it does not
// accept). Message() is "<table>: <Reason()>"; Reason() names the field and what is wrong, so
// that a caller can put its own context in front (the run: "Datensatz N: ").
class EFieldValueError : public EDatabaseError {
 public:
  EFieldValueError(const std::string& tableName, std::string reason);
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

// A failure code of the engine; Message() is the engine's text, with "<table>: " in front when
// it arose in a table operation.
class EAdsDatabaseError : public EDatabaseError {
 public:
  EAdsDatabaseError(std::string message, std::uint32_t aceErrorCode)
      : EDatabaseError(std::move(message)), aceErrorCode_(aceErrorCode) {}
  std::uint32_t ACEErrorCode() const noexcept { return aceErrorCode_; }

 private:
  std::uint32_t aceErrorCode_;
};

#endif
