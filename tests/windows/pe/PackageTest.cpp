// The packages as a user meets them: the zip unpacked (by the test fixture
// before these run) and its program started; the installer run silently,
// its shortcut read, the installed program started, and its uninstaller run.

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "tests/harness/cpp/Text.h"
#include "tests/windows/pe/PeImage.h"
#include "tests/windows/pe/Processes.h"

namespace {

namespace fs = std::filesystem;
using package::milliseconds;

// The parent key is named by itself because InstallerAround checks whether an uninstall leaves or
// removes it; UninstallKey is the program's own entry below it.
const std::wstring Uninstalls = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::wstring UninstallKey = Uninstalls + L"\\Dice";

// Lists paths relative to the folder, with forward slashes, and ends a directory in "/", so that
// even an empty one shows: sub\a.txt gives "sub/" and "sub/a.txt". A folder that does not exist
// makes the iterator throw.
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

// The file names that a read-me mentions and its folder lacks.
std::string NamedButMissing(const fs::path& folder) {
  std::ifstream file(folder / "README.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  // The name's characters include the dot, and the match backs up to the last known extension, so
  // "README.txt." at the end of a sentence still gives "README.txt". A folder before the name is
  // not part of the match.
  const std::regex name(R"([A-Za-z0-9_.-]+\.(exe|txt|zip|lnk|ico))", std::regex::icase);
  std::string missing;
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
    if (!fs::exists(folder / it->str())) missing += it->str() + " ";
  // An absent or empty read-me mentions no file at all and would otherwise pass as having nothing
  // missing.
  return text.empty() ? "no README.txt" : missing;
}

// --- The zip ----------------------------------------------------------------

const fs::path Unzipped = package::FullPath(support::Utf16(DICE_UNZIPPED));

// Comparing whole sets makes an extra file fail as well as a missing one.
TEST(ZipPackage, HoldsTheProgramAndItsReadMeAndNothingElse) {
  EXPECT_EQ(FilesIn(Unzipped), (std::set<std::string>{"Dice.exe", "README.txt"}));
}

TEST(ZipPackage, HoldsTheProgramAsBuilt) {
  EXPECT_TRUE(SameBytes(Unzipped / "Dice.exe", DICE_EXE)) << "the zip's Dice.exe is not " DICE_EXE;
}

TEST(ZipPackage, ReadMeIsPlainTextWithWindowsLineEnds) {
  const std::vector<std::uint8_t> text = pe::ReadBytes((Unzipped / "README.txt").string());
  // Must stop the test when it fails, because back() needs a text that is not empty.
  ASSERT_GT(text.size(), 100u);
  EXPECT_EQ(text.back(), '\n') << "the last line has no line end";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only CR, LF and the characters from space to "~" pass, so a tab or a byte of a UTF-8
    // sequence fails. ASSERT ends the test at the first bad byte instead of reporting each one.
    ASSERT_TRUE(text[i] == '\r' || text[i] == '\n' || (text[i] >= 0x20 && text[i] < 0x7F))
        << "byte " << int(text[i]) << " at " << i << " is not plain text";
    if (text[i] == '\n') {
      // CR and LF must come in pairs, checked from both sides: in "a\r\nb\n" the LF at 2 passes,
      // and the one at 4 fails because "b" precedes it.
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at " << i;
    }
    if (text[i] == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a bare CR at " << i;
    }
  }
  const std::string content(text.begin(), text.end());
  // The line end belongs to the comparison: without it, a read-me for version 1.23 would pass for
  // version 1.2.
  EXPECT_TRUE(content.starts_with("Dice " DICE_VERSION "\r\n")) << content.substr(0, 40);
}

TEST(ZipPackage, ReadMeNamesOnlyFilesInTheZip) {
  EXPECT_EQ(NamedButMissing(Unzipped), "") << "the zip's read-me points at files not in the zip";
}

TEST(ZipPackage, ProgramStartsAndShowsForm1) {
  EXPECT_EQ(package::StartsShowsForm1AndCloses(Unzipped / "Dice.exe"), "");
}

// --- The installer ----------------------------------------------------------

fs::path KnownFolder(int folder) {
  // Runs while the constants below are initialised, before main, so a throw here ends the program
  // with no test run.
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)))
    throw std::runtime_error("no folder " + std::to_string(folder));
  return path;
}

