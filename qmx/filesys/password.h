// Pronounceable passwords.
//
// A password alternates consonants and vowels in lower case and carries two
// digits: "kavopi42tu". Every random choice comes from the operating
// system's secure source (never the seeded generator the rest of the
// library shares), uniformly, so no two processes invent the same sequence.
#pragma once

#include "qmx/foundation/types.h"
#include "qmx/platform/string.h"

namespace qmx {

// A password of `length` characters, the length limited to 4..14. An odd
// length starts with a vowel of "aeiouy", then come consonant-vowel pairs
// (consonants "bcdfghjklmnpqrstvwxz"); the two digits 00-99 stand after the
// sixth letter, or at the end of a shorter text.
String InventPassword(Integer length);

// As above; then, with `mixedCase`, each lower-case letter becomes upper case
// with probability 1/2; with `symbols`, each character is replaced with
// probability 1/5 by one of the 16 characters "_!$%#=0123456789" (each as
// likely).
String InventPassword(Integer length, bool mixedCase, bool symbols);

}  // namespace qmx
