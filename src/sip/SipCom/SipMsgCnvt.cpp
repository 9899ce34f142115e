// Conversion dispatch by kind, the tree-to-record text copies, the method
// maps, and the log and arena helpers of the conversion layer.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SipMsgCnvtKinds.h"
#include "SipMsgCnvtLog.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char* const g_sipMsgCnvtSrc = "SipMsgCnvt";

// ---------------------------------------------------------------------------
// Log and arena helpers.

SipRtn sipMsgCnvtNull(const char* fn, const char* what) {
  SIP_CNVT_MIN("%s : Invalid input. %s is zero.", fn, what);
  return sipRtn_InvalParam;
}

void* sipMsgCnvtAlloc(char* slist, xui32 size, const char* fn, const char* member) {
  void* p = genSlistNextPtr(slist, size);
  if (p == nullptr) {
    SIP_CNVT_MIN("%s : %s memory alloc(%u) fail. err(%s)", fn, member, size, errorData.string);
  }
  return p;
}

namespace {

// The first of the cap bytes at text that is a NUL (or, with kBreaks, a CR
// or LF); cap when there is none. Every text a record puts into a tree is
// measured here, most of them a few bytes long: sixteen bytes are tested at
// a time, without a library call.
//
// Callers may name a cap beyond the text's own object when the text ends
// before it (a literal with the size of a member). A load of sixteen bytes
// is therefore made only where it stays within the page of its first byte,
// a byte the scan reads anyway (near a page's end the bytes are tested one
// by one), so no load reaches a page a byte-by-byte scan would not. Bytes
// of a load after the stop are never used; the address sanitizer, which
// checks a load as a whole, would take them for a read past the object, so
// under it this function is left out of its checks.
template <bool kBreaks>
#if defined(__SSE2__) && defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
xui32 sFirstStop(const char* text, xui32 cap) {
  constexpr uintptr_t kPage = 4096;
  xui32 i = 0;
  while (i < cap) {
#if defined(__SSE2__)
    if (cap - i >= 16 && (reinterpret_cast<uintptr_t>(text + i) & (kPage - 1)) <= kPage - 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      __m128i hit = _mm_cmpeq_epi8(b, _mm_setzero_si128());
      if (kBreaks)
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')),
                                             _mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))));
      const int mask = _mm_movemask_epi8(hit);
      if (mask != 0) return i + static_cast<xui32>(__builtin_ctz(static_cast<unsigned>(mask)));
      i += 16;
      continue;
    }
#endif
    const char c = text[i];
    if (c == '\0' || (kBreaks && (c == '\r' || c == '\n'))) break;
    ++i;
  }
  return i;
}

}  // namespace

SipRtn sipMsgCnvtTextLen(const char* fn, const char* text, xui32 cap, xui32* len) {
  xui32 n = sFirstStop<false>(text, cap);
  if (n >= cap) {
    SIP_CNVT_MIN("%s : text without NUL within %u bytes", fn, cap);
    return sipRtn_InvalParam;
  }
  *len = static_cast<xui32>(n);
  return sipRtn_OK;
}

SipRtn sipMsgCnvtCheckPlain(const char* fn, const char* text, xui32 len) {
  if (memchr(text, '\r', len) != nullptr || memchr(text, '\n', len) != nullptr) {
    SIP_CNVT_MIN("%s : CR or LF in text(%.*s)", fn, static_cast<int>(len), text);
    return sipRtn_InvalParam;
  }
  return sipRtn_OK;
}

SipRtn sipMsgCnvtPlainLen(const char* fn, const char* text, xui32 cap, xui32* len) {
  xui32 n = sFirstStop<true>(text, cap);
  if (n < cap && text[n] == '\0') {
    *len = n;
    return sipRtn_OK;
  }
  // No NUL, or a line break before it: the two checks give their own
  // results and lines.
  SipRtn rc = sipMsgCnvtTextLen(fn, text, cap, len);
  if (rc == sipRtn_OK) rc = sipMsgCnvtCheckPlain(fn, text, *len);
  return rc;
}

