// The C++ runtime's error paths, kept small. Linked statically, the
// runtime's own versions of these functions bring in stdio, a demangler and
// a second std::string: more than half of a program this size. Ours raise
// the library's Exception, which the application object shows like any
// other, or the runtime's own small exception types.
#include <cstdlib>
#include <new>
#include <typeinfo>

#include "vcl/SysUtils.h"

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
void __throw_out_of_range_fmt(const char* format, ...) { throw Exception(format); }
void __throw_runtime_error(const char* what) { throw Exception(what); }
void __throw_range_error(const char* what) { throw Exception(what); }
void __throw_overflow_error(const char* what) { throw Exception(what); }
void __throw_underflow_error(const char* what) { throw Exception(what); }
}  // namespace std
