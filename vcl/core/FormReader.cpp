/*
 * Reads a form description by recursive descent, with one token of lookahead in FToken. ReadObject
 * creates each nested component and hands its lines to ReadProperty, which finds the property,
 * reads a Value and lets Apply call the setter that fits. References to other components are only
 * collected on the way, because their targets may come later in the text. Once the whole text has
 * been parsed, Read resolves them and then calls Loaded on the components. Faults found here and
 * EConvertErrors raised by setters both surface as EReadError with a position.
 */
#include "vcl/core/FormReader.h"

#include <cassert>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vcl/core/FormLexer.h"
#include "vcl/core/SysUtils.h"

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

// The base class is initialized before the members, so the message is built while text is still
// intact; only then is it moved into FText.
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

// A property value as written, before it meets its property.
struct Value {
  TokenKind Kind = TokenKind::EndOfInput;  // Integer, String, Identifier or Open (a set)
  // For a set, ReadValue widens this text to reach from '[' to ']'; other values are a single
  // token already.
  Token At;                                // its first token, with the whole value as text
  std::int32_t Integer = 0;
  std::string String;
  std::vector<std::string> Elements;
};

// A property naming a component, as written.
struct Reference {
  // Not owned. The target belongs to the form being read and has to stay alive until Resolve runs.
  TPersistent* Target;
  TPropertyInfo::SetReference Set;
  std::string Path;
  Token At;
};

// Serves a single read: the lexer, the created components and the pending references all belong to
// one description.
class Reader {
 public:
  Reader(std::string_view description, std::string_view source, TComponent& root,
         const TPublishedMembers& members)
      : FLexer(description, source), FSource(source), FRoot(root), FMembers(members) {}

  // The order matters: Loaded may count on every property and reference being set, so it comes
  // last, and text after the final 'end' is refused before any reference is resolved.
  void Read() {
    Advance();
    if (FToken.Kind == TokenKind::EndOfInput) Fail(FToken, "empty form description");
    if (!IsKeyword("object")) Fail(FToken, "expected 'object' but found");
    ReadObject(nullptr, 1);
    if (FToken.Kind != TokenKind::EndOfInput) Fail(FToken, "text after the final 'end'");
    for (const Reference& reference : FReferences) Resolve(reference);
    // Components are told in the order of their creation, so a parent comes before the objects
    // nested in it, and the root comes after them all.
    for (TComponent* component : FCreated) component->Loaded();
    FRoot.Loaded();
  }

 private:
  [[noreturn]] void Fail(const Token& at, std::string_view problem) const {
    throw EReadError(FSource, at.Line, at.Column, std::string(at.Text), problem);
  }

  void Advance() { FToken = FLexer.Next(); }

  bool IsKeyword(std::string_view keyword) const {
    return FToken.Kind == TokenKind::Identifier && SameText(FToken.Text, keyword);
  }

  // Returns a copy, since Advance overwrites FToken with the token that follows.
  Token Expect(TokenKind kind, std::string_view problem) {
    if (FToken.Kind != kind) Fail(FToken, problem);
    Token token = FToken;
    Advance();
    return token;
  }

  // Names of fields must match exactly, case included, unlike keywords, which go through SameText.
  // FindMethod compares in the same way.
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
    // The root is read at depth 1, so with a limit of 64 the 64th level is still accepted and the
    // 65th fails before anything is created for it.
    if (depth > MaxDepth) Fail(FToken, "nesting deeper than " + IntToStr(MaxDepth) + " levels at");
    Advance();
    Token name = Expect(TokenKind::Identifier, "expected a component name but found");
    Expect(TokenKind::Colon, "expected ':' but found");
    Token className = Expect(TokenKind::Identifier, "expected a class name but found");

    TComponent* component = nullptr;
    const TPublishedField* field = nullptr;
    if (parent == nullptr) {
      // The root already exists, so its class is only checked against the published one; nothing
      // is created for it.
      if (className.Text != FMembers.ClassName) {
        Fail(className, "expected class " + std::string(FMembers.ClassName) + " but found");
      }
      component = &FRoot;
      component->SetName(std::string(name.Text));
    } else {
      // Checked before the component is created and named, so the only match can be an earlier
      // component. All names share one space, however deeply the objects are nested.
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
      // Recorded before its nested objects are read, which gives the parent-first order that Read
      // uses for Loaded.
      FCreated.push_back(component);
      component->SetName(std::string(name.Text));
      // The parent is set before any property is read, so the setters already run on a component
      // in its place.
      component->SetParentComponent(parent);
    }

    while (true) {
      // Tested first so that a missing 'end' gets its own message instead of the general one
      // below.
      if (FToken.Kind == TokenKind::EndOfInput) Fail(FToken, "missing 'end' at end of input");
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

    // The published field is filled only after the object's own 'end', with its properties and
    // nested objects read. Assign returns false when the component does not fit the field's class;
    // the root has no field.
    if (field != nullptr && !field->Assign(FRoot, *component)) {
      Fail(className, "field " + std::string(field->Name) + " of class " +
                          std::string(field->ClassName) + " cannot hold class");
    }
  }