// The user's own: %LOCALAPPDATA%\Programs and the Start menu's Programs.
const fs::path ProgramsFolder = KnownFolder(CSIDL_LOCAL_APPDATA) / "Programs";
// Must stay below ProgramsFolder, since constants of one file are initialised in the order of
// their definitions. This is the real folder of the account that runs the tests, and
// RemoveLeftovers deletes it with all that it holds.
const fs::path InstallFolder = ProgramsFolder / "Dice";
const fs::path Shortcut = KnownFolder(CSIDL_PROGRAMS) / "Dice.lnk";
const fs::path SetupProgram = package::FullPath(support::Utf16(DICE_SETUP));

// Any failure to open the key counts as its absence, including a refusal of access.
bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

std::wstring StringValue(HKEY root, const std::wstring& key, const wchar_t* name) {
  wchar_t value[1024] = {};
  // Holds back one character, so that the zeroed buffer stays terminated whatever is read. A value
  // that is absent or too long gives "(none)", which matches nothing the tests expect and reads
  // clearly in a failure message.
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

// What ReadShortcut found. A member that could not be read stays empty, and so fails the
// comparison with the expected path.
struct Link {
  std::wstring target;
  std::wstring directory;
};

// Needs COM initialised on the calling thread, which SetUpTestSuite does. One object is used
// through two interfaces: IPersistFile loads the .lnk file, and IShellLinkW then tells what was
// loaded. Each interface holds its own reference and is released separately.
Link ReadShortcut(const fs::path& path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    throw std::runtime_error("no shell link object");
  IPersistFile* file = nullptr;
  Link read;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
      wchar_t text[MAX_PATH] = {};
      // SLGP_RAWPATH asks for the path as the shortcut stores it, with any environment variables
      // left unexpanded.
      if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) read.target = text;
      text[0] = 0;
      if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) read.directory = text;
    }
    file->Release();
  }
  link->Release();
  return read;
}

