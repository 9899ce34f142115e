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
// it (Content-Length does not bound it), read from the full text, which
// stays the caller's and must outlive the message. Results: sipRtn_DecodeErr
// (syntax, missing To/From/CSeq/Call-ID, any of To, From, CSeq, Call-ID,
// Expires, Content-Type, Content-Length given twice, a NUL in the start line
// or header section other than the escaped byte of a quoted-pair, a
// Content-Length that is not 1*DIGIT within 32 bits, header section too
// long, message arena exhausted, a To/From/CSeq/Call-ID/Via/Contact/Route/
// Record-Route value that cannot be stored; no message stays),
// sipRtn_ResourceLimit (no slot). Other values that cannot be stored (second
// value of an only-one header, arena full) are left out without failing the
// decode.
SipRtn sipMsgDecode(SipMsgId* id, char* msg, xui32 msgLen);
// sipMsgDecode of a text that arrived as one datagram, which carries the
// whole message: the body is the Content-Length octets after the header
// section, and octets after them belong to no message. A Content-Length
// beyond the octets there is sipRtn_DecodeErr (the datagram lost part of its
// message; no message stays). Without Content-Length the body is
// everything after the header section, as for sipMsgDecode.
SipRtn sipMsgDecodeDatagram(SipMsgId* id, char* msg, xui32 msgLen);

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
// The two reads above for the header of a kind (its full name,
// sipMsgPDU2HeaderName), found without looking the name up: the same
// results and lines as the reads by that name. A value outside the kinds is
// sipRtn_BadArg.
SipRtn sipMsgGetHdrValue(SipMsgId id, SipMsgPDU pdu, SipMsgHdrValue* pValue, xui32 idx);
SipRtn sipMsgGetHdrValueCount(SipMsgId id, SipMsgPDU pdu, xui32* count);

// *body = the body (null and 0 when none).
SipRtn sipMsgGetBody(SipMsgId id, SipMsgBody* body);
// Replaces the body by a copy (no NUL added; length 0 gives no body).
// sipRtn_BadArg for a length without text, sipRtn_NotAlloc when the arena
// is spent (the old body stays). Content-Length is left to the caller.
SipRtn sipMsgSetBody(SipMsgId id, SipMsgBody body);

// ---------------------------------------------------------------------------
// Typed access (kinds 1..22; valLen must be the kind's record size).
//
// A typed read decodes the idx-th stored value with the kind's grammar
// (Call-ID, Expires and Content-Length without) into the record. The start
// line, To and From are cached in the message after the first read, add or
// change (idx is then not consulted) until a write of that header. Writes
// build text from the record (a change keeps the old value's parameters the
// record does not carry) and store it raw, with the raw results. Every
// typed operation empties the factory's scratch arena: a text handed out by
// sipMsgGetExtParm lives until the next one. Results besides the raw ones:
// the record check's (InvalParam, InternalErr, BadArg), sipRtn_DecodeErr
// for a stored or given text the grammar refuses (or over 65535 bytes) and
// for an Expires or Content-Length that is not 1*DIGIT within 32 bits
// (trailing blanks allowed), the conversion's own results,
// sipRtn_InternalErr when a tree cannot be encoded; a Call-ID record
// without NUL is sipRtn_InvalParam.
SipRtn sipMsgGetValueCount(SipMsgId id, SipMsgPDU pdu, xui32* count);
SipRtn sipMsgGetValue(SipMsgId id, SipMsgPDU pdu, void* value, xui32 valLen, xui32 idx);
SipRtn sipMsgChgValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, xui32 idx);
SipRtn sipMsgAddValue(SipMsgId id, SipMsgPDU pdu, const void* value, xui32 valLen, Boolean toLast);
// sipMsgChgValue of the top Via (idx 0) for the transport and transaction
// code of this module, which reads the top Via, sets received to an
// address inet_pton accepted, rport to a port or the sent protocol to a
// basic transport, and writes it back. Same results and lines; the tree
// the new text was encoded from then serves the next reads of that text
// (a stored Via whose decode met a refused member, and any DEB3 run, still
// decode again). Encoding such a tree and decoding the text gives back the
// same record, parameters and codec state, which the message tests check
// over every Via of the codec corpus: a writer of other fields uses
// sipMsgChgValue.
SipRtn sipMsgChgOwnVia(SipMsgId id, const SipViaValue* via);
SipRtn sipMsgDelValue(SipMsgId id, SipMsgPDU pdu, xui32 idx);
// *pvalue/*pvalLen: the value of parameter pname (exact name) of the idx-th
// value, quotes removed, in the scratch arena; null and 0 for a parameter
// without value. sipRtn_NotExist when absent, sipRtn_NotSupport for kinds
// without extension parameters, sipRtn_BadArg for other kinds.
SipRtn sipMsgGetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char** pvalue, xui32* pvalLen,
                        xui32 idx);
