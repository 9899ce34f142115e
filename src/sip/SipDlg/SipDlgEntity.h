// The dialog layer's process-wide entity (SipDlgEntity): the usage table
// and the SIP stack it is attached to, the receive path (every message the
// transaction layer hands to the Dialog user), matching, the send path,
// transaction events, the automatic answers and the message trace; and the
// event record (SipDlgEvt) that the receive and send paths build for one
// message.
//
// Receive path (mProcRecvMsg), in this order; "refuse" is mHandleErr:
//
//   step                                       failure              answer  dialog
//   1  entity valid                            log only             -       -
//   2  event record                            transaction ended    -       -
//   3  usage (by method / Event) registered    refuse               501     none
//   4  INVITE with credentials: the dialog     sipRtn_AuthErr       403     none
//      its nonce names (state back to Null)    other: go on at 5
//   5  match or create (SipDlgMatch.cpp)       refuse               481     none
//                                              no dialog            500     none
//   6  REFER / NOTIFY "refer": usage from the  refuse               501     deleted*
//      dialog, registered
//   7  usage bound, else offered (Created)     refuse               500     deleted*
//   8  dialog state (only sipRtn_BadState      refuse               500     deleted*
//      refuses)
//   9  transaction context, records            refuse               500     deleted*
//   10 usage's trace callback (when any)
//   11 usage's message callback
//   * when the message is an INVITE, SUBSCRIBE or REFER without To tag: the
//     dialog created or reused for it.
// A refusal answers a request other than ACK, ends the message's transaction
// (a refused response's only when no dialog holds its record) and reports
// the message to the stack's unusual-message trace. The received message is
// never deleted here (the transaction layer does that).
//
// Callbacks run synchronously and may call any sipDlg function: the path
// finds the dialog again by id after each, and reads the usage pointer
// anew before each.
//
// The entity is process-local: nothing of it lives in shared memory or is
// replicated. Event thread only.
#ifndef SIPDLGENTITY_H
#define SIPDLGENTITY_H

#include "SipDlgCtx.h"
#include "SipDlgTrs.h"
#include "SipDlgTypes.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "SipUtil.h"
#include "UType.h"

// One message on the receive or send path; built on the caller's stack,
// never stored.
struct SipDlgEvt {
  SipTrsId mTrsId;      // 0 outside a transaction and on the send path
  SipMsgId mMsgId;
  SipTpInfo mTpInfo;    // received with / the dialog's next hop; zero when none
  SipMsgType mMsgType;
  SipMethod mMethod;    // of the request, or of a response's CSeq
  SipRspCls mRspCls;    // sipRspCls_none for a request
  xui16 mRspCode;       // 0 for a request
  xui32 mCSeq;
  SipDlgUsage mUsage;
  SipDlgKey mDlgKey;    // the message's key from this side (sipDlgUtilGetDlgKey)
  char* mEncMsg;        // received text, not owned; null on the send path
  xui32 mEncMsgLen;
};

// "trsID(%lu) msgId(%lu) TP(%s) %s %s %s rsp(%u) cseq(%u) %s\n" into buff
// (cut at buffLen) or a static 1024-byte buffer; "invalid null SipDlgEvt"
// for null.
char* STR_SipDlgEvt(const SipDlgEvt* pEVT, char* buff, xui32 buffLen);

// The usage a message belongs to by its method and, for NOTIFY, the first
// raw Event value ("Event", else "event"), compared whole and
// case-sensitively: REFER and NOTIFY "refer" give sipDlgUsage_None (resolved
// later against the dialog), SUBSCRIBE and NOTIFY of another package
// Subscription, NOTIFY "telephone-event" or without Event and every other
// method Call.
SipDlgUsage sipDlgGetUsage(SipMethod method, SipMsgId msgId);

