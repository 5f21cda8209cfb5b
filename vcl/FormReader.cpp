/*
 * Builds a form's components from its text description. ReadForm runs a Reader, which pulls tokens
 * from a Lexer one at a time and descends recursively through the nested objects. Components come
 * from the class registry, are owned by the root and are stored in its published fields; values
 * reach them through their property tables. Whatever is wrong in the text ends the reading with an
 * EReadError that carries line, column and offending text. Loaded is called once the whole
 * description has been read.
 */
#include "vcl/FormReader.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vcl/SysUtils.h"

namespace {

std::string MakeMessage(std::string_view source, int line, int column, const std::string& text,
                        std::string_view problem) {
  std::string message(source);
  message += ':';
  message += IntToStr(line);
  message += ':';
  message += IntToStr(column);
  message += ": ";
  message += problem;
  message += " '";
  message += text;
  message += '\'';
  return message;
}

}  // namespace

// The base is initialized first, so MakeMessage still sees the text before FText takes it over.
EReadError::EReadError(std::string_view source, int line, int column, std::string text,
                       std::string_view problem)
    : Exception(MakeMessage(source, line, column, text, problem)),
      FLine(line),
      FColumn(column),
      FText(std::move(text)) {}

namespace {

// Objects nested deeper than this are an error, so that the reader's
// recursion stays shallow whatever the input.
constexpr int MaxDepth = MaxFormNesting;

// Keywords have no kind of their own: object, end, True and False arrive as Identifier, and the
// reader tells them apart by their text.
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

// Plain ASCII ranges, independent of the locale; a byte of a multibyte character is neither letter
// nor digit.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierChar(char c) { return IsLetter(c) || IsDigit(c); }
// Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
// numbers.
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Ignores case for ASCII letters alone; other bytes must match exactly.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t Utf8Length(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char lead = Byte(text[0]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // The two-byte range starts at C2 because C0 and C1 could only begin overlong forms.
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
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    code = (code << 6) | (next & 0x3Fu);
  }
  // The bit pattern alone is not enough. E0 80 80 yields 0, an overlong form; ED A0 80 yields
  // 0xD800, a surrogate; F4 90 80 80 yields 0x110000, past the last code point.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// A character that cannot start a token, as an error shows it: itself when
// printable (a whole UTF-8 character), else its byte value as \xNN.
std::string CharacterText(std::string_view rest, std::size_t& length) {
  // The rest must not be empty, since its first byte is read without a check.
  unsigned char c = Byte(rest[0]);
  if (c >= 0x20 && c < 0x7F) {
    length = 1;
    return std::string(rest.substr(0, 1));
  }
  length = Utf8Length(rest);
  if (length > 0) return std::string(rest.substr(0, length));
  length = 1;
  static constexpr char Hex[] = "0123456789ABCDEF";
  // The two hex digits are the byte's high and low halves, so a lone byte 0xC3 shows as \xC3.
  return std::string{'\\', 'x', Hex[c >> 4], Hex[c & 0xFu]};
}

// Cuts the description into tokens on demand, keeping just the current position. Token texts are
// views into the description, which must therefore outlive them.
class Lexer {
 public:
  Lexer(std::string_view text, std::string_view source) : FText(text), FSource(source) {
    // FColumn stays at 1, so the mark does not shift the columns reported for the first line.
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;  // a byte order mark
  }

  // Returns the next token, placed at its first character after the white space. Once the input is
  // used up, further calls keep returning EndOfInput.
  Token Next() {
    SkipSpace();
    Token token;
    token.Line = FLine;
    token.Column = FColumn;
    if (FPos >= FText.size()) {
      token.Kind = TokenKind::EndOfInput;
      token.Text = FText.substr(FText.size());
      return token;
    }
    std::size_t start = FPos;
    char c = FText[FPos];
    if (IsLetter(c)) {
      while (FPos < FText.size() && IsIdentifierChar(FText[FPos])) Step();
      token.Kind = TokenKind::Identifier;
    } else if (IsDigit(c) || (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
      Step();
      while (FPos < FText.size() && IsDigit(FText[FPos])) Step();
      // Takes in the rest of the word, so that "12ab" is reported whole and not split into the
      // number 12 and an identifier ab.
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
      // Takes the single character of a punctuation token; the other branches have already moved
      // past theirs.
      Step();
    }
    token.Text = FText.substr(start, FPos - start);
    return token;
  }

 private:
  [[noreturn]] void Fail(const Token& at, std::string text, std::string_view problem) const {
    throw EReadError(FSource, at.Line, at.Column, std::move(text), problem);
  }

  // Moves past one byte; a column is one character, so the continuation
  // bytes of a UTF-8 character do not count.
  void Step() {
    char c = FText[FPos++];
    if (c == '\n') {
      ++FLine;
      FColumn = 1;
    } else if ((Byte(c) & 0xC0u) != 0x80u) {
      ++FColumn;
    }
  }

  void SkipSpace() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      Step();
    }
  }

  // 'text', a quote doubled inside standing for one; on one line.
  void ReadString(Token& token) {
    std::size_t start = FPos;
    Step();
    while (true) {
      // Tested before the character is read, so the access below stays in range. The error points
      // at the opening quote and shows the text up to the line's end.
      if (FPos >= FText.size() || FText[FPos] == '\r' || FText[FPos] == '\n') {
        Fail(token, std::string(FText.substr(start, FPos - start)), "unterminated string");
      }
      char c = FText[FPos];
      if (c == '\'') {
        Step();
        // A quote ends the string unless another follows at once: in 'It''s' the second and third
        // quotes are a pair, and the fourth closes.
        if (FPos < FText.size() && FText[FPos] == '\'') {
          Step();
          continue;
        }
        break;
      }
      if ((Byte(c) < 0x20 && c != '\t') || Byte(c) == 0x7F) {
        // Points at the bad character itself, not at the start of the string.
        Token at{TokenKind::String, {}, FLine, FColumn};
        std::size_t length = 0;
        Fail(at, CharacterText(FText.substr(FPos), length), "invalid character in string");
      }
      Step();
    }
    token.Kind = TokenKind::String;
  }

  std::string_view FText;
  std::string_view FSource;
  std::size_t FPos = 0;
  int FLine = 1;
  int FColumn = 1;
};

// A property value as written, before it meets its property.
struct Value {
  TokenKind Kind = TokenKind::EndOfInput;  // Integer, String, Identifier or Open (a set)
  Token At;                                // its first token, with the whole value as text
  std::int32_t Integer = 0;
  std::string String;
  std::vector<std::string> Elements;
};

// Recursive descent with one token of lookahead: FToken is the token not yet consumed, and each
// reading method leaves it on the first token after its own part.
class Reader {
 public:
  Reader(std::string_view description, std::string_view source, TComponent& root,
         const TPublishedMembers& members)
      : FLexer(description, source), FSource(source), FRoot(root), FMembers(members) {}

