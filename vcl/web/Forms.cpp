#include "vcl/core/Forms.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "vcl/core/Backend.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/core/SysUtils.h"
#include "vcl/web/Backend.h"

namespace {

// The page is the window's client area: the form's size less the frame and
// title bar that the desktop draws around it (a 4 px sizeable border and a
// 19 px caption), which here are the browser's.
constexpr std::int32_t FrameWidth = 4;
constexpr std::int32_t CaptionHeight = 19;

std::int32_t ClientWidth(const TForm& form) { return std::max(1, form.Width() - 2 * FrameWidth); }
std::int32_t ClientHeight(const TForm& form) {
  return std::max(1, form.Height() - 2 * FrameWidth - CaptionHeight);
}

// A font name as a CSS string.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A pointer press is under way: the focus that it gives is the mouse's.
bool PointerDown = false;

EM_BOOL PointerPressed(int type, const EmscriptenMouseEvent* event, void* form) {
  PointerDown = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  if (!PointerDown) return false;
  // A press on the form's own background leaves the focus where it is, as
  // on the desktop, instead of taking it from the control; so does one on a
  // label whose box has it (a double-click's second press), which some
  // browsers would leave on the page's body.
  TWinControl* pressed =
      ControlOf(PageElementAt(static_cast<int>(event->clientX), static_cast<int>(event->clientY)));
  if (pressed == static_cast<TForm*>(form)) return true;
  const auto* label = dynamic_cast<TLabel*>(pressed);
  return label && label->FocusControl() && label->FocusControl()->Focused();
}

EM_BOOL FocusIn(int, const EmscriptenFocusEvent* event, void*) {
  const TFocusCause cause = PointerDown ? TFocusCause::Mouse : TFocusCause::Keyboard;
  PointerDown = false;
  Application->Guard([&] {
    if (TWinControl* control = ControlOf(event->id)) EnterControl(*control, cause);
  });
  return false;
}

// One character, as its code point; 0 for a name such as "Escape".
char32_t SingleCharacter(const char* text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  int length = bytes[0] < 0x80    ? 1
               : bytes[0] >= 0xF0 ? 4
               : bytes[0] >= 0xE0 ? 3
               : bytes[0] >= 0xC0 ? 2
                                  : 0;
  if (length == 0 || std::char_traits<char>::length(text) != static_cast<std::size_t>(length)) {
    return 0;
  }
  char32_t c = length == 1 ? bytes[0] : bytes[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) c = c << 6 | (bytes[i] & 0x3F);
  return c;
}

// The US layout's letter or digit on a key, by its position ("KeyS",
// "Digit1"); 0 for any other key.
char32_t EngravedLetter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<unsigned char>(code[3]);
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return static_cast<unsigned char>(code[5]);
  }
  return 0;
}

bool FormKey(TForm& form, const EmscriptenKeyboardEvent& event) {
  if (event.keyCode == 229) return false;  // a key that an input method is composing with
  TKeyPress key;
  key.Shift = event.shiftKey;
  key.Ctrl = event.ctrlKey || event.metaKey;
  key.Alt = event.altKey;
  const std::string_view name = event.key;
  if (name == "Tab") {
    key.Kind = TKeyPress::Tab;
  } else if (name == "Enter") {
    key.Kind = TKeyPress::Enter;
  } else {
    key.Kind = TKeyPress::Character;
    key.Char = SingleCharacter(event.key);
    key.KeyLetter = EngravedLetter(event.code);
    // Option (Alt) on a Mac types another character with the key ("ß" for
    // S): an Alt chord is the key itself, as it is on the other desktops.
    if (key.Alt && key.KeyLetter) key.Char = key.KeyLetter;
    if (key.Char == 0 && key.KeyLetter == 0) return false;
  }
  // Keys come to the form from anywhere in it, and from the page itself
  // when nothing has the focus, but not from the error box.
  const int where = PageKeyFocus(ElementOf(form));
  if (where < 0) return false;
  const bool takesText = where & 1, onButton = where & 2;
  if (form.KeyPress(key, ControlOf(PageFocused()), takesText)) return true;
  // The browser presses a focused button on Enter, whatever the modifiers;
  // here only the form's rule does, for the default button.
  return key.Kind == TKeyPress::Enter && onButton;
}

