#pragma once

// What `objdump -x` printed of a Windows executable (the build writes it
// beside the program): its headers, sections, imports, base relocations
// and symbol table, as the binutils read them. Our own reader (PeImage.h)
// is left only the bytes that objdump does not show.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pe {

struct DumpedSection {
  std::string name;
  std::uint32_t vma = 0;  // an address of the loaded image, not an offset
  std::uint32_t size = 0;
  std::set<std::string> flags;  // CONTENTS, ALLOC, LOAD, READONLY, CODE, DATA

  bool Executable() const { return flags.contains("CODE"); }
  bool Writable() const { return !flags.contains("READONLY"); }
};

struct DumpedImport {
  std::string dll;
  std::string name;
  std::uint32_t slot = 0;  // the address in the image where the loader writes it
};

struct Dump {
  static Dump Read(const std::string& path);

  std::string format;        // "pei-i386"
  std::string architecture;  // "i386"
  // Each "Name<tab>value" line of the headers, as printed.
  std::map<std::string, std::string> fields;
  std::set<std::string> dllCharacteristics;  // the names listed under it
  std::map<int, std::uint32_t> directorySizes;
  std::uint32_t imageBase = 0;
  std::vector<DumpedSection> sections;
  std::vector<DumpedImport> imports;
  std::vector<std::uint32_t> relocations;  // the addresses, from the image base
  bool symbols = true;                     // false when objdump says "no symbols"

  const DumpedSection* SectionAt(std::uint32_t rva) const;
  const DumpedSection* SectionNamed(const std::string& name) const;
};

}  // namespace pe
