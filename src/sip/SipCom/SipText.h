// Texts kept in fixed-width record fields. Rows in shared memory hold their
// texts in char arrays that are terminated when they fit and full to the
// last byte when they do not, so every read is bounded by the field's width.
#ifndef SIPTEXT_H
#define SIPTEXT_H

#include <cstddef>
#include <cstring>

#include "UType.h"

// Length of a text kept in a field of `width` bytes: up to its terminator,
// or the whole field when it has none.
inline xui32 sipFieldLen(const char* field, xui32 width) {
  return field == nullptr ? 0 : static_cast<xui32>(strnlen(field, width));
}
// "%.*s" arguments of a text field, read within its width.
#define SIP_FLD(f) static_cast<int>(sipFieldLen((f), sizeof(f))), (f)

// Copies at most dstLen - 1 characters of src (read up to srcWidth bytes)
// into dst and terminates it; a null src gives the empty text. Nothing
// behind the terminator is written; dstLen 0 writes nothing.
inline void sipCopyText(char* dst, xui32 dstLen, const char* src, xui32 srcWidth = 0xFFFFFFFFu) {
  if (dst == nullptr || dstLen == 0) return;
  xui32 n = src == nullptr ? 0 : static_cast<xui32>(strnlen(src, srcWidth));
  if (n > dstLen - 1) n = dstLen - 1;
  if (n > 0) memmove(dst, src, n);
  dst[n] = '\0';
}
// The same from a field of a record into another, bounded by both widths
// (arrays only: a pointer source does not compile).
template <size_t D, size_t S>
inline void sipCopyField(char (&dst)[D], const char (&src)[S]) {
  sipCopyText(dst, static_cast<xui32>(D), src, static_cast<xui32>(S));
}

// The same into an array field from any text, bounded by the field.
template <size_t D>
inline void sipCopyTo(char (&dst)[D], const char* src, xui32 srcWidth = 0xFFFFFFFFu) {
  sipCopyText(dst, static_cast<xui32>(D), src, srcWidth);
}

// Equality of a field's text with a terminated text: the field is read
// within its width, and both must end at the same place. A null text
// equals nothing.
inline bool sipFieldEq(const char* field, xui32 width, const char* text) {
  const xui32 n = sipFieldLen(field, width);
  return text != nullptr && strlen(text) == n && memcmp(field, text, n) == 0;
}

#endif  // SIPTEXT_H
