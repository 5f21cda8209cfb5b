/*
 * Cuts a form description into tokens, one for each call of Next, without copying: a token's Text
 * is a view into the description, which must therefore outlive it. Next skips white space, notes
 * the line and column where the token starts and chooses its kind by the first character. After
 * the constructor, the position moves only through Step, which keeps FPos, FLine and FColumn in
 * agreement. Input that forms no token ends in Fail, which throws EReadError. At the end of the
 * text every further call gives EndOfInput again.
 */
#include "vcl/core/FormLexer.h"

#include <cstdint>

#include "vcl/core/SysUtils.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsLetter(c) || IsDigit(c); }
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t Utf8Length(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char lead = Byte(text[0]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // The lead byte gives the length and the top bits of the code. C0 and C1 could only begin
  // overlong forms, and F5 upwards would pass 0x10FFFF, so none of them is accepted.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = Byte(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: C3 A9 starts with code 3 and ends as 3 * 64 + 0x29 =
    // 0xE9.
    code = (code << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and codes past the end of Unicode are refused although their bytes
  // have the right shape: E0 80 80 decodes to 0, which is below 0x800.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// A character that cannot start a token, as an error shows it: itself when
// printable (a whole UTF-8 character), else its byte value as \xNN.
std::string CharacterText(std::string_view rest, std::size_t& length) {
  // The rest must not be empty; both callers have checked that a byte is left.
  unsigned char c = Byte(rest[0]);
  if (c >= 0x20 && c < 0x7F) {
    length = 1;
    return std::string(rest.substr(0, 1));
  }
  length = Utf8Length(rest);
  if (length > 0) return std::string(rest.substr(0, length));
  length = 1;
  static constexpr char Hex[] = "0123456789ABCDEF";
  return std::string{'\\', 'x', Hex[c >> 4], Hex[c & 0xFu]};
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

TFormLexer::TFormLexer(std::string_view text, std::string_view source)
    : FText(text), FSource(source) {
  // The mark is skipped without Step, so the first visible character is still in column 1.
  if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;  // a byte order mark
}

Token TFormLexer::Next() {
  SkipSpace();
  Token token;
  token.Line = FLine;
  token.Column = FColumn;
  if (FPos >= FText.size()) {
    token.Kind = TokenKind::EndOfInput;
    // An empty view at the end of the description rather than a default one, so its data pointer
    // still points into the text.
    token.Text = FText.substr(FText.size());
    return token;
  }
  std::size_t start = FPos;
  char c = FText[FPos];
  if (IsLetter(c)) {
    while (FPos < FText.size() && IsIdentifierChar(FText[FPos])) Step();
    token.Kind = TokenKind::Identifier;
  } else if (IsDigit(c) || (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
    // Takes the minus sign or the first digit; a minus gets here only with a digit right after it.
    Step();
    while (FPos < FText.size() && IsDigit(FText[FPos])) Step();
    // A number running into letters is taken whole for the message: 12ab is one invalid number,
    // not 12 followed by ab.
    if (FPos < FText.size() && IsIdentifierChar(FText[FPos])) {
      while (FPos < FText.size() && IsIdentifierChar(FText[FPos])) Step();
      Fail(token, std::string(FText.substr(start, FPos - start)), "invalid number");
    }
    token.Kind = TokenKind::Integer;
  } else if (c == '\'') {
    ReadString(token);
  } else {
    switch (c) {
      case ':':
        token.Kind = TokenKind::Colon;
        break;
      case '=':
        token.Kind = TokenKind::Equals;
        break;
      case '.':
        token.Kind = TokenKind::Dot;
        break;
      case ',':
        token.Kind = TokenKind::Comma;
        break;
      case '[':
        token.Kind = TokenKind::Open;
        break;
      case ']':
        token.Kind = TokenKind::Close;
        break;
      default: {
        std::size_t length = 0;
        std::string text = CharacterText(FText.substr(FPos), length);
        Fail(token, std::move(text), "invalid character");
      }
    }
    Step();
  }
  token.Text = FText.substr(start, FPos - start);
  return token;
}

void TFormLexer::Fail(const Token& at, std::string text, std::string_view problem) const {
  throw EReadError(FSource, at.Line, at.Column, std::move(text), problem);
}

// Moves past one byte; a column is one character, so the continuation
// bytes of a UTF-8 character do not count.
void TFormLexer::Step() {
  char c = FText[FPos++];
  if (c == '\n') {
    ++FLine;
    FColumn = 1;
  } else if ((Byte(c) & 0xC0u) != 0x80u) {
    ++FColumn;
  }
}

void TFormLexer::SkipSpace() {
  while (FPos < FText.size()) {
    char c = FText[FPos];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    Step();
  }
}

// 'text', a quote doubled inside standing for one; on one line.
void TFormLexer::ReadString(Token& token) {
  std::size_t start = FPos;
  Step();
  while (true) {
    // A string may not cross a line end, so a forgotten quote is reported on its own line, at the
    // opening quote.
    if (FPos >= FText.size() || FText[FPos] == '\r' || FText[FPos] == '\n') {
      Fail(token, std::string(FText.substr(start, FPos - start)), "unterminated string");
    }
    char c = FText[FPos];
    if (c == '\'') {
      Step();
      // Two quotes in a row stay inside the string, and both remain in the token's text: 'it''s'
      // is one token of seven characters. A quote followed by anything else closes it.
      if (FPos < FText.size() && FText[FPos] == '\'') {
        Step();
        continue;
      }
      break;
    }
    if ((Byte(c) < 0x20 && c != '\t') || Byte(c) == 0x7F) {
      // The error points at the bad character itself, not at the start of the string.
      Token at{TokenKind::String, {}, FLine, FColumn};
      std::size_t length = 0;
      Fail(at, CharacterText(FText.substr(FPos), length), "invalid character in string");
    }
    Step();
  }
  token.Kind = TokenKind::String;
}
