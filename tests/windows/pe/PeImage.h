#pragma once

// A reader of 32-bit Windows executables, for what objdump does not show
// (Objdump.h has the rest): the bytes of a section or at an address, and
// the resources' contents. Standard C++ only: it reads the file's bytes and
// trusts none of them, so that a damaged file is an error naming where,
// never a crash.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

struct Section {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t characteristics = 0;

  bool Executable() const { return characteristics & 0x20000000; }
  bool Writable() const { return characteristics & 0x80000000; }
  bool Contains(std::uint32_t rva) const {
    return rva >= virtualAddress && rva - virtualAddress < std::max(virtualSize, rawSize);
  }
};

// A resource's type and name: an id, or a name in capitals.
struct ResourceKey {
  std::uint16_t id = 0;
  std::string name;

  bool operator==(const ResourceKey&) const = default;
  std::string ToString() const;
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = 0;
  std::span<const std::uint8_t> data;
};

struct DataDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

enum Directory {
  ImportDirectory = 1,
  ResourceDirectory = 2,
  BaseRelocationDirectory = 5,
  Iat = 12
};

class Image {
 public:
  explicit Image(std::vector<std::uint8_t> bytes);
  static Image Read(const std::string& path);

  std::uint16_t machine = 0;
  std::uint32_t timeDateStamp = 0;
  std::uint32_t symbolTable = 0;
  std::uint32_t symbolCount = 0;
  std::uint16_t magic = 0;
  std::uint16_t subsystem = 0;
  std::uint16_t dllCharacteristics = 0;
  std::uint32_t imageBase = 0;
  std::uint32_t sizeOfImage = 0;
  std::vector<DataDirectory> directories;
  std::vector<Section> sections;

  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  const Section* SectionAt(std::uint32_t rva) const;
  const Section* SectionNamed(std::string_view name) const;
  // The file's bytes at an address of the loaded image; throws when they are
  // not all in the file.
  std::span<const std::uint8_t> At(std::uint32_t rva, std::uint32_t size) const;
  // The initialized bytes of a section (its size in memory, at most).
  std::span<const std::uint8_t> Contents(const Section& section) const;

  std::vector<Resource> Resources() const;
  // Where a byte of the file lies, in words: a header field or a section.
  std::string Describe(std::size_t offset) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t peOffset_ = 0;
  std::uint32_t optionalOffset_ = 0;
  std::uint32_t sectionTableOffset_ = 0;
};

// A symbol's function name as the DLL exports it: no import prefix, leading
// underscore or argument size ("__imp__LoadLibraryA@4" is "LoadLibraryA").
std::string FunctionName(std::string_view symbol);

std::vector<std::uint8_t> ReadBytes(const std::string& path);

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace pe
