// Log lines and arena pieces of the conversion layer (private to SipMsgCnvt*).
#ifndef SIPMSGCNVTLOG_H
#define SIPMSGCNVTLOG_H

#include "GenSList.h"
#include "SipMsgCnvt.h"

// Source name of every line of the conversion layer.
extern const char* const g_sipMsgCnvtSrc;
// Library bit of the notes and traces.
constexpr xui32 SIP_CNVT_TRC_MASK = 0x2000;

#define SIP_CNVT_MIN(...) ULOG(L_MIN, APP, g_sipMsgCnvtSrc, __VA_ARGS__)
#define SIP_CNVT_DEB0(...) ULOG(L_DEB0, SIP_CNVT_TRC_MASK, g_sipMsgCnvtSrc, __VA_ARGS__)
#define SIP_CNVT_DEB1(...) ULOG(L_DEB1, SIP_CNVT_TRC_MASK, g_sipMsgCnvtSrc, __VA_ARGS__)
#define SIP_CNVT_DEB3(...) ULOG(L_DEB3, SIP_CNVT_TRC_MASK, g_sipMsgCnvtSrc, __VA_ARGS__)

// "%s : Invalid input. %s is zero." and sipRtn_InvalParam.
SipRtn sipMsgCnvtNull(const char* fn, const char* what);

// A piece of `size` bytes from the arena, or null after the MIN line
// "<fn> : <member> memory alloc(<size>) fail. err(<errorData>)".
void* sipMsgCnvtAlloc(char* slist, xui32 size, const char* fn, const char* member);

// Length of the text in a member of cap bytes into *len; a member without a
// NUL gives sipRtn_InvalParam and a MIN line naming fn.
SipRtn sipMsgCnvtTextLen(const char* fn, const char* text, xui32 cap, xui32* len);

// Text checks of the builders: plain texts hold no CR or LF; quoted texts
// read back as the content of one quoted string. Both log a MIN line naming
// fn and give sipRtn_InvalParam when the text fails.
SipRtn sipMsgCnvtCheckPlain(const char* fn, const char* text, xui32 len);
SipRtn sipMsgCnvtCheckQuoted(const char* fn, const char* text, xui32 len);

// Measures and checks a plain member, then copies it into the arena. `fn`
// names the caller in every line; an allocation failure logs the
// "sipMsgStr2FS_Str : memory alloc fail" line when member is null, else
// "<fn> : <member> memory alloc(<len + 1>) fail. err(...)".
SipRtn sipMsgCnvtCopyPlain(const char* fn, const char* text, xui32 cap, char* slist, char** cell,
                           const char* member = nullptr);

// Copies a tree text of known length into a member of buffLen bytes:
// "<fn> : too long string(<shown>) > max(<buffLen>)" and BuffOverflow when
// len + 1 > buffLen (shown is len or len + 1 as the caller's line wants).
SipRtn sipMsgCnvtCopyOut(const char* fn, const char* what, const void* text, xui32 len,
                         xui32 shown, char* buff, xui32 buffLen);

#endif  // SIPMSGCNVTLOG_H