  void Read() {
    Advance();
    if (FToken.Kind == TokenKind::EndOfInput) Fail(FToken, "empty form description");
    if (!IsKeyword("object")) Fail(FToken, "expected 'object' but found");
    ReadObject(nullptr, 1);
    if (FToken.Kind != TokenKind::EndOfInput) Fail(FToken, "text after the final 'end'");
    // Waits until the whole text has been read, so Loaded finds the properties and fields set.
    // Components come in the order of their creation, an outer one before those nested in it, and
    // the root last.
    for (TComponent* component : FCreated) component->Loaded();
    FRoot.Loaded();
  }

 private:
  [[noreturn]] void Fail(const Token& at, std::string_view problem) const {
    throw EReadError(FSource, at.Line, at.Column, std::string(at.Text), problem);
  }

  void Advance() { FToken = FLexer.Next(); }

  // Keywords match in any case, whereas FindField and FindMethod compare names exactly.
  bool IsKeyword(std::string_view keyword) const {
    return FToken.Kind == TokenKind::Identifier && SameText(FToken.Text, keyword);
  }

  // Returns the token it consumed, so that the caller can still name its text and place in a later
  // error.
  Token Expect(TokenKind kind, std::string_view problem) {
    if (FToken.Kind != kind) Fail(FToken, problem);
    Token token = FToken;
    Advance();
    return token;
  }

  const TPublishedField* FindField(std::string_view name) const {
    for (const TPublishedField& field : FMembers.Fields) {
      if (field.Name == name) return &field;
    }
    return nullptr;
  }

  const TPublishedMethod* FindMethod(std::string_view name) const {
    for (const TPublishedMethod& method : FMembers.Methods) {
      if (method.Name == name) return &method;
    }
    return nullptr;
  }

