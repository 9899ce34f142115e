// What the IMS header getters and setters share: the one grammar context and
// decode arena of all getters, the one text buffer of all setters, the
// value-to-text copies and the check that keeps caller texts from breaking
// the header line.
//
// Lifetimes. The context and the 32768-byte arena are made by the first
// getter that finds its header and are kept for the life of the process;
// the arena is emptied before every decode, so a decoded tree is valid only
// until the next getter runs. bcmSipMsgBuff is rewritten by every setter.
// Nothing here may be used from two threads or re-entered from inside a
// getter's walk of its tree.
#ifndef BCMSIPHDRCOM_H
#define BCMSIPHDRCOM_H

#include "ApGlb.h"
#include "BcmSipAbnf.h"
#include "SipMsgTypes.h"
#include "UType.h"

// Size of the shared decode arena.
constexpr xui32 BCM_SLIST_LEN = 32768;
// The setters' text buffer: a composed value holds at most 1023 characters.
constexpr xui32 BCM_SIP_MSG_BUFF_LEN = 1024;
extern char bcmSipMsgBuff[BCM_SIP_MSG_BUFF_LEN];

// The grammar context of the getters, made with apGlbInit(BcmSipAbnf) on
// first use; null (CRIT line) when it cannot be allocated, tried again on
// the next call.
ApGlb* getApGlb();
// The decode arena, emptied; made (32768 bytes, no pointer slots) on first
// use; null (CRIT line) when it cannot be allocated or formatted, tried
// again on the next call.
char* getSList();

// Value to text, at most size - 1 characters and always terminated (size 0
// writes nothing): a generic value as its host text, the bytes between the
// quotes (escapes unchanged) or its token; a quoted string's bytes; a host's
// text. A generic value of another choice leaves buf unchanged.
void makeStr(const BCM_GenVal* v, char* buf, xui32 size);
void makeStr(const BCM_QStr* v, char* buf, xui32 size);
void makeStr(const BCM_Host* v, char* buf, xui32 size);

// The header getters' common reading: the raw value of the first value of
// `header` (sipMsgGetHdrValue index 0) into *hdr; the message model's result.
SipRtn bcmSipHdrGet(SipMsgId msgId, const char* header, SipMsgHdrValue* hdr);
// Decodes a raw value as `pdu` through the shared context and the emptied
// arena into *decoded. uFalse, with the MIN line "<fn> : header(value)
// decode fail. err(errNo:errText) usedLen(n)", when the context or arena
// cannot be had or the value does not decode (an empty value or one over
// 65535 bytes included).
Boolean bcmSipHdrDecode(const char* fn, const char* header, xui16 pdu, const SipMsgHdrValue& hdr,
                        void** decoded);

// Refuses a caller's text that would break the header it goes into: a CR or
// LF anywhere; inside double quotes (isQuoted) a double quote without a
// backslash before it or a lone backslash at the end; unquoted, any double
// quote. uFalse with the MIN line "<fn> : <argName> holds CR, LF or a stray
// double quote" (the text itself is not logged). A null text passes. At most
// maxLen bytes are looked at (a field that may lack its NUL).
Boolean bcmSipHdrCheckValue(const char* fn, const char* argName, const char* value,
                            Boolean isQuoted, xui32 maxLen = 0xFFFFFFFFu);
// Formats a value into bcmSipMsgBuff; its length, or -1 with a MIN line when
// it would not fit in 1023 characters (a value is never cut).
int bcmSipHdrCompose(const char* fn, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Appends to the value in bcmSipMsgBuff whose length is *len (-1 stays -1);
// *len becomes the new length, or -1 with the same MIN line when the whole
// value would not fit.
void bcmSipHdrAppend(const char* fn, int* len, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Adds the first len characters of bcmSipMsgBuff as a value of `header`, in
// front of its existing values (it becomes value 0). uFalse with
// "<fn> : sipMsgAddHdrValue(header) fail. err(code:text)" at MIN when the
// message model refuses it (the message is then unchanged); uTrue with the
// DEB0 line "<fn> : MsgId(..) Add Hdr(header) Value(..)".
Boolean bcmSipHdrAdd(const char* fn, SipMsgId msgId, const char* header, xui32 len);

#endif  // BCMSIPHDRCOM_H
