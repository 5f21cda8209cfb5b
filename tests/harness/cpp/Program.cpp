/*
 * Starts and stops a program under test and looks at its windows from outside: texts, boxes,
 * focus, selection and pixels. Messages go through Ask or Answers, which limit the wait so that a
 * hung program does not hang the tests. Windows are searched for by process id and class, so the
 * process has to be started first. The icon checks compare a capture of the screen with the wanted
 * icon drawn on black and on white; Picture makes them all, so their pixels share one format.
 */
#include "tests/harness/cpp/Program.h"

#include <algorithm>
#include <array>
#include <thread>

namespace support {

namespace {

constexpr UINT ReplyTimeoutMs = 2000;

}  // namespace

// A failed or timed-out send gives 0, which callers cannot tell from a reply of 0.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, ReplyTimeoutMs,
                           &result))
    return 0;
  return static_cast<LRESULT>(result);
}

// WM_NULL asks nothing of the window, so only the success of the send counts, not the reply.
bool Answers(HWND window, milliseconds within) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                             static_cast<UINT>(within.count()), &result) != 0;
}

bool WaitUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  // The condition is tried before the deadline is checked, so it gets one last try after the final
  // sleep.
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// Each step returns early on failure. path_ stays empty until the directory exists, which tells
// the destructor whether there may be a file to delete.
TempCopy::TempCopy(const std::string& from, const std::string& name) {
  std::array<char, MAX_PATH> temp{};
  if (!GetTempPathA(static_cast<DWORD>(temp.size()), temp.data())) return;
  dir_ = std::string(temp.data()) + "dice-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount());
  if (!CreateDirectoryA(dir_.c_str(), nullptr)) return;
  path_ = dir_ + "\\" + name;
  ok_ = CopyFileA(WindowsPath(from).c_str(), path_.c_str(), TRUE) != 0;
}

TempCopy::~TempCopy() {
  if (!path_.empty()) {
    // The program may still be letting go of its file for a moment.
    WaitUntil([&] { return DeleteFileA(path_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; },
              milliseconds(2000));
  }
  // RemoveDirectoryA takes only an empty directory, so the file has to go first.
  if (!dir_.empty()) RemoveDirectoryA(dir_.c_str());
}

Process::~Process() { Kill(); }

bool Process::Start(const std::string& exe, std::optional<WORD> show) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (show) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = *show;
  }
  const std::string path = WindowsPath(exe);
  // Quoted so that a space in the path does not split the program's name; CreateProcessA takes
  // this argument as a writable buffer.
  std::string commandLine = "\"" + path + "\"";
  return CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info_) != 0;
}

bool Process::Running() const {
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(milliseconds timeout) const {
  return info_.hProcess &&
         WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

std::optional<DWORD> Process::ExitCode() const {
  DWORD code = 0;
  // For a running process the call would succeed with STILL_ACTIVE (259) as the code, so Running
  // is asked first.
  if (!info_.hProcess || Running() || !GetExitCodeProcess(info_.hProcess, &code))
    return std::nullopt;
  return code;
}

void Process::Kill() {
  if (!info_.hProcess) return;
  if (Running()) {
    // This call only begins the termination; the wait gives the process up to 5 s to be gone.
    TerminateProcess(info_.hProcess, 255);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  // Cleared handles make a second Kill, such as the destructor's, return at once.
  info_ = {};
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << box.left << "," << box.top << " " << box.width << "x" << box.height;
}

std::vector<HWND> TopLevelWindows(DWORD processId, const std::string& className) {
  std::vector<HWND> found;
  HWND window = nullptr;
  // Each search goes on behind the window found last; null starts at the top and also ends the
  // loop.
  while ((window = FindWindowExA(nullptr, window, className.c_str(), nullptr))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) found.push_back(window);
  }
  return found;
}

std::vector<HWND> VisibleWindows(DWORD processId, const std::string& className) {
  std::vector<HWND> visible;
  for (HWND window : TopLevelWindows(processId, className))
    if (IsWindowVisible(window)) visible.push_back(window);
  return visible;
}

HWND AwaitVisibleWindow(DWORD processId, const std::string& className, milliseconds timeout) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        const auto visible = VisibleWindows(processId, className);
        if (!visible.empty()) found = visible.front();
        return found != nullptr;
      },
      timeout);
  return found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    found.push_back(child);
  return found;
}

std::string ClassOf(HWND window) {
  std::array<char, 256> name{};
  const int length = GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  return std::string(name.data(), static_cast<size_t>(std::max(length, 0)));
}

