// The call-manager mode of the end-to-end harness's SIP side (see
// SipStackPeer.h): the dialog layer and the call manager over the stack,
// and a small call model that answers and places calls through sipCall.
#include <cstring>

#include "SipCallCtx.h"
#include "SipCallDataMgr.h"
#include "SipCallEntity.h"
#include "SipCallMsg.h"
#include "SipDlgApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipMsgApi.h"
#include "SipStackPeer.h"

SipStackPeer* SipStackPeer::sCallPeer = nullptr;

namespace {

// Every new server transaction belongs to the dialog layer.
SipUserType sDialogUser(SipEntity*, SipTrsId, SipTpInfo, SipMsgId) { return sipUserType_Dialog; }

SipCallCtx* sCall(SipCallId callId) {
  SipCallCtx* c = nullptr;
  return sipCallFindCtx(callId, &c) == uTrue ? c : nullptr;
}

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

void SipStackPeer::mStartCallMode(SipEntity* e, const SipStackPeerCallMode&) {
  SipCallParm parm;
  sipCallGetDefaultParm(&parm);
  // The 18x goes out at once; an automatic 100 before it could overtake
  // it on its way (the client spreads UDP over its links).
  parm.mSendTrying2INVITE = uFalse;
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
  if (sCallPeer == this) sCallPeer = nullptr;
  mCallMode = false;
}

xui32 SipStackPeer::mCallsHeld() const {
  CallShmUId* t = mCallMode ? sipCallTable() : nullptr;
  return t != nullptr ? t->mGetHoldEleNum(1) : 0;
}

xui32 SipStackPeer::mDialogsHeld() const {
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  return mgr != nullptr && mgr->mShm != nullptr && mgr->mShm->mShmUId != nullptr
             ? mgr->mShm->mShmUId->mGetHoldEleNum(1)
             : 0;
}

void SipStackPeer::sCallEvt(SipCallId callId, SipCallEvt evt, SipMsgId, SipTpInfo* pTpInfo, char* text,
                            xui32 len) {
  SipStackPeer* p = sCallPeer;
  if (p == nullptr) return;
  p->mOnCallEvt(callId, evt.evtId, pTpInfo, text != nullptr ? std::string(text, len) : std::string());
}

SipMsgId SipStackPeer::mCallRsp(SipCallId callId, SipMethod method, xui16 code,
                                const std::vector<std::string>& extra) {
  SipCallCtx* c = sCall(callId);
  SipMsgId rsp = 0;
  if (c == nullptr || sipCallMsgMakeResponse(c, method, code, &rsp) != uTrue) {
    mError("make " + std::to_string(code));
    return 0;
  }
  SipMsgHdrValue to = {};
  if (sipMsgGetHdrValue(rsp, "To", &to, 0) == sipRtn_OK) {
    std::string t(to.mValue, to.mLength);
    if (t.find(";tag=") == std::string::npos) {
      t += ";tag=mgr" + std::to_string(callId & 0xFFFFFFFFu);
      SipMsgHdrValue nv{&t[0], static_cast<xui32>(t.size())};
      if (sipMsgChgHdrValue(rsp, "To", nv, 0) != sipRtn_OK) mError("To tag");
    }
  }
  for (const std::string& h : extra)
    if (!sAddHeader(rsp, h)) mError("header " + h);
  return rsp;
}

void SipStackPeer::mCommand(const char* what, SipRtn (*cmd)(SipCallId, SipMsgId), SipCallId callId, SipMsgId msgId) {
  if (msgId == 0) return;
  SipRtn rtn = cmd(callId, msgId);
  if (rtn == sipRtn_OK) return;
  sipMsgDelete(msgId);
  mError(std::string(what) + ": " + STR_SipRtn(rtn));
}

void SipStackPeer::mOnCallEvt(SipCallId callId, SipCallEvtId evt, const SipTpInfo* pTpInfo,
                              const std::string& text) {
  SipCallCtx* c = sCall(callId);
  switch (evt) {
    case sipCallEvtId_Initiated: {
      ++mMgrInitiated;
      if (c == nullptr || pTpInfo == nullptr) {
        mError("Initiated without call or addressing");
        return;
      }
      // The call model's own Contact for the answers of the dialog.
      const SipTpInfo& tp = *pTpInfo;
      const std::string contact =
          std::string("<sip:mgr@") + tp.mLocalAddr.mHost.mValue + ":" + std::to_string(tp.mLocalAddr.mPort) + ">";
      if (sipDlgSetLocalTargetURI(c->dlgInfo.dlgList[0].mDlgId, contact.c_str()) != sipRtn_OK) mError("contact");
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
    case sipCallEvtId_Released:
      ++mMgrByes;
      mCommand("200 BYE", sipCallSubRsp, callId, mCallRsp(callId, sipMethod_BYE, 200));
      return;
    case sipCallEvtId_Answered: {
      ++mMgrConfirmed;
      SipMsgId ack = 0;
      if (c == nullptr || sipCallMsgMakeRequest(c, sipMethod_ACK, &ack) != uTrue) {
        mError("make ACK");
        return;
      }
      mCommand("ACK", sipCallAck, callId, ack);
      mLater([this, callId] {
        SipCallCtx* x = sCall(callId);
        SipMsgId bye = 0;
        if (x == nullptr || sipCallMsgMakeRequest(x, sipMethod_BYE, &bye) != uTrue) {
          mError("make BYE");
          return;
        }
        mCommand("BYE", sipCallRelease, callId, bye);
      });
      return;
    }
    case sipCallEvtId_Terminated:
      ++mMgrTerminated;
      return;
    case sipCallEvtId_Accepted:
    case sipCallEvtId_SubProvRsp:  // a 180 that came behind its 200
    case sipCallEvtId_SubSuccRsp:
      return;
    default:
      mError(std::string("call event ") + STR_SipCallEvtId(evt));
      return;
  }
}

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
