/*
 * Steps through the size-and-type headers packed in a byte span and hands out each atom's body as
 * a narrower span over the same bytes, with nothing copied. The lookups are loops over QtNextAtom,
 * so a damaged header hides the atoms behind it. Bodies stay valid only as long as the caller's
 * buffer.
 */
#include "media/quicktime/qt_atoms.h"

#include "media/quicktime/qt_bytes.h"

QtAtomWalk QtWalk(QtSpan span) { return QtAtomWalk{span, 0, false}; }

bool QtNextAtom(QtAtomWalk* w, QtAtom* out) {
  uint32_t left = w->span.size - w->pos;
  if (w->damaged || left == 0) return false;
  // Some writers pad a container with a 32-bit zero word at its end.
  if (left == 4 && QtBe32(w->span.data + w->pos) == 0) return false;
  if (left < 8) {
    w->damaged = true;
    return false;
  }
  const uint8_t* p = w->span.data + w->pos;
  uint64_t size = QtBe32(p);
  uint32_t header = 8;
  if (size == 1) {
    if (left < 16) {
      w->damaged = true;
      return false;
    }
    size = QtBe64(p + 8);
    header = 16;
  } else if (size == 0) {
    size = left;
  }
  // Compared in 64 bits, before the casts below could cut the size. The lower bound makes pos
  // advance, so a walk ends; the upper one keeps pos within the span.
  if (size < header || size > left) {
    w->damaged = true;
    return false;
  }
  out->type = QtBe32(p + 4);
  out->body.data = p + header;
  out->body.size = (uint32_t)size - header;
  w->pos += (uint32_t)size;
  return true;
}

bool QtFindChild(QtSpan parent, uint32_t type, QtAtom* out) {
  QtAtomWalk w = QtWalk(parent);
  QtAtom a;
  while (QtNextAtom(&w, &a)) {
    if (a.type == type) {
      *out = a;
      return true;
    }
  }
  return false;
}

bool QtFindPath(QtSpan parent, const uint32_t* types, int count, QtAtom* out) {
  QtAtom a{0, parent};
  for (int i = 0; i < count; i++)
    if (!QtFindChild(a.body, types[i], &a)) return false;
  *out = a;
  return true;
}

bool QtFullHeader(QtSpan body, uint32_t* version, uint32_t* flags) {
  if (body.size < 4) return false;
  uint32_t w = QtBe32(body.data);
  *version = w >> 24;
  *flags = w & 0xFFFFFF;
  return true;
}