// Appends ";pname[=pvalue]" (the value in double quotes when quoted) to the
// idx-th stored value; an existing parameter of that name stays.
// sipRtn_BuffOverflow when the text would not fit in 18432 bytes,
// sipRtn_InvalParam for a CR or LF outside a fold.
SipRtn sipMsgSetExtParm(SipMsgId id, SipMsgPDU pdu, const char* pname, const char* pvalue, xui32 pvalLen, xui32 idx,
                        Boolean quoted);
// Decodes a text that no message stores into a record.
SipRtn sipMsgDecodePDU(SipMsgHdrValue str, SipMsgPDU pdu, void* value, xui32 valLen);
// Decodes a URI (bare, or name-addr with or without display name).
SipRtn sipMsgDecode2SipUri(const char* uri, xui32 uriLen, SipUri* decodedUri);

// ---------------------------------------------------------------------------
// Encoding.

// Writes the start line, the headers in the order of their first value
// under their stored names (comma-list headers joined with ", " on one
// line, except "Via", "v", "Contact", "m", "Route" and "Record-Route", which
// get one line per value), the unregistered headers, the empty line and the
// body into encBuff. The header part ends strictly below encBuffLen (it is
// NUL-terminated); the body may fill the buffer to its last byte, without
// NUL. *encMsgLen = bytes written. sipRtn_BuffOverflow when it does not fit
// (buffer contents then undefined, *encMsgLen untouched), sipRtn_InvalidMsg
// without start line, sipRtn_InternalErr for a header the registry lacks.
SipRtn sipMsgEncode(SipMsgId id, char* encBuff, xui32 encBuffLen, xui32* encMsgLen);
// A URI as a header value: name-addr with display name, in angle brackets
// when a URI parameter is flagged, else bare. Text + NUL in encBuff (a
// length above 65535 is used as 65535); sipRtn_BuffOverflow when it does not
// fit. Empties the scratch arena.
SipRtn sipMsgEncodeSipUri(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen);
// A URI as a Request-URI: always bare, with its flagged parameters.
SipRtn sipMsgEncodeSipUri2ReqUri(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen);
// The canonical URI (a lookup key): scheme, user info and host, with
// ":port" only when isPort and the port is not 0; no display name, no
// parameters. The text form decodes its NUL-terminated argument first
// (sipRtn_BadArg for null, sipRtn_DecodeErr when it does not decode).
SipRtn sipMsgEncodeSipUri2Canonical(const SipUri* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen,
                                    Boolean isPort);
SipRtn sipMsgEncodeSipUri2Canonical(const char* pUri, char* encBuff, xui32 encBuffLen, xui32* encMsgLen,
                                    Boolean isPort);

// ---------------------------------------------------------------------------
// Start line and message type (cached per message until the start line or
// CSeq is written).

