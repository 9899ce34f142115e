// The end-to-end harness's SIP side (see SipStackPeer.h).
#include "SipStackPeer.h"

#include <cstring>

#include "SipMsgApi.h"
#include "SipTpApi.h"
#include "SipTrsApi.h"

namespace {

// TCP and TLS map to themselves; every other protocol maps to UDP.
SldTpProt sSipProt2Sld(SipProtocol p) {
  switch (p) {
    case sipProtocol_tcp:
      return sldTpProtTCP;
    case sipProtocol_tls:
      return sldTpProtTLS;
    default:
      return sldTpProtUDP;
  }
}

// The reverse mapping. Any value other than TCP or TLS becomes UDP.
SipProtocol sSldProt2Sip(xui32 p) {
  switch (p) {
    case sldTpProtTCP:
      return sipProtocol_tcp;
    case sldTpProtTLS:
      return sipProtocol_tls;
    default:
      return sipProtocol_udp;
  }
}

// Copies the host text only for IPv4 and IPv6 literals, leaving the SLD address zeroed for other
// host types. The copy is cut one byte short of the field, so the address stays NUL-terminated.
void sSipAddr2Sld(const SipAddress& a, SldTpAddr* out) {
  out->mPort = a.mPort;
  memset(out->mIPAddr, 0, sizeof(out->mIPAddr));
  if (a.mHost.mType == sipHostType_IPv4 || a.mHost.mType == sipHostType_IPv6)
    memcpy(out->mIPAddr, a.mHost.mValue, strnlen(a.mHost.mValue, sizeof(out->mIPAddr) - 1));
}

// Zeroes the whole SipAddress first, so the copied host text ends in a NUL. The host type comes
// from the message's IP mode alone.
void sSldAddr2Sip(BkIPvMode mode, const SldTpAddr& a, SipAddress* out) {
  memset(out, 0, sizeof(*out));
  out->mPort = a.mPort;
  memcpy(out->mHost.mValue, a.mIPAddr, strnlen(a.mIPAddr, sizeof(a.mIPAddr)));
  out->mHost.mType = mode == bkIPvModeV6 ? sipHostType_IPv6 : sipHostType_IPv4;
}

// The entity's user pointer is the peer that was passed to sipInit.
SipStackPeer* sPeer(SipEntity* e) { return e != nullptr ? static_cast<SipStackPeer*>(e->mUserPtr) : nullptr; }

}  // namespace

// The capacity gets the call and dialog tables and shared memory only when a call mode is given.
// The relay makes the stack hand its outgoing text to sRelay. If any setup step fails, mEntity
// stays null, and the methods that check it then do nothing.
SipStackPeer::SipStackPeer(BkWorld* world, uint8_t instId, const SipStackPeerCallMode* callMode)
    : mInst(instId), mOutMsg(new SldMsg), mWorld(world) {
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  capa.mInitTpNum = 16;
  capa.mInitTrsNum = 256;
  capa.mInstID = instId;
  capa.mClustNum = 1;
  capa.mClustIDs[0] = 1;
  if (callMode != nullptr) {
    capa.mMaxCallNum = callMode->mMaxCalls;
    capa.mCallShmKey = callMode->mCallShmKey;
    capa.mCallTableId[0] = 31;
    capa.mDlgShmKey = callMode->mDlgShmKey;
    capa.mDlgTableId[0] = 21;
    capa.mDlgTableId[1] = 22;
    capa.mCreateShm = uTrue;
  }
  SipEntity* e = nullptr;
  if (sipInit(world, sTrsRecv, sTrsEvent, &capa, this, &e) != sipRtn_OK) return;
  SipTpId relay = 0;
  if (sipSetRelay(e, sRelay, instId) != sipRtn_OK || sipMakeRelayTp(e, &relay) != sipRtn_OK ||
      sipTrsSetAutoResend(e, uTrue, uTrue) != sipRtn_OK) {
    sipTerm(e);
    return;
  }
  mEntity = e;
  if (callMode != nullptr) mStartCallMode(e, *callMode);
}

// Cancels the pending timers first, so no sLaterTimeOut runs closures of a deleted peer. Call mode
// ends before sipTerm because its layers sit over the entity.
SipStackPeer::~SipStackPeer() {
  for (auto& p : mPending) (void)bkMTmCancel(mWorld, p.first);
  mPending.clear();
  if (mCallMode) mEndCallMode();
  if (mEntity != nullptr) sipTerm(mEntity);
}

