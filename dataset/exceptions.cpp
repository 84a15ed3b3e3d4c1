// exceptions.cpp - the platform's exception base.
#include "exceptions.h"

#include <utility>

Exception::Exception(std::string message) : message_(std::move(message)) {}
