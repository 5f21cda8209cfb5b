#pragma once

// The web backend's own declarations. Only files of this folder include it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/core/Controls.h"

class TWinControl;
class TForm;

// The page's half of the backend (Page.js). An element is a number, 0 for
// none; texts are UTF-8. A text read back returns its whole length in
// bytes, larger than the buffer when it did not fit. An element created
// with an id that the page already shows (the form's markup, which the
// build puts in the page) is that one, adopted as it stands.
using TElement = int;
extern "C" {
TElement PageCreateElement(const char* tag, const char* id, const char* className);
TElement PageElementById(const char* id);
TElement PageQuery(TElement element, const char* selector);
void PageAppend(TElement parent, TElement child);  // parent 0: the body
void PageRemove(TElement element);
void PageSetAttribute(TElement element, const char* name, const char* value);
void PageSetFlag(TElement element, const char* name, bool value);
void PageAddClass(TElement element, const char* name);
void PageSetStyle(TElement element, const char* property, const char* value);
void PagePlace(TElement element, int left, int top, int width, int height);
void PageSetSize(TElement element, int width, int height);
void PageSetText(TElement element, const char* text);
void PageSetCaption(TElement element, const char* before, const char* key, const char* after);
void PageSetValue(TElement element, const char* text);
std::size_t PageValue(TElement element, char* buffer, std::size_t size);
void PageSetTitle(const char* text);
void PageFocus(TElement element);
void PageSelect(TElement element);
bool PageCanFocus(TElement element);
TElement PageFocused();
int PageKeyFocus(TElement form);
TElement PageElementAt(int x, int y);  // the program's element there, or 0
bool PageMatchesMedia(const char* query);
// The width that the element's content takes, in whole CSS pixels.
int PageContentWidth(TElement element);
void PageSetReady();
void PageShowModal(TElement element);
std::size_t PageProgramUrl(char* buffer, std::size_t size);
}

// A text that the page gives through one of the readers above.
template <typename Read>
std::string PageText(Read read) {
  std::string text(32, '\0');
  for (;;) {
    const std::size_t length = read(text.data(), text.size() + 1);
    if (length <= text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length);
  }
}

// Ties a control to its element, both ways: the element's id is the
// control's name, by which an event's target finds its control.
void TieElement(TWinControl& control, TElement element);
// The element goes from the page, and the control forgets it.
void UntieElement(TWinControl& control);

// The control's element; 0 when it has none.
TElement ElementOf(const TWinControl& control);
// The control whose element has this id, or null.
TWinControl* ControlOf(std::string_view id);
// The control of this element, or null.
TWinControl* ControlOf(TElement element);
// Makes an element of this tag for a child control, placed at its bounds in
// its parent's element.
TElement AdoptChild(TWinControl& control, THandle parent, const char* tag);
// A length in CSS pixels, the design's 96 dpi pixels: "16px".
std::string Pixels(std::int32_t value);
// Places an element at a control's bounds, in CSS pixels.
void Place(TElement element, const TWinControl& control);
// A control got the focus: its form and SetFocus are told.
void EnterControl(TWinControl& control, TFocusCause cause);
// Tells SetFocus that this edit box selected its text as it got the focus.
void SelectedWhileFocusing(const TWinControl& edit);
// A caption with its accelerator underlined, as the desktop draws it.
void ShowCaption(TElement element, std::string_view caption);

// The form's element is its client area's size; a smaller viewport scrolls,
// so that zoom enlarges the text.
void SizeForm(TForm& form);

// The program's resources, compiled into it by its build.
struct TResource {
  std::string_view Name;
  std::string_view Text;
};
extern const TResource Resources[];
extern const std::size_t ResourceCount;