// The units of a quoted string's content, as the grammar reads them back: a
// quoted pair ("\" and a byte 0x00-0x09, 0x0B-0x0C, 0x0E-0x7F), the fold
// CR LF WSP, or a byte that is tab, 0x20-0x21, 0x23-0x5B or 0x5D-0xFF.
SipRtn sipMsgCnvtCheckQuoted(const char* fn, const char* text, xui32 len) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  xui32 i = 0;
  while (i < len) {
    uint8_t c = p[i];
    if (c == '\\') {
      if (i + 1 >= len || p[i + 1] == '\r' || p[i + 1] == '\n' || p[i + 1] > 0x7F) break;
      i += 2;
    } else if (c == '\r') {
      if (i + 2 >= len || p[i + 1] != '\n' || (p[i + 2] != ' ' && p[i + 2] != '\t')) break;
      i += 2;
    } else if (c == '\t' || (c >= 0x20 && c != '"')) {
      ++i;
    } else {
      break;
    }
  }
  if (i < len) {
    SIP_CNVT_MIN("%s : not a quoted-string content(%.*s)", fn, static_cast<int>(len), text);
    return sipRtn_InvalParam;
  }
  return sipRtn_OK;
}

SipRtn sipMsgCnvtCopyOut(const char* fn, const char* what, const void* text, xui32 len, xui32 shown,
                         char* buff, xui32 buffLen) {
  if (static_cast<xui64>(len) + 1 > buffLen) {  // 64 bits: a raw length may be 0xFFFFFFFF
    SIP_CNVT_MIN("%s : %stoo long string(%u) > max(%u)", fn, what, shown, buffLen);
    return sipRtn_BuffOverflow;
  }
  memcpy(buff, text, len);
  buff[len] = '\0';
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Tree to record: text copies.

SipRtn sipMsgFS_Str2Str(const char* fsStr, char* buff, xui32 buffLen) {
  if (fsStr == nullptr) return sipMsgCnvtNull("sipMsgFS_Str2Str", "fsStr");
  xui32 len = static_cast<xui32>(strlen(fsStr));
  return sipMsgCnvtCopyOut("sipMsgFS_Str2Str", "", fsStr, len, len + 1, buff, buffLen);
}

SipRtn sipMsgFS_QStr2Str(const FS_QStr* fsQStr, char* buff, xui32 buffLen) {
  if (fsQStr->length > FS_TSTR_MAX) {
    SIP_CNVT_MIN("sipMsgFS_QStr2Str : invalid length(%u)", static_cast<xui32>(fsQStr->length));
    return sipRtn_InternalErr;
  }
  return sipMsgCnvtCopyOut("sipMsgFS_QStr2Str", "", fsQStr->value, fsQStr->length,
                           fsQStr->length + 1u, buff, buffLen);
}

SipRtn sipMsgFS_Value2Str(const SipMsgHdrValue* fsValue, char* buff, xui32 buffLen) {
  xui32 len = fsValue->mLength;
  return sipMsgCnvtCopyOut("sipMsgFS_Value2Str", "", fsValue->mValue, len, len + 1, buff, buffLen);
}

Boolean sipMsgUtilDigits2UInt(const char* text, xui32 len, xui32* out) {
  if (text == nullptr) return uFalse;
  xui32 i = 0;
  xui64 n = 0;
  // A sign or a wrap must never turn into a plausible length: every byte up
  // to the trailing blanks is a digit, and the value is checked as it grows.
  for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + static_cast<xui32>(text[i] - '0');
    if (n > 0xFFFFFFFFull) return uFalse;
  }
  if (i == 0) return uFalse;
  for (xui32 k = i; k < len; ++k)
    if (text[k] != ' ' && text[k] != '\t') return uFalse;
  *out = static_cast<xui32>(n);
  return uTrue;
}

