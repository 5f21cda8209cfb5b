#pragma once

// The web backend's own declarations. Only files of this folder include it.

#include <emscripten/val.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/Controls.h"

class TWinControl;
class TForm;

// Ties a control to its element, both ways: the element's id is the
// control's name, by which an event's target finds its control.
struct TBackend {
  static void SetHandle(TWinControl& control, emscripten::val element);
  static void ClearHandle(TWinControl& control);
};

emscripten::val Document();
// The control's element; undefined when it has none.
emscripten::val ElementOf(const TWinControl& control);
// The control whose element has this id, or null.
TWinControl* ControlOf(std::string_view id);
// Makes an element of this tag for a child control, placed at its bounds in
// its parent's element.
emscripten::val AdoptChild(TWinControl& control, THandle parent, const char* tag);
// A length in CSS pixels, the design's 96 dpi pixels: "16px".
std::string Pixels(std::int32_t value);
// Places an element at a control's bounds, in CSS pixels.
void Place(emscripten::val& element, const TWinControl& control);
// A control got the focus: its form and SetFocus are told.
void EnterControl(TWinControl& control, TFocusCause cause);
// Tells SetFocus that this edit box selected its text as it got the focus.
void SelectedWhileFocusing(const TWinControl& edit);
// A caption with its accelerator underlined, as the desktop draws it.
void ShowCaption(emscripten::val& element, std::string_view caption);

// The form's element follows the page's size: scaled down, whole, to fit a
// smaller viewport.
void FitForm(TForm& form);

// The program's resources, compiled into it by its build.
struct TResource {
  std::string_view Name;
  std::string_view Text;
};
extern const TResource Resources[];
extern const std::size_t ResourceCount;
