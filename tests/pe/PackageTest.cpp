// The packages as a user meets them: the zip unpacked (by the test fixture
// before these run) and its program started; the installer run silently,
// its shortcut read, the installed program started, and its uninstaller run.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/pe/PeImage.h"
#include "tests/pe/Processes.h"
#include "tests/support/Text.h"

namespace {

namespace fs = std::filesystem;
using package::milliseconds;

// Relative to a root key, so the same path can be looked up under HKEY_CURRENT_USER, where it must
// exist after an install, and under HKEY_LOCAL_MACHINE, where it must not.
const std::wstring UninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dice";

// Paths come back relative to the folder with forward slashes, and a directory gets a trailing
// slash, so a stray empty folder also breaks a comparison with the expected set. A folder that
// does not exist makes the iterator throw, which fails the test that asked.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    files.insert(fs::relative(entry.path(), folder).generic_string() +
                 (entry.is_directory() ? "/" : ""));
  return files;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  return pe::ReadBytes(a.string()) == pe::ReadBytes(b.string());
}

// --- The zip ----------------------------------------------------------------

const fs::path Unzipped = package::FullPath(support::Utf16(DICE_UNZIPPED));

// Compares whole sets, so an extra file fails the test just as a missing one does.
TEST(ZipPackage, HoldsTheProgramAndItsReadMeAndNothingElse) {
  EXPECT_EQ(FilesIn(Unzipped), (std::set<std::string>{"Dice.exe", "README.txt"}));
}

TEST(ZipPackage, HoldsTheProgramAsBuilt) {
  EXPECT_TRUE(SameBytes(Unzipped / "Dice.exe", DICE_EXE)) << "the zip's Dice.exe is not " DICE_EXE;
}

TEST(ZipPackage, ReadMeIsPlainTextWithWindowsLineEnds) {
  const std::vector<std::uint8_t> text = pe::ReadBytes((Unzipped / "README.txt").string());
  // Fatal, because back() on an empty vector is undefined and the checks below need some text to
  // look at.
  ASSERT_GT(text.size(), 100u);
  EXPECT_EQ(text.back(), '\n') << "the last line has no line end";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only CR, LF and the printable ASCII range pass, so a tab, a byte order mark or any UTF-8
    // sequence fails here. The cast to int prints the byte as a number instead of a character.
    ASSERT_TRUE(text[i] == '\r' || text[i] == '\n' || (text[i] >= 0x20 && text[i] < 0x7F))
        << "byte " << int(text[i]) << " at " << i << " is not plain text";
    // The two checks look in opposite directions: an LF needs a CR before it and a CR needs an LF
    // after it. The bounds tests come first so that neither reads outside the text when it starts
    // with LF or ends with CR.
    if (text[i] == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a bare CR at " << i;
    }
  }
  const std::string content(text.begin(), text.end());
  // The CR LF belongs to the expected prefix, so the version must end the first line: with version
  // 1.2, a heading of "Dice 1.20" would not match.
  EXPECT_TRUE(content.starts_with("Dice " DICE_VERSION "\r\n")) << content.substr(0, 40);
}

// The helper returns a string that is empty on success, so comparing it with "" makes a failure
// print whatever it returned.
TEST(ZipPackage, ProgramStartsAndShowsForm1) {
  EXPECT_EQ(package::StartsShowsForm1AndCloses(Unzipped / "Dice.exe"), "");
}

// --- The installer ----------------------------------------------------------

fs::path KnownFolder(int folder) {
  wchar_t path[MAX_PATH] = {};
  // SHGetFolderPathW takes no buffer length and expects room for MAX_PATH characters. The
  // constants below call this during static initialisation, before any test runs.
  if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)))
    throw std::runtime_error("no folder " + std::to_string(folder));
  return path;
}

