// Accessors of one part of a SIP message of the message model, named by its
// SipMsgId: the URIs of the Request-URI, To and From, the top Via, the UE's
// address, P-Asserted-Service, an extension parameter of the Request-URI,
// the Reason header, P-Asserted-Identity, P-Profile-Key, User-Agent and
// Retry-After; and the rewrite of a global number into the local form of
// the home numbering plans.
//
// Copy rule: a text copied into a caller's buffer is always NUL-terminated
// and holds at most buffLen - 1 characters (127 for a CscfURI); nothing is
// written into a buffer of length 0. The URI getters never cut: a URI that
// does not fit fails. A change that returns uFalse leaves the message as it
// was. The message model's result code appears in failure lines as its text
// (STR_SipRtn). Log lines go under library bit APP.
//
// Context: the SIP thread of the process only; nothing here keeps state
// between calls.
#ifndef BCMSIPMSG_H
#define BCMSIPMSG_H

#include "BcmType.h"
#include "CscfComENUM.h"
#include "SipMsgTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// URIs.

// The Request-URI of a request, the URI of To, the URI of From, into buff:
// in canonical form when canonical is uTrue (scheme, user and host: no
// display name, no parameters, no port), else as a Request-URI (with its
// parameters). uFalse for a response (Request-URI only), a null buff, a
// failed read or a text that does not fit buffLen.
Boolean bcmSipMsgGetReqURI(SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical);
Boolean bcmSipMsgGetToURI(SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical);
Boolean bcmSipMsgGetFromURI(SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical);
// Replaces the Request-URI of a request by the URI decoded from reqURI;
// method, extension method and version stay. uFalse, the message unchanged,
// for id 0, a null reqURI, a response, a text that is no URI or a refusal
// of the message model.
Boolean bcmSipMsgChgReqURI(SipMsgId msgId, const char* reqURI);
// Replaces the URI of To (isTo uTrue) or From by the URI decoded from uri;
// the display name comes from uri, the tag and the header's other
// parameters stay. uFalse, the message unchanged, on any failure.
Boolean bcmSipMsgChgFromToURI(SipMsgId msgId, const char* uri, Boolean isTo);
// The top Via's sent-by into *pAddr: an IPv4 or IPv6 host into mIP, a
// domain into mDomain (at most 63 characters), the port (0 when the Via has
// none) into mPort in every case; the other fields stay as they were.
// uFalse when the top Via cannot be read or pAddr is null.
Boolean bcmSipMsgGetViaDomain(SipMsgId msgId, T_domainAddr* pAddr);

// ---------------------------------------------------------------------------
// Numbers.

// The local form of a global number: numbering plans 1, 2, ... of the
// system parameters (stopping at the first index without a row) are read in
// order; the first with a local-number Request-URI type whose "+" and
// country code occur anywhere in *pPUID gives the text with that prefix
// replaced by the plan's toll access code, written into buff. uFalse when no
// plan matches (MIN "No Match Data"), when the result does not fit buffLen
// (it is never cut) or for a null argument.
Boolean bcmSipMsgLocalNum(const CscfURI* pPUID, char* buff, xui32 buffLen);

// ---------------------------------------------------------------------------
// Single headers.

// The UE's address: the first "P-KT-UE-IP" value, else the host of the
// first Contact's URI, else the empty text; uTrue in all three cases.
// uFalse when a read fails otherwise or buff is null.
Boolean bcmSipMsgGetUEIP(SipMsgId msgId, char* buff, xui32 buffLen);
// The first "P-KT-UE-IP" value; uFalse and the empty text when it cannot be
// read (absent included).
Boolean bcmSipMsgGetKTUEIP(SipMsgId msgId, char* buff, xui32 buffLen);
// The first "P-Asserted-Service" value; uFalse when absent or unreadable.
Boolean bcmSipMsgGetPAssertedService(SipMsgId msgId, xui32 buffLen, char* PAssertedService);
// The value of the Request-URI parameter pname ("rn"); a parameter without
// value gives the empty text. uFalse with EXT emptied when the parameter is
// absent or the lookup fails; uFalse for a null pname or EXT or a buffLen
// of 0.
Boolean bcmSipMsgStartLineGetEXT(SipMsgId msgId, const char* pname, xui32 buffLen, char* EXT);

// ---------------------------------------------------------------------------
// Reason.

// The first Reason value into *pReason; uFalse when absent or unreadable.
Boolean bcmSipMsgGetReason(SipMsgId msgId, SipReasonValue* pReason);
// The cause of the first Reason value when its protocol is Q.850 and it
// carries a cause; uFalse otherwise (*pCause untouched).
Boolean bcmSipMsgGetQ850Cause(SipMsgId msgId, B_q850Cause* pCause);
// Adds a Reason value in front of the existing ones: from a record, or with
// protocol Q.850 or SIP and the cause and, when text is given, a reason text
// of at most 127 characters. uFalse when the message model refuses it or
// the text holds CR, LF or an unescaped double quote.
Boolean bcmSipMsgSetReason(SipMsgId msgId, const SipReasonValue* pReason);
Boolean bcmSipMsgSetReason(SipMsgId msgId, B_q850Cause q850, const char* text);
Boolean bcmSipMsgSetReason(SipMsgId msgId, B_sipStatusCode statusCode, const char* text);

// ---------------------------------------------------------------------------
// Raw headers.

// The first value of P-Asserted-Identity, P-Profile-Key, User-Agent; uTrue
// with the empty text when the header is absent.
Boolean bcmSipMsgGetAsstURI(SipMsgId msgId, CscfURI* pURI);
Boolean bcmSipMsgGetPProfileKey(SipMsgId msgId, char* buff, xui32 buffLen);
Boolean bcmSipMsgGetUAInfo(SipMsgId msgId, char* buff, xui32 buffLen);
// Adds pURI as the last P-Asserted-Identity value, key as the first
// P-Profile-Key value, "intv" in decimal as the last Retry-After value.
// uFalse when the message model refuses it (a CR or LF outside a fold, a
// second value of a single header).
Boolean bcmSipMsgSetAsstURI(SipMsgId msgId, const char* pURI);
Boolean bcmSipMsgSetPProfileKey(SipMsgId msgId, const char* key);
Boolean bcmSipMsgSetRetryAfter(SipMsgId msgId, xui32 intv);

#endif  // BCMSIPMSG_H