// Arms a one-shot timer whose argument is a copy of the peer pointer and keeps the closure under
// the timer id. An id of 0 could never be matched, so it counts as a failure. On failure the
// closure is dropped and recorded as an error.
void SipStackPeer::mLater(std::function<void()> fn) {
  SipStackPeer* self = this;
  xui32 id = 0;
  if (bkMTmSet(mWorld, 200, 1, sLaterTimeOut, nullptr, &id, &self, sizeof(self), TTM_100Msec, 0) != bkRtn_SUCCESS ||
      id == 0) {
    mError("timer");
    return;
  }
  mPending.emplace_back(id, std::move(fn));
}

// Finds the closure by timer id. The closure is moved out and its entry erased before it runs, so
// it can call mLater again without this loop's iterator being in play.
Boolean SipStackPeer::sLaterTimeOut(BkTTm* pTtm) {
  SipStackPeer* p = nullptr;
  memcpy(&p, pTtm->mArg, sizeof(p));
  if (p == nullptr) return uFalse;
  for (auto it = p->mPending.begin(); it != p->mPending.end(); ++it) {
    if (it->first != pTtm->mTmID) continue;
    std::function<void()> fn = std::move(it->second);
    p->mPending.erase(it);
    fn();
    break;
  }
  return uFalse;
}

// Returns 0 when there is no entity or the count cannot be read.
xui32 SipStackPeer::mTrsHeld() const {
  xui32 maxNum = 0, held = 0;
  if (mEntity == nullptr || sipTrsGetTrsNum(mEntity, &maxNum, &held, nullptr) != sipRtn_OK) return 0;
  return held;
}

// Every error is counted, but only the first 20 texts are kept.
void SipStackPeer::mError(const std::string& what) {
  ++mErrors;
  if (mErrorTexts.size() < 20) mErrorTexts.push_back(what);
}

// --- the link side ---

void SipStackPeer::sRelay(SipEntity* e, SipTpId, SipTpInfo tpInfo, char* text, xui32 len) {
  // The stack's outgoing text. It is dropped and counted when the link is out of service, there is
  // no client, or the text exceeds SLD_MAX_SIP_MSG_LEN. The one mOutMsg buffer is reused, and only
  // the header and fixed part are zeroed before the text is copied in.
  SipStackPeer* p = sPeer(e);
  if (p == nullptr) return;
  if (!p->mInService || p->mClient == nullptr || len > SLD_MAX_SIP_MSG_LEN) {
    ++p->mOutDropped;
    return;
  }
  SldMsg* m = p->mOutMsg.get();
  memset(m, 0, SLD_HEAD_LEN + SLD_OUT_SIP_FIX);
  m->mHead.mMsgType = sldMsgTypeOutSIPMsg;
  m->mHead.mLen = SLD_OUT_SIP_FIX + len;
  m->mHead.mSrc = {tpInfo.mClusterId, p->mInst};
  SldOutSIPMsg& o = m->u.mOutMsg;
  o.mProt = sSipProt2Sld(tpInfo.mProtocol);
  // The IP version follows the remote host's type.
  o.mIPver = tpInfo.mRemoteAddr.mHost.mType == sipHostType_IPv6 ? bkIPvModeV6 : bkIPvModeV4;
  sSipAddr2Sld(tpInfo.mLocalAddr, &o.mSrc);
  sSipAddr2Sld(tpInfo.mRemoteAddr, &o.mDest);
  o.mIsSigComp = tpInfo.mIsSigComp;
  o.mDSCP = p->mDSCP;
  o.mSIPMsgLen = len;
  memcpy(o.mSIPMsg, text, len);
  if (sldcSend(p->mClient, m) == bkRtn_SUCCESS)
    ++p->mOut;
  else
    ++p->mOutDropped;
}

// Only inbound SIP messages are passed to the stack. The SLD message's destination is the stack's
// local address, and its source is the remote one.
void SipStackPeer::sSldcMsg(SldcEntity*, SldMsg* msg, void* user) {
  SipStackPeer* p = static_cast<SipStackPeer*>(user);
  if (p == nullptr || p->mEntity == nullptr || sldRawInt(msg->mHead.mMsgType) != sldMsgTypeInSIPMsg) return;
  SldInSIPMsg& in = msg->u.mInMsg;
  BkIPvMode mode = static_cast<BkIPvMode>(sldRawInt(in.mIPver));
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  sSldAddr2Sip(mode, in.mDest, &tp.mLocalAddr);
  sSldAddr2Sip(mode, in.mSrc, &tp.mRemoteAddr);
  tp.mClusterId = msg->mHead.mDest.mVC;
  tp.mProtocol = sSldProt2Sip(sldRawInt(in.mProt));
  tp.mIsSigComp = in.mIsSigComp;
  // The terminator is written only when the text leaves room for it.
  if (in.mSIPMsgLen < SLD_MAX_SIP_MSG_LEN) in.mSIPMsg[in.mSIPMsgLen] = '\0';
  ++p->mIn;
  (void)sipTpPushMsg(p->mEntity, tp, in.mSIPMsg, in.mSIPMsgLen);
}