// The user's own: %LOCALAPPDATA%\Programs and the Start menu's Programs.
const fs::path InstallFolder = KnownFolder(CSIDL_LOCAL_APPDATA) / "Programs" / "Dice";
const fs::path Shortcut = KnownFolder(CSIDL_PROGRAMS) / "Dice.lnk";
const fs::path SetupProgram = package::FullPath(support::Utf16(DICE_SETUP));

// Any failure to open the key counts as absent, whatever its error code.
bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

std::wstring StringValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = {};
  // The size is in bytes and holds back one character, so the zeroed array stays terminated. A
  // value that is missing, too long or not REG_SZ gives "(none)", which then shows up in the
  // failed comparison.
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

struct Link {
  std::wstring target;
  std::wstring directory;
};

// Needs COM initialised on the calling thread, which SetUpTestSuite does. If the file cannot be
// loaded, both strings stay empty and the callers' path comparisons fail; only a missing shell
// link object throws.
Link ReadShortcut(const fs::path& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    throw std::runtime_error("no shell link object");
  IPersistFile* file = nullptr;
  Link read;
  // Loading goes through a second interface of the same object, so the target and directory are
  // then read from link. Each interface holds its own reference and is released separately.
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t text[MAX_PATH] = {};
      if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) read.target = text;
      // Clears the target so that it cannot be taken for the working directory.
      text[0] = 0;
      if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) read.directory = text;
    }
    file->Release();
  }
  link->Release();
  return read;
}

// Ignores case, as Windows file names do, but compares only the text: a short name or a path with
// ".." does not match its long, plain form.
bool SamePath(const fs::path& a, const fs::path& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Each case starts from a fresh install and removes it afterwards.
class Installer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Keep Wine from copying the shortcut into the desktop menus of the
    // machine that runs the tests: its own key, read by each new process.
    HKEY overrides = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &overrides, nullptr) == ERROR_SUCCESS) {
      RegSetValueExW(overrides, L"winemenubuilder.exe", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
      RegCloseKey(overrides);
    }
    // ReadShortcut creates a COM object, and the cases run on this same thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }

  void SetUp() override {
    // An earlier run that was cut off may never have reached TearDown, so the start is cleaned as
    // well as the end.
    RemoveLeftovers();
    package::Job job;
    const HANDLE setup = job.Start(SetupProgram, L"/S");
    const DWORD code = package::ExitCodeOf(setup, milliseconds(60000));
    // Closed before the assertions, since a failing ASSERT returns from SetUp at once. Such a
    // failure skips the test body, but TearDown still runs.
    CloseHandle(setup);
    ASSERT_TRUE(job.WaitUntilEmpty(milliseconds(10000))) << "the installer left processes running";
    ASSERT_EQ(code, 0u) << "the silent install failed";
  }

  void TearDown() override {
    // The uninstaller may already be gone, after the case that runs it itself or after a failed
    // install. EXPECT rather than ASSERT lets the clean-up below run even when uninstalling fails.
    if (fs::exists(InstallFolder / "Uninstall.exe")) {
      EXPECT_TRUE(Uninstall());
    }
    RemoveLeftovers();
  }

  // What a failed case left, so that the next starts from nothing.
  static void RemoveLeftovers() {
    std::error_code ignored;
    // The error_code overloads do not throw, so a path that is already absent, or cannot be
    // removed, does not stop the remaining steps.
    fs::remove_all(InstallFolder, ignored);
    fs::remove(Shortcut, ignored);
    RegDeleteTreeW(HKEY_CURRENT_USER, UninstallKey.c_str());
  }

  // NSIS's uninstaller copies itself to the temporary folder and runs the
  // copy, which removes the original: done once the job is empty.
  static ::testing::AssertionResult Uninstall() {
    package::Job job;
    const HANDLE uninstaller = job.Start(InstallFolder / "Uninstall.exe", L"/S");
    // This is the exit code of the process started here, not of the copy that it launches. What
    // the copy achieved has to be judged by the files and keys that remain.
    const DWORD code = package::ExitCodeOf(uninstaller, milliseconds(30000));
    CloseHandle(uninstaller);
    if (!job.WaitUntilEmpty(milliseconds(30000)))
      return testing::AssertionFailure() << "the uninstaller's copy still runs after 30 s";
    if (code != 0) return testing::AssertionFailure() << "the uninstaller exited with " << code;
    return testing::AssertionSuccess();
  }
};

