/*
 * Holds the components that a form description is read into under test. FindProperty turns a
 * property name into a table row, and the setter behind that row stores the value; the checked
 * setters throw EConvertError for one they refuse. TTestForm::Members supplies the other half, the
 * fields and event handlers that a description can name. The log and the live count are shared by
 * the whole process, so a test sees what earlier ones left there unless it resets them.
 */
#include "tests/unit/vcl/TestComponents.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "vcl/core/SysUtils.h"

namespace test_vcl {

// Built on the first call and returned by reference, so a caller can clear it; nothing here does.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

int& LiveComponents() {
  static int live = 0;
  return live;
}

namespace {

bool OneOf(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Throws before the calling setter assigns, so a refused colour leaves the old one in place. The
// comparison is exact: "clred" is refused.
void CheckColor(std::string_view value) {
  if (!OneOf(value, {"clBtnFace", "clWindow", "clWindowText", "clRed"})) {
    throw EConvertError("not a colour");
  }
}

}  // namespace

void RegisterTestClasses() {
  RegisterClass<TTestComponent>();
  RegisterClass<TTestControl>();
  RegisterClass<TTestButton>();
  RegisterClass<TTestPanel>();
  RegisterClass<TTestTimer>();
  RegisterClass("TTestNull", [](TComponent*) -> TComponent* { return nullptr; });
  // The orphan is a real TTestButton, so it raises LiveComponents, and with no owner to delete it,
  // it stays counted until someone else does.
  RegisterClass("TTestOrphan", [](TComponent*) -> TComponent* { return new TTestButton(nullptr); });
}

// TTestFont

void TTestFont::SetStyle(std::span<const std::string> value) {
  // Every element is checked before Style changes: fsBold followed by an unknown name throws at
  // the second and keeps the old style. An empty set passes and clears it.
  for (const std::string& element : value) {
    if (!OneOf(element, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})) {
      throw EConvertError("not a font style");
    }
  }
  Style.assign(value.begin(), value.end());
}

void TTestFont::SetCharset(std::string_view value) {
  if (!OneOf(value, {"DEFAULT_CHARSET", "ANSI_CHARSET", "SYMBOL_CHARSET"})) {
    throw EConvertError("not a character set");
  }
  Charset = value;
}

const TPropertyInfo* TTestFont::FindProperty(std::string_view name) const {
  // Static, because the returned pointer must stay valid after the call.
  static const TPropertyInfo table[] = {
      StringProperty<&TTestFont::SetName>("Name"),
      IntegerProperty<&TTestFont::SetHeight>("Height"),
      SetProperty<&TTestFont::SetStyle>("Style"),
      IdentifierProperty<&TTestFont::SetCharset>("Charset"),
  };
  return FindIn(table, name);
}

// TTestComponent

TTestComponent::TTestComponent(TComponent* AOwner) : TComponent(AOwner) { ++LiveComponents(); }

// This body runs before TComponent's destructor, so Name() can still be read for the log.
TTestComponent::~TTestComponent() {
  --LiveComponents();
  Log().push_back("Destroy " + Name());
}

// Only remembers the pointer; ownership stays with the owner passed to the constructor.
void TTestComponent::SetParentComponent(TComponent* parent) { Parent = parent; }

void TTestComponent::Loaded() {
  ++LoadedCount;
  Log().push_back("Loaded " + Name());
}

// TTestControl, TTestButton, TTestPanel, TTestTimer

void TTestControl::SetBuddy(TComponent* value) {
  // A null value stays null through the cast, so it throws just as a component of another class
  // does.
  Buddy = dynamic_cast<TTestControl*>(value);
  if (!Buddy) throw EConvertError("not a control");
}

const TPropertyInfo* TTestControl::FindProperty(std::string_view name) const {
  static const TPropertyInfo table[] = {
      IntegerProperty<&TTestControl::SetLeft>("Left"),
      StringProperty<&TTestControl::SetCaption>("Caption"),
      ReferenceProperty<&TTestControl::SetBuddy>("Buddy"),
  };
  return FindIn(table, name);
}

const TPropertyInfo* TTestButton::FindProperty(std::string_view name) const {
  static const TPropertyInfo table[] = {
      BooleanProperty<&TTestButton::SetDefault>("Default"),
      EventProperty<&TTestButton::SetOnClick>("OnClick"),
  };
  // The button's own rows come first, then the inherited ones: "Left" misses here and is found by
  // TTestControl. Null from there means that neither has the name.
  const TPropertyInfo* found = FindIn(table, name);
  return found ? found : TTestControl::FindProperty(name);
}

void TTestPanel::SetColor(std::string_view value) {
  CheckColor(value);
  Color = value;
}

const TPropertyInfo* TTestPanel::FindProperty(std::string_view name) const {
  static const TPropertyInfo table[] = {
      IdentifierProperty<&TTestPanel::SetColor>("Color"),
  };
  const TPropertyInfo* found = FindIn(table, name);
  return found ? found : TTestControl::FindProperty(name);
}

void TTestTimer::SetInterval(std::int32_t value) {
  // Zero is accepted; a negative value throws before Interval changes.
  if (value < 0) throw EConvertError("negative interval");
  Interval = value;
}

const TPropertyInfo* TTestTimer::FindProperty(std::string_view name) const {
  static const TPropertyInfo table[] = {
      BooleanProperty<&TTestTimer::SetEnabled>("Enabled"),
      IntegerProperty<&TTestTimer::SetInterval>("Interval"),
      EventProperty<&TTestTimer::SetOnTimer>("OnTimer"),
  };
  // No fallback to a base class: TTestComponent adds no properties of its own, so "Left" is
  // unknown to a timer.
  return FindIn(table, name);
}

// TTestForm

void TTestForm::ButtonClick(TObject* Sender) {
  ++Clicks;
  LastSender = Sender;
}

void TTestForm::TimerTick(TObject* Sender) {
  ++Ticks;
  LastSender = Sender;
}

void TTestForm::SetColor(std::string_view value) {
  CheckColor(value);
  Color = value;
}

void TTestForm::Loaded() {
  ++LoadedCount;
  Log().push_back("Loaded " + Name());
}

const TPropertyInfo* TTestForm::FindProperty(std::string_view name) const {
  // Font's row takes an accessor where the others take setters, since the nested object is changed
  // in place and not replaced.
  static const TPropertyInfo table[] = {
      IntegerProperty<&TTestForm::SetLeft>("Left"),
      StringProperty<&TTestForm::SetCaption>("Caption"),
      IdentifierProperty<&TTestForm::SetColor>("Color"),
      EventProperty<&TTestForm::SetOnCreate>("OnCreate"),
      ObjectProperty<&TTestForm::Font>("Font"),
  };
  return FindIn(table, name);
}

namespace {

// Panel1 .. Panel80: fields that a hand-written table row stores in a list,
// so that deep nesting needs no eighty members.
const std::array<std::string, TTestForm::PanelFields>& PanelNames() {
  // Static, so that the names outlive the field rows made from them in Members, whether a row
  // copies its name or only refers to it. Index 0 holds "Panel1" and index 79 "Panel80".
  static const std::array<std::string, TTestForm::PanelFields> names = [] {
    std::array<std::string, TTestForm::PanelFields> result;
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = "Panel" + std::to_string(i + 1);
    return result;
  }();
  return names;
}

// All the panel rows share this function, and it is not told which field it fills, so it can only
// append. A component that is no TTestPanel gives false and leaves the form as it was. The
// static_cast relies on the rows being used with a TTestForm alone.
bool AssignPanel(TComponent& form, TComponent& component) {
  auto* panel = dynamic_cast<TTestPanel*>(&component);
  if (panel) static_cast<TTestForm&>(form).Panels.push_back(panel);
  return panel != nullptr;
}

}  // namespace

const TPublishedMembers& TTestForm::Members() {
  // Filled once, at the first call: 4 named fields and 80 panels make 84 rows. It must stand
  // before members, which is built from it.
  static const std::vector<TPublishedField> fields = [] {
    std::vector<TPublishedField> result = {
        PublishedField<&TTestForm::Button1>("Button1"),
        PublishedField<&TTestForm::Button2>("Button2"),
        PublishedField<&TTestForm::Control1>("Control1"),
        PublishedField<&TTestForm::Timer1>("Timer1"),
    };
    for (const std::string& name : PanelNames()) {
      result.push_back({name, TTestPanel::ClassName, AssignPanel});
    }
    return result;
  }();
  static constexpr TPublishedMethod methods[] = {
      PublishedMethod<&TTestForm::ButtonClick>("ButtonClick"),
      PublishedMethod<&TTestForm::TimerTick>("TimerTick"),
  };
  static const TPublishedMembers members{ClassName, fields, methods};
  return members;
}

}  // namespace test_vcl