EM_BOOL KeyDown(int, const EmscriptenKeyboardEvent* event, void* form) {
  // A key whose handler failed has been acted on: it goes no further.
  bool acted = true;
  Application->Guard([&] { acted = FormKey(*static_cast<TForm*>(form), *event); });
  return acted;
}

void DeleteFont(void* font) { delete static_cast<std::string*>(font); }

}  // namespace

// The primary pointer is a finger, and nothing hovers: a phone's or a
// tablet's screen, whose keyboard comes up for a focused box.
bool Backend::OnScreenKeyboard() { return PageMatchesMedia("(hover: none) and (pointer: coarse)"); }

void SizeForm(TForm& form) {
  if (const TElement element = ElementOf(form)) {
    PageSetSize(element, ClientWidth(form), ClientHeight(form));
  }
}

namespace Backend {

TScreenFont CreateScreenFont(TForm& form) {
  const TFont& description = form.Font();
  // The page's pixels are the design's 96 dpi pixels, whatever the screen:
  // the browser scales the whole page, so the layout stays as it was made.
  std::string font;
  if (description.Italic()) font += "italic ";
  if (description.Bold()) font += "bold ";
  font += Pixels(std::max(1, std::abs(ScaleValue(description.Height(), 96, form.PixelsPerInch()))));
  // The face that the desktop takes for a name that it lacks: the sans-serif.
  font += " " + Quoted(description.Name()) + ", sans-serif";
  return {TOwnedHandle(new std::string(std::move(font)), DeleteFont), form.TextHeight()};
}

void CreateFormWindow(TForm& form) {
  const TElement element = PageCreateElement("div", form.Name().c_str(), "form");
  PageSetAttribute(element, "role", "form");
  PageSetFlag(element, "hidden", true);  // until Show
  if (form.FontHandle()) {
    PageSetStyle(element, "font", static_cast<std::string*>(form.FontHandle())->c_str());
  }
  std::string decoration;
  if (form.Font().Underline()) decoration += "underline ";
  if (form.Font().StrikeOut()) decoration += "line-through";
  if (!decoration.empty()) PageSetStyle(element, "text-decoration", decoration.c_str());
  // Where assistive technology hears what the program wrote (a polite live
  // region, there before anything is said in it), shown to no one else.
  const TElement status = PageCreateElement("p", (form.Name() + "Status").c_str(), "status");
  PageSetAttribute(status, "role", "status");
  for (const auto& [property, value] : {std::pair{"position", "absolute"},
                                        {"width", "1px"},
                                        {"height", "1px"},
                                        {"overflow", "hidden"},
                                        {"clip-path", "inset(50%)"},
                                        {"white-space", "nowrap"}}) {
    PageSetStyle(status, property, value);
  }
  PageAppend(element, status);
  PageAppend(0, element);
  TieElement(form, element);
  SetText(form, form.Caption());
  SizeForm(form);
  const std::string selector = "#" + form.Name();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &form, false, KeyDown);
  emscripten_set_focusin_callback(selector.c_str(), &form, false, FocusIn);
  emscripten_set_mousedown_callback(selector.c_str(), &form, true, PointerPressed);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &form, true, PointerPressed);
}

void ShowForm(TForm& form) {
  form.HandleNeeded();
  PageSetFlag(ElementOf(form), "hidden", false);
  SizeForm(form);
  // The focus to the control that had it last, or to the first one.
  if (TWinControl* target = form.FocusTarget(); target && !target->Focused()) target->SetFocus();
}

void HideForm(TForm& form) {
  if (form.HandleAllocated()) PageSetFlag(ElementOf(form), "hidden", true);
}

void Announce(TForm& form, const std::string& text) {
  if (const TElement status = PageQuery(ElementOf(form), ".status"))
    PageSetText(status, text.c_str());
}

}  // namespace Backend
