// AssignTo of the decoration settings objects: an object of class C fills a
// destination whose class is C itself or the object's own class, by calling
// the destination's Assign with the object.
#pragma once

#include <typeinfo>

#include "qmx/platform/component.h"

namespace qmx::detail {

// True when `dest` was filled from `self`; false when `dest` is of another
// class (the caller then defers to TPersistent::AssignTo, which raises).
template <class C>
bool AssignToOwnClass(const C& self, TPersistent& dest) {
  // `self` is an instance of dest's class when that class is C or the class
  // of `self`; a class derived from C that `self` is not an instance of
  // would get state it does not know how to take.
  if (typeid(dest) != typeid(C) && typeid(dest) != typeid(self)) return false;
  dest.Assign(self);
  return true;
}

}  // namespace qmx::detail
