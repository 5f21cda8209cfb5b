// The release check of how Dice.exe loads DLLs, seen in a Wine relay trace
// of a launch that is closed at once: the program restricts the DLL search
// before anything loads a DLL on its behalf, and loads no cryptographic
// provider. The trace is Wine's debug output, which the process writes to
// the Unix standard error that it inherits: ctest sends this program's
// there, to DICE_TRACE, and it reads its child's lines back from the file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/cpp/Program.h"
#include "tests/harness/cpp/Text.h"
#include "tests/windows/pe/PeImage.h"

namespace {

// The calls that load a DLL or choose where one is searched for; the relay
// trace shows only these, which keeps it small.
const char* const RelayInclude =
    "kernel32.LoadLibraryA;kernel32.LoadLibraryW;kernel32.LoadLibraryExA;kernel32.LoadLibraryExW;"
    "kernelbase.LoadLibraryA;kernelbase.LoadLibraryW;kernelbase.LoadLibraryExA;"
    "kernelbase.LoadLibraryExW;ntdll.LdrLoadDll;"
    "kernel32.SetDefaultDllDirectories;kernelbase.SetDefaultDllDirectories;"
    "kernel32.SetDllDirectoryA;kernel32.SetDllDirectoryW;"
    "kernelbase.SetDllDirectoryA;kernelbase.SetDllDirectoryW;"
    "advapi32.CryptAcquireContextA;advapi32.CryptAcquireContextW;"
    // The window system: the program's first call of it marks where its own
    // start-up has gone past the point that the restriction must precede.
    "user32;gdi32";

// Sets a value for as long as it lives, then puts the old one back.
class Setting {
 public:
  Setting(HKEY root, const char* key, const char* name, const char* value)
      : root_(root), key_(key), name_(name) {
    char old[4096];
    DWORD size = sizeof old;
    had_ = RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS;
    if (had_) old_ = old;
    ok_ = RegSetKeyValueA(root, key, name, REG_SZ, value,
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
  }
  ~Setting() {
    if (had_)
      RegSetKeyValueA(root_, key_, name_, REG_SZ, old_.c_str(),
                      static_cast<DWORD>(old_.size() + 1));
    else
      RegDeleteKeyValueA(root_, key_, name_);
  }
  bool Ok() const { return ok_; }

 private:
  HKEY root_;
  const char *key_, *name_;
  std::string old_;
  bool had_ = false, ok_ = false;
};

std::streamoff SizeOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<std::streamoff>(file.tellg()) : 0;
}

// A launch of the program with Wine's relay and DLL-load channels on,
// closed as soon as its form is up; its lines of the trace, in order.
std::vector<std::string> TraceOfALaunch(DWORD& processId) {
  const std::string trace = support::WindowsPath(DICE_TRACE);
  const std::streamoff from = SizeOf(trace);
  std::vector<std::string> lines;
  {
    Setting include(HKEY_CURRENT_USER, "Software\\Wine\\Debug", "RelayInclude", RelayInclude);
    EXPECT_TRUE(include.Ok()) << "cannot set Wine's RelayInclude";
    // The child takes its debug channels from the environment it is given.
    SetEnvironmentVariableA("WINEDEBUG", "+pid,+loaddll,+relay");
    support::Process program;
    const bool started = program.Start(DICE_EXE);
    SetEnvironmentVariableA("WINEDEBUG", "-all");
    EXPECT_TRUE(started) << "cannot start " << DICE_EXE << ": error " << GetLastError();
    if (!started) return lines;
    processId = program.Id();
    HWND form = nullptr;
    EXPECT_TRUE(support::WaitUntil(
        [&] {
          const auto forms = support::TopLevelWindows(program.Id(), "TForm1");
          form = forms.empty() ? nullptr : forms.front();
          return form && IsWindowVisible(form);
        },
        support::milliseconds(30000)))
        << "no visible form within 30 s";
    if (form) PostMessageA(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit(support::milliseconds(10000)))
        << "still running after WM_CLOSE";
  }
  std::ifstream file(trace, std::ios::binary);
  file.seekg(from);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04lx:", processId);
  for (std::string line; std::getline(file, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(std::strlen(prefix)));
  return lines;
}

std::uint32_t Hex(const std::string& text) {
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

TEST(DllSearch, IsRestrictedBeforeTheProgramOrItsRuntimeLoadsADll) {
  const pe::Image image = pe::Image::Read(DICE_EXE);
  DWORD processId = 0;
  const std::vector<std::string> lines = TraceOfALaunch(processId);
  ASSERT_FALSE(lines.empty()) << "no trace of process " << processId << " in " << DICE_TRACE;

  // The program's image, where Wine's loader put it.
  static const std::regex loaded(R"re(trace:loaddll:\w+ Loaded L"([^"]*)" at ([0-9A-Fa-f]+))re");
  static const std::regex tls(R"(Call TLS callback \(proc=[0-9A-Fa-f]+,module=([0-9A-Fa-f]+),)");
  static const std::regex call(R"(Call (\w+)\.(\w+)\((.*)\) ret=([0-9a-f]+)$)");
  std::uint32_t base = 0;
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_search(line, m, loaded) && m[1].str().ends_with("Dice.exe")) {
      base = Hex(m[2]);
      break;
    }
  ASSERT_NE(base, 0u) << "the trace does not say where Dice.exe was loaded";
  const auto inImage = [&](std::uint32_t address) {
    return address >= base && address - base < image.sizeOfImage;
  };

  // Loads before the program's first code (its TLS callbacks, then its
  // entry) are the system's, for the DLLs that it imports.
  std::size_t first = lines.size(), restricted = lines.size();
  for (std::size_t i = 0; i < lines.size() && restricted == lines.size(); ++i) {
    const std::string& line = lines[i];
    if (first == lines.size() && ((std::regex_search(line, m, tls) && Hex(m[1]) == base) ||
                                  (std::regex_search(line, m, call) && inImage(Hex(m[4])))))
      first = i;
    if (std::regex_search(line, m, call) &&
        (m[2] == "SetDefaultDllDirectories" || m[2] == "SetDllDirectoryW"))
      restricted = i;
  }
  ASSERT_LT(first, lines.size()) << "no call from the program's own code in the trace";
  ASSERT_LT(restricted, lines.size())
      << "the program never calls SetDefaultDllDirectories or SetDllDirectoryW";

  for (std::size_t i = first; i < restricted; ++i) {
    const std::string& line = lines[i];
    if (std::regex_search(line, m, call) && (m[1] == "user32" || m[1] == "gdi32") &&
        inImage(Hex(m[4])))
      ADD_FAILURE() << "calls " << m[1] << "." << m[2]
                    << " from its own code before it restricts the DLL search, which start-up "
                       "must do before anything of the program's runs: "
                    << line;
    else if (std::regex_search(line, m, loaded))
      ADD_FAILURE() << "loads " << m[1] << " before it restricts the DLL search: " << line;
    else if (std::regex_search(line, m, call) &&
             (m[2].str().starts_with("LoadLibrary") || m[2] == "LdrLoadDll"))
      ADD_FAILURE() << "calls " << m[1] << "." << m[2] << "(" << m[3] << ") from "
                    << (inImage(Hex(m[4])) ? "its own code" : "a system DLL")
                    << " before it restricts the DLL search";
  }
}

TEST(DllSearch, NoCryptographicProviderIsLoaded) {
  // The stack protector's runtime asks for one to seed a guard that start-up
  // has not seeded: DLLs loaded by name, for nothing else.
  DWORD processId = 0;
  const std::vector<std::string> lines = TraceOfALaunch(processId);
  ASSERT_FALSE(lines.empty()) << "no trace of process " << processId << " in " << DICE_TRACE;
  static const std::regex acquire(R"(Call advapi32\.(CryptAcquireContext\w*)\()");
  static const std::regex provider(R"(Loaded L"[^"]*\\(rsaenh|dssenh)\.dll")", std::regex::icase);
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_search(line, m, acquire))
      ADD_FAILURE() << "asks advapi32 for a cryptographic provider: " << line;
    else if (std::regex_search(line, m, provider))
      ADD_FAILURE() << "loads " << m[1] << ".dll: " << line;
  }
}

}  // namespace
