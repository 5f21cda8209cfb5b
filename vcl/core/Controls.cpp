/*
 * Holds the geometry, text and parent links of controls, and the life of the windows behind them.
 * Setters store the new value first and then call BoundsChanged or TextChanged, which reach the
 * backend only while a window exists. HandleNeeded builds windows from the parent down, and the
 * destructors undo the links in both directions. Parenthood here is separate from ownership: a
 * parent lists its children but does not delete them.
 */
#include "vcl/core/Controls.h"

#include <algorithm>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/SysUtils.h"

// Adding half the divisor before the truncating division rounds: 5 * 1 / 2 gives (5 + 1) / 2 = 3,
// and -5 gives -3. The divisor must be positive, and the result must fit 32 bits.
std::int32_t ScaleValue(std::int32_t value, std::int32_t multiplier, std::int32_t divisor) {
  // Widened before multiplying, since the product of two 32-bit values can overflow 32 bits.
  const std::int64_t product = std::int64_t{value} * multiplier;
  const std::int64_t half = divisor / 2;
  return static_cast<std::int32_t>(product >= 0 ? (product + half) / divisor
                                                : (product - half) / divisor);
}

TControl::~TControl() { SetParent(nullptr); }

// Keeps both sides of the link in step: FParent here and FControls in the parent. A new child goes
// to the end, which settles the order among equal tab orders.
void TControl::SetParent(TWinControl* parent) {
  if (FParent == parent) return;
  if (FParent) std::erase(FParent->FControls, this);
  FParent = parent;
  if (FParent) FParent->FControls.push_back(this);
}

void TControl::SetParentComponent(TComponent* parent) {
  // A parent that is not a TWinControl becomes null, leaving the control without a parent.
  SetParent(dynamic_cast<TWinControl*>(parent));
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  BoundsChanged();
}

void TControl::ScaleBy(std::int32_t multiplier, std::int32_t divisor) {
  // All four values go in one call, so the window is placed once at most.
  SetBounds(ScaleValue(FLeft, multiplier, divisor), ScaleValue(FTop, multiplier, divisor),
            ScaleValue(FWidth, multiplier, divisor), ScaleValue(FHeight, multiplier, divisor));
}

void TControl::SetControlText(const std::string& text) {
  // Compared with what it shows, typing included: an equal write must leave
  // the window, its caret and its selection alone.
  const bool same = ShownText() == text;
  // Stored even when the window already shows it: after typing, FText may still hold the older
  // text. It must precede TextChanged, which sends ControlText to the window.
  FText = text;
  if (!same) TextChanged();
}

// "&Roll" gives 'R', "R&&D &Now" gives 'N', and a '&' at the very end counts for nothing.
char TControl::Accelerator() const {
  for (std::size_t i = 0; i + 1 < FText.size(); ++i) {
    if (FText[i] != '&') continue;
    if (FText[i + 1] != '&') return FText[i + 1];
    ++i;  // "&&" shows one ampersand
  }
  return 0;
}

const TPropertyInfo* TControl::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      IntegerProperty<&TControl::SetLeft>("Left"),
      IntegerProperty<&TControl::SetTop>("Top"),
      IntegerProperty<&TControl::SetWidth>("Width"),
      IntegerProperty<&TControl::SetHeight>("Height"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TComponent::FindProperty(name);
}

TWinControl::~TWinControl() {
  // A form must not give the focus back to a control that is gone.
  if (TForm* form = ParentForm(); form && form->FActiveControl == this) {
    form->FActiveControl = nullptr;
  }
  DestroyHandle();
  // Children that outlive this control must not reach into its FControls when they are destroyed
  // or moved later.
  for (TControl* child : FControls) child->FParent = nullptr;
}

// This window comes before the children's, so a child asking for ParentHandle finds it there.
// Labels are linked last, when the controls they name have windows.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  CreateWnd();
  WindowCreated();
  for (TControl* child : FControls) {
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->HandleNeeded();
  }
  LinkLabels();
}

void TWinControl::CreateWnd() { throw Exception("Class of '" + Name() + "' cannot make a window"); }

THandle TWinControl::ParentHandle() const {
  TWinControl* parent = Parent();
  if (!parent) throw Exception("Control '" + Name() + "' has no parent window");
  // Does nothing when the parent's window already exists, which is the case while the parent is
  // creating its children.
  parent->HandleNeeded();
  return parent->Handle();
}

// The form's record is updated before DoEnter runs; a control on no form still gets DoEnter.
void TWinControl::Entered(TFocusCause cause) {
  if (TForm* form = ParentForm()) form->FActiveControl = this;
  DoEnter(cause);
}

// Starts at the parent, so a form does not count as its own form and gets null unless it sits on
// another.
TForm* TWinControl::ParentForm() const {
  for (TWinControl* parent = Parent(); parent; parent = parent->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(parent)) return form;
  }
  return nullptr;
}

// Looks at direct children only. Orders 1, 0, 1 come out as second, first, third child; the
// default order -1 puts a child ahead of those numbered from 0.
std::vector<TWinControl*> TWinControl::TabList() const {
  // In tab order, and equal orders in the order of creation: each child goes
  // after every one whose order is not greater. A form has a handful of
  // controls, so this costs less, in time and in code, than a stable sort.
  std::vector<TWinControl*> list;
  for (TControl* control : FControls) {
    auto* child = dynamic_cast<TWinControl*>(control);
    if (!child || !child->TabStop()) continue;
    auto place =
        std::upper_bound(list.begin(), list.end(), child->TabOrder(),
                         [](int order, TWinControl* other) { return order < other->TabOrder(); });
    list.insert(place, child);
  }
  return list;
}

const TPropertyInfo* TWinControl::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      IntegerProperty<&TWinControl::SetTabOrder>("TabOrder"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TControl::FindProperty(name);
}

// The platform's share, through the backend.
void TWinControl::SetFocus() { Backend::SetFocus(*this); }
bool TWinControl::Focused() const { return Backend::Focused(*this); }
bool TWinControl::CanFocus() const { return Backend::CanFocus(*this); }
void TWinControl::LinkLabels() { Backend::LinkLabels(*this); }
void TWinControl::DestroyHandle() {
  Backend::DestroyWindow(*this);
  FHandle = nullptr;
}
std::string TWinControl::HandleText() const { return Backend::WindowText(*this); }
void TWinControl::BoundsChanged() {
  // With no window yet there is nothing to move; the stored bounds serve when one is made.
  if (FHandle) Backend::PlaceWindow(*this);
}
void TWinControl::TextChanged() {
  if (FHandle) Backend::SetText(*this, ControlText());
}
