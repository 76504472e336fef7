// The object model: TObject, TPersistent and TComponent.
//
// `TPersistent` carries the assignment protocol. A class C that supports it
// overrides `Assign` to copy from any C and passes other sources to
// `TPersistent::Assign`, which asks the source to `AssignTo` this object;
// when no class in the source's chain can, `EConvertError` is raised and the
// target is left as it was.
//
// `TComponent` adds an owner, a `Name` and a `Tag`. An owner destroys the
// components it owns, the last created first; a component destroyed before
// its owner unregisters itself. A component without owner belongs to its
// creator, usually in a `std::unique_ptr`; a component with an owner is never
// also held by a smart pointer. Components are neither copyable nor movable.
#pragma once

#include <cstdint>
#include <vector>

#include "qmx/platform/events.h"
#include "qmx/platform/exceptions.h"
#include "qmx/platform/string.h"

namespace qmx {

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;

  // The unqualified name of the object's dynamic class ("TStringArray").
  String ClassName() const;

 protected:
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

class TPersistent : public TObject {
 public:
  // Copies the state of `source` into this object. The base asks `source`
  // to assign itself here; if it cannot, raises EConvertError.
  virtual void Assign(const TPersistent& source);

  // Copies this object's state into `dest`. The base raises EConvertError
  // ("Cannot assign a TSource to a TDest").
  virtual void AssignTo(TPersistent& dest) const;

 protected:
  TPersistent() = default;
  TPersistent(const TPersistent&) = default;
  TPersistent& operator=(const TPersistent&) = default;
};

class TComponent : public TPersistent {
 public:
  // Registers with `owner` when it is given; the owner will destroy this
  // component unless it is destroyed first.
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;

  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }

  const String& Name() const { return name_; }
  void SetName(String name) { name_ = std::move(name); }

  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }

  // The components this one owns, in order of creation (0-based).
  int ComponentCount() const { return static_cast<int>(owned_.size()); }
  // The owned component at `index`, or nullptr outside 0..ComponentCount()-1.
  TComponent* Components(int index) const;
  // The first owned component whose Name equals `name`, ignoring ASCII case;
  // nullptr if none.
  TComponent* FindComponent(StringView name) const;

  // Takes `component` over from its current owner (if any).
  void InsertComponent(TComponent* component);
  // Releases `component` from this owner; the caller then owns it.
  void RemoveComponent(TComponent* component);

  // The message a component gives about itself:
  // Component "<Name>": <text>
  String ErrorMessage(StringView text) const;

  // Raises E (EQMXError unless given) with ErrorMessage(text).
  template <class E = EQMXError>
  [[noreturn]] void RaiseError(StringView text) const {
    throw E(ErrorMessage(text));
  }

 private:
  TComponent* owner_ = nullptr;
  String name_;
  std::intptr_t tag_ = 0;
  std::vector<TComponent*> owned_;
  bool destroying_ = false;
};

// Base of the dialog components: Execute runs the dialog and tells whether
// the user accepted it.
class TCommonDialog : public TComponent {
 public:
  using TComponent::TComponent;
  virtual bool Execute() = 0;
};

// The component message form on its own, for code that raises about a
// component it only knows by name.
String ComponentErrorMessage(StringView name, StringView text);

}  // namespace qmx
