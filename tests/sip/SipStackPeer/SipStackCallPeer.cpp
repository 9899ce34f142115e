// The call-manager mode of the end-to-end harness's SIP side (see
// SipStackPeer.h): the dialog layer and the call manager over the stack,
// and a small call model that answers and places calls through sipCall.
#include <cstring>

#include "SipCallCtx.h"
#include "SipCallDataMgr.h"
#include "SipCallEntity.h"
#include "SipDlgApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipStackPeer.h"

// The one peer that receives the call manager's events. sCallEvt reaches the peer only through
// this pointer. mStartCallMode sets it, and mEndCallMode clears it.
SipStackPeer* SipStackPeer::sCallPeer = nullptr;

namespace {

// Every new server transaction belongs to the dialog layer.
SipUserType sDialogUser(SipEntity*, SipTrsId, SipTpInfo, SipMsgId) { return sipUserType_Dialog; }

// Splits "Name: value" at the first colon, skips the spaces after it and adds the value as one
// header. A line without a colon adds nothing and yields false. For example, "RSeq: 1" gives name
// "RSeq" and value "1".
bool sAddHeader(SipMsgId msg, const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  const std::string name = line.substr(0, colon);
  // The message model copies the value.
  std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
  SipMsgHdrValue v{&value[0], static_cast<xui32>(value.size())};
  return sipMsgAddHdrValue(msg, name.c_str(), v, uTrue) == sipRtn_OK;
}

}  // namespace

// Hands every new server transaction to the dialog layer, then starts the call manager with
// sCallEvt as its event sink. On failure, the partly built call state is torn down and the entity
// ended. mEntity is then cleared, so the destructor does not end the entity a second time.
void SipStackPeer::mStartCallMode(SipEntity* e, const SipStackPeerCallMode&) {
  SipCallParm parm;
  sipCallGetDefaultParm(&parm);
  // The 18x goes out at once; an automatic 100 before it could overtake
  // it on its way (the client spreads UDP over its links).
  parm.mSendTrying2INVITE = uFalse;
  // Registered before sipCallMgrInit, so the routing to this peer is in place before the manager
  // starts.
  sCallPeer = this;
  if (sipAdpSetPlugIn(e, sDialogUser) != sipRtn_OK ||
      sipCallMgrInit(e, sCallEvt, sipCallMgrType_Message, parm) != sipRtn_OK) {
    mError("call manager start");
    mCallMode = true;
    mEndCallMode();
    sipTerm(e);
    mEntity = nullptr;
    return;
  }
  mCallMode = true;
}

// Stops the call manager first, then deletes the call entity, the dialog data manager with its
// shared segment, and the dialog entity. The segment pointer is read before the manager that holds
// it is deleted.
void SipStackPeer::mEndCallMode() {
  (void)sipCallMgrTerm();
  delete SipCallEntity::sInstance;
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  if (mgr != nullptr) {
    SipDlgShm* shm = mgr->mShm;
    delete mgr;
    delete shm;  // the creator removes the dialog segment
  }
  delete SipDlgEntity::sInstance;
  // The routing pointer is cleared only while it still names this peer, so ending one peer leaves
  // another peer's registration alone.
  if (sCallPeer == this) sCallPeer = nullptr;
  mCallMode = false;
}

// Returns 0 outside call mode or when there is no call table. Otherwise it returns the table's
// held count, which the scenario test's TearDown expects to be 0.
xui32 SipStackPeer::mCallsHeld() const {
  CallShmUId* t = mCallMode ? sipCallTable() : nullptr;
  return t != nullptr ? t->mGetHoldEleNum(1) : 0;
}

// Returns 0 when any link from the dialog manager to its table is missing.
xui32 SipStackPeer::mDialogsHeld() const {
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  return mgr != nullptr && mgr->mShm != nullptr && mgr->mShm->mShmUId != nullptr
             ? mgr->mShm->mShmUId->mGetHoldEleNum(1)
             : 0;
}

