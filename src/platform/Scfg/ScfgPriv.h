// Common frame of the scfg functions: log forms, entry and exit traces, the
// open check and the argument checks, and the value texts.
#ifndef SCFGPRIV_H
#define SCFGPRIV_H

#include <cstdio>
#include <cstring>

#include "Scfg.h"

#define SCFG_LOG(lev, ...) ULOG(lev, LIBNCFG, "Scfg", __VA_ARGS__)
#define SCFG_APPLOG(lev, ...) ULOG(lev, APP, "Scfg", __VA_ARGS__)

#define SCFG_START() SCFG_LOG(L_DEB3, ">>>>> [START %s]", __func__)
#define SCFG_END() SCFG_LOG(L_DEB3, "<<<<< [END %s]", __func__)

#define SCFG_OPEN_CHECK()                                                  \
  do {                                                                     \
    if (scfgIsOpen() != uTrue) {                                           \
      SCFG_LOG(L_CRIT, "[ERR][%s]SCFG LIB IS NOT OPENED!!!!", __func__);   \
      return scfgRtnNotOpen;                                               \
    }                                                                      \
  } while (0)

#define SCFG_PTR_CHECK(p)                                                                        \
  do {                                                                                           \
    if ((p) == nullptr) {                                                                        \
      SCFG_LOG(L_CRIT, "[ERR][%s]PTR IS NULL. %s(%p)", __func__, #p, static_cast<const void*>(&(p))); \
      return scfgRtnBadArg;                                                                      \
    }                                                                                            \
  } while (0)

#define SCFG_STR_CHECK(s)                                                                         \
  do {                                                                                            \
    if ((s) == nullptr || (s)[0] == '\0') {                                                       \
      SCFG_LOG(L_CRIT, "[ERR][%s]INPUT STRING IS INVAILD. %s is null or len is 0)", __func__, #s); \
      return scfgRtnBadArg;                                                                       \
    }                                                                                             \
  } while (0)

// A text argument that may be empty but not NULL.
#define SCFG_STRNULL_CHECK(s)                                                                     \
  do {                                                                                            \
    if ((s) == nullptr) {                                                                         \
      SCFG_LOG(L_CRIT, "[ERR][%s]INPUT STRING IS INVAILD. %s is null or len is 0)", __func__, #s); \
      return scfgRtnBadArg;                                                                       \
    }                                                                                             \
  } while (0)

// Length of a stored text, bounded by its field.
inline size_t scfgFieldLen(const char* field, size_t size) { return strnlen(field, size); }

// Copies a stored text of a `size`-byte field into dst with its terminator:
// at most size - 1 characters.
inline void scfgCopyField(char* dst, const char* field, size_t size) {
  size_t n = strnlen(field, size - 1);
  memcpy(dst, field, n);
  dst[n] = '\0';
}

// Count of an embedded list, never past its capacity.
inline xui32 scfgClampCnt(xui32 cnt, xui32 cap) { return cnt < cap ? cnt : cap; }

// Texts of the enumerations; a value outside a table (a word another
// process left in the segment) is printed as "0x%08X" into `buf`.
using ScfgNumText = UText<16>;
const char* scfgPrioText(xi32 v, ScfgNumText* buf);
const char* scfgStsText(xi32 v, ScfgNumText* buf);
const char* scfgDRsnText(xi32 v, ScfgNumText* buf);
const char* scfgRWhoText(xi32 v, ScfgNumText* buf);
// Text of a result for log lines; never NULL.
const char* scfgRtnText(ScfgRtn rtn, ScfgNumText* buf);

#endif  // SCFGPRIV_H
