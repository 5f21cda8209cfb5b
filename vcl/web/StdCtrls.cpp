#include "vcl/core/StdCtrls.h"

#include <emscripten/html5.h>

#include "vcl/core/Forms.h"
#include "vcl/web/Backend.h"

namespace {

EM_BOOL Clicked(int, const EmscriptenMouseEvent*, void* button) {
  Application->Guard([button] { static_cast<TButton*>(button)->Click(); });
  return false;
}

}  // namespace

void TLabel::CreateWnd() {
  const TElement label = AdoptChild(*this, ParentHandle(), "label");
  ShowCaption(label, Caption());
  // Its text cannot be selected, as on the desktop: a double-click that
  // selected a word would keep the browser from giving its box the focus.
  PageSetStyle(label, "-webkit-user-select", "none");
  PageSetStyle(label, "user-select", "none");
}

std::int32_t TLabel::CaptionWidth() const { return PageContentWidth(ElementOf(*this)); }

void TEdit::CreateWnd() {
  const std::string text = WindowText();  // the element's, once it has one
  const TElement edit = AdoptChild(*this, ParentHandle(), "input");
  PageSetAttribute(edit, "type", "text");
  // A box for whatever the user types, as on the desktop: the browser adds
  // no suggestions, corrections or capitals of its own.
  PageSetAttribute(edit, "autocomplete", "off");
  PageSetFlag(edit, "spellcheck", false);
  PageSetAttribute(edit, "autocapitalize", "off");
  PageSetValue(edit, text.c_str());
}

void TEdit::SelectAll() {
  if (!HandleAllocated()) return;
  PageSelect(ElementOf(*this));
  SelectedWhileFocusing(*this);
}

void TButton::CreateWnd() {
  const TElement button = AdoptChild(*this, ParentHandle(), "button");
  PageSetAttribute(button, "type", "button");
  ShowCaption(button, Caption());
  // The form answers the accelerator itself; the page says which key it is.
  if (const char key = Accelerator()) {
    const char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    PageSetAttribute(button, "aria-keyshortcuts", (std::string("Alt+") + upper).c_str());
  }
  if (Default()) PageAddClass(button, "default");
  // A click by mouse, tap, Space or assistive technology, however it came.
  const std::string selector = "#" + Name();
  emscripten_set_click_callback(selector.c_str(), this, false, Clicked);
}
