/*
 * Parses a PE file held in memory and answers questions about it by file offset and by address in
 * the loaded image. The Image constructor walks the headers in order, each offset resting on the
 * one before, and fills the public fields, directories and sections that the other methods rely
 * on. At turns an address into file bytes through the section table, and Resources is built on it.
 * A check that fails throws std::runtime_error through Fail. Spans handed out point into bytes_,
 * so they must not outlive the Image.
 */
#include "tests/windows/pe/PeImage.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pe {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Compares by subtraction, since offset + size could wrap. With 100 bytes, offset 98 and size 4,
// only 2 bytes remain and it throws; a size of 0 at the very end passes.
void Need(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size,
          std::string_view what) {
  if (offset > bytes.size() || bytes.size() - offset < size)
    Fail(std::string(what) + " at " + Hex(offset) + " runs past the end of the file");
}

// The named fields of the headers, by their offset from the start of the
// header that holds them.
struct Field {
  std::uint32_t offset;
  std::uint32_t size;
  const char* name;
};
constexpr std::array CoffFields = {
    Field{0, 4, "signature"},
    Field{4, 2, "Machine"},
    Field{6, 2, "NumberOfSections"},
    Field{8, 4, "TimeDateStamp"},
    Field{12, 4, "PointerToSymbolTable"},
    Field{16, 4, "NumberOfSymbols"},
    Field{20, 2, "SizeOfOptionalHeader"},
    Field{22, 2, "Characteristics"},
};
// Bytes that no row covers are still reported by Describe, as a distance from the header's start.
constexpr std::array OptionalFields = {
    Field{0, 2, "Magic"},
    Field{4, 4, "SizeOfCode"},
    Field{8, 4, "SizeOfInitializedData"},
    Field{16, 4, "AddressOfEntryPoint"},
    Field{28, 4, "ImageBase"},
    Field{56, 4, "SizeOfImage"},
    Field{64, 4, "CheckSum"},
    Field{68, 2, "Subsystem"},
    Field{70, 2, "DllCharacteristics"},
};

}  // namespace

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  Need(bytes, offset, 4, "a 32-bit field");
  // Little-endian: the bytes 50 45 00 00 give 0x00004550. Each byte is widened to unsigned first,
  // because shifting a promoted int by 24 could reach its sign bit.
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  Need(bytes, offset, 2, "a 16-bit field");
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail("cannot open " + path);
  // Stream buffer iterators take the bytes raw; formatted extraction would skip those that look
  // like white space.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ResourceKey::ToString() const { return name.empty() ? "#" + std::to_string(id) : name; }

Image Image::Read(const std::string& path) { return Image(ReadBytes(path)); }

