/*
 * Turns the text that objdump -x printed into a Dump, one line at a time. Each line goes to the
 * first pattern in a chain that fits it, so the order of the branches matters, and the loosest,
 * "name, tab, value", comes last. Some lines make sense only after earlier ones: the last field,
 * the next import slot and the last section are carried along, and ImageBase must be read before
 * the section table. The two lookups then search the sections that Read collected.
 */
#include "tests/windows/pe/Objdump.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace pe {

namespace {

std::uint32_t Hex(const std::string& text) {
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

}  // namespace

Dump Dump::Read(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path + ": is it built?");
  static const std::regex format(R"(file format (\S+))");
  static const std::regex architecture(R"(^architecture: ([^,]+))");
  static const std::regex field(R"(^([A-Za-z/]+)\t+(.*)$)");
  static const std::regex flagName(R"(^\t{3,}([A-Z_]+)$)");
  static const std::regex directory(R"(^Entry ([0-9a-f]) ([0-9a-f]{8}) ([0-9a-f]{8}) )");
  static const std::regex table(
      R"(^ [0-9a-f]{8}\t[0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} ([0-9a-f]{8})$)");
  static const std::regex dll(R"(^\tDLL Name: (\S+))");
  static const std::regex member(R"(^\t[0-9a-f]+\t +\d+  (\S+))");
  static const std::regex reloc(R"(^\treloc +\d+ offset +[0-9a-f]+ \[([0-9a-f]+)\] (\S+))");
  static const std::regex section(
      R"(^ +\d+ (\S+) +([0-9a-f]{8})  ([0-9a-f]{8})  [0-9a-f]{8}  [0-9a-f]{8}  2\*\*\d+$)");
  Dump dump;
  std::string line, lastField;
  std::uint32_t thunk = 0;
  DumpedSection* lastSection = nullptr;
  std::smatch m;
  while (std::getline(file, line)) {
    if (dump.format.empty() && std::regex_search(line, m, format)) {
      dump.format = m[1];
    } else if (std::regex_search(line, m, architecture)) {
      dump.architecture = m[1];
    } else if (std::regex_match(line, m, flagName) && lastField == "DllCharacteristics") {
      // Flag names stand alone on indented lines, so only the field read last tells what they
      // belong to.
      dump.dllCharacteristics.insert(m[1]);
    } else if (std::regex_match(line, m, table)) {
      // The last column is where the DLL's import address table starts. From 9000, its members get
      // the slots 9000, 9004 and 9008.
      thunk = Hex(m[1]);
    } else if (std::regex_search(line, m, dll)) {
      // The empty name marks an entry that the DLL's first member will fill; later members add
      // entries of their own.
      dump.imports.push_back({m[1], "", 0});
    } else if (std::regex_search(line, m, member) && !dump.imports.empty()) {
      // The members of one DLL fill its import address table in order.
      if (!dump.imports.back().name.empty())
        dump.imports.push_back({dump.imports.back().dll, "", 0});
      dump.imports.back().name = m[1];
      dump.imports.back().slot = thunk;
      thunk += 4;
    } else if (std::regex_search(line, m, reloc)) {
      if (m[2] != "ABSOLUTE") dump.relocations.push_back(Hex(m[1]));
    } else if (std::regex_search(line, m, directory)) {
      dump.directorySizes[static_cast<int>(Hex(m[1]))] = Hex(m[3]);
    } else if (std::regex_match(line, m, section)) {
      // The table prints the size before the address, and the address includes the image base:
      // 00401000 with ImageBase 00400000 is kept as 0x1000.
      dump.sections.push_back({m[1], Hex(m[3]) - dump.imageBase, Hex(m[2]), {}});
      lastSection = &dump.sections.back();
      // Skips the reset below, so that the next line can be read as this section's flags. The
      // pointer lasts no longer than that, since a later push_back may move the sections.
      continue;
    } else if (lastSection && line.starts_with("                  ")) {
      static const std::regex word(R"([A-Z_]+)");
      for (auto it = std::sregex_iterator(line.begin(), line.end(), word);
           it != std::sregex_iterator(); ++it)
        lastSection->flags.insert(it->str());
    } else if (line == "no symbols") {
      dump.symbols = false;
    } else if (std::regex_match(line, m, field)) {
      lastField = m[1];
      dump.fields[lastField] = m[2];
      if (lastField == "ImageBase") dump.imageBase = Hex(m[2]);
    }
    lastSection = nullptr;
  }
  if (dump.format.empty() || dump.sections.empty())
    throw std::runtime_error(path + " is not what objdump -x prints of an executable");
  return dump;
}

const DumpedSection* Dump::SectionAt(std::uint32_t rva) const {
  // The end is exclusive: a section at 0x1000 of size 0x200 holds 0x11FF but not 0x1200.
  // Subtracting after the first test keeps the sum of address and size from overflowing.
  for (const DumpedSection& s : sections)
    if (rva >= s.vma && rva - s.vma < s.size) return &s;
  return nullptr;
}

const DumpedSection* Dump::SectionNamed(const std::string& name) const {
  for (const DumpedSection& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace pe
