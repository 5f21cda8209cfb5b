#pragma once

#include <exception>
#include <string>

// Every error that the library or the program raises. The application object
// shows its message in the error box.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// The system has none of a resource left to give (a timer, a window).
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A value that a property cannot take.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
