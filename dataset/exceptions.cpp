// exceptions.cpp - the platform's exception base and the field's refusal.
#include "exceptions.h"

#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}

EFieldValueError::EFieldValueError(const std::string& tableName, std::string reason)
    : EDatabaseError(tableName + ": " + reason), reason_(std::move(reason)) {}