Image::Image(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  const std::span<const std::uint8_t> b = bytes_;
  // 0x40 bytes hold the whole DOS header, whose last field, at 0x3C, is the offset of the PE
  // header.
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') Fail("no MZ header");
  peOffset_ = Read32(b, 0x3C);
  // The 4-byte signature and the 20-byte COFF header, so the fixed offsets below, up to 22, lie
  // inside the file.
  Need(b, peOffset_, 24, "the PE header");
  if (Read32(b, peOffset_) != 0x00004550) Fail("no PE signature at " + Hex(peOffset_));
  machine = Read16(b, peOffset_ + 4);
  const std::uint16_t sectionCount = Read16(b, peOffset_ + 6);
  timeDateStamp = Read32(b, peOffset_ + 8);
  symbolTable = Read32(b, peOffset_ + 12);
  symbolCount = Read32(b, peOffset_ + 16);
  const std::uint16_t optionalSize = Read16(b, peOffset_ + 20);
  optionalOffset_ = peOffset_ + 24;
  Need(b, optionalOffset_, optionalSize, "the optional header");
  magic = Read16(b, optionalOffset_);
  const bool plus = magic == 0x20b;  // read a 64-bit image too, to say what it is
  if (magic != 0x10b && !plus) Fail("unknown optional header magic " + Hex(magic));
  // A 64-bit image has an 8-byte base that starts at 24 instead, which this 32-bit field cannot
  // hold, so it stays 0.
  imageBase = plus ? 0 : Read32(b, optionalOffset_ + 28);
  sizeOfImage = Read32(b, optionalOffset_ + 56);
  subsystem = Read16(b, optionalOffset_ + 68);
  dllCharacteristics = Read16(b, optionalOffset_ + 70);
  // The directories follow the fixed fields, and their count is the 4 bytes just before them, at
  // 92 or 108.
  const std::uint32_t directoryStart = optionalOffset_ + (plus ? 112u : 96u);
  const std::uint32_t directoryCount = Read32(b, directoryStart - 4);
  // The limit of 16 comes first, so the multiplication cannot overflow. A PE32 header with all 16
  // needs 96 + 16 * 8 = 224 bytes.
  if (directoryCount > 16 || directoryStart + directoryCount * 8 > optionalOffset_ + optionalSize)
    Fail(std::to_string(directoryCount) + " data directories do not fit the optional header");
  for (std::uint32_t i = 0; i < directoryCount; ++i)
    directories.push_back(
        {Read32(b, directoryStart + 8 * i), Read32(b, directoryStart + 8 * i + 4)});
  // Pads a shorter list with zero entries, so that indexing with any Directory value is valid; an
  // rva of 0 then reads as absent.
  directories.resize(16);

  // The table starts where the declared optional header size ends, not after the last directory,
  // as the header may be longer.
  sectionTableOffset_ = optionalOffset_ + optionalSize;
  Need(b, sectionTableOffset_, sectionCount * 40u, "the section table");
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::uint32_t at = sectionTableOffset_ + 40 * i;
    Section s;
    // A name of exactly 8 characters has no terminating zero, so the loop stops at either limit.
    for (std::uint32_t c = 0; c < 8 && b[at + c]; ++c) s.name += static_cast<char>(b[at + c]);
    s.virtualSize = Read32(b, at + 8);
    s.virtualAddress = Read32(b, at + 12);
    s.rawSize = Read32(b, at + 16);
    s.rawOffset = Read32(b, at + 20);
    s.characteristics = Read32(b, at + 36);
    // A section without file data, such as .bss, has no bytes to check.
    if (s.rawSize) Need(b, s.rawOffset, s.rawSize, "section " + s.name);
    sections.push_back(std::move(s));
  }
}

// The first match in table order wins. The pointer goes into sections and dies with any change to
// that vector.
const Section* Image::SectionAt(std::uint32_t rva) const {
  for (const Section& s : sections)
    if (s.Contains(rva)) return &s;
  return nullptr;
}

const Section* Image::SectionNamed(std::string_view name) const {
  for (const Section& s : sections)
    if (s.name == name) return &s;
  return nullptr;
}

std::span<const std::uint8_t> Image::At(std::uint32_t rva, std::uint32_t size) const {
  const Section* s = SectionAt(rva);
  if (!s) Fail("address " + Hex(rva) + " is in no section");
  // With a section at 0x2000, rawOffset 0x600 and rawSize 0x200, address 0x2010 is 0x10 into it
  // and maps to file offset 0x610. Asking for 0x200 bytes there throws, as 0x1F0 remain. Contains
  // also accepts addresses past rawSize when virtualSize is larger; those have no bytes in the
  // file and throw too.
  const std::uint32_t into = rva - s->virtualAddress;
  if (into > s->rawSize || s->rawSize - into < size)
    Fail(std::to_string(size) + " bytes at " + Hex(rva) + " run past the data of " + s->name);
  return std::span(bytes_).subspan(s->rawOffset + into, size);
}

std::span<const std::uint8_t> Image::Contents(const Section& section) const {
  // The smaller size drops the file's alignment padding (virtual 0x1234, raw 0x1400 gives 0x1234)
  // and leaves out the zero-filled tail that exists only in memory. A virtualSize of 0 means that
  // only rawSize tells the length.
  const std::uint32_t size =
      section.virtualSize ? std::min(section.virtualSize, section.rawSize) : section.rawSize;
  return std::span(bytes_).subspan(section.rawOffset, size);
}

