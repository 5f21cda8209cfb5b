#pragma once

#include <string>
#include <string_view>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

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

// Reads a form description into root: creates each nested component by its
// registered class name, owned by root; sets the properties; stores each
// component in the published field of its name and binds each event to the
// published method of its name; then calls Loaded on every component. The
// outermost object must be of class members.ClassName. Any fault raises
// EReadError naming source, line, column and the offending text.
void ReadForm(std::string_view description, std::string_view source, TComponent& root,
              const TPublishedMembers& members);