  // object Name: ClassName, its properties and nested objects, end. The
  // current token is the keyword object; parent is null for the root.
  void ReadObject(TComponent* parent, int depth) {
    // The root has depth 1, so exactly MaxDepth levels are accepted. The check comes before
    // anything is created for the level that is too deep.
    if (depth > MaxDepth) Fail(FToken, "nesting deeper than " + IntToStr(MaxDepth) + " levels at");
    Advance();
    Token name = Expect(TokenKind::Identifier, "expected a component name but found");
    Expect(TokenKind::Colon, "expected ':' but found");
    Token className = Expect(TokenKind::Identifier, "expected a class name but found");

    TComponent* component = nullptr;
    const TPublishedField* field = nullptr;
    if (parent == nullptr) {
      // The root already exists, so its class is only compared with the expected one and nothing
      // is created.
      if (className.Text != FMembers.ClassName) {
        Fail(className, "expected class " + std::string(FMembers.ClassName) + " but found");
      }
      component = &FRoot;
      component->SetName(std::string(name.Text));
    } else {
      // Looking in the root is enough, however deep the object is nested, because the root owns
      // every component created here.
      if (FRoot.FindComponent(name.Text) != nullptr) Fail(name, "duplicate component name");
      field = FindField(name.Text);
      if (field == nullptr) Fail(name, "unknown field");
      TComponentFactory factory = FindClass(className.Text);
      if (factory == nullptr) Fail(className, "unknown class");
      // Owned by root from here on: whatever fails later, root destroys it.
      component = factory(&FRoot);
      if (component == nullptr) Fail(className, "cannot create an object of class");
      if (component->Owner() != &FRoot) {
        // A factory that dropped its owner: free what nobody owns.
        if (component->Owner() == nullptr) delete component;
        Fail(className, "created without the form as owner by class");
      }
      // Noted before the nested objects are read, which puts an outer component ahead of its inner
      // ones for Loaded.
      FCreated.push_back(component);
      component->SetName(std::string(name.Text));
      component->SetParentComponent(parent);
    }

    while (true) {
      if (FToken.Kind == TokenKind::EndOfInput) Fail(FToken, "missing 'end' at end of input");
      // Both keywords are identifiers too, so they must be tested before the property branch,
      // which would otherwise take them for property names.
      if (IsKeyword("end")) {
        Advance();
        break;
      }
      if (IsKeyword("object")) {
        ReadObject(component, depth + 1);
      } else if (FToken.Kind == TokenKind::Identifier) {
        ReadProperty(*component);
      } else {
        Fail(FToken, "expected a property, 'object' or 'end' but found");
      }
    }

    // Comes after the object's own end, so fields of nested objects are filled before that of the
    // outer one. A component that does not fit its field is an error, but the root still owns it.
    if (field != nullptr && !field->Assign(FRoot, *component)) {
      Fail(className, "field " + std::string(field->Name) + " of class " +
                          std::string(field->ClassName) + " cannot hold class");
    }
  }

  // Name = value, the name dotted through object properties.
  void ReadProperty(TPersistent& object) {
    TPersistent* target = &object;
    // A copy, because Advance overwrites FToken while errors still need this part's text and
    // place.
    Token part = FToken;
    std::string path(part.Text);
    Advance();
    const TPropertyInfo* info = target->FindProperty(part.Text);
    if (info == nullptr) Fail(part, "unknown property");
    while (FToken.Kind == TokenKind::Dot) {
      Advance();
      // For Outer.Inner = 8, Outer must be an object property: its getter gives the object in
      // which Inner is then looked up. With a plain Outer the error names Outer.
      auto* get = std::get_if<TPropertyInfo::GetObject>(&info->Access);
      if (get == nullptr) Fail(part, "not an object property");
      target = &(*get)(*target);
      part = Expect(TokenKind::Identifier, "expected a property name but found");
      path += '.';
      path += part.Text;
      info = target->FindProperty(part.Text);
      if (info == nullptr) Fail(part, "unknown property");
    }
    Expect(TokenKind::Equals, "expected '=' but found");
    // The name may not stop at an object property, which has parts to set but takes no value
    // itself.
    if (std::holds_alternative<TPropertyInfo::GetObject>(info->Access)) {
      Fail(part, "cannot assign a value to the object property");
    }
    Value value = ReadValue();
    Apply(*target, *info, path, value);
  }

