#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A handler: a member function taking the sender, bound to its object.
class TNotifyEvent {
 public:
  TNotifyEvent() = default;

  template <auto Method, typename T>
  static TNotifyEvent Of(T* object) {
    TNotifyEvent event;
    event.FObject = object;
    event.FCall = [](TObject* self, TObject* Sender) { (static_cast<T*>(self)->*Method)(Sender); };
    return event;
  }

  explicit operator bool() const { return FCall != nullptr; }
  void operator()(TObject* Sender) const {
    if (FCall) FCall(FObject, Sender);
  }
  TObject* Object() const { return FObject; }

 private:
  TObject* FObject = nullptr;
  void (*FCall)(TObject* self, TObject* Sender) = nullptr;
};

class TPersistent;
class TComponent;

// How a form description reaches one property. A setter throws EConvertError
// for a value that its property cannot take.
struct TPropertyInfo {
  using SetInteger = void (*)(TPersistent&, std::int32_t);
  using SetString = void (*)(TPersistent&, const std::string&);
  using SetBoolean = void (*)(TPersistent&, bool);
  using SetIdentifier = void (*)(TPersistent&, std::string_view);
  using SetSet = void (*)(TPersistent&, std::span<const std::string>);
  using SetEvent = void (*)(TPersistent&, TNotifyEvent);
  // Another component of the form, by name; set once every one exists.
  using SetReference = void (*)(TPersistent&, TComponent*);
  using GetObject = TPersistent& (*)(TPersistent&);  // a nested object, as in Font.Name

  std::string_view Name;
  std::variant<SetInteger, SetString, SetBoolean, SetIdentifier, SetSet, SetEvent, SetReference,
               GetObject>
      Access;
};

class TPersistent : public TObject {
 public:
  // The property of this name that a form description may set, or null.
  virtual const TPropertyInfo* FindProperty(std::string_view name) const;

 protected:
  static const TPropertyInfo* FindIn(std::span<const TPropertyInfo> table, std::string_view name);
};

namespace vcl_detail {
template <typename>
struct MemberOf;
template <typename C, typename R, typename... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <typename C, typename T>
struct MemberOf<T * C::*> {
  using Class = C;
  using Pointee = T;
};
template <auto Member>
using ClassOf = typename MemberOf<decltype(Member)>::Class;
}  // namespace vcl_detail

// Rows of a property table, each made from the member function that sets the
// property: IntegerProperty<&TControl::SetLeft>("Left").
template <auto Setter>
TPropertyInfo IntegerProperty(std::string_view name) {
  return {name, TPropertyInfo::SetInteger{[](TPersistent& self, std::int32_t value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
template <auto Setter>
TPropertyInfo StringProperty(std::string_view name) {
  return {name, TPropertyInfo::SetString{[](TPersistent& self, const std::string& value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
template <auto Setter>
TPropertyInfo BooleanProperty(std::string_view name) {
  return {name, TPropertyInfo::SetBoolean{[](TPersistent& self, bool value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
template <auto Setter>
TPropertyInfo IdentifierProperty(std::string_view name) {
  return {name, TPropertyInfo::SetIdentifier{[](TPersistent& self, std::string_view value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
template <auto Setter>
TPropertyInfo SetProperty(std::string_view name) {
  return {name, TPropertyInfo::SetSet{[](TPersistent& self, std::span<const std::string> value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
template <auto Setter>
TPropertyInfo EventProperty(std::string_view name) {
  return {name, TPropertyInfo::SetEvent{[](TPersistent& self, TNotifyEvent value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
template <auto Setter>
TPropertyInfo ReferenceProperty(std::string_view name) {
  return {name, TPropertyInfo::SetReference{[](TPersistent& self, TComponent* value) {
            (static_cast<vcl_detail::ClassOf<Setter>&>(self).*Setter)(value);
          }}};
}
// Getter returning the nested object: ObjectProperty<&TForm::Font>("Font").
template <auto Getter>
TPropertyInfo ObjectProperty(std::string_view name) {
  return {name, TPropertyInfo::GetObject{[](TPersistent& self) -> TPersistent& {
            return (static_cast<vcl_detail::ClassOf<Getter>&>(self).*Getter)();
          }}};
}

// A named object in the ownership tree. An owner destroys what it owns when
// it is destroyed, the last created first.
class TComponent : public TPersistent {
 public:
  static constexpr std::string_view ClassName = "TComponent";

  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  TComponent* Owner() const { return FOwner; }
  std::span<TComponent* const> Components() const { return FComponents; }
  TComponent* FindComponent(std::string_view name) const;
  // Destroys the owned components now, the last created first.
  void DestroyComponents();

  // Called by the form reader for a component nested inside another one.
  virtual void SetParentComponent(TComponent* parent);
  // Called once every component of a description has its properties.
  virtual void Loaded() {}

 private:
  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
};

// The classes that a form description may name.
using TComponentFactory = TComponent* (*)(TComponent* AOwner);
void RegisterClass(std::string_view name, TComponentFactory factory);
TComponentFactory FindClass(std::string_view name);

template <typename T>
void RegisterClass() {
  RegisterClass(T::ClassName, [](TComponent* AOwner) -> TComponent* { return new T(AOwner); });
}

// The published members of a form class, by which the reader binds a
// description: each component to the field of its name, each event to the
// method of its name.
struct TPublishedField {
  std::string_view Name;
  std::string_view ClassName;  // of the field's type
  // Stores the component in the field; false when its class does not fit.
  bool (*Assign)(TComponent& form, TComponent& component);
};

struct TPublishedMethod {
  std::string_view Name;
  TNotifyEvent (*Bind)(TComponent& form);
};

struct TPublishedMembers {
  std::string_view ClassName;
  std::span<const TPublishedField> Fields;
  std::span<const TPublishedMethod> Methods;
};

template <auto Field>
constexpr TPublishedField PublishedField(std::string_view name) {
  using Form = vcl_detail::ClassOf<Field>;
  using T = typename vcl_detail::MemberOf<decltype(Field)>::Pointee;
  return {name, T::ClassName, [](TComponent& form, TComponent& component) {
            T* typed = dynamic_cast<T*>(&component);
            if (typed) static_cast<Form&>(form).*Field = typed;
            return typed != nullptr;
          }};
}

template <auto Method>
constexpr TPublishedMethod PublishedMethod(std::string_view name) {
  using Form = vcl_detail::ClassOf<Method>;
  return {name,
          [](TComponent& form) { return TNotifyEvent::Of<Method>(static_cast<Form*>(&form)); }};
}
