// Services that the point-in-call handlers use when a session ends or is
// charged: the text of a release cause, the disconnect reason of a charging
// record, the IMS charging identifier (ICID), the SIP part of a charging
// record, the time text of charging and context printers, the accessors
// that take the SIP ids out of a framework event, and the printers of the
// restoration data and the charging function addresses.
//
// The release-cause setters themselves are templates over the context type
// (BcmProxy.h).
//
// Static buffers. Every STR_ printer and bcmUtilGetTimeStr without a
// caller's buffer write into a static buffer of the function, valid until
// its next call. Context: the process's one thread; the ICID counter and the
// buffers have no lock. Log lines go under library bit APP.
#ifndef BCMUTILCHRG_H
#define BCMUTILCHRG_H

#include <sys/time.h>

#include "BcmChrgInfo.h"
#include "BcmType.h"
#include "SipCallTypes.h"
#include "SipMsgTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Release causes.

// "type:.. loc1:.. loc2:.. sipStatusCode:.. failCode:.. q850:.." with the
// names of the failure tables' printers (a value without a name in their
// fallback forms), in a static buffer of 1024 bytes; "" for null.
const char* STR_BcmRelCauseInd(const BcmRelCauseInd* pRelCause);
// The disconnect reason of a charging record by who released:
// calling user, called user, abnormal call, operator, local system, service
// and QoS map one to one; unknown, remote system and any other value give
// DisconResType_Unknown.
B_DisconResType bcmUtilGetDisconRsn(B_causeLoc1 loc1);

// ---------------------------------------------------------------------------
// Charging.

// Length of an ICID: system type (2 hex digits), IPC id (8), "_", context
// id (16), microseconds of the time of day (8), "_", counter (4).
constexpr xui32 BCM_ICID_LEN = 40;
// Writes a new ICID for the context into *pICID (BCM_ICID_LEN characters
// and a NUL). The 16-bit counter behind it starts at 0 with the process and
// wraps after 65535, so two ICIDs of one context made in the same
// microsecond still differ. The system type and IPC id are those of the
// process frame (0 without one). Always uTrue; uFalse only for a null
// pICID.
Boolean bcmUtilGenerateICID(CscfICID* pICID, BcmBcsmId bcsmId);

// Bytes a caller's buffer of bcmUtilGetTimeStr must hold.
constexpr xui32 BCM_TIME_STR_LEN = 24;
// The local time of tv as "YYYY-MM-DD hh:mm:ss.mmm" (milliseconds =
// microseconds / 1000), or "-" for a seconds value of 0 or a time that has
// no calendar date, into oBuff (BCM_TIME_STR_LEN bytes; the text is cut to
// fit) or, when oBuff is null, into a static buffer of 64 bytes. Returns the
// buffer written.
char* bcmUtilGetTimeStr(struct timeval tv, char* oBuff);

// Fills the SIP part of a charging record from one message. First empties
// every SIP text and number of the record (method, status, Event, Expires,
// Content-Type, Content-Length, Content-Disposition, Request-URI, Call-ID,
// From, To, Contact, UE IP, both P-Asserted-Identity groups, the
// P-Associated-URI group, P-Access-Network-Info, Accept-Contact, SDP). With
// msgId 0, or a message whose type cannot be read (MIN line), it stops
// there and mSdpMediaType stays as it was. Otherwise each field takes what
// the message has, each text cut to its field: the P-Asserted-Identity
// values go to the calling side for an ATTEMPT record, to the called side
// for a START record, nowhere for other records (counts hold all values,
// texts the first two; P-Associated-URI the first three); the Request-URI
// only for a request; a header that is absent or cannot be read leaves its
// field empty. The rest of the record belongs to the caller. Nothing for a
// null record.
void bcmUtilFillCDRSipInfo(CSCF_ChargingInfo_NF* pCharInfo, B_CallTicketType callticketType, SipMsgId msgId);

// ---------------------------------------------------------------------------
// Event accessors. The event's class word is tested by single bits; the
// info's selector (mChosen) says which member of its union is filled.

// The message id of a SIP event (any of the transaction, registration,
// subscription and call classes) whose info is one of the four SIP
// members; 0 otherwise (MIN line "this event(..) is not SIP_EVT" or
// "EvtInfo->mChosen(..) !=SipType_chosen", DEB2 for a missing info or
// event).
SipMsgId bcmUtilGetMsgId(const BcsmEvent_* pEvt);
// The call id of a call event with call info; 0 otherwise.
SipCallId bcmUtilGetCallId(const BcsmEvent_* pEvt);
// The transaction id of a transaction event with transaction info; 0
// otherwise.
SipTrsId bcmUtilGetTrsId(const BcsmEvent_* pEvt);
// The method of a call event with any of the four SIP infos;
// sipMethod_EXTENSION otherwise (also, without a line, for a missing info).
SipMethod bcmUtilGetMethod(const BcsmEvent_* pEvt);

// ---------------------------------------------------------------------------
// Printers of CSCF common records.

// "PRID(..) Path(..) Contact(..)", then "\n\tSubsInfo : Call-ID(..) From(..)
// To(..) RR(..) Contact(..)" when the subscription bit is set; static
// buffer of 1024 bytes (long values are cut); "" for null.
const char* STR_CscfRestorInfo(const CscfRestorInfo* pInfo);
// "mPriEvtChrgFnc:.. mSecEvtChrgFnc:.. mPriChrgCollFnc:.. mSecChrgCollFnc:.."
// in a static buffer of 512 bytes; "" for null.
const char* STR_CscfChrgAddr(const CscfChrgAddr* pAddr);

#endif  // BCMUTILCHRG_H