// Walks exactly three levels, so tables that point back at each other cannot make it loop forever.
// Offsets in the tables count from the directory's start, but the address in a data entry is an
// ordinary image address.
std::vector<Resource> Image::Resources() const {
  std::vector<Resource> resources;
  const DataDirectory directory = directories[ResourceDirectory];
  if (!directory.rva) return resources;
  const std::uint32_t base = directory.rva;
  const auto key = [&](std::uint32_t name) {
    ResourceKey k;
    // The high bit tells a name from an id. The other bits then locate a 16-bit length, in
    // characters rather than bytes, and that many UTF-16 units without a terminator.
    if (!(name & 0x80000000)) {
      k.id = static_cast<std::uint16_t>(name);
      return k;
    }
    const std::uint32_t at = base + (name & 0x7FFFFFFF);
    const std::uint16_t length = Read16(At(at, 2), 0);
    const auto chars = At(at + 2, 2u * length);
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint16_t c = Read16(chars, 2 * i);
      k.name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return k;
  };
  // Three levels: type, name, language; each entry of the last one points to
  // the resource's data.
  const auto entries = [&](std::uint32_t table) {
    const auto header = At(base + table, 16);
    // Named entries and id entries are counted apart but stored in one run, so the sum covers
    // both.
    const std::uint32_t count = Read16(header, 12) + Read16(header, 14);
    if (count > 4096) Fail("resource table of " + std::to_string(count) + " entries");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    const auto items = At(base + table + 16, 8 * count);
    for (std::uint32_t i = 0; i < count; ++i)
      list.emplace_back(Read32(items, 8 * i), Read32(items, 8 * i + 4));
    return list;
  };
  // The high bit marks an offset to a further table, and wanted says whether this level needs one.
  // 0x80000018 gives 0x18 at the first two levels and throws at the last, where a data entry must
  // follow.
  const auto subtable = [&](std::uint32_t offset, bool wanted) {
    if (bool(offset & 0x80000000) != wanted)
      Fail(wanted ? "resource entry without its table" : "resource table nested too deep");
    return offset & 0x7FFFFFFF;
  };
  for (const auto& [typeName, typeTable] : entries(0)) {
    for (const auto& [name, nameTable] : entries(subtable(typeTable, true))) {
      for (const auto& [language, dataEntry] : entries(subtable(nameTable, true))) {
        const auto data = At(base + subtable(dataEntry, false), 16);
        // No base is added here: At takes the entry's address as it stands, followed by its size.
        resources.push_back({key(typeName), key(name), static_cast<std::uint16_t>(language),
                             At(Read32(data, 0), Read32(data, 4))});
      }
    }
  }
  return resources;
}

// The header offsets ascend, so testing each region's end in turn is enough. With the PE header at
// 0x80, offset 0x88 is TimeDateStamp and 0xD8, 64 into the optional header at 0x98, is CheckSum.
std::string Image::Describe(std::size_t offset) const {
  const auto field = [&](auto& fields, std::uint32_t start, const char* header) -> std::string {
    for (const Field& f : fields)
      if (offset >= start + f.offset && offset < start + f.offset + f.size) return f.name;
    return std::string(header) + " +" + Hex(offset - start);
  };
  if (offset < peOffset_) return "DOS header +" + Hex(offset);
  if (offset < optionalOffset_) return field(CoffFields, peOffset_, "COFF header");
  if (offset < sectionTableOffset_)
    return field(OptionalFields, optionalOffset_, "optional header");
  for (const Section& s : sections)
    if (offset >= s.rawOffset && offset < std::size_t(s.rawOffset) + s.rawSize)
      return "section " + s.name + " +" + Hex(offset - s.rawOffset);
  // The section table itself ends up here too, with its offset from the start of the file.
  return "headers or padding +" + Hex(offset);
}

std::string FunctionName(std::string_view symbol) {
  if (symbol.starts_with("__imp_")) symbol.remove_prefix(6);
  // Only one underscore goes, the one the compiler adds: "__open" becomes "_open", the C library's
  // own name.
  if (symbol.starts_with('_')) symbol.remove_prefix(1);
  const auto at = symbol.rfind('@');
  // Only an '@' followed by digits alone up to the end is an argument size; other uses of the sign
  // stay in the name.
  if (at != std::string_view::npos && at + 1 < symbol.size() &&
      symbol.find_first_not_of("0123456789", at + 1) == std::string_view::npos)
    symbol = symbol.substr(0, at);
  return std::string(symbol);
}

}  // namespace pe
