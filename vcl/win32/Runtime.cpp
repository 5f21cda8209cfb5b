// The C++ runtime's error paths, kept small. Linked statically, the
// runtime's own versions of these functions bring in stdio, a demangler and
// a second std::string: more than half of a program this size. Ours raise
// the library's Exception, which the application object shows like any
// other, or the runtime's own small exception types.
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

#include "vcl/SysUtils.h"

namespace {

// The runtime's messages take only %s, %zu, %lu, %u, %d and %%: enough of
// printf for them, without printf.
std::string Format(const char* format, va_list arguments) {
  std::string text;
  for (const char* c = format; *c; ++c) {
    if (*c != '%') {
      text += *c;
      continue;
    }
    ++c;
    while (*c == 'z' || *c == 'l') ++c;
    switch (*c) {
      case 's':
        text += va_arg(arguments, const char*);
        break;
      case 'u':
        text += IntToStr(static_cast<long long>(va_arg(arguments, unsigned long)));
        break;
      case 'd':
        text += IntToStr(va_arg(arguments, int));
        break;
      case '%':
        text += '%';
        break;
      case '\0':
        return text;
      default:
        text += '%';
        text += *c;
    }
  }
  return text;
}

}  // namespace

// For an exception that nothing caught: the runtime's handler would print
// it; there is no console to print to.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// What the standard containers and strings call to raise their errors.
namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw Exception(what); }
void __throw_domain_error(const char* what) { throw Exception(what); }
void __throw_invalid_argument(const char* what) { throw Exception(what); }
void __throw_length_error(const char* what) { throw Exception(what); }
void __throw_out_of_range(const char* what) { throw Exception(what); }
void __throw_out_of_range_fmt(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = Format(format, arguments);
  va_end(arguments);
  throw Exception(std::move(text));
}
void __throw_runtime_error(const char* what) { throw Exception(what); }
void __throw_range_error(const char* what) { throw Exception(what); }
void __throw_overflow_error(const char* what) { throw Exception(what); }
void __throw_underflow_error(const char* what) { throw Exception(what); }
}  // namespace std
