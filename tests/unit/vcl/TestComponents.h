#pragma once

// Test-only components for the form reader: registered under their own
// names, with a property of every kind. Shared by the native tests and the
// fuzz target.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/core/Classes.h"

namespace test_vcl {

// What the components did, in order: "Loaded Button1", "Destroy Button1".
std::vector<std::string>& Log();
// Test components alive now (each constructor counts up, each destructor down).
int& LiveComponents();

// Registers every class below, and two broken factories: TTestNull returns
// null, TTestOrphan ignores the owner that it is given.
void RegisterTestClasses();

// A nested object with a property of each value kind, as Font.Name.
class TTestFont : public TPersistent {
 public:
  const TPropertyInfo* FindProperty(std::string_view name) const override;

  std::string Name;
  std::int32_t Height = 0;
  std::vector<std::string> Style;  // each of fsBold, fsItalic, fsUnderline, fsStrikeOut
  std::string Charset = "DEFAULT_CHARSET";

  void SetName(const std::string& value) { Name = value; }
  void SetHeight(std::int32_t value) { Height = value; }
  void SetStyle(std::span<const std::string> value);  // EConvertError for another element
  void SetCharset(std::string_view value);            // EConvertError for an unknown one
};

// The base of the test components: counts itself, logs Loaded and its
// destruction, remembers its parent.
class TTestComponent : public TComponent {
 public:
  static constexpr std::string_view ClassName = "TTestComponent";
  explicit TTestComponent(TComponent* AOwner);
  ~TTestComponent() override;

  void SetParentComponent(TComponent* parent) override;
  void Loaded() override;

  TComponent* Parent = nullptr;
  int LoadedCount = 0;
};

class TTestControl : public TTestComponent {
 public:
  static constexpr std::string_view ClassName = "TTestControl";
  using TTestComponent::TTestComponent;
  const TPropertyInfo* FindProperty(std::string_view name) const override;

  std::int32_t Left = 0;
  std::string Caption;
  TTestControl* Buddy = nullptr;
  void SetLeft(std::int32_t value) { Left = value; }
  void SetCaption(const std::string& value) { Caption = value; }
  void SetBuddy(TComponent* value);  // EConvertError for a component that is no control
};

class TTestButton : public TTestControl {
 public:
  static constexpr std::string_view ClassName = "TTestButton";
  using TTestControl::TTestControl;
  const TPropertyInfo* FindProperty(std::string_view name) const override;

  bool Default = false;
  TNotifyEvent OnClick;
  void SetDefault(bool value) { Default = value; }
  void SetOnClick(TNotifyEvent value) { OnClick = value; }
  void Click() { OnClick(this); }
};

// A container with an identifier property that takes only some colours.
class TTestPanel : public TTestControl {
 public:
  static constexpr std::string_view ClassName = "TTestPanel";
  using TTestControl::TTestControl;
  const TPropertyInfo* FindProperty(std::string_view name) const override;

  std::string Color = "clBtnFace";
  void SetColor(std::string_view value);  // EConvertError for an unknown colour
};

class TTestTimer : public TTestComponent {
 public:
  static constexpr std::string_view ClassName = "TTestTimer";
  using TTestComponent::TTestComponent;
  const TPropertyInfo* FindProperty(std::string_view name) const override;

  bool Enabled = true;
  std::int32_t Interval = 1000;
  TNotifyEvent OnTimer;
  void SetEnabled(bool value) { Enabled = value; }
  void SetInterval(std::int32_t value);  // EConvertError below 0
  void SetOnTimer(TNotifyEvent value) { OnTimer = value; }
};

// The form: the root of a description, with its published table.
class TTestForm : public TComponent {
 public:
  static constexpr std::string_view ClassName = "TTestForm";
  static constexpr int PanelFields = 80;  // Panel1 .. Panel80, for deep nesting

  explicit TTestForm(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  const TPropertyInfo* FindProperty(std::string_view name) const override;
  void Loaded() override;
  static const TPublishedMembers& Members();

  // Published fields.
  TTestButton* Button1 = nullptr;
  TTestButton* Button2 = nullptr;
  TTestControl* Control1 = nullptr;  // takes any control, a button too
  TTestTimer* Timer1 = nullptr;
  std::vector<TTestPanel*> Panels;  // Panel1 .. Panel80, in the order assigned

  // Published methods.
  void ButtonClick(TObject* Sender);
  void TimerTick(TObject* Sender);

  // Properties.
  std::int32_t Left = 0;
  std::string Caption;
  std::string Color = "clBtnFace";
  TNotifyEvent OnCreate;
  TTestFont& Font() { return FFont; }
  void SetLeft(std::int32_t value) { Left = value; }
  void SetCaption(const std::string& value) { Caption = value; }
  void SetColor(std::string_view value);
  void SetOnCreate(TNotifyEvent value) { OnCreate = value; }

  // What the methods saw.
  int Clicks = 0;
  int Ticks = 0;
  TObject* LastSender = nullptr;
  int LoadedCount = 0;

 private:
  TTestFont FFont;
};

}  // namespace test_vcl
