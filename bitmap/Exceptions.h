#pragma once

#include <exception>
#include <string>

// Base of every failure the program raises; carries the text shown to the user.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Every failed allocation of picture or scratch memory becomes this.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
  using Exception::Exception;
};

// A request a bitmap cannot honour: a row outside the picture, a negative size.
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

// A file the bitmap reader refuses; the message says why.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};
