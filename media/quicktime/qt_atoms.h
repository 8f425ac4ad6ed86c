// Atoms of a movie file: each one bounded by its parent, never trusted beyond it.
#pragma once
#include <stdint.h>

struct QtSpan {
  const uint8_t* data;
  uint32_t size;
};

struct QtAtom {
  uint32_t type;
  QtSpan body;  // what follows the atom's header, inside the parent
};

// Walks the atoms that fill a span one after the other. An atom whose size reaches past the
// span, or is smaller than its header, ends the walk and marks it damaged; a size of 0 runs to
// the end of the span.
struct QtAtomWalk {
  QtSpan span;
  uint32_t pos;
  bool damaged;
};

QtAtomWalk QtWalk(QtSpan span);
bool QtNextAtom(QtAtomWalk* w, QtAtom* out);
// The first child of the given type; false when there is none or the walk to it was damaged.
bool QtFindChild(QtSpan parent, uint32_t type, QtAtom* out);
// The first atom along a path of types (each the child of the one before).
bool QtFindPath(QtSpan parent, const uint32_t* types, int count, QtAtom* out);

// A full atom's version and flags word (the first four bytes of its body); false when shorter.
bool QtFullHeader(QtSpan body, uint32_t* version, uint32_t* flags);
