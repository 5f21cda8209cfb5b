/*
 * Keeps the ownership tree, the lookup of properties in tables and the registry of classes by
 * name. A component joins its owner's list when constructed and leaves it when destroyed, and
 * destroying an owner relies on both. The registry maps a class name to the factory that
 * RegisterClass stored and FindClass hands out.
 */
#include "vcl/core/Classes.h"

#include <algorithm>
#include <string>
#include <vector>

const TPropertyInfo* TPersistent::FindProperty(std::string_view) const { return nullptr; }

// Returns a pointer into the table itself, so the table must outlive the call; the callers' tables
// are static for that reason.
const TPropertyInfo* TPersistent::FindIn(std::span<const TPropertyInfo> table,
                                         std::string_view name) {
  auto found = std::find_if(table.begin(), table.end(),
                            [name](const TPropertyInfo& info) { return info.Name == name; });
  return found == table.end() ? nullptr : &*found;
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go first, while this one is still in its own owner's list.
  DestroyComponents();
  if (FOwner) std::erase(FOwner->FComponents, this);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) delete FComponents.back();  // each removes itself
}

// Searches only the directly owned components, with case counting, and returns the first match.
TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : FComponents) {
    if (component->Name() == name) return component;
  }
  return nullptr;
}

void TComponent::SetParentComponent(TComponent*) {}

namespace {
// A handful of classes, looked up once per object of a description: a list
// is all that it takes.
struct TRegisteredClass {
  std::string Name;
  TComponentFactory Factory;
};
std::vector<TRegisteredClass>& Registry() {
  // Built on first use, so a registration made during static initialization finds it ready.
  static std::vector<TRegisteredClass> classes;
  return classes;
}
// The pointer is good only until the next push_back, which may move the entries.
TRegisteredClass* Registered(std::string_view name) {
  auto& classes = Registry();
  auto found = std::find_if(classes.begin(), classes.end(),
                            [name](const TRegisteredClass& entry) { return entry.Name == name; });
  return found == classes.end() ? nullptr : &*found;
}
}  // namespace

void RegisterClass(std::string_view name, TComponentFactory factory) {
  if (TRegisteredClass* entry = Registered(name)) {
    // Registering a name again replaces its factory, so a name never has two entries.
    entry->Factory = factory;
  } else {
    Registry().push_back({std::string(name), factory});
  }
}

TComponentFactory FindClass(std::string_view name) {
  const TRegisteredClass* entry = Registered(name);
  return entry ? entry->Factory : nullptr;
}