// Drops events while no peer is registered. The text is copied by its length, and a null text
// becomes an empty string.
void SipStackPeer::sCallEvt(SipCallId callId, SipCallEvt evt, SipMsgId, SipTpInfo* pTpInfo, char* text,
                            xui32 len) {
  SipStackPeer* p = sCallPeer;
  if (p == nullptr) return;
  p->mOnCallEvt(callId, evt.evtId, pTpInfo, text != nullptr ? std::string(text, len) : std::string());
}

// Builds the response to the call's request of that method and adds each extra header line. A
// failed header is counted as an error, but the response is still returned. A result of 0 means
// nothing was built.
SipMsgId SipStackPeer::mCallRsp(SipCallId callId, SipMethod method, xui16 code,
                                const std::vector<std::string>& extra) {
  SipMsgId rsp = 0;
  SipRtn rtn = sipCallMakeRsp(callId, method, code, &rsp);
  if (rtn != sipRtn_OK) {
    mError("make " + std::to_string(code) + ": " + STR_SipRtn(rtn));
    return 0;
  }
  for (const std::string& h : extra)
    if (!sAddHeader(rsp, h)) mError("header " + h);
  return rsp;
}

SipMsgId SipStackPeer::mCallReq(SipCallId callId, SipMethod method) {
  SipMsgId req = 0;
  SipRtn rtn = sipCallMakeReq(callId, method, &req);
  if (rtn != sipRtn_OK) {
    mError(std::string("make ") + STR_SipMethod(method, uFalse) + ": " + STR_SipRtn(rtn));
    return 0;
  }
  return req;
}

// A message id of 0 means building already failed and was reported, so nothing is sent. On a
// failed command this function deletes the message and records the error.
void SipStackPeer::mCommand(const char* what, SipRtn (*cmd)(SipCallId, SipMsgId), SipCallId callId, SipMsgId msgId) {
  if (msgId == 0) return;
  SipRtn rtn = cmd(callId, msgId);
  if (rtn == sipRtn_OK) return;
  sipMsgDelete(msgId);
  mError(std::string(what) + ": " + STR_SipRtn(rtn));
}