  // Reads by the form of the text alone, without knowing the property; Apply decides whether the
  // kind fits.
  Value ReadValue() {
    Value value;
    value.At = FToken;
    value.Kind = FToken.Kind;
    switch (FToken.Kind) {
      case TokenKind::Integer: {
        std::string_view text = FToken.Text;
        bool negative = text[0] == '-';
        if (negative) text.remove_prefix(1);
        std::int64_t magnitude = 0;
        // The limit is 2147483648, one more than the largest 32-bit value, because -2147483648 is
        // valid while 2147483648 without a sign is not.
        const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        for (char c : text) {
          magnitude = magnitude * 10 + (c - '0');
          // Stops long inputs early: the magnitude is at most the limit before a step, so times
          // ten plus a digit it fits easily in 64 bits.
          if (magnitude > limit) break;
        }
        if (magnitude > limit || (!negative && magnitude == limit)) {
          Fail(FToken, "integer out of range");
        }
        value.Integer = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        Advance();
        break;
      }
      case TokenKind::String: {
        // The lexer has made sure that both outer quotes are there.
        std::string_view text = FToken.Text.substr(1, FToken.Text.size() - 2);
        for (std::size_t i = 0; i < text.size(); ++i) {
          value.String += text[i];
          // Inside the string quotes come only in pairs, so the first is kept and the second
          // skipped: It''s becomes It's.
          if (text[i] == '\'') ++i;  // the doubled quote
        }
        Advance();
        break;
      }
      case TokenKind::Identifier:
        Advance();
        break;
      case TokenKind::Open: {
        Advance();
        // An empty set [] is valid; a comma before the closing bracket is not, as an element must
        // follow it.
        if (FToken.Kind != TokenKind::Close) {
          while (true) {
            Token element = Expect(TokenKind::Identifier, "expected a set element but found");
            value.Elements.emplace_back(element.Text);
            if (FToken.Kind == TokenKind::Close) break;
            Expect(TokenKind::Comma, "expected ',' or ']' but found");
          }
        }
        // Widens the text from the opening bracket to the closing one, so that errors show the
        // whole set. It must happen before Advance, while FToken is still the closing bracket;
        // both views lie in the same description.
        const char* first = value.At.Text.data();
        value.At.Text = std::string_view(
            first, static_cast<std::size_t>(FToken.Text.data() + FToken.Text.size() - first));
        Advance();
        break;
      }
      default:
        Fail(FToken, "expected a value but found");
    }
    return value;
  }

  // The kind of setter held by the property decides which kind of value is accepted and how it is
  // passed.
  void Apply(TPersistent& target, const TPropertyInfo& info, const std::string& path,
             const Value& value) {
    try {
      std::visit(
          [&](auto setter) {
            using Setter = decltype(setter);
            if constexpr (std::is_same_v<Setter, TPropertyInfo::SetInteger>) {
              if (value.Kind != TokenKind::Integer) Mismatch(value, "an integer", path);
              setter(target, value.Integer);
            } else if constexpr (std::is_same_v<Setter, TPropertyInfo::SetString>) {
              if (value.Kind != TokenKind::String) Mismatch(value, "a string", path);
              setter(target, value.String);
            } else if constexpr (std::is_same_v<Setter, TPropertyInfo::SetBoolean>) {
              bool isTrue = value.Kind == TokenKind::Identifier && SameText(value.At.Text, "True");
              // Two tests instead of one, so that another word such as Yes is refused and not
              // taken for False.
              bool isFalse =
                  value.Kind == TokenKind::Identifier && SameText(value.At.Text, "False");
              if (!isTrue && !isFalse) Mismatch(value, "True or False", path);
              setter(target, isTrue);
            } else if constexpr (std::is_same_v<Setter, TPropertyInfo::SetIdentifier>) {
              if (value.Kind != TokenKind::Identifier) Mismatch(value, "an identifier", path);
              setter(target, value.At.Text);
            } else if constexpr (std::is_same_v<Setter, TPropertyInfo::SetSet>) {
              if (value.Kind != TokenKind::Open) Mismatch(value, "a set", path);
              setter(target, std::span<const std::string>(value.Elements));
            } else if constexpr (std::is_same_v<Setter, TPropertyInfo::SetEvent>) {
              if (value.Kind != TokenKind::Identifier) Mismatch(value, "a method name", path);
              const TPublishedMethod* method = FindMethod(value.At.Text);
              if (method == nullptr) Fail(value.At, "unknown method");
              // Handlers are bound to the root, even when the event belongs to a nested component.
              setter(target, method->Bind(FRoot));
            } else {
              // ReadProperty has already turned object properties away; the visit still needs a
              // branch for them.
              Fail(value.At, "cannot assign a value to the object property");
            }
          },
          info.Access);
    } catch (const EConvertError& error) {
      std::string problem = "invalid value for " + path;
      if (!error.Message().empty()) problem += " (" + error.Message() + ")";
      Fail(value.At, problem);
    }
  }

  [[noreturn]] void Mismatch(const Value& value, std::string_view expected,
                             const std::string& path) const {
    Fail(value.At, "expected " + std::string(expected) + " for " + path + " but found");
  }

  Lexer FLexer;
  std::string_view FSource;
  TComponent& FRoot;
  const TPublishedMembers& FMembers;
  Token FToken;
  // Not owning: the root deletes these components, also when reading fails halfway.
  std::vector<TComponent*> FCreated;
};

}  // namespace

// The source serves error messages only. After an error the root keeps the components created so
// far, and a syntax error means that Loaded was called on none of them.
void ReadForm(std::string_view description, std::string_view source, TComponent& root,
              const TPublishedMembers& members) {
  Reader(description, source, root, members).Read();
}