bool SamePath(const fs::path& a, const fs::path& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Each case starts from a fresh install and removes it afterwards.
class Installer : public testing::Test {
 protected:
  // Runs once for Installer and once more for each suite derived from it. Both steps can be
  // repeated: the same value is written again, and CoInitializeEx also succeeds on a thread that
  // already has this apartment.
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
    // For ReadShortcut, which creates its shell link object on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }

  void SetUp() override {
    // Comes first because a case that was cut short never reached its TearDown. If the install
    // then fails, gtest skips the test's body but still calls TearDown.
    RemoveLeftovers();
    ASSERT_EQ(Install(), 0u) << "the silent install failed";
  }

  // Returns the installer's exit code instead of judging it, since one case expects a refusal.
  // Because it returns a value it cannot use ASSERT, so processes left running are reported and
  // the code is still returned.
  static DWORD Install() {
    package::Job job;
    const HANDLE setup = job.Start(SetupProgram, L"/S");
    const DWORD code = package::ExitCodeOf(setup, milliseconds(60000));
    // The caller owns the handle that Start returns; the job goes on tracking the processes
    // without it.
    CloseHandle(setup);
    EXPECT_TRUE(job.WaitUntilEmpty(milliseconds(10000))) << "the installer left processes running";
    return code;
  }

  void TearDown() override {
    // The uninstaller is gone if the case already ran it or if the install failed. A Running in
    // the test's body has been destroyed by now and has closed its program, so the uninstall does
    // not meet a running Dice.exe.
    if (fs::exists(InstallFolder / "Uninstall.exe")) {
      // EXPECT, not ASSERT, so that the leftovers are removed even when the uninstall fails.
      EXPECT_TRUE(Uninstall());
    }
    RemoveLeftovers();
  }

  // What a failed case left, so that the next starts from nothing.
  static void RemoveLeftovers() {
    // Passed so that the calls do not throw. Something already absent is no error, and what cannot
    // be removed must not stop the remaining steps.
    std::error_code ignored;
    fs::remove_all(InstallFolder, ignored);
    fs::remove(Shortcut, ignored);
    RegDeleteTreeW(HKEY_CURRENT_USER, UninstallKey.c_str());
  }

  // NSIS's uninstaller copies itself to the temporary folder and runs the
  // copy, which removes the original: done once the job is empty.
  static ::testing::AssertionResult Uninstall() {
    // This is the exit code of the original, which has handed the work to its copy, so 0 does not
    // prove that anything was removed. The cases look at the files and the registry themselves.
    const DWORD code = RunUninstaller(L"/S");
    if (code != 0) return testing::AssertionFailure() << "the uninstaller exited with " << code;
    return testing::AssertionSuccess();
  }

  static DWORD RunUninstaller(const std::wstring& arguments) {
    package::Job job;
    const HANDLE uninstaller = job.Start(InstallFolder / "Uninstall.exe", arguments);
    const DWORD code = package::ExitCodeOf(uninstaller, milliseconds(30000));
    CloseHandle(uninstaller);
    // Without this wait a caller would look at the folder while the copy is still deleting from
    // it.
    EXPECT_TRUE(job.WaitUntilEmpty(milliseconds(30000)))
        << "the uninstaller's copy still runs after 30 s";
    return code;
  }

  // What of the install is gone: "" while all of it is there.
  static std::string Missing() {
    std::string missing;
    // The same three names are in the case that lists the installed files; a file added to the
    // package belongs in both.
    for (const char* file : {"Dice.exe", "README.txt", "Uninstall.exe"})
      if (!fs::exists(InstallFolder / file)) missing += std::string(file) + " ";
    if (!fs::exists(Shortcut)) missing += "the shortcut ";
    if (!KeyExists(HKEY_CURRENT_USER, UninstallKey)) missing += "the uninstall entry";
    return missing;
  }
};

// A program (the installed one unless told), running until it is closed.
class Running {
 public:
  // A constructor cannot use ASSERT, so a program without a form is not reported here: each case
  // asserts Shown() before it goes on.
  explicit Running(const fs::path& program = InstallFolder / "Dice.exe")
      : process_(job_.Start(program)) {
    form_ = package::WaitForWindow(GetProcessId(process_), L"Form1", milliseconds(30000));
  }
  ~Running() {
    Close();
    CloseHandle(process_);
  }
  // Asks Windows afresh each time, so that a case can call it again at its end and learn whether
  // the installer or uninstaller ended the program meanwhile.
  bool Shown() const { return form_ && IsWindow(form_); }
  // Can be called twice, by a case and then by the destructor: the first call clears form_, so the
  // second posts nothing and only waits for the job. It returns after that wait, not as soon as
  // the message is posted, so that a caller can rely on the program having ended.
  void Close() {
    if (form_) PostMessageW(form_, WM_CLOSE, 0, 0);
    form_ = nullptr;
    EXPECT_TRUE(job_.WaitUntilEmpty(milliseconds(10000))) << "Dice.exe did not end on closing";
  }

 private:
  package::Job job_;
  // Must be declared after job_, which starts the program in this member's initialiser: members
  // are initialised in the order of their declarations.
  HANDLE process_;
  HWND form_ = nullptr;
};

// Reads the installer as a file and runs nothing, so it does without the Installer fixture and its
// install.
TEST(InstallerFile, AsksForNoAdministratorRights) {
  const pe::Image setup = pe::Image::Read(DICE_SETUP);
  const auto resources = setup.Resources();
  const auto manifest = std::find_if(resources.begin(), resources.end(), [](const pe::Resource& r) {
    // Resource type 24 is RT_MANIFEST, and 1 is the name under which an executable carries the
    // manifest that Windows applies when starting it.
    return r.type == pe::ResourceKey{24, {}} && r.name == pe::ResourceKey{1, {}};
  });
  ASSERT_NE(manifest, resources.end()) << "the installer has no manifest";
  const std::string text(manifest->data.begin(), manifest->data.end());
  // A plain text search, which expects the attribute written with double quotes and no spaces.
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
  // The size is tested first because front() and back() need a string that is not empty. The
  // quotes keep a path with spaces in one piece and are cut off for the comparison: "C:\U.exe" has
  // 10 characters with its quotes, and substr(1, 8) leaves the path.
  EXPECT_TRUE(uninstall.size() > 2 && uninstall.front() == L'"' && uninstall.back() == L'"' &&
              SamePath(uninstall.substr(1, uninstall.size() - 2), InstallFolder / "Uninstall.exe"))
      << "UninstallString " << support::Utf8(uninstall);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey)) << "registered for all users too";
}

