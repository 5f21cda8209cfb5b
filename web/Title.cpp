// Prints the application title of a program file, by the library's own
// rule: the name that the web app manifest gives the installed page.
#include <cstdio>

#include "vcl/core/SysUtils.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: Title PROGRAM-FILE\n", stderr);
    return 2;
  }
  std::puts(ApplicationTitle(argv[1]).c_str());
  return 0;
}