// Reads the setup file without running it, so it needs no Installer fixture.
TEST(InstallerFile, AsksForNoAdministratorRights) {
  const pe::Image setup = pe::Image::Read(DICE_SETUP);
  const auto resources = setup.Resources();
  const auto manifest = std::find_if(resources.begin(), resources.end(), [](const pe::Resource& r) {
    // Type 24 is RT_MANIFEST, and 1 is the resource ID of an executable's own manifest.
    return r.type == pe::ResourceKey{24, {}} && r.name == pe::ResourceKey{1, {}};
  });
  ASSERT_NE(manifest, resources.end()) << "the installer has no manifest";
  const std::string text(manifest->data.begin(), manifest->data.end());
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos)
      << "the installer's manifest asks for more than the user's rights:\n"
      << text;
}

TEST_F(Installer, PutsTheProgramItsReadMeAndUninstallerInTheUsersProgramsFolder) {
  EXPECT_EQ(FilesIn(InstallFolder),
            (std::set<std::string>{"Dice.exe", "README.txt", "Uninstall.exe"}));
  EXPECT_TRUE(SameBytes(InstallFolder / "Dice.exe", DICE_EXE)) << "the installed Dice.exe";
}

TEST_F(Installer, PutsAShortcutToTheInstalledProgramInTheUsersStartMenu) {
  // Fatal, so that a missing file is reported as such and not as an empty target.
  ASSERT_TRUE(fs::exists(Shortcut)) << Shortcut;
  const Link link = ReadShortcut(Shortcut);
  EXPECT_TRUE(SamePath(link.target, InstallFolder / "Dice.exe"))
      << "the shortcut starts " << support::Utf8(link.target);
  EXPECT_TRUE(SamePath(link.directory, InstallFolder))
      << "the shortcut starts it in " << support::Utf8(link.directory);
}

TEST_F(Installer, RegistersItsUninstallerForThisUserOnly) {
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
  EXPECT_EQ(support::Utf8(StringValue(HKEY_CURRENT_USER, UninstallKey, L"DisplayName")), "Dice");
  EXPECT_EQ(support::Utf8(StringValue(HKEY_CURRENT_USER, UninstallKey, L"DisplayVersion")),
            DICE_VERSION);
  const std::wstring uninstall = StringValue(HKEY_CURRENT_USER, UninstallKey, L"UninstallString");
  // The quotes keep a path with spaces in one piece when the command is run. They are checked
  // before being cut off: "C:\a" with its quotes has 6 characters, and substr(1, 4) leaves C:\a. A
  // missing value reads as (none) and fails at the first quote.
  EXPECT_TRUE(uninstall.size() > 2 && uninstall.front() == L'"' && uninstall.back() == L'"' &&
              SamePath(uninstall.substr(1, uninstall.size() - 2), InstallFolder / "Uninstall.exe"))
      << "UninstallString " << support::Utf8(uninstall);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey)) << "registered for all users too";
}

TEST_F(Installer, InstallsAProgramThatStartsFromItsShortcut) {
  // Starts the target path read from the link, so the link must name a program that really runs.
  EXPECT_EQ(package::StartsShowsForm1AndCloses(ReadShortcut(Shortcut).target), "");
}

TEST_F(Installer, InstallsAnUninstallerThatRemovesEverythingItInstalled) {
  // Once this succeeds, TearDown finds no Uninstall.exe and does not uninstall a second time.
  ASSERT_TRUE(Uninstall());
  EXPECT_FALSE(fs::exists(InstallFolder)) << "left behind: " << InstallFolder;
  EXPECT_FALSE(fs::exists(Shortcut)) << "left behind: " << Shortcut;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey)) << "left its registration behind";
}

}  // namespace