// Every client event drops all TCP connections. Only the in-service event reopens the outgoing
// path.
void SipStackPeer::sSldcEvent(SldcEntity*, SldcEventType ev, void* user) {
  SipStackPeer* p = static_cast<SipStackPeer*>(user);
  if (p == nullptr || p->mEntity == nullptr) return;
  (void)sipTpTermAllTcp(p->mEntity);
  p->mInService = ev == sldcEventTypeInService;
}

// --- the transaction user ---

std::string SipStackPeer::mCallIdOf(SipMsgId msgId) {
  // Returns an empty string when there is no Call-ID, so all such messages share one key in mTags
  // and mInviteTrs.
  SipMsgHdrValue v = {};
  if (sipMsgGetHdrValue(msgId, "Call-ID", &v, 0) != sipRtn_OK || v.mValue == nullptr) return "";
  return std::string(v.mValue, v.mLength);
}

// Each text is copied into mTexts and kept for the peer's lifetime. A decode failure is recorded
// with the first 40 characters and returns 0.
SipMsgId SipStackPeer::mDecode(const std::string& text) {
  mTexts.emplace_back(text.begin(), text.end());
  std::vector<char>& buf = mTexts.back();
  SipMsgId id = 0;
  if (sipMsgDecode(&id, buf.data(), static_cast<xui32>(buf.size())) != sipRtn_OK) {
    mError("decode: " + text.substr(0, 40));
    return 0;
  }
  return id;
}

// Each Call-ID gets one tag, made on its first answer: "peer1", "peer2" and so on. A tag is
// appended to To only when To has none. The Contact carries the transaction's local address. A
// response that fails to send is deleted.
bool SipStackPeer::mAnswer(SipTrsId trsId, xui32 code, bool withContact) {
  SipMsgId rsp = 0;
  SipRtn rtn = sipTrsMakeResponse(mEntity, code, trsId, &rsp, nullptr);
  if (rtn != sipRtn_OK) {
    mError("make " + std::to_string(code) + ": " + STR_SipRtn(rtn));
    return false;
  }
  std::string callId = mCallIdOf(rsp);
  std::string& tag = mTags[callId];
  if (tag.empty()) tag = "peer" + std::to_string(++mTagSeq);
  SipMsgHdrValue to = {};
  if (sipMsgGetHdrValue(rsp, "To", &to, 0) == sipRtn_OK) {
    std::string t(to.mValue, to.mLength);
    if (t.find(";tag=") == std::string::npos) {
      t += ";tag=" + tag;
      SipMsgHdrValue nv{&t[0], static_cast<xui32>(t.size())};
      if (sipMsgChgHdrValue(rsp, "To", nv, 0) != sipRtn_OK) mError("To tag");
    }
  }
  if (withContact) {
    SipTpInfo tp;
    if (sipTrsGetTpInfo(mEntity, trsId, &tp) == sipRtn_OK) {
      std::string c = std::string("<sip:peer@") + tp.mLocalAddr.mHost.mValue + ":" + std::to_string(tp.mLocalAddr.mPort) +
                      ">";
      SipMsgHdrValue cv{&c[0], static_cast<xui32>(c.size())};
      if (sipMsgAddHdrValue(rsp, "Contact", cv, uTrue) != sipRtn_OK) mError("Contact");
    }
  }
  rtn = sipTrsSend(mEntity, trsId, rsp, nullptr, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    sipMsgDelete(rsp);
    mError("send " + std::to_string(code) + ": " + STR_SipRtn(rtn));
    return false;
  }
  return true;
}