  // Name = value, the name dotted through object properties.
  void ReadProperty(TPersistent& object) {
    // Target and info move together along the dotted name. For Font.Size, Font is looked up in the
    // component, its getter yields the font object, and Size is then looked up in that object. The
    // path collects the full name for messages.
    TPersistent* target = &object;
    Token part = FToken;
    std::string path(part.Text);
    Advance();
    const TPropertyInfo* info = target->FindProperty(part.Text);
    if (info == nullptr) Fail(part, "unknown property");
    while (FToken.Kind == TokenKind::Dot) {
      Advance();
      auto* get = std::get_if<TPropertyInfo::GetObject>(&info->Access);
      // Here part is still the name before the dot, so the error points at the property that has
      // nothing inside it.
      if (get == nullptr) Fail(part, "not an object property");
      target = &(*get)(*target);
      part = Expect(TokenKind::Identifier, "expected a property name but found");
      path += '.';
      path += part.Text;
      info = target->FindProperty(part.Text);
      if (info == nullptr) Fail(part, "unknown property");
    }
    Expect(TokenKind::Equals, "expected '=' but found");
    // An object property can only be passed through on the way to one of its own. Refusing it
    // here, before the value is read, is what Apply relies on in its last branch.
    if (std::holds_alternative<TPropertyInfo::GetObject>(info->Access)) {
      Fail(part, "cannot assign a value to the object property");
    }
    Value value = ReadValue();
    Apply(*target, *info, path, value);
  }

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
        // The limit is 2147483648, one more than the largest positive value, because the magnitude
        // of the smallest negative number needs it: -2147483648 is accepted, 2147483648 is not.
        const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        for (char c : text) {
          magnitude = magnitude * 10 + (c - '0');
          // Stopping at once keeps the 64-bit sum from overflowing however many digits follow:
          // before each step the magnitude is at most the limit, so ten times that plus 9 still
          // fits.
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
        // Drops the outer quotes. The lexer ends a string token only at its closing quote, so
        // there are at least two characters.
        std::string_view text = FToken.Text.substr(1, FToken.Text.size() - 2);
        for (std::size_t i = 0; i < text.size(); ++i) {
          value.String += text[i];
          // The lexer lets a quote inside a string through only as a pair, so the second can be
          // skipped unseen: 'it''s' becomes it's.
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
        // An empty set, [], is valid. After a comma another element is required, so [a,] fails at
        // the closing bracket.
        if (FToken.Kind != TokenKind::Close) {
          while (true) {
            Token element = Expect(TokenKind::Identifier, "expected a set element but found");
            value.Elements.emplace_back(element.Text);
            if (FToken.Kind == TokenKind::Close) break;
            Expect(TokenKind::Comma, "expected ',' or ']' but found");
          }
        }
        const char* first = value.At.Text.data();
        // Both tokens are views into the same description, so the distance between their pointers
        // is meaningful. This has to happen before Advance, while FToken is still the closing
        // bracket.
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

  void Apply(TPersistent& target, const TPropertyInfo& info, const std::string& path,
             const Value& value) {
    try {
      // The type of setter held in Access decides which kind of value is acceptable; the value is
      // checked against it before the setter is called.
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
              // The words compare without regard to case, so true and TRUE count as True. Other
              // identifiers, and numbers such as 1, are a mismatch.
              bool isTrue = value.Kind == TokenKind::Identifier && SameText(value.At.Text, "True");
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
              // The method is bound to the root form, not to the component that raises the event.
              setter(target, method->Bind(FRoot));
            } else if constexpr (std::is_same_v<Setter, TPropertyInfo::SetReference>) {
              if (value.Kind != TokenKind::Identifier) Mismatch(value, "a component name", path);
              // It may name a component further down: set once all exist.
              FReferences.push_back({&target, setter, path, value.At});
            } else {
              static_assert(std::is_same_v<Setter, TPropertyInfo::GetObject>);
              assert(false && "an object property is refused before its value is read");
            }
          },
          info.Access);
    } catch (const EConvertError& error) {
      // A setter knows the value but not its place in the text, so its EConvertError is turned
      // into an EReadError here. The errors that Fail and Mismatch throw inside the block are not
      // EConvertErrors and pass through unchanged.
      std::string problem = "invalid value for " + path;
      if (!error.Message().empty()) problem += " (" + error.Message() + ")";
      Fail(value.At, problem);
    }
  }

  // Runs after the whole text has been parsed, so a component declared below the reference is
  // found too. The position kept in At lets a late failure still point at the line where the name
  // was written.
  void Resolve(const Reference& reference) {
    TComponent* component = FRoot.FindComponent(reference.At.Text);
    if (component == nullptr) Fail(reference.At, "unknown component");
    try {
      reference.Set(*reference.Target, component);
    } catch (const EConvertError& error) {
      Fail(reference.At, "invalid value for " + reference.Path + " (" + error.Message() + ")");
    }
  }

  [[noreturn]] void Mismatch(const Value& value, std::string_view expected,
                             const std::string& path) const {
    Fail(value.At, "expected " + std::string(expected) + " for " + path + " but found");
  }

  // The lexer and the tokens hold views into the caller's description and source, which must stay
  // valid until Read returns.
  TFormLexer FLexer;
  std::string_view FSource;
  TComponent& FRoot;
  const TPublishedMembers& FMembers;
  Token FToken;
  std::vector<TComponent*> FCreated;
  std::vector<Reference> FReferences;
};

}  // namespace

void ReadForm(std::string_view description, std::string_view source, TComponent& root,
              const TPublishedMembers& members) {
  Reader(description, source, root, members).Read();
}
