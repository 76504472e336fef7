/*
 * Implements the object model. `ClassName` demangles the dynamic type's name, and the assignment
 * fallbacks raise `EConvertError`. `TComponent` keeps a two-way owner link: each child's `owner_`
 * and the owner's `owned_` list are updated together by insert, remove and destruction.
 */
#include "qmx/platform/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qmx {

String TObject::ClassName() const {
  // `typeid` on `*this` yields the dynamic class, so a call through a base reference still names
  // the derived class.
  const char* mangled = typeid(*this).name();
  int status = 0;
  // `__cxa_demangle` returns malloc'ed memory, hence `std::free` as the deleter. On failure, the
  // mangled name is used as it is.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : mangled;
  // Keep the class's own name: drop namespaces, but not the template
  // arguments' qualifiers.
  const std::size_t angle = name.find('<');
  // With no '<', `angle` is npos and the whole name is searched. For "qmx::TList<qmx::TItem>",
  // angle is 10 and the last "::" before it is at 3, which leaves "TList<qmx::TItem>".
  const std::size_t colon = name.rfind("::", angle);
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return FromUtf8(name);
}

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  // This is reached only when neither the target's `Assign` nor the source's `AssignTo` handled
  // the pair. Both names are dynamic, as in "Cannot assign a TUnrelated to a TSettings".
  throw EConvertError(u"Cannot assign a " + ClassName() + u" to a " + dest.ClassName());
}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set first so that `InsertComponent` refuses to add children while the list is being emptied.
  destroying_ = true;
  // Last created first. Each child is detached before it is deleted, so its
  // destructor does not come back to this list.
  while (!owned_.empty()) {
    TComponent* child = owned_.back();
    owned_.pop_back();
    // Clearing the link makes the child's destructor skip `RemoveComponent`, because its `owner_`
    // check finds null.
    child->owner_ = nullptr;
    delete child;
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return owned_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(StringView name) const {
  if (name.empty()) return nullptr;
  const String wanted = AsciiLowerCase(name);
  for (TComponent* c : owned_) {
    if (AsciiLowerCase(c->name_) == wanted) return c;
  }
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // This call ignores null, self-ownership, a child already owned here, and any owner under
  // destruction.
  if (component == nullptr || component == this || component->owner_ == this || destroying_) return;
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  owned_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component == nullptr || component->owner_ != this) return;
  // Erase-remove deletes the entry wherever it is, so the order of creation among the other
  // children is kept.
  owned_.erase(std::remove(owned_.begin(), owned_.end(), component), owned_.end());
  component->owner_ = nullptr;
}

String TComponent::ErrorMessage(StringView text) const { return ComponentErrorMessage(name_, text); }

String ComponentErrorMessage(StringView name, StringView text) {
  String message = u"Component \"";
  message.append(name);
  message.append(u"\": ");
  message.append(text);
  return message;
}

}  // namespace qmx
