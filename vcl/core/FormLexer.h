#pragma once

// The tokens of a form description, for the form reader. Every fault raises
// EReadError with the line and column where it is.

#include <cstddef>
#include <string>
#include <string_view>

#include "vcl/core/FormReader.h"

enum class TokenKind {
  EndOfInput,
  Identifier,
  Integer,
  String,
  Colon,
  Equals,
  Dot,
  Comma,
  Open,
  Close
};

struct Token {
  TokenKind Kind = TokenKind::EndOfInput;
  std::string_view Text;  // as written in the description
  int Line = 1;
  int Column = 1;
};

// Identifiers and keywords compare without regard to ASCII case.
bool SameText(std::string_view a, std::string_view b);

class TFormLexer {
 public:
  TFormLexer(std::string_view text, std::string_view source);

  Token Next();

 private:
  [[noreturn]] void Fail(const Token& at, std::string text, std::string_view problem) const;
  void Step();
  void SkipSpace();
  void ReadString(Token& token);

  std::string_view FText;
  std::string_view FSource;
  std::size_t FPos = 0;
  int FLine = 1;
  int FColumn = 1;
};
