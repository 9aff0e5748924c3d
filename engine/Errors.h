#pragma once

// The two errors that end a command: the list-index error of every checked list and the
// conversion error of text to numbers. Their texts are fixed and shown to the user as they are.

#include <stdexcept>
#include <string>

#include "engine/Text.h"

namespace Factors {

// The list-index error. Its text is fixed: "List index out of bounds (5)".
class EListError : public std::out_of_range {
 public:
  explicit EListError(int Index)
      : std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")") {}
};

// A text that is not a number: "'x' is not a valid integer value" and its floating-point twin;
// a long text is cut (Excerpt).
class EConvertError : public std::invalid_argument {
 public:
  explicit EConvertError(const std::string& Message) : std::invalid_argument(Message) {}

  static EConvertError Integer(const std::string& Text) {
    return EConvertError("'" + Excerpt(Text) + "' is not a valid integer value");
  }
  static EConvertError Float(const std::string& Text) {
    return EConvertError("'" + Excerpt(Text) + "' is not a valid floating point value");
  }
};

// A learning line whose number of values differs from the first line's.
class EDataError : public std::runtime_error {
 public:
  explicit EDataError(const std::string& Message) : std::runtime_error(Message) {}
};

// A table too big to learn within the engine's limits (TLearnLimits): the message says how much
// it would need, the limit, and what to do instead.
class ELimitError : public std::runtime_error {
 public:
  explicit ELimitError(const std::string& Message) : std::runtime_error(Message) {}
};

}  // namespace Factors