// Method (a response's from its CSeq), class (sipRspCls_none for a request)
// and status code (0 for a request); each output written when given.
SipRtn sipMsgGetType(SipMsgId id, SipMethod* pMethod, SipRspCls* pRspCls, xui16* pRspCode);
SipRtn sipMsgGetMsgType(SipMsgId id, SipMsgType* pType);
// The method and the Request-URI text as stored (NUL-terminated in pReqUri,
// its length in *pUsedLen when given). sipRtn_BadArg for a response (with
// *pMethod written) or a URI that does not fit below uriBuffSize;
// sipRtn_InternalErr for a stored line without three fields or with a field
// over 32, 128 or 15 characters.
SipRtn sipMsgGetReqLine(SipMsgId msgId, SipMethod* pMethod, char* pReqUri, xui32 uriBuffSize, xui32* pUsedLen);
// Writes "<METHOD> <uriStr> SIP/2.0" as the start line (added at the head
// when the message has none). sipRtn_BadArg for a response or a URI of 129
// characters or more, sipRtn_InvalParam for a blank, tab, CR or LF in it.
SipRtn sipMsgSetReqLine(SipMsgId msgId, SipMethod method, const char* uriStr);

// ---------------------------------------------------------------------------
// Garbage collection.

// Switches collection on or off. On: a periodic timer of world (100-ms
// wheel, every checkMsec / 100 ms rounded up to whole ticks) deletes, slice
// by slice, messages at least ttlMsec / 1000 whole seconds old (by the
// monotonic clock); a slice is the table size at switch-on divided by
// (checkMsec / 100), at least 1. Switching on again replaces the timer.
// sipRtn_BadArg for a null world, sipRtn_InternalErr when the timer cannot
// be set (checkMsec below 100) or cancelled.
SipRtn sipMsgSetGarbageCollection(BkWorld* world, Boolean on, xui32 ttlMsec, xui32 checkMsec);
// The timer's handler: uTrue keeps the timer; uFalse (clock failure) ends it.
Boolean sipMsgGarbageHandle(BkTTm* ttm);

// ---------------------------------------------------------------------------
// Copy and buffer form.
//
// Buffer form: records end to end, each u32 name length (with the NUL), u32
// value length (host order), the NUL-terminated name, the value bytes. First
// the body (empty name), then every stored value in header order (the
// start line as "StartLine"), then the unregistered headers.

// A new message with the same raw contents (own arena, own age); *copyID
// written at once. Of the caches only the top Via's record kept from a clean
// read goes across (a read of the copy's text gives that record again); the
// others start empty. On failure no copy remains.
SipRtn sipMsgCopy(SipMsgId id, SipMsgId* copyID);
// Writes the buffer form; *usedLen = bytes written. sipRtn_ResourceLimit
// when a record does not fit (buffer partly written, *usedLen untouched).
SipRtn sipMsgCopy2Buff(SipMsgId id, char* buff, xui32 buffLen, xui32* usedLen);
// A new message from a buffer form; its body points into buff, which must
// stay unchanged while the body is read; headers are copied. A malformed
// buffer (record past the end, name length 0 or without its NUL) fails with
// sipRtn_InvalParam or sipRtn_InternalErr and leaves no message.
SipRtn sipMsgRecover2Msg(SipMsgId* id, const char* buff, xui32 buffLen);
// One record at buff: sipRtn_ResourceLimit (nothing written) when it needs
// more than buffLen bytes.
SipRtn sipMsgUtilPackData(char* buff, xui32 buffLen, xui32* usedLen, const char* name, const char* value,
                          xui32 valLen);
// The record at buff: name and value point into buff. sipRtn_InvalParam for
// fewer than 8 bytes, a value length over dataLen, or a malformed name
// field; sipRtn_InternalErr for a record longer than dataLen.
SipRtn sipMsgUtilUnpackData(const char* buff, xui32 dataLen, xui32* usedLen, const char** name, const char** value,
                            xui32* valLen);

#endif  // SIPMSGAPI_H
