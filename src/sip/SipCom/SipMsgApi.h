// The SIP message model's plain functions for decoding, raw header access
// and bodies. Messages are named by the ids of SipMsgFactory.h; every
// function returns sipRtn_NotInit when the factory cannot be had.
//
// Lifetimes. Pointers handed out by reads (values, bodies) point into the
// message's own arena and stay valid until the message is deleted or its
// slot reused; replaced texts are not given back, so repeated writes on one
// message end in sipRtn_NotAlloc. A decoded body points into the caller's
// text, which must stay unchanged while the message lives (or until
// sipMsgSetBody replaces it by a stored copy).
//
// Context: the SIP thread only; not re-entrant.
#ifndef SIPMSGAPI_H
#define SIPMSGAPI_H

#include "SipMsgFactory.h"

// ---------------------------------------------------------------------------
// Decoding.

// Decodes msgLen bytes of SIP text into a new message; its id in *id, which
// is written before the grammar runs (after a failure it names no message
// and must not be used). The header section, up to and including its empty
// line, must lie within the first 65535 bytes; the body is everything after
// it (Content-Length is not consulted), read from the full text, which
// stays the caller's and must outlive the message. Results: sipRtn_DecodeErr
// (syntax, missing To/From/CSeq/Call-ID, header section too long, message
// arena exhausted; no message stays), sipRtn_ResourceLimit (no slot). Single
// values that cannot be stored (second value of an only-one header, arena
// full) are left out without failing the decode.
SipRtn sipMsgDecode(SipMsgId* id, char* msg, xui32 msgLen);

// Entries the capacity-less forms below write at most (what their callers
// pass).
constexpr xui32 SIP_MSG_MVALUE_DEFAULT_CAP = 100;

// Splits a comma-separated text into at most cap values (pointer and length
// into a process-lifetime scratch arena, never cleaned: the values stay
// valid, and the arena's 32768 bytes bound all texts ever split). *pCnt gets
// the number written. sipRtn_InternalErr when the text is refused (also
// empty or over 65535 bytes) or the arena is spent.
SipRtn sipMsgDecodeMValue(const char* msg, xui32 msgLen, SipMsgMValue* pMValue, xui32* pCnt, xui32 cap);
SipRtn sipMsgDecodeMValue(const char* msg, xui32 msgLen, SipMsgMValue* pMValue, xui32* pCnt);
// Copies a split list (an FS_MValue_ chain) into at most cap entries;
// sipRtn_BadArg for a null list or array.
SipRtn sipMsgUtilFSMValue2SipMValue(void* value, SipMsgMValue* pMValue, xui32* pCnt, xui32 cap);
SipRtn sipMsgUtilFSMValue2SipMValue(void* value, SipMsgMValue* pMValue, xui32* pCnt);

// Grammar run of PDU 17 over a text into an arena; the first element, or
// null after the DEB0 line (also for an empty or over-long text).
FS_MValue_* sipMsgSplitMValue(ApGlb* ap, const char* msg, xui32 msgLen, char* slist);

// ---------------------------------------------------------------------------
// Raw header access (by registered name, full or compact).
//
// Common results: sipRtn_InvalParam for id 0, a null name or output, a null
// or empty value; sipRtn_BadArg for an unknown message, an unregistered
// name, or an index not below the count; sipRtn_NotExist when the message
// has no such header (get, change, delete).
//
// Writes refuse a CR or LF that is not part of a fold (CR LF followed by a
// blank or tab) with sipRtn_InvalParam: a value cannot add header lines.
// A write of "StartLine", "To", "From" or "CSeq" makes the matching typed
// reads decode afresh.

// *pValue = the idx-th value (0 is the first), pointing into the message.
SipRtn sipMsgGetHdrValue(SipMsgId id, const char* header, SipMsgHdrValue* pValue, xui32 idx);
// Replaces the idx-th value by a copy of value (one value, commas and all).
// sipRtn_NotAlloc when the arena is spent (the old text stays).
SipRtn sipMsgChgHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, xui32 idx);
// Inserts a copy as a new last (toLast) or first value. Any failure of the
// insertion itself (unregistered name, second value of an only-one header,
// arena spent) is sipRtn_NotAlloc.
SipRtn sipMsgAddHdrValue(SipMsgId id, const char* header, SipMsgHdrValue value, Boolean toLast);
// Removes the idx-th value; the header keeps its place with count 0.
SipRtn sipMsgDelHdrValue(SipMsgId id, const char* header, xui32 idx);
// *count = number of values; 0 (sipRtn_OK) when the message lacks the header.
SipRtn sipMsgGetHdrValueCount(SipMsgId id, const char* header, xui32* count);

// *body = the body (null and 0 when none).
SipRtn sipMsgGetBody(SipMsgId id, SipMsgBody* body);
// Replaces the body by a copy (no NUL added; length 0 gives no body).
// sipRtn_BadArg for a length without text, sipRtn_NotAlloc when the arena
// is spent (the old body stays). Content-Length is left to the caller.
SipRtn sipMsgSetBody(SipMsgId id, SipMsgBody body);

#endif  // SIPMSGAPI_H