std::string TextOf(HWND window) {
  const auto length = Ask(window, WM_GETTEXTLENGTH, 0, 0);
  // One more than the length, for the closing null: Die1 gets a buffer of 5, and the reply 4 cuts
  // it back. The text may change between the two messages, so the copied count decides; if Ask
  // fails the text comes out empty.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const auto copied = Ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

Box ScreenBox(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Box BoxInClient(HWND child, HWND parent) {
  RECT r{};
  GetWindowRect(child, &r);
  // The rectangle is passed as two points, its top left and bottom right corners.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

LONG StyleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

Focus FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Asks about the thread that owns the window, since GetFocus sees only the caller's own queue.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return {};
  return {info.hwndFocus, info.hwndActive};
}

std::pair<DWORD, DWORD> SelectionOf(HWND edit) {
  // With null pointers the reply packs start and end into one value, which
  // needs no memory shared with the other process.
  const auto packed = static_cast<DWORD>(Ask(edit, EM_GETSEL, 0, 0));
  // With all of Die1 selected the value is 0x00040000, giving 0 and 4. Each half has 16 bits,
  // which limits the positions it can carry.
  return {LOWORD(packed), HIWORD(packed)};
}

POINT CenterOf(HWND window) {
  const Box box = ScreenBox(window);
  return {box.left + box.width / 2, box.top + box.height / 2};
}

namespace {

// A width x height picture that paint draws into a memory DC, as 0x00RRGGBB
// pixels, top row first.
std::vector<COLORREF> Picture(int width, int height, const std::function<void(HDC)>& paint) {
  std::vector<COLORREF> pixels(static_cast<size_t>(std::max(width, 0) * std::max(height, 0)));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    paint(memory);
    // GDI may batch its drawing, so the bits are complete only after the flush.
    GdiFlush();
    std::copy_n(static_cast<const COLORREF*>(bits), pixels.size(), pixels.begin());
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // The fourth byte is no colour and may differ between pictures, so it is dropped before pixels
  // are compared.
  for (auto& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// An icon drawn at the top left of a width x height area filled with one
// colour, in the pixel format of CaptureScreen; at its own size unless given.
std::vector<COLORREF> Render(HICON icon, int width, int height, COLORREF background,
                             int iconSize = 0) {
  return Picture(width, height, [&](HDC memory) {
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    DrawIconEx(memory, 0, 0, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
  });
}

}  // namespace

std::vector<COLORREF> CaptureScreen(const Box& box) {
  return Picture(box.width, box.height, [&](HDC memory) {
    HDC screen = GetDC(nullptr);
    // Copies what is on the screen, including any window that lies over the box.
    BitBlt(memory, 0, 0, box.width, box.height, screen, box.left, box.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
  });
}

std::ostream& operator<<(std::ostream& out, StandardIcon icon) {
  switch (icon) {
    case StandardIcon::None:
      return out << "no standard icon";
    case StandardIcon::Error:
      return out << "the error icon";
    case StandardIcon::Warning:
      return out << "the warning icon";
    case StandardIcon::Information:
      return out << "the information icon";
    case StandardIcon::Question:
      return out << "the question icon";
  }
  return out;
}

StandardIcon IdentifyIcon(const Box& box) {
  if (box.width <= 0 || box.height <= 0) return StandardIcon::None;
  const std::vector<COLORREF> shown = CaptureScreen(box);
  const std::pair<StandardIcon, LPCSTR> candidates[] = {
      {StandardIcon::Error, IDI_ERROR},
      {StandardIcon::Warning, IDI_WARNING},
      {StandardIcon::Information, IDI_INFORMATION},
      {StandardIcon::Question, IDI_QUESTION}};
  for (const auto& [kind, id] : candidates) {
    HICON icon = LoadIconA(nullptr, id);
    // Pixels that come out alike on black and on white are the icon's own,
    // opaque ones; the rest show the background through.
    const auto onBlack = Render(icon, box.width, box.height, RGB(0, 0, 0));
    const auto onWhite = Render(icon, box.width, box.height, RGB(255, 255, 255));
    size_t opaque = 0, same = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (onBlack[i] != onWhite[i]) continue;
      ++opaque;
      // BGR and RGB orders agree: both captures hold the DIB's byte order.
      if (shown[i] == onBlack[i]) ++same;
    }
    // In a 32 x 32 box more than 256 pixels must be opaque, and of 500 opaque ones 490 must match.
    // Without the first test an icon with no opaque pixels would match anything, as 0 >= 0.
    if (opaque > shown.size() / 4 && same * 100 >= opaque * 98) return kind;
  }
  return StandardIcon::None;
}

bool ShowsIcon(const Box& area, HICON icon, int size) {
  if (!icon || size <= 0 || area.width < size || area.height < size) return false;
  const std::vector<COLORREF> shown = CaptureScreen(area);
  const auto onBlack = Render(icon, size, size, RGB(0, 0, 0), size);
  const auto onWhite = Render(icon, size, size, RGB(255, 255, 255), size);
  std::vector<std::size_t> opaque;
  for (std::size_t i = 0; i < onBlack.size(); ++i)
    if (onBlack[i] == onWhite[i]) opaque.push_back(i);
  if (opaque.size() < onBlack.size() / 4) return false;
  const auto width = static_cast<std::size_t>(size),
             areaWidth = static_cast<std::size_t>(area.width);
  // Tries every position where the whole icon fits: size 16 in a 100 x 20 area gives 5 rows of 85.
  for (int top = 0; top + size <= area.height; ++top) {
    for (int left = 0; left + size <= area.width; ++left) {
      std::size_t same = 0;
      for (std::size_t i : opaque) {
        // i counts through the icon row by row: with size 16, i = 35 is row 2, column 3. At top 1
        // and left 4 in an area 100 wide that is (1 + 2) * 100 + 4 + 3 = 307.
        const std::size_t at = (static_cast<std::size_t>(top) + i / width) * areaWidth +
                               static_cast<std::size_t>(left) + i % width;
        if (shown[at] == onBlack[i]) ++same;
      }
      if (same * 100 >= opaque.size() * 98) return true;
    }
  }
  return false;
}

}  // namespace support