// Fills *pEVT for message msgId, in this order: ids; the addressing (zero
// without one); message type; method, class and status code; CSeq number;
// the usage (a received response with a transaction: the usage of the
// dialog record that is the transaction's user pointer, sipRtn_InternalErr
// without one; otherwise sipDlgGetUsage); the key from this side
// (sipDlgUtilGetDlgKey with isSend); the text. The first failure is
// returned with the record filled up to there.
SipRtn sipDlgMakeEvent(SipDlgEvt* pEVT, SipMsgId msgId, Boolean isSend, SipTrsId trsId, const SipTpInfo* pTpInfo,
                       char* encMsg, xui32 encMsgLen);

// uTrue when the message has at least one Authorization or Proxy-
// Authorization value.
Boolean SIP_DLG_HAVE_AUTH_HEADER(SipMsgId msgId);

// The receive handler the dialog layer registers with the stack: runs
// mProcRecvMsg on the entity given as user pointer.
void sipTrsRecvMsgFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* encMsg,
                     xui32 encMsgLen, void* userPtr);
// The trace handler the dialog layer registers with the stack for its
// transactions: runs mProcTrcMsg on the entity.
void sipDlgTraceFn(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId);
// Hands a message no dialog usage can take to the stack's unusual-message
// trace (when one is registered): with an event, the event's received text
// and addressing as a first reception; without, trcInfo as given. mUserPtr
// is always null.
void sipDlgUnusualTrace(SipEntity* pEntity, SipTraceInfo trcInfo, const SipDlgEvt* pEVT);

// The event handler the dialog layer registers with the stack: runs
// mProcTrsEvent on the entity given as user pointer.
void sipTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent event, SipTrsState state,
                   void* userPtr);

// The entity. Every operation that finds mIsValid other than uTrue fails
// with sipRtn_NotAlloc ("<%s> SipDlgEntity is not allocated").
class SipDlgEntity {
 public:
  Boolean mIsValid;
  SipHaStatus mStatus;                        // cleared, not used
  SipDlgUsageInfo mUsage[sipDlgUsage_Max];    // by usage value; entry 0 unused
  SipEntity* mSipEntity;                      // fixed at the first registration

  static SipDlgEntity* sInstance;
  // The instance, made on first use.
  static SipDlgEntity* sGetInstance();

  // Clears every field and marks the entity valid / invalid.
  SipDlgEntity();
  ~SipDlgEntity();
  SipDlgEntity(const SipDlgEntity&) = delete;
  SipDlgEntity& operator=(const SipDlgEntity&) = delete;

  // A transaction event of a dialog transaction (also the reliable
  // provisional time-out). The record is the transaction's user pointer; its
  // first dialog is the one told. Every event but the server time-out and
  // the reliable provisional time-out ends the record for that dialog before
  // the usage's transaction-event callback runs; those two end it afterwards,
  // when it is still there (the callback may have ended it, or the dialog),
  // the provisional time-out only when the callback sent no final response
  // on it (that response keeps its transaction until the ACK). A transaction without a
  // live record or dialog, or whose usage is not registered, is ended forced
  // in the stack; a vanished dialog or context is only logged. state and
  // tpInfo are only logged.
  void mProcTrsEvent(SipTrsId trsId, SipTrsEvent event, SipTrsState state, SipTpInfo tpInfo);

  // Registers one usage (Call or Subscription; the caller checked it and
  // the callbacks). The first registration that gets through attaches the
  // layer to pSipEntity: Dialog user with sipTrsRecvMsgFn and sipTrsEventFn,
  // the stack's own resending of 2xx to INVITE and their ACKs, the trace
  // hook; a failure there is returned and repeated by the next registration.
  // Every registration reads the capacity record and (re)initialises the
  // store. sipRtn_InvalParam for another stack than the first one,
  // sipRtn_Already for a usage in use.
  SipRtn mInit(SipEntity* pSipEntity, SipDlgUsageInfo usageInfo);
  // Marks the usage unregistered; callbacks, stack attachment and dialogs
  // stay.
  void mTerm(SipDlgUsage usage);