TEST_F(Installer, InstallsAProgramThatStartsFromItsShortcut) {
  // Starts the target read from the shortcut, not the .lnk itself, so the shortcut's working
  // directory plays no part here; the case above that reads the shortcut checks it.
  EXPECT_EQ(package::StartsShowsForm1AndCloses(ReadShortcut(Shortcut).target), "");
}

TEST_F(Installer, PutsAReadMeThatNamesOnlyFilesBesideIt) {
  EXPECT_EQ(NamedButMissing(InstallFolder), "") << "the read-me points at files not installed";
}

TEST_F(Installer, InstallsAnUninstallerThatRemovesEverythingItInstalled) {
  ASSERT_TRUE(Uninstall());
  EXPECT_FALSE(fs::exists(InstallFolder)) << "left behind: " << InstallFolder;
  EXPECT_FALSE(fs::exists(Shortcut)) << "left behind: " << Shortcut;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey)) << "left its registration behind";
}

// --- A running copy ---------------------------------------------------------

TEST_F(Installer, SilentInstallOverTheRunningProgramFailsAndKeepsTheInstall) {
  Running dice;
  ASSERT_TRUE(dice.Shown());
  // NSIS ends with 2 when its script stops the install and with 1 when the user cancels, so 2
  // shows that the installer itself refused.
  EXPECT_EQ(Install(), 2u) << "the silent install over a running Dice.exe";
  EXPECT_EQ(Missing(), "");
  EXPECT_TRUE(dice.Shown()) << "the install ended the running program";
}

// The user's way: the installer asks once the folder is chosen, and Cancel
// keeps the user on that page.
TEST_F(Installer, InstallOverTheRunningProgramAsksToCloseIt) {
  Running dice;
  ASSERT_TRUE(dice.Shown());
  package::Job job;
  // Started without /S, so that it shows its pages.
  const HANDLE setup = job.Start(SetupProgram);
  // The installer's main button has the id IDOK on page after page; its label tells which page is
  // up.
  ASSERT_TRUE(package::Click(job.WaitForButton(IDOK, L"&Install", milliseconds(30000))))
      << "no page to choose the folder";
  const HWND retry = job.WaitForButton(IDRETRY, L"", milliseconds(30000));
  ASSERT_TRUE(retry) << "no question to close Dice while it runs";
  const HWND question = GetParent(retry);
  ASSERT_TRUE(package::Click(GetDlgItem(question, IDCANCEL)));
  // Waits up to 30 s, 600 times 50 ms. The question has an IDCANCEL button of its own, so it must
  // be gone before the next search for the page's Cancel.
  for (int i = 0; i < 600 && IsWindow(question); ++i) Sleep(50);
  ASSERT_FALSE(IsWindow(question)) << "the question stays after Cancel";
  ASSERT_TRUE(package::Click(job.WaitForButton(IDCANCEL, L"Cancel", milliseconds(30000))))
      << "not back on the page to choose the folder";
  // 1 is NSIS's code for a cancel by the user, unlike the 2 of the silent install.
  EXPECT_EQ(package::ExitCodeOf(setup, milliseconds(30000)), 1u) << "cancelled by the user";
  CloseHandle(setup);
  EXPECT_TRUE(job.WaitUntilEmpty(milliseconds(10000)));
  EXPECT_EQ(Missing(), "");
  EXPECT_TRUE(dice.Shown()) << "the installer ended the running program";
}

