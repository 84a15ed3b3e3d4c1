// exceptions.cpp - the platform's exception base, the field's refusal and the error box's text.
#include "exceptions.h"

#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}

EFieldValueError::EFieldValueError(const std::string& tableName, std::string reason)
    : EDatabaseError(tableName + ": " + reason), reason_(std::move(reason)) {}

namespace {

std::string MessageOf(const std::exception& error) {
  const auto* platformError = dynamic_cast<const Exception*>(&error);
  return platformError != nullptr ? platformError->Message() : std::string(error.what());
}

// The message of the innermost exception that `error` wraps (its own when it wraps none);
// empty when that one has no message or is no std::exception.
std::string InnermostMessage(const std::exception& error) {
  const auto* wrapper = dynamic_cast<const std::nested_exception*>(&error);
  if (wrapper == nullptr || wrapper->nested_ptr() == nullptr) return MessageOf(error);
  try {
    std::rethrow_exception(wrapper->nested_ptr());
  } catch (const std::exception& inner) {
    return InnermostMessage(inner);
  } catch (...) {
    return {};
  }
}

}  // namespace

std::string ErrorBoxText(const Exception& error) {
  const std::string innermost = InnermostMessage(error);
  std::string text = innermost.empty() ? error.Message() : innermost;
  // In UTF-8 every byte of a character beyond ASCII lies above ".", as that character does.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}