  // The receive path (table above).
  void mProcRecvMsg(SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* encMsg, xui32 encMsgLen);
  // The send path: the dialog's state and records take the message, then
  // the transaction layer does (mHandleForSend). The usage comes from the
  // message (a REFER or NOTIFY "refer" resolved against the dialog), never
  // from the usage table. Failures are returned as they came, nothing
  // undone: sipRtn_NotExist for an unknown dialog, sipRtn_InternalErr
  // without its context.
  SipRtn mProcSendMsg(SipDlgId dlgId, SipMsgId msgId);
  // The trace of a message the transaction layer sent, resent or absorbed in
  // a dialog transaction: to the trace callback of the usage of the
  // transaction's record, for the dialog of the record (or, once released,
  // of the context that let it go); else to the unusual trace.
  void mProcTrcMsg(SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId);

  // Matching (SipDlgMatch.cpp). The dialog of a received message: a new
  // term dialog for an INVITE, SUBSCRIBE or REFER without To tag (no lookup
  // first), through the INVITE transaction for CANCEL and for an ACK on a
  // transaction, by key for other requests, through the client
  // transaction's record for a response, forking a copy for a new To tag of
  // an INVITE response. The copy's id (0 when none was made) goes to
  // *pForkCopyId when given. Failures as in the table of SipDlgMatch.cpp.
  SipRtn mMatchDlgCtx(SipDlgEvt* pEVT, SipDlgCTX** ppCTX, SipDlgId* pForkCopyId = nullptr);
  // The first dialog of the record, in list order, whose remote tag is
  // empty or the key's remote tag; sipRtn_NotExist when none fits.
  SipRtn mMatchDlgByRemoteTag(SipDlgTrs* pTrs, SipDlgKey* pKey, SipDlgCTX** ppCTX);
  // The dialog an INVITE's credentials name (the 8-byte id in a nonce of the
  // layer's own challenge), its state set back to Null. sipRtn_AuthErr when
  // its Call-ID or remote tag is not the request's; sipRtn_InvalidMsg when
  // no dialog can be taken from the credentials.
  SipRtn mMatchDlgCtx4Auth(SipDlgEvt* pEVT, SipDlgCTX** ppCTX);

  // Resolves usage None of a REFER (Subscription while the dialog is Null,
  // else Call) or NOTIFY "refer" (Call when SIP_DLG_REFER_DIALOG, else
  // Subscription) against the dialog.
  void mUpdateForREFER(SipDlgEvt* pEVT, const SipDlgCTX* pCTX);
  // Makes sure the event's usage is bound to *ppCTX, offering the dialog
  // with sipDlgEvent_Created first; *ppCTX is the dialog found again by id
  // afterwards. sipRtn_NotSupport when still unbound, the find's failure
  // when the dialog is gone.
  SipRtn mCheckUsage(SipDlgEvt* pEVT, SipDlgCTX** ppCTX);
  // Hands the message to the usage's message callback.
  void mNotifyMsg(SipDlgEvt* pEVT, const SipDlgCTX* pCTX, char* encMsg, xui32 encMsgLen);
  // Refuses a received message: unusual trace; a request other than ACK is
  // answered with respCode; the transaction is ended (a response's only
  // when its record lists no dialog); an INVITE, SUBSCRIBE or REFER without
  // To tag has dialog dlgId deleted; a fork copy made for a refused response
  // that no usage bound is deleted. Dialogs are deleted by id, so a row
  // taken by another dialog meanwhile is left alone.
  void mHandleErr(SipDlgEvt* pEVT, SipDlgId dlgId, xui16 respCode, SipDlgId forkCopyId = 0);
  // Makes (default reason phrase) and sends a response on server
  // transaction trsId; the message is deleted when it is not sent.
  SipRtn mSendResp(xui16 respCode, SipTrsId trsId);
};

#endif  // SIPDLGENTITY_H