SipRtn sipMsgFS_Value2UInt(const SipMsgHdrValue* value, xui32* sipValue) {
  constexpr xui32 kMaxDigits = 32;
  if (value->mLength > kMaxDigits) {
    SIP_CNVT_MIN("sipMsgFS_Value2Int: too long number(%.*s)", static_cast<int>(value->mLength),
                 value->mValue);
    return sipRtn_BuffOverflow;
  }
  if (sipMsgUtilDigits2UInt(value->mValue, value->mLength, sipValue) != uTrue) {
    SIP_CNVT_MIN("sipMsgFS_Value2Int: not a number(%.*s)", static_cast<int>(value->mLength), value->mValue);
    return sipRtn_DecodeErr;
  }
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Methods.

namespace {

// FS_BaseMethod (0..17) to SipMethod; EXTENSION for NONE, COMET and DO.
const SipMethod kFs2Method[FS_BM_COUNT] = {
    sipMethod_EXTENSION, sipMethod_INVITE,    sipMethod_ACK,      sipMethod_OPTIONS,
    sipMethod_BYE,       sipMethod_CANCEL,    sipMethod_REGISTER, sipMethod_PRACK,
    sipMethod_INFO,      sipMethod_EXTENSION, sipMethod_REFER,    sipMethod_SUBSCRIBE,
    sipMethod_NOTIFY,    sipMethod_MESSAGE,   sipMethod_UPDATE,   sipMethod_EXTENSION,
    sipMethod_PUBLISH,   sipMethod_PING};

// SipMethod (1..15) to FS_BaseMethod.
const FS_BaseMethod kMethod2Fs[sipMethod_PING + 1] = {
    FS_BM_NONE,    FS_BM_REGISTER,  FS_BM_INVITE,  FS_BM_ACK,   FS_BM_BYE,   FS_BM_CANCEL,
    FS_BM_OPTIONS, FS_BM_SUBSCRIBE, FS_BM_NOTIFY,  FS_BM_PRACK, FS_BM_REFER, FS_BM_MESSAGE,
    FS_BM_INFO,    FS_BM_UPDATE,    FS_BM_PUBLISH, FS_BM_PING};

}  // namespace

SipRtn sipMsgFS_Method2SipMethod(const FS_Method* fsMethod, SipMethod* pMethod) {
  if (fsMethod->choice == FS_Method_mBaseMethod_chosen) {
    xui32 b = fsMethod->u.mBaseMethod;
    if (b >= FS_BM_COUNT) {
      SIP_CNVT_MIN("sipMsgFS_Method2SipMethod :not supported type[%u]", b);
      return sipRtn_NotSupport;
    }
    *pMethod = kFs2Method[b];
    return sipRtn_OK;
  }
  if (fsMethod->choice == FS_Method_mExtMethod_chosen) {
    *pMethod = sipMethod_EXTENSION;
    return sipRtn_OK;
  }
  SIP_CNVT_MIN("sipMsgFS_Method2SipMethod :unknown type[%u]", static_cast<xui32>(fsMethod->choice));
  return sipRtn_InternalErr;
}

SipRtn sipMsgSipMethod2FS_Method(SipMethod method, FS_Method* fsMethod) {
  fsMethod->choice = FS_Method_mBaseMethod_chosen;
  if (method < sipMethod_REGISTER || method > sipMethod_PING) {
    SIP_CNVT_MIN("sipMsgSipMethod2FS_Method : invalid method(%u)", static_cast<xui32>(method));
    return sipRtn_UnknownType;
  }
  fsMethod->u.mBaseMethod = kMethod2Fs[method];
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Dispatch.

SipRtn sipMsgFS_Value2SipValue(SipMsgPDU pdu, void* fsValue, void* sipValue, xui32 sipValLen) {
  SipRtn rc = sipMsgUtilCheckValue(pdu, sipValue, sipValLen);
  if (rc != sipRtn_OK) return rc;
  return sipMsgFS_Value2SipValueChecked(pdu, fsValue, sipValue, sipValLen);
}

SipRtn sipMsgFS_Value2SipValueChecked(SipMsgPDU pdu, void* fsValue, void* sipValue, xui32 sipValLen) {
  switch (pdu) {
    case sipMsgPDU_CallId:
      return sipMsgFS_Value2Str(static_cast<const SipMsgHdrValue*>(fsValue),
                                static_cast<char*>(sipValue), sipValLen);
    case sipMsgPDU_Expires:
    case sipMsgPDU_ContLength:
      return sipMsgFS_Value2UInt(static_cast<const SipMsgHdrValue*>(fsValue),
                                 static_cast<xui32*>(sipValue));
    default:
      return sipMsgCnvtKindToFlat(pdu, fsValue, sipValue);
  }
}

SipRtn sipMsgSipValue2FS_Value(SipMsgPDU pdu, const void* value, xui32 valLen, char* slist,
                               void** decMsg) {
  if (decMsg == nullptr) return sipMsgCnvtNull("sipMsgSipValue2FS_Value", "decMsg");
  SipRtn rc = sipMsgUtilCheckValue(pdu, value, valLen);
  if (rc != sipRtn_OK) return rc;
  xui32 treeSize = sipMsgCnvtKindTreeSize(pdu);
  if (treeSize == 0) {
    SIP_CNVT_MIN("sipMsgSipValue2FS_Value : unknown pdu(%u)", static_cast<xui32>(pdu));
    return sipRtn_InternalErr;
  }
  if (*decMsg == nullptr) {
    void* top = genSlistNextPtr(slist, treeSize);
    if (top == nullptr) {
      SIP_CNVT_MIN("sipMsgSipValue2FS_Value : memory allocate error(%s)", errorData.string);
      return sipRtn_NotAlloc;
    }
    memset(top, 0, treeSize);
    *decMsg = top;
  }
  return sipMsgCnvtKindToTree(pdu, value, slist, *decMsg);
}
