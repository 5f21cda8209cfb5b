#include "vcl/core/StdCtrls.h"

#include <emscripten/html5.h>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/SysUtils.h"
#include "vcl/web/Backend.h"

namespace {

EM_BOOL Clicked(int, const EmscriptenMouseEvent*, void* button) {
  Application->Guard([button] { static_cast<TButton*>(button)->Click(); });
  return false;
}

}  // namespace

namespace Backend {

void CreateLabelWindow(TLabel& control, THandle parent) {
  const TElement label = AdoptChild(control, parent, "label");
  ShowCaption(label, control.Caption());
  // Its text cannot be selected, as on the desktop: a double-click that
  // selected a word would keep the browser from giving its box the focus.
  PageSetStyle(label, "-webkit-user-select", "none");
  PageSetStyle(label, "user-select", "none");
}

std::int32_t CaptionWidth(const TLabel& label) { return PageContentWidth(ElementOf(label)); }

void CreateEditWindow(TEdit& control, THandle parent) {
  const std::string text = control.WindowText();  // the element's, once it has one
  const TElement edit = AdoptChild(control, parent, "input");
  PageSetAttribute(edit, "type", "text");
  // A box for whatever the user types, as on the desktop: the browser adds
  // no suggestions, corrections or capitals of its own.
  PageSetAttribute(edit, "autocomplete", "off");
  PageSetFlag(edit, "spellcheck", false);
  PageSetAttribute(edit, "autocapitalize", "off");
  PageSetValue(edit, text.c_str());
}

void SelectAll(TEdit& edit) {
  if (!edit.HandleAllocated()) return;
  PageSelect(ElementOf(edit));
  SelectedWhileFocusing(edit);
}

void CreateButtonWindow(TButton& control, THandle parent) {
  const TElement button = AdoptChild(control, parent, "button");
  PageSetAttribute(button, "type", "button");
  ShowCaption(button, control.Caption());
  // The form answers the accelerator itself; the page says which key it is.
  if (const char key = control.Accelerator()) {
    PageSetAttribute(button, "aria-keyshortcuts", (std::string("Alt+") + AsciiUpper(key)).c_str());
  }
  if (control.Default()) PageAddClass(button, "default");
  // A click by mouse, tap, Space or assistive technology, however it came.
  const std::string selector = "#" + control.Name();
  emscripten_set_click_callback(selector.c_str(), &control, false, Clicked);
}

}  // namespace Backend
