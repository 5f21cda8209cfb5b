#pragma once

#include <string>
#include <string_view>

#include "vcl/core/Classes.h"
#include "vcl/core/SysUtils.h"

// A form description that cannot be read: where, and the text found there.
class EReadError : public Exception {
 public:
  EReadError(std::string_view source, int line, int column, std::string text,
             std::string_view problem);
  int Line() const { return FLine; }
  int Column() const { return FColumn; }
  const std::string& Text() const { return FText; }

 private:
  int FLine;
  int FColumn;
  std::string FText;
};

// The deepest nesting of objects that a description may have, the root
// counting as one; deeper is an error, so that no input exhausts the stack.
inline constexpr int MaxFormNesting = 64;

// Reads a form description into root: creates each nested component by its
// registered class name, owned by root; sets the properties; stores each
// component in the published field of its name and binds each event to the
// published method of its name; then calls Loaded on every component. The
// outermost object must be of class members.ClassName. Any fault raises
// EReadError naming source, line, column and the offending text.
// The text is the token as written (a string with its quotes, a set from
// '[' to ']'), empty at the end of input; a character that starts no token
// is shown as itself when printable, else as \xNN. Lines and columns count
// from 1, a column being one character (UTF-8). The message reads
// "<source>:<line>:<column>: <problem> '<text>'". On error the components
// already created stay owned by root, which destroys them; Loaded is not
// called.
void ReadForm(std::string_view description, std::string_view source, TComponent& root,
              const TPublishedMembers& members);