// As the list of installed programs runs it, and in place: NSIS's uninstaller
// hands over to a copy of itself and ends with 0 unless it is told the
// folder with "_?=", which is how a caller that waits for its code runs it.
TEST_F(Installer, SilentUninstallWhileTheProgramRunsFailsAndRemovesNothing) {
  Running dice;
  ASSERT_TRUE(dice.Shown());
  // The code is ignored because the original ends with 0 even if its copy then refuses; only what
  // remains installed shows the refusal.
  RunUninstaller(L"/S");
  EXPECT_EQ(Missing(), "") << "removed while Dice.exe runs";
  // NSIS takes all that follows "_?=" as the folder, so it must be the last argument and has no
  // quotes, even if the path contains spaces.
  EXPECT_EQ(RunUninstaller(L"/S _?=" + InstallFolder.wstring()), 2u)
      << "the uninstaller's own exit code while Dice.exe runs";
  EXPECT_EQ(Missing(), "") << "removed while Dice.exe runs";
  EXPECT_TRUE(dice.Shown()) << "the uninstaller ended the running program";
}

// Only the copy that it would replace counts: the zip's, run from another
// folder, is no concern of the uninstaller's.
TEST_F(Installer, SilentUninstallWhileAnotherCopyRunsRemovesEverything) {
  // SetUp has installed the program as well, but only the zip's copy runs.
  Running zipped(Unzipped / "Dice.exe");
  ASSERT_TRUE(zipped.Shown());
  ASSERT_TRUE(Uninstall());
  EXPECT_FALSE(fs::exists(InstallFolder)) << "left behind: " << InstallFolder;
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey)) << "left its registration behind";
  EXPECT_TRUE(zipped.Shown()) << "the uninstaller ended the zip's program";
}

// closesDiceFirst also chooses the outcome that the test expects: true means everything is
// removed, false that everything stays. A new row must therefore pair true with IDRETRY and false
// with IDCANCEL.
struct Answer {
  const char* name;
  bool closesDiceFirst;
  int button;
};

class UninstallWhileRunning : public Installer, public testing::WithParamInterface<Answer> {};

// The user's way: the uninstaller asks before its first page, and goes on
// only once Dice.exe is closed.
TEST_P(UninstallWhileRunning, AsksToCloseTheProgram) {
  Running dice;
  ASSERT_TRUE(dice.Shown());
  package::Job job;
  // The process handle is of no use here, since the uninstaller hands over to its copy; the job
  // follows both.
  CloseHandle(job.Start(InstallFolder / "Uninstall.exe"));
  const HWND retry = job.WaitForButton(IDRETRY, L"", milliseconds(30000));
  ASSERT_TRUE(retry) << "no question to close Dice while it runs";
  // Must come before the click: Close returns once it has waited for the program to end, so that
  // Retry finds it gone.
  if (GetParam().closesDiceFirst) dice.Close();
  ASSERT_TRUE(package::Click(GetDlgItem(GetParent(retry), GetParam().button)));
  if (GetParam().button == IDRETRY) {
    // Here too the confirming button and the final Close share the id IDOK and differ only in
    // their labels.
    ASSERT_TRUE(package::Click(job.WaitForButton(IDOK, L"&Uninstall", milliseconds(30000))))
        << "no page to confirm the uninstall";
    const HWND close = job.WaitForButton(IDOK, L"&Close", milliseconds(30000));
    ASSERT_TRUE(close) << "the uninstall did not finish";
    // The page, once it has enabled Close, may still drop a click for a moment
    // (seen under Wine about one time in ten): a user would click again.
    for (int click = 0; click < 10 && package::Click(close); ++click)
      if (job.WaitUntilEmpty(milliseconds(1000))) break;
  }
  // Both answers meet here. The checks below are valid only once no process of the uninstaller can
  // still change the install.
  ASSERT_TRUE(job.WaitUntilEmpty(milliseconds(30000))) << "the uninstaller still runs";
  if (GetParam().closesDiceFirst) {
    EXPECT_FALSE(fs::exists(InstallFolder)) << "left behind: " << InstallFolder;
    EXPECT_FALSE(fs::exists(Shortcut)) << "left behind: " << Shortcut;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey)) << "left its registration behind";
  } else {
    EXPECT_EQ(Missing(), "") << "removed though the user cancelled";
    EXPECT_TRUE(dice.Shown());
  }
}

