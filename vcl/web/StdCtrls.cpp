#include "vcl/StdCtrls.h"

#include <emscripten/html5.h>

#include "vcl/Forms.h"
#include "vcl/web/Backend.h"

using emscripten::val;

namespace {

EM_BOOL Clicked(int, const EmscriptenMouseEvent*, void* button) {
  Application->Guard([button] { static_cast<TButton*>(button)->Click(); });
  return false;
}

}  // namespace

void TLabel::CreateWnd() {
  val label = AdoptChild(*this, ParentHandle(), "label");
  ShowCaption(label, Caption());
}

void TEdit::CreateWnd() {
  const std::string text = WindowText();  // the element's, once it has one
  val edit = AdoptChild(*this, ParentHandle(), "input");
  edit.set("type", val("text"));
  // A box for whatever the user types, as on the desktop: the browser adds
  // no suggestions, corrections or capitals of its own.
  edit.set("autocomplete", val("off"));
  edit.set("spellcheck", false);
  edit.call<void>("setAttribute", val("autocapitalize"), val("off"));
  edit.set("value", text);
}

void TEdit::SelectAll() {
  if (!HandleAllocated()) return;
  ElementOf(*this).call<void>("select");
  SelectedWhileFocusing(*this);
}

void TButton::CreateWnd() {
  val button = AdoptChild(*this, ParentHandle(), "button");
  button.set("type", val("button"));
  ShowCaption(button, Caption());
  // The form answers the accelerator itself; the page says which key it is.
  if (const char key = Accelerator()) {
    const char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
    button.call<void>("setAttribute", val("aria-keyshortcuts"), std::string("Alt+") + upper);
  }
  if (Default()) button["classList"].call<void>("add", val("default"));
  // A click by mouse, tap, Space or assistive technology, however it came.
  const std::string selector = "#" + Name();
  emscripten_set_click_callback(selector.c_str(), this, false, Clicked);
}
