/*
 * Keeps the ownership lists of components and a registry from class names to factories. An owner
 * deletes what it owns; a component that goes earlier takes itself off its owner's list, so it is
 * not deleted twice.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <map>

const TPropertyInfo* TPersistent::FindProperty(std::string_view) const { return nullptr; }

// The result points into the table, so the table must outlive it.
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
  // Must run here, while FComponents still exists: the children's destructors erase themselves
  // from it.
  DestroyComponents();
  if (FOwner) std::erase(FOwner->FComponents, this);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) delete FComponents.back();  // each removes itself
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : FComponents) {
    if (component->Name() == name) return component;
  }
  return nullptr;
}

void TComponent::SetParentComponent(TComponent*) {}

namespace {
std::map<std::string, TComponentFactory, std::less<>>& Registry() {
  // Built on first use, so a registration during static initialization finds it ready.
  static std::map<std::string, TComponentFactory, std::less<>> classes;
  return classes;
}
}  // namespace

void RegisterClass(std::string_view name, TComponentFactory factory) {
  Registry().insert_or_assign(std::string(name), factory);
}

TComponentFactory FindClass(std::string_view name) {
  auto found = Registry().find(name);
  return found == Registry().end() ? nullptr : found->second;
}
