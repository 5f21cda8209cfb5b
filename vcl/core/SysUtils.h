#pragma once

#include <exception>
#include <string>
#include <string_view>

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

// An ASCII letter in the other case; any other character as it is (a UTF-8
// byte of a longer character too).
constexpr char32_t AsciiUpper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The decimal text of a number, without the C library's printf, which
// would more than double the size of a small program.
std::string IntToStr(long long value);

// The application title for an executable's path: the file name without
// its directory, cut at its first full stop, first character as it is and
// the others in lower case.
std::string ApplicationTitle(std::string_view path);

// An error's text as the error box shows it: a full stop added when the last
// character's code is above the full stop's.
std::string ErrorBoxText(std::string_view message);
