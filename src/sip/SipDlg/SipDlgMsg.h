// The few header values the dialog layer reads from SIP messages, handed
// back as texts of fixed width or numbers, the status-code impact table,
// the Require check and the whole-message dump.
//
// Every reader returns a SipRtn and leaves its buffers untouched when the
// message-model read fails; that failure is logged ("<%s> get %s from
// msg(%u) fail. err(%u:%s)") and returned: sipRtn_NotExist for an absent
// header, sipRtn_DecodeErr for a value the grammar refuses. Texts are copied
// with a terminator and cut at the caller's length (one less character),
// never refused for their length. Event thread only.
#ifndef SIPDLGMSG_H
#define SIPDLGMSG_H

#include "SipDlgTypes.h"
#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "UType.h"

// How far the failure response of a transaction reaches inside a dialog.
enum SipDlgTrsImpact : xui32 {
  sipDlgTrsImpact_Transaction = 1,  // only the transaction failed
  sipDlgTrsImpact_Usage = 2,        // the usage that sent the request ends
  sipDlgTrsImpact_Dialog = 3,       // the whole dialog ends
};

// URI of From / To as header-value text into uri (when uri is given and
// uriLen is not 0) and the tag into tag (when given; "" without tag).
SipRtn sipDlgMsgGetFrom(SipMsgId msgId, char* uri, xui32 uriLen, char* tag, xui32 tagLen);
SipRtn sipDlgMsgGetTo(SipMsgId msgId, char* uri, xui32 uriLen, char* tag, xui32 tagLen);
// Call-ID as stored in the message (the whole raw value, cut to callIDLen).
SipRtn sipDlgMsgGetCallID(SipMsgId msgId, char* callID, xui32 callIDLen);
// First Contact URI in Request-URI form. sipRtn_BadArg for a null uri.
SipRtn sipDlgMsgGetContact(SipMsgId msgId, char* uri, xui32 uriLen);
// CSeq number into *pCSeq (when given).
SipRtn sipDlgMsgGetCSeq(SipMsgId msgId, xui32* pCSeq);
// Request-URI in Request-URI form; sipRtn_BadArg for a response.
SipRtn sipDlgMsgGetReqURI(SipMsgId msgId, char* uri, xui32 uriLen);
// All Record-Route / Route values in header order into uris (maxUri
// entries), the count into *uriNum. More values than maxUri:
// sipRtn_ResourceLimit with list and count untouched. A value that does not
// read stops the walk with its result, the entries before it kept and
// counted. No header: sipRtn_OK with count 0.
SipRtn sipDlgMsgGetRecRouteURI(SipMsgId msgId, SipDlgURI* uris, xui32* uriNum, xui32 maxUri);
SipRtn sipDlgMsgGetRoute(SipMsgId msgId, SipDlgURI* uris, xui32* uriNum, xui32 maxUri);
// 404 410 416 482 483 484 485 502 604: Dialog; 405 480 481 489 501: Usage;
// any other code: Transaction.
SipDlgTrsImpact sipDlgMsgGetImpact(xui16 respCode);
// sipRtn_OK when a raw "Require" value equals extTag exactly (same length
// and bytes, case-sensitive, nothing trimmed), else sipRtn_NotExist;
// sipRtn_BadArg for a null extTag.
SipRtn sipDlgMsgIsRequire(SipMsgId msgId, const char* extTag);
// The whole encoded message into buff (empty text first); a message that
// does not fit leaves a log line.
void sipDlgMsgTrace(SipMsgId msgId, char* buff, xui32 buffLen);

// After a send the transaction layer reported done: a message it absorbed
// instead of sending is still stored and belongs to the sender, which here
// has no further use for it; it is deleted. A message that went is gone
// already.
void sipDlgMsgDropKept(SipMsgId msgId);

// Enumerator names of the impact; others "unknown(%u)" in a static buffer.
const char* STR_SipDlgTrsImpact(SipDlgTrsImpact impact);

#endif  // SIPDLGMSG_H
