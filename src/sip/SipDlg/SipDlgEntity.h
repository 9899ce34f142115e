// The dialog layer's process-wide entity (SipDlgEntity): the usage table
// and the SIP stack it is attached to; and the event record (SipDlgEvt) that
// the receive and send paths build for one message.
//
// The entity is process-local: nothing of it lives in shared memory or is
// replicated. Event thread only.
#ifndef SIPDLGENTITY_H
#define SIPDLGENTITY_H

#include "SipDlgCtx.h"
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
  // first dialog is the one told. Every event but the server time-out ends
  // the record for that dialog before the usage's transaction-event callback
  // runs; the server time-out ends it afterwards, when it is still there
  // (the callback may have ended it, or the dialog). A transaction without a
  // live record or dialog, or whose usage is not registered, is ended forced
  // in the stack; a vanished dialog or context is only logged. state and
  // tpInfo are only logged.
  void mProcTrsEvent(SipTrsId trsId, SipTrsEvent event, SipTrsState state, SipTpInfo tpInfo);
};

#endif  // SIPDLGENTITY_H
