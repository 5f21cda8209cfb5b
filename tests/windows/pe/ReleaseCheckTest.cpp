// The release checks: what the shipped Dice.exe must keep of its build
// flags, read from the executable itself. Each failure names what was lost.
//
// Not checked here: _FORTIFY_SOURCE. mingw-w64 fortifies only calls to the C
// library's string and stdio functions made through its headers, and the
// program makes none (its strings are the C++ library's, which call the
// compiler's builtins): built with and without it, Dice.exe is the same to
// the byte, so no binary can show whether it was on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <string_view>

#include "tests/windows/pe/Canary.h"
#include "tests/windows/pe/Objdump.h"
#include "tests/windows/pe/PeImage.h"

namespace {

// The bytes, for what no tool shows: the code's canary checks, the runtime's
// pseudo-relocations, strings among the data, the resources' contents.
const pe::Image& Dice() {
  static const pe::Image image = pe::Image::Read(DICE_EXE);
  return image;
}

// The rest as objdump -x prints it.
const pe::Dump& DiceDump() {
  static const pe::Dump dump = pe::Dump::Read(DICE_DUMP);
  return dump;
}

std::string Hex(std::uint32_t value, int digits = 4) {
  std::ostringstream text;
  text << "0x" << std::hex << std::setw(digits) << std::setfill('0') << value;
  return text.str();
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::string Named(const pe::DumpedImport& import) { return import.dll + "!" + import.name; }

// --- Headers ----------------------------------------------------------------

struct HeaderRow {
  const char* name;
  std::string (*read)(const pe::Dump&);
  const char* expected;
  const char* meaning;
};

std::string Field(const pe::Dump& dump, const std::string& name) {
  const auto found = dump.fields.find(name);
  return found == dump.fields.end() ? "(not printed)" : found->second;
}

const HeaderRow HeaderRows[] = {
    {"MachineIsI386", [](const pe::Dump& d) { return d.format + " " + d.architecture; },
     "pei-i386 i386", "a program for 32-bit x86"},
    {"OptionalHeaderIsPe32", [](const pe::Dump& d) { return Field(d, "Magic"); }, "010b\t(PE32)",
     "a PE32 optional header"},
    {"SubsystemIsWindowsGui", [](const pe::Dump& d) { return Field(d, "Subsystem"); },
     "00000002\t(Windows GUI)", "the GUI subsystem, no console window"},
    {"TimeDateStampIsZero", [](const pe::Dump& d) { return Field(d, "Time/Date"); },
     "Thu Jan  1 00:00:00 1970",
     "the zero time stamp (-Wl,--no-insert-timestamp) that lets two builds be identical"},
    {"SymbolTableIsStripped",
     [](const pe::Dump& d) { return std::string(d.symbols ? "symbols" : "no symbols"); },
     "no symbols", "the stripping of the symbol table (-s)"},
};

void PrintTo(const HeaderRow& row, std::ostream* out) { *out << row.name; }

class Header : public testing::TestWithParam<HeaderRow> {};

TEST_P(Header, Holds) {
  const HeaderRow& row = GetParam();
  EXPECT_EQ(row.read(DiceDump()), row.expected) << "lost " << row.meaning;
}

INSTANTIATE_TEST_SUITE_P(DiceExe, Header, testing::ValuesIn(HeaderRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct CharacteristicRow {
  const char* name;
  const char* flag;  // as objdump names it
  const char* meaning;
};

const CharacteristicRow CharacteristicRows[] = {
    {"DynamicBase", "DYNAMIC_BASE",
     "DYNAMIC_BASE: the loader may move it, for ASLR (-Wl,--dynamicbase)"},
    {"NxCompat", "NX_COMPAT", "NX_COMPAT: data is never run, DEP (-Wl,--nxcompat)"},
    {"NoSeh", "NO_SEH", "NO_SEH: no structured exception handler to hijack (-Wl,--no-seh)"},
    {"TerminalServerAware", "TERMINAL_SERVICE_AWARE", "TERMINAL_SERVER_AWARE (-Wl,--tsaware)"},
};

void PrintTo(const CharacteristicRow& row, std::ostream* out) { *out << row.name; }

class DllCharacteristic : public testing::TestWithParam<CharacteristicRow> {};

TEST_P(DllCharacteristic, IsSet) {
  const CharacteristicRow& row = GetParam();
  EXPECT_TRUE(DiceDump().dllCharacteristics.contains(row.flag))
      << "lost " << row.meaning << "; DllCharacteristics are "
      << Field(DiceDump(), "DllCharacteristics");
}

INSTANTIATE_TEST_SUITE_P(DiceExe, DllCharacteristic, testing::ValuesIn(CharacteristicRows),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Sections and relocations -----------------------------------------------

TEST(Sections, NoneIsBothWritableAndExecutable) {
  for (const pe::DumpedSection& s : DiceDump().sections)
    EXPECT_FALSE(s.Writable() && s.Executable())
        << "section " << s.name << " is writable and executable: " << s.flags.size() << " flags";
}

TEST(Sections, ConstantsAreReadOnly) {
  // Without -Wl,--disable-auto-import, ld puts .rdata (vtables, string
  // literals) into the writable .data, in case the runtime must patch it.
  const pe::DumpedSection* constants = DiceDump().SectionNamed(".rdata");
  ASSERT_NE(constants, nullptr) << "lost the read-only data section .rdata: constants are writable";
  EXPECT_FALSE(constants->Writable()) << "lost read-only constants: .rdata is writable";
}

TEST(Relocations, AreKeptSoThatTheLoaderCanMoveTheImage) {
  ASSERT_GT(DiceDump().directorySizes.at(5), 0u)
      << "lost the base relocations: with DYNAMIC_BASE and none, the loader cannot move the "
         "image and ASLR is void";
  const std::vector<std::uint32_t>& addresses = DiceDump().relocations;
  const auto inCode = std::count_if(addresses.begin(), addresses.end(), [](std::uint32_t rva) {
    const pe::DumpedSection* s = DiceDump().SectionAt(rva);
    return s && s->Executable();
  });
  EXPECT_GT(inCode, 0) << "lost the relocations of the code: " << addresses.size() << " in all";
}

// --- Imports -----------------------------------------------------------------

const char* const SystemDlls[] = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll",
                                  "msvcrt.dll"};

TEST(Imports, ComeOnlyFromSystemDlls) {
  std::map<std::string, int> foreign;
  for (const pe::DumpedImport& import : DiceDump().imports)
    if (std::none_of(std::begin(SystemDlls), std::end(SystemDlls),
                     [&](const char* dll) { return SameName(dll, import.dll); }))
      ++foreign[import.dll];
  for (const auto& [dll, count] : foreign)
    ADD_FAILURE() << "imports " << count << " functions from " << dll
                  << ": lost the self-contained build (-static)";
}

// Functions that would let the program read or write files, the registry or
// the network, start programs, load code, use a cryptographic provider or
// read its environment: it does none of these.
struct DenyRow {
  const char* pattern;
  const char* does;
};

const DenyRow DenyRows[] = {
    {"(Create|Open|Read|Write|Delete|Move|Copy|Replace|Lock)File.*|OpenFile|_l(open|creat|read|"
     "write)",
     "files (Win32)"},
    {"Find(First|Next)File.*|(Create|Remove)Directory.*|(Get|Set)FileAttributes.*",
     "files (Win32)"},
    {"_?w?fopen(_s)?|_?w?freopen(_s)?|_w?fsopen|_w?s?open(_s)?|_w?creat|_read|_write", "files (C)"},
    {"_?w?(remove|rename|unlink|mkdir|rmdir)|_w?findfirst.*", "files (C)"},
    {"Reg[A-Z].*|SHReg.*", "the registry"},
    {"Internet.*|Http.*|WinHttp.*|URLDownload.*|WSA.*", "the network"},
    {"socket|connect|bind|listen|accept|send|sendto|recv|recvfrom|gethostbyname|getaddrinfo",
     "the network"},
    {"CreateProcess.*|ShellExecute.*|WinExec|_?w?system|_w?popen|_w?spawn.*|_w?exec.*",
     "starting programs"},
    {"LoadLibrary.*|LoadPackagedLibrary", "loading code"},
    // A provider is a DLL loaded on the caller's behalf.
    {"Crypt.*|BCrypt.*|NCrypt.*|SystemFunction036|RtlGenRandom", "a cryptographic provider"},
    {"GetEnvironment(Variable|Strings).*|ExpandEnvironmentStrings.*|_?w?getenv(_s)?|_w?dupenv_s",
     "the environment"},
    {"GetCommandLine.*|CommandLineToArgvW", "the command line"},
};

const DenyRow* Denied(const std::string& function) {
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> compiled;
    for (const DenyRow& row : DenyRows) compiled.emplace_back(row.pattern);
    return compiled;
  }();
  for (std::size_t i = 0; i < patterns.size(); ++i)
    if (std::regex_match(function, patterns[i])) return &DenyRows[i];
  return nullptr;
}

// What the runtime linked into the program imports of the list above, each
// traced to the object that imports it (ld -y). ProgramObjects below shows
// that none of the program's own code calls them.
struct RuntimeImport {
  const char* dll;
  const char* name;
  const char* by;
};

const RuntimeImport RuntimeImports[] = {
    {"KERNEL32.dll", "LoadLibraryA",
     "libgcc's crtbegin.o: keeps a libgcc DLL loaded while its unwind tables are registered"},
    // Never called: start-up seeds the guard first (DllSearchTest.cpp sees it).
    {"ADVAPI32.dll", "CryptAcquireContextA", "libssp's ssp.o: the stack guard's seed"},
    {"ADVAPI32.dll", "CryptGenRandom", "libssp's ssp.o: the stack guard's seed"},
    {"ADVAPI32.dll", "CryptReleaseContext", "libssp's ssp.o: the stack guard's seed"},
    {"msvcrt.dll", "_open", "libssp's ssp.o: the report of a smashed stack, to the terminal"},
    {"msvcrt.dll", "_write", "libssp's ssp.o: the report of a smashed stack"},
    // std::random_device comes with the library's exception types, through
    // the strings that they hold.
    {"msvcrt.dll", "_read", "libstdc++'s random.o: std::random_device's device file"},
    {"KERNEL32.dll", "LoadLibraryW", "mingw-w64's rand_s.o: std::random_device's generator"},
};

const RuntimeImport* OfTheRuntime(const pe::DumpedImport& import) {
  for (const RuntimeImport& r : RuntimeImports)
    if (SameName(r.dll, import.dll) && import.name == r.name) return &r;
  return nullptr;
}

TEST(Imports, NothingThatReadsOrWritesStartsOrLoads) {
  for (const pe::DumpedImport& import : DiceDump().imports)
    if (const DenyRow* row = Denied(import.name); row && !OfTheRuntime(import))
      ADD_FAILURE() << "imports " << Named(import) << ", which reaches " << row->does;
}

TEST(Imports, EveryImportAllowedForTheRuntimeIsStillImported) {
  // An entry that nothing imports any more would let the program's own code
  // call it unseen the day it does.
  const std::vector<pe::DumpedImport>& imports = DiceDump().imports;
  for (const RuntimeImport& r : RuntimeImports)
    EXPECT_TRUE(std::any_of(imports.begin(), imports.end(),
                            [&](const pe::DumpedImport& i) { return OfTheRuntime(i) == &r; }))
        << r.dll << "!" << r.name << " is allowed for " << r.by
        << " but no longer imported: drop it from RuntimeImports";
}

// Each object's undefined symbols, as nm printed them: "object: U symbol".
std::map<std::string, std::vector<std::string>> ProgramObjects() {
  std::ifstream listing(DICE_OBJECTS_NM);
  std::map<std::string, std::vector<std::string>> objects;
  static const std::regex undefined(R"(^(.*): +U (\S+)$)");
  std::smatch m;
  for (std::string line; std::getline(listing, line);)
    if (std::regex_match(line, m, undefined)) objects[m[1]].push_back(m[2]);
  return objects;
}

TEST(ProgramObjects, CallNothingThatReadsOrWritesStartsOrLoads) {
  const auto objects = ProgramObjects();
  ASSERT_GE(objects.size(), 10u) << "the program's objects' symbols, " DICE_OBJECTS_NM;
  std::size_t symbols = 0;
  for (const auto& [object, undefined] : objects) {
    for (const std::string& symbol : undefined) {
      ++symbols;
      if (const DenyRow* row = Denied(pe::FunctionName(symbol)))
        ADD_FAILURE() << object << " calls " << symbol << ", which reaches " << row->does;
    }
  }
  EXPECT_GT(symbols, 100u) << "too few symbols read from the objects to believe the listing";
}

TEST(Imports, RestrictDllSearchLooksUpItsFunctionAtRunTime) {
  // The name as a string among the data shows that the lookup is linked in,
  // which --gc-sections would not do unless it is called.
  const std::string_view call = "SetDefaultDllDirectories";
  bool found = false;
  for (const pe::Section& s : Dice().sections) {
    if (s.Executable()) continue;
    const auto bytes = Dice().Contents(s);
    const auto at = std::search(bytes.begin(), bytes.end(), call.begin(), call.end());
    found |= at != bytes.end() && at + std::ssize(call) < bytes.end() && at[std::ssize(call)] == 0;
  }
  EXPECT_TRUE(found) << "lost the restriction of DLL loading to the system directory: no \"" << call
                     << "\" in the data (RestrictDllSearch is not called)";
  const std::vector<pe::DumpedImport>& imports = DiceDump().imports;
  for (const char* name : {"GetModuleHandleW", "GetProcAddress", "SetDllDirectoryW"})
    EXPECT_TRUE(std::any_of(imports.begin(), imports.end(),
                            [&](const pe::DumpedImport& i) {
                              return SameName(i.dll, "KERNEL32.dll") && i.name == name;
                            }))
        << "RestrictDllSearch needs KERNEL32.dll!" << name;
}

// --- The stack protector ----------------------------------------------------

TEST(StackProtector, GuardedFunctionsCheckOneCanary) {
  const auto most = pe::CommonestCanaryCheck(Dice());
  ASSERT_TRUE(most)
      << "lost the stack protector (-fstack-protector-strong): no function checks a canary";
  // Dozens of the program's functions hold an array or a local whose address
  // is taken; a check or two may be a coincidence of bytes.
  EXPECT_GE(most->second, 16) << "lost most of the stack protector: only " << most->second
                              << " functions check a canary";
  const pe::Section* guard = Dice().SectionAt(most->first.guard);
  const pe::Section* fail = Dice().SectionAt(most->first.fail);
  EXPECT_TRUE(guard && guard->Writable() && !guard->Executable())
      << "the canary at " << Hex(most->first.guard, 8) << " is not a variable";
  EXPECT_TRUE(fail && fail->Executable())
      << "the canary's failure call at " << Hex(most->first.fail, 8) << " is not code";
}

// --- Pseudo-relocations -----------------------------------------------------

// When code refers to a DLL's data without saying so, ld auto-imports it and
// leaves a list for the runtime to patch the program at start-up: a header
// {0, 0, 1}, then {import slot, place to patch, width in bits}. Writing into
// the code then needs it writable for a moment.
int PseudoRelocations(const pe::Image& image) {
  std::vector<std::uint32_t> slots;
  for (const pe::DumpedImport& import : DiceDump().imports) slots.push_back(import.slot);
  std::sort(slots.begin(), slots.end());
  int entries = 0;
  for (const pe::Section& s : image.sections) {
    if (s.Executable()) continue;
    const auto data = image.Contents(s);
    for (std::size_t at = 0; at + 24 <= data.size(); at += 4) {
      if (pe::Read32(data, at) || pe::Read32(data, at + 4) || pe::Read32(data, at + 8) != 1)
        continue;
      for (std::size_t e = at + 12; e + 12 <= data.size(); e += 12) {
        const std::uint32_t width = pe::Read32(data, e + 8) & 0xFF;
        if (!std::binary_search(slots.begin(), slots.end(), pe::Read32(data, e)) ||
            pe::Read32(data, e + 4) >= image.sizeOfImage ||
            (width != 8 && width != 16 && width != 32))
          break;
        ++entries;
      }
    }
  }
  return entries;
}

TEST(PseudoRelocations, NoneForTheRuntimeToApply) {
  EXPECT_EQ(PseudoRelocations(Dice()), 0)
      << "lost -Wl,--disable-auto-import/--disable-runtime-pseudo-reloc: the runtime patches "
         "imported data into the program at start-up";
}

// --- Resources ---------------------------------------------------------------

struct ResourceRow {
  const char* name;
  pe::ResourceKey type;
  pe::ResourceKey key;
  const char* what;
};

const ResourceRow ResourceRows[] = {
    {"MainIcon", {14, {}}, {0, "MAINICON"}, "the icon group MAINICON"},
    {"FormDescription", {10, {}}, {0, "TFORM1"}, "the form description TFORM1 (RCDATA)"},
    {"Version", {16, {}}, {1, {}}, "the version resource"},
    {"Manifest", {24, {}}, {1, {}}, "the manifest (RT_MANIFEST 1)"},
};

const pe::Resource* ResourceOf(const pe::ResourceKey& type, const pe::ResourceKey& key) {
  static const std::vector<pe::Resource> resources = Dice().Resources();
  for (const pe::Resource& r : resources)
    if (r.type == type && r.name == key) return &r;
  return nullptr;
}

std::string Text(const pe::Resource& resource) {
  return {resource.data.begin(), resource.data.end()};
}

void PrintTo(const ResourceRow& row, std::ostream* out) { *out << row.name; }

class Resource : public testing::TestWithParam<ResourceRow> {};

TEST_P(Resource, IsPresent) {
  const ResourceRow& row = GetParam();
  const pe::Resource* found = ResourceOf(row.type, row.key);
  ASSERT_NE(found, nullptr) << "lost " << row.what;
  EXPECT_GT(found->data.size(), 0u) << row.what << " is empty";
}

INSTANTIATE_TEST_SUITE_P(DiceExe, Resource, testing::ValuesIn(ResourceRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Resources, TheIconGroupNamesIconsThatArePresent) {
  const pe::Resource* group = ResourceOf({14, {}}, {0, "MAINICON"});
  ASSERT_NE(group, nullptr);
  // A header of three words, then 14 bytes per icon: its width, height and
  // at offset 12 the id of its RT_ICON resource. 0 stands for 256.
  const std::uint16_t count = pe::Read16(group->data, 4);
  ASSERT_GE(group->data.size(), 6u + 14u * count) << "MAINICON is cut short";
  std::vector<int> sizes;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 14u * i;
    const int width = group->data[at] ? group->data[at] : 256;
    sizes.push_back(width);
    EXPECT_NE(ResourceOf({3, {}}, {pe::Read16(group->data, at + 12), {}}), nullptr)
        << "MAINICON names icon " << pe::Read16(group->data, at + 12) << ", which is missing";
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256})) << "the sizes of MAINICON";
}

TEST(Resources, TheVersionIsTheProjectVersion) {
  const pe::Resource* version = ResourceOf({16, {}}, {1, {}});
  ASSERT_NE(version, nullptr);
  // VS_FIXEDFILEINFO starts with its signature; the file version follows it
  // at 8 (major, minor) and 12 (patch, build).
  const std::uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  const auto at = std::search(version->data.begin(), version->data.end(), std::begin(signature),
                              std::end(signature));
  ASSERT_NE(at, version->data.end()) << "no fixed file information in the version resource";
  const auto info = version->data.subspan(static_cast<std::size_t>(at - version->data.begin()));
  const std::uint32_t high = pe::Read32(info, 8), low = pe::Read32(info, 12);
  std::ostringstream text;
  text << (high >> 16) << '.' << (high & 0xFFFF) << '.' << (low >> 16);
  EXPECT_EQ(text.str(), DICE_VERSION);
  EXPECT_EQ(low & 0xFFFF, 0u);
}

TEST(Resources, TheFormDescriptionIsForm1s) {
  const pe::Resource* form = ResourceOf({10, {}}, {0, "TFORM1"});
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(Text(*form).starts_with("object Form1: TForm1")) << Text(*form).substr(0, 80);
}

TEST(Resources, TheManifestAsksForNoAdministratorRights) {
  const pe::Resource* manifest = ResourceOf({24, {}}, {1, {}});
  ASSERT_NE(manifest, nullptr);
  EXPECT_NE(Text(*manifest).find("level=\"asInvoker\""), std::string::npos) << Text(*manifest);
}

// --- Reproducibility ---------------------------------------------------------

TEST(Reproducible, TwoBuildsOfTheSameSourcesAreByteIdentical) {
  const std::vector<std::uint8_t> twin = pe::ReadBytes(DICE_TWIN_EXE);
  const auto dice = Dice().Bytes();
  ASSERT_EQ(dice.size(), twin.size()) << DICE_EXE " and " DICE_TWIN_EXE " differ in size";
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < dice.size(); ++i)
    if (dice[i] != twin[i] && !differing++) first = i;
  EXPECT_EQ(differing, 0u) << differing << " bytes differ, the first at "
                           << Hex(std::uint32_t(first), 8) << " (" << Dice().Describe(first) << ")";
}

}  // namespace
