// Text fields of peer records made safe to print.
//
// A record that comes from another block may fill a text field to its last
// byte without a NUL; "%s" on such a field would read on into the next
// fields or past the record. bcmFld copies the field into a buffer one byte
// longer and terminates it, so the printed text ends at the field's end
// whatever the peer sent. The copy is a temporary: it lives until the end
// of the full expression (the log call) that made it.
#ifndef BCMFLDTEXT_H
#define BCMFLDTEXT_H

#include <cstddef>
#include <cstring>

template <size_t N>
struct BcmFldText {
  char mText[N + 1];
};

template <size_t N>
inline BcmFldText<N> bcmFld(const char (&field)[N]) {
  BcmFldText<N> t;
  memcpy(t.mText, field, N);
  t.mText[N] = '\0';
  return t;
}

// The field as a terminated text, for a "%s" argument.
#define BCM_FLD(field) (bcmFld(field).mText)

#endif  // BCMFLDTEXT_H