// A status code of 0 marks a request; anything else is a response.
void SipStackPeer::sTrsRecv(SipEntity* e, SipTrsId trsId, SipMsgId msgId, SipTpInfo, char*, xui32, void* userPtr) {
  SipStackPeer* p = sPeer(e);
  if (p == nullptr) return;
  SipMethod method = sipMethod_EXTENSION;
  xui16 code = 0;
  if (sipMsgGetType(msgId, &method, nullptr, &code) != sipRtn_OK) {
    p->mError("type");
    return;
  }
  if (code == 0)
    p->mOnRequest(trsId, msgId, method);
  else
    p->mOnResponse(trsId, msgId, code, userPtr);
}

// An ACK ends the INVITE server transaction found by its Call-ID. An INVITE gets a 180 now and a
// 200 with Contact later. Every other request gets a 200, after which its transaction is ended.
void SipStackPeer::mOnRequest(SipTrsId trsId, SipMsgId msgId, SipMethod method) {
  std::string callId = mCallIdOf(msgId);
  if (method == sipMethod_ACK) {
    ++mAcks;
    auto it = mInviteTrs.find(callId);
    if (it != mInviteTrs.end()) {
      // The 2xx's ACK: the INVITE server transaction's work is done.
      if (sipTermTrs(mEntity, it->second, uTrue) == sipRtn_OK) ++mAckEnded;
      mInviteTrs.erase(it);
    }
    return;
  }
  // Every request except an ACK needs a transaction to answer on.
  if (trsId == 0) {
    mError("request without transaction");
    return;
  }
  if (method == sipMethod_INVITE) {
    ++mInvites;
    mInviteTrs[callId] = trsId;
    mAnswer(trsId, 180, false);
    mLater([this, trsId, callId] {
      // Not when the transaction went meanwhile (its id then names none or
      // another call's).
      auto it = mInviteTrs.find(callId);
      if (it != mInviteTrs.end() && it->second == trsId) mAnswer(trsId, 200, true);
    });
    return;
  }
  if (method == sipMethod_BYE) {
    ++mByes;
    // Forgetting the tag means a reused Call-ID gets a fresh one.
    mTags.erase(callId);
  } else if (method == sipMethod_OPTIONS) {
    ++mOptions;
  } else {
    ++mOthers;
  }
  if (mAnswer(trsId, 200, false)) {
    SipRtn rtn = sipTermTrs(mEntity, trsId, uFalse);
    if (rtn != sipRtn_OK) mError(std::string("term after 200: ") + STR_SipRtn(rtn));
  }
}

// The call's 1-based index in mCalls is stored as the transaction's user pointer, so 0 means no
// call. For example, the first call gets index 1, Call-ID peer-call-1@host and tag uac1. On
// failure the Call entry stays in mCalls.
bool SipStackPeer::mPlaceCall(const SipTpInfo& tpInfo, const std::string& target) {
  if (mEntity == nullptr) return false;
  mCalls.emplace_back();
  Call& c = mCalls.back();
  size_t idx = mCalls.size();
  std::string local = std::string(tpInfo.mLocalAddr.mHost.mValue) + ":" + std::to_string(tpInfo.mLocalAddr.mPort);
  c.mCallId = "peer-call-" + std::to_string(idx) + "@" + tpInfo.mLocalAddr.mHost.mValue;
  c.mTarget = target;
  c.mFrom = "<sip:peer@" + local + ">;tag=uac" + std::to_string(idx);
  c.mTo = "<" + target + ">";
  c.mTpInfo = tpInfo;
  std::string invite = "INVITE " + target +
                       " SIP/2.0\r\n"
                       "Max-Forwards: 70\r\n"
                       "From: " +
                       c.mFrom + "\r\nTo: " + c.mTo + "\r\nCall-ID: " + c.mCallId +
                       "\r\n"
                       "CSeq: 1 INVITE\r\n"
                       "Contact: <sip:peer@" +
                       local +
                       ">\r\n"
                       "Content-Length: 0\r\n\r\n";
  void* userPtr = reinterpret_cast<void*>(idx);
  if (sipCreateTrs(mEntity, tpInfo, userPtr, &c.mInvite, sipUserType_App) != sipRtn_OK) {
    mError("create INVITE");
    return false;
  }
  SipMsgId m = mDecode(invite);
  SipRtn rtn = m == 0 ? sipRtn_DecodeErr : sipTrsSend(mEntity, c.mInvite, m, nullptr, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    if (m != 0) sipMsgDelete(m);
    sipTermTrs(mEntity, c.mInvite, uTrue);
    mError(std::string("send INVITE: ") + STR_SipRtn(rtn));
    return false;
  }
  ++mCallsPlaced;
  return true;
}