// The empty first argument leaves the suite's name without a prefix.
INSTANTIATE_TEST_SUITE_P(, UninstallWhileRunning,
                         testing::Values(Answer{"CancelKeepsEverything", false, IDCANCEL},
                                         Answer{"RetryOnceClosedRemovesEverything", true, IDRETRY}),
                         support::RowName());

// --- What the install made around its folder ---------------------------------

struct Beforehand {
  const char* name;
  // Both the state set up before the install and the state expected after the uninstall.
  bool there;  // the Programs folder and the key of the list of installed programs
  int installs;
};

class InstallerAround : public Installer, public testing::WithParamInterface<Beforehand> {
 protected:
  // Does not call Installer::SetUp, which would install before the folder and the key are in the
  // state that the row asks for.
  void SetUp() override {
    RemoveLeftovers();
    std::error_code error;
    if (GetParam().there) {
      fs::create_directories(ProgramsFolder, error);
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, Uninstalls.c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                          &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
    } else {
      // Removes the folder only if it is empty, and RegDeleteKeyW likewise refuses a key with
      // subkeys, so other programs' files and entries survive.
      fs::remove(ProgramsFolder, error);
      RegDeleteKeyW(HKEY_CURRENT_USER, Uninstalls.c_str());
    }
    // The errors above were ignored, so the state itself is checked. Where other programs use the
    // folder or the key, the rows that need them absent stop here.
    ASSERT_EQ(fs::exists(ProgramsFolder), GetParam().there) << ProgramsFolder;
    ASSERT_EQ(KeyExists(HKEY_CURRENT_USER, Uninstalls), GetParam().there)
        << support::Utf8(Uninstalls);
    for (int install = 0; install < GetParam().installs; ++install)
      ASSERT_EQ(Install(), 0u) << "silent install " << install + 1 << " failed";
  }
};

TEST_P(InstallerAround, UninstallRemovesTheFolderAndKeyAboveItsOwnOnlyIfItMadeThem) {
  ASSERT_TRUE(Uninstall());
  EXPECT_FALSE(fs::exists(InstallFolder)) << "left behind: " << InstallFolder;
  // Comparing with the row's value tests both directions: what was there before must remain, and
  // what the install made must be gone.
  EXPECT_EQ(fs::exists(ProgramsFolder), GetParam().there) << ProgramsFolder;
  EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, Uninstalls), GetParam().there)
      << support::Utf8(Uninstalls);
}

// In the row with two installs, the second finds the folder and key already present, yet the
// uninstall must still remove them because the first install made them.
INSTANTIATE_TEST_SUITE_P(, InstallerAround,
                         testing::Values(Beforehand{"MadeByTheInstall", false, 1},
                                         Beforehand{"MadeByTheFirstOfTwoInstalls", false, 2},
                                         Beforehand{"ThereBefore", true, 1}),
                         support::RowName());

}  // namespace