void SipStackPeer::mOnCallEvt(SipCallId callId, SipCallEvtId evt, const SipTpInfo* pTpInfo,
                              const std::string& text) {
  switch (evt) {
    // An incoming INVITE. The call model sets its own Contact and tag for the dialog. For example,
    // a callId of 0x100000005 keeps its low 32 bits and gives the tag "mgr5". If the request text
    // mentions 100rel anywhere, the answer is a reliable 183 and the 200 waits for the PRACK.
    // Otherwise a 180 goes out and the 200 follows through mLater.
    case sipCallEvtId_Initiated: {
      ++mMgrInitiated;
      if (pTpInfo == nullptr) {
        mError("Initiated without addressing");
        return;
      }
      // The call model's own Contact and tag for the answers of the dialog.
      const SipTpInfo& tp = *pTpInfo;
      SipCallLocalInfo local;
      memset(&local, 0, sizeof(local));
      local.bit_mask = SipCallLocalInfo_mLocalTarget_present | SipCallLocalInfo_mLocalTag_present;
      snprintf(local.mLocalTarget, sizeof(local.mLocalTarget), "<sip:mgr@%s:%u>", tp.mLocalAddr.mHost.mValue,
               static_cast<unsigned>(tp.mLocalAddr.mPort));
      snprintf(local.mLocalTag, sizeof(local.mLocalTag), "mgr%lu", static_cast<unsigned long>(callId & 0xFFFFFFFFu));
      if (sipCallSetLocalInfo(callId, &local) != sipRtn_OK) mError("local info");
      // Searches the whole request text, so "100rel" in any header chooses the reliable path.
      const bool rel = text.find("100rel") != std::string::npos;
      if (rel) {
        ++mMgrReliable;
        mCommand("183", sipCallAccept, callId,
                 mCallRsp(callId, sipMethod_INVITE, 183, {"Require: 100rel", "RSeq: 1"}));
        return;
      }
      mCommand("180", sipCallAccept, callId, mCallRsp(callId, sipMethod_INVITE, 180));
      mLater([this, callId] {
        ++mMgrAnswered;
        mCommand("200", sipCallAnswer, callId, mCallRsp(callId, sipMethod_INVITE, 200));
      });
      return;
    }
    case sipCallEvtId_SubReq:
      // Only a PRACK is answered here, matched on the method and the space after it in the request
      // line. After its 200, the INVITE's 200 is sent later.
      if (text.compare(0, 6, "PRACK ") == 0) {
        ++mMgrPracks;
        mCommand("200 PRACK", sipCallSubRsp, callId, mCallRsp(callId, sipMethod_PRACK, 200));
        mLater([this, callId] {
          ++mMgrAnswered;
          mCommand("200", sipCallAnswer, callId, mCallRsp(callId, sipMethod_INVITE, 200));
        });
      }
      return;
    case sipCallEvtId_Ack:
      ++mMgrAcks;
      return;
    // The remote side's BYE, answered with 200.
    case sipCallEvtId_Released:
      ++mMgrByes;
      mCommand("200 BYE", sipCallSubRsp, callId, mCallRsp(callId, sipMethod_BYE, 200));
      return;
    // The 200 to this peer's own INVITE. The ACK goes out at once, and the BYE is scheduled
    // through mLater.
    case sipCallEvtId_Answered: {
      ++mMgrConfirmed;
      mCommand("ACK", sipCallAck, callId, mCallReq(callId, sipMethod_ACK));
      mLater([this, callId] { mCommand("BYE", sipCallRelease, callId, mCallReq(callId, sipMethod_BYE)); });
      return;
    }
    case sipCallEvtId_Terminated:
      ++mMgrTerminated;
      return;
    // These events need no action from the call model.
    case sipCallEvtId_Accepted:
    case sipCallEvtId_SubProvRsp:  // a 180 that came behind its 200
    case sipCallEvtId_SubSuccRsp:
      return;
    default:
      mError(std::string("call event ") + STR_SipCallEvtId(evt));
      return;
  }
}

// Works only in call mode. The From tag and Call-ID are numbered by mMgrPlaced; the third call,
// for example, gets tag=mgruac3 and Call-ID mgr-call-3@host. When initiation fails, the message is
// deleted and the call context removed.
bool SipStackPeer::mPlaceManagedCall(const SipTpInfo& tpInfo, const std::string& target) {
  if (!mCallMode) return false;
  SipCallId callId = 0;
  SipRtn rtn = sipCallCreate(&callId, tpInfo, nullptr);
  if (rtn != sipRtn_OK) {
    mError(std::string("create call: ") + STR_SipRtn(rtn));
    return false;
  }
  const size_t n = ++mMgrPlaced;
  const std::string local = std::string(tpInfo.mLocalAddr.mHost.mValue) + ":" + std::to_string(tpInfo.mLocalAddr.mPort);
  const std::string invite = "INVITE " + target +
                             " SIP/2.0\r\n"
                             "Max-Forwards: 70\r\n"
                             "From: <sip:mgr@" +
                             local + ">;tag=mgruac" + std::to_string(n) + "\r\nTo: <" + target +
                             ">\r\nCall-ID: mgr-call-" + std::to_string(n) + "@" + tpInfo.mLocalAddr.mHost.mValue +
                             "\r\nCSeq: 1 INVITE\r\nContact: <sip:mgr@" + local +
                             ">\r\n"
                             "Content-Length: 0\r\n\r\n";
  SipMsgId m = mDecode(invite);
  if (m == 0) return false;
  rtn = sipCallInitiate(callId, m);
  if (rtn != sipRtn_OK) {
    sipMsgDelete(m);
    (void)sipCallRemoveCtx(callId, uTrue);
    mError(std::string("initiate: ") + STR_SipRtn(rtn));
    return false;
  }
  return true;
}