// The call's state moves from 0 (placed) to 1 (answered), 2 (BYE answered) or 3 (rejected).
// Provisional INVITE responses are ignored. The first 2xx is ACKed with the updated To and later
// followed by a BYE.
void SipStackPeer::mOnResponse(SipTrsId trsId, SipMsgId msgId, xui16 code, void*) {
  // The callback's pointer is the user's (the peer); the call is the
  // transaction's own pointer.
  void* userPtr = nullptr;
  if (trsId != 0 && sipTrsGetTrUserPtr(mEntity, trsId, &userPtr) != sipRtn_OK) userPtr = nullptr;
  size_t idx = reinterpret_cast<size_t>(userPtr);
  if (idx == 0 || idx > mCalls.size()) {
    if (code >= 200) mError("response " + std::to_string(code) + " of no call");
    return;
  }
  Call& c = mCalls[idx - 1];
  if (trsId == c.mInvite && trsId != 0) {
    if (code < 200) return;
    if (code >= 300) {
      if (c.mState == 0) ++mCallsFailed;
      c.mState = 3;
      (void)sipTermTrs(mEntity, trsId, uFalse);
      return;
    }
    if (c.mState != 0) return;  // a retransmitted 2xx: the stack resends the ACK
    c.mState = 1;
    ++mCallsAnswered;
    SipMsgHdrValue to = {};
    // Takes the To from the 2xx, with the remote tag, for the ACK and the BYE.
    if (sipMsgGetHdrValue(msgId, "To", &to, 0) == sipRtn_OK) c.mTo.assign(to.mValue, to.mLength);
    std::string head = " " + c.mTarget + " SIP/2.0\r\nMax-Forwards: 70\r\nFrom: " + c.mFrom + "\r\nTo: " + c.mTo +
                       "\r\nCall-ID: " + c.mCallId + "\r\n";
    SipMsgId ack = mDecode("ACK" + head + "CSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n");
    SipRtn rtn = ack == 0 ? sipRtn_DecodeErr : sipTrsSend2XXACK(mEntity, trsId, ack, c.mTpInfo, nullptr, nullptr);
    if (rtn != sipRtn_OK) {
      if (ack != 0) sipMsgDelete(ack);
      mError(std::string("ACK: ") + STR_SipRtn(rtn));
    }
    (void)sipTermTrs(mEntity, trsId, uFalse);
    mLater([this, idx] { mSendBye(idx); });
    return;
  }
  // Counts the BYE's outcome only once, when moving from state 1.
  if (trsId == c.mBye && trsId != 0 && code >= 200) {
    if (c.mState == 1) {
      c.mState = 2;
      if (code < 300)
        ++mCallsDone;
      else
        ++mCallsFailed;
    }
    (void)sipTermTrs(mEntity, trsId, uFalse);
  }
}

// Each BYE gets a new transaction with CSeq 2 and reuses the call's From, To and Call-ID.
void SipStackPeer::mSendBye(size_t idx) {
  Call& c = mCalls[idx - 1];
  void* userPtr = reinterpret_cast<void*>(idx);
  if (sipCreateTrs(mEntity, c.mTpInfo, userPtr, &c.mBye, sipUserType_App) != sipRtn_OK) {
    mError("create BYE");
    return;
  }
  std::string bye = "BYE " + c.mTarget + " SIP/2.0\r\nMax-Forwards: 70\r\nFrom: " + c.mFrom + "\r\nTo: " + c.mTo +
                    "\r\nCall-ID: " + c.mCallId + "\r\nCSeq: 2 BYE\r\nContent-Length: 0\r\n\r\n";
  SipMsgId m = mDecode(bye);
  SipRtn rtn = m == 0 ? sipRtn_DecodeErr : sipTrsSend(mEntity, c.mBye, m, nullptr, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    if (m != 0) sipMsgDelete(m);
    sipTermTrs(mEntity, c.mBye, uTrue);
    mError(std::string("BYE: ") + STR_SipRtn(rtn));
  }
}

// Every transaction event is counted, the first 20 are described, and the transaction is ended.
void SipStackPeer::sTrsEvent(SipEntity* e, SipTrsId trsId, SipTpInfo, SipTrsEvent event, SipTrsState, void*) {
  SipStackPeer* p = sPeer(e);
  if (p == nullptr) return;
  ++p->mEvents;
  if (p->mEventTexts.size() < 20) p->mEventTexts.push_back("event " + std::to_string(event) + " on " + std::to_string(trsId));
  (void)sipTermTrs(e, trsId, uTrue);
}
