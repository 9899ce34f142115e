// Fixture of the call manager's tests: the harness's relay-mode stack
// (cluster 1) with the dialog layer, a call table over a segment of its own
// key, the manager registered through sipCallMgrInit, and a recording call
// model. The scripted peer (tests/sip/SipPeer) plays the UE; time runs on
// the harness's driven 100 ms wheel, and the manager's clock of seconds
// follows it.
#ifndef SIPCALLTESTUTIL_H
#define SIPCALLTESTUTIL_H

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SipCallApi.h"
#include "SipCallBsm.h"
#include "SipCallDataMgr.h"
#include "SipCallDlgIf.h"
#include "SipCallEntity.h"
#include "SipCallMsg.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipDlgUsageUtil.h"
#include "SipMsgApi.h"

namespace calltest {

using sippeer::lastSent;
using sippeer::response;
using sippeer::value;
using sippeer::values;

// Call parameters compared member by member: the record has a hole after
// mMaxAuthCnt that the manager's copies need not carry.
static_assert(sizeof(SipCallParm) == 36, "a new member of SipCallParm belongs in sameCallParm");
inline bool sameCallParm(const SipCallParm& a, const SipCallParm& b) {
  return a.mNoRespondTimer == b.mNoRespondTimer && a.mNoAnswerTimer == b.mNoAnswerTimer &&
         a.mSendTrying2INVITE == b.mSendTrying2INVITE && a.mSendACK2Non2xx == b.mSendACK2Non2xx &&
         a.mSend2xx2CANCEL == b.mSend2xx2CANCEL && a.mMaxAuthCnt == b.mMaxAuthCnt &&
         a.mSupportSessTimer == b.mSupportSessTimer && a.mActUAOnSessTimer == b.mActUAOnSessTimer &&
         a.mMinSE == b.mMinSE;
}

// One upward event as the call model saw it.
struct EvtRec {
  SipCallId mCallId;
  SipCallEvt mEvt;
  SipMsgId mMsgId;
  bool mHasTp;
  std::string mText;
  SipCallState mState;  // the call's state during the callback (Max: gone)
};

struct CallModel {
  std::vector<EvtRec> mEvents;
  std::vector<dlgtest::TraceCopy> mTraces;
  std::function<void(const EvtRec&)> mOn;

  static CallModel& sGet() {
    static CallModel m;
    return m;
  }
  void mClear() {
    mEvents.clear();
    mTraces.clear();
    mOn = nullptr;
  }
  // The event ids delivered for a call, in order.
  std::vector<SipCallEvtId> mIds(SipCallId callId) const {
    std::vector<SipCallEvtId> v;
    for (const EvtRec& e : mEvents)
      if (callId == 0 || e.mCallId == callId) v.push_back(e.mEvt.evtId);
    return v;
  }
};

inline void callEvtFn(SipCallId callId, SipCallEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* text,
                      xui32 len) {
  CallModel& m = CallModel::sGet();
  SipCallCtx* ctx = nullptr;
  const SipCallState st = sipCallFindCtx(callId, &ctx) == uTrue ? ctx->callState : sipCallState_Max;
  m.mEvents.push_back(
      EvtRec{callId, evt, msgId, pTpInfo != nullptr, text != nullptr ? std::string(text, len) : std::string(), st});
  if (m.mOn) m.mOn(m.mEvents.back());
}

inline void callTrcFn(SipCallId, SipTraceInfo info, SipMsgId) { CallModel::sGet().mTraces.push_back(dlgtest::traceCopy(info)); }

// The time a call timer was armed for (0 when the slot holds none).
inline BkTTmMsec64 armedMs(const SipCallCtx* c, SipCallTimerId id) {
  BkTTm t;
  memset(&t, 0, sizeof(t));
  if (c == nullptr || c->timer.tmVal[id] == 0 || bkTTmGetUserTTm(c->timer.tmVal[id], &t) != bkRtn_SUCCESS) return 0;
  return t.mGivenTimeMsec;
}

// Credentials of the challenged user (MD5, password "secret").
inline SipAuthInfo md5Auth() {
  SipAuthInfo a;
  memset(&a, 0, sizeof(a));
  strcpy(a.mPrid, "alice@ims.example.net");
  strcpy(a.mRealm, "ims.example.net");
  a.mAlg = sipDigestAlg_MD5;
  strcpy(a.u.digestMD5.u.mPasswd, "secret");
  return a;
}

// The manager's clock of seconds, paced by the harness's wheel.
inline time_t harnessTime() { return 1700000000 + static_cast<time_t>(g_sipHarnessNowMs / 1000); }

// Replication recorder of the call table (the dialog table's changes go to
// dlgtest::Recorder: both share the capacity record's replication client).
struct CallRepl {
  std::vector<GenShmChgInfo> mChanges;
  static CallRepl& sGet() {
    static CallRepl r;
    return r;
  }
  static Boolean sAddTbl(void* user, key_t, size_t, ptrdiff_t) { return user != nullptr ? uTrue : uFalse; }
  static Boolean sSync(void* user, void* info) {
    if (user == nullptr || info == nullptr) return uFalse;
    sGet().mChanges.push_back(*static_cast<GenShmChgInfo*>(info));
    return uTrue;
  }
  size_t mCount(GenShmOp op) const {
    size_t n = 0;
    for (const GenShmChgInfo& c : mChanges) n += c.mOp == op ? 1 : 0;
    return n;
  }
};

class CallFixture : public dlgtest::StackFixture {
 protected:
  void SetUp() override {
    mRecordRepl = mReplicate;
    mStart(false);
    mCallKey = mCallKeyPreset != 0 ? mCallKeyPreset : mKeys.mNew();
    mE->mCapaInfo.mCallShmKey = mCallKey;
    mE->mCapaInfo.mCallTableId[0] = 31;
    CallModel::sGet().mClear();
    dlgtest::unusual().clear();
    ASSERT_EQ(sipSetUnusualTraceFn(mE, dlgtest::unusualFn), sipRtn_OK);
    mSavedCallFns = g_sipCallShmGssFns;
    CallRepl::sGet().mChanges.clear();
    if (mReplicate) g_sipCallShmGssFns = SipCallShmGssFns{CallRepl::sAddTbl, CallRepl::sSync};
    mSavedTimeFn = g_sipCallTimeFn;
    g_sipCallTimeFn = harnessTime;
    ASSERT_EQ(sipCallGetDefaultParm(&mParm), sipRtn_OK);
    mTweak(&mParm);
    ASSERT_EQ(sipCallMgrInit(mE, callEvtFn, mMgrType, mParm), sipRtn_OK);
    ASSERT_EQ(sipCallSetTraceFn(callTrcFn), sipRtn_OK);
    mMgr = SipDlgDataMgr::sInstance;
  }
  void TearDown() override {
    CallModel::sGet().mOn = nullptr;
    if (SipCallEntity::sInstance != nullptr) {
      // Calls a failing case left behind go first, with their timers.
      if (SipCallEntity::sInstance->mIsValid == uTrue) mDropCalls();
      (void)sipCallMgrTerm();
    }
    delete SipCallEntity::sInstance;
    StackFixture::TearDown();
    g_sipCallShmGssFns = mSavedCallFns;
    g_sipCallTimeFn = mSavedTimeFn;
  }
  // Parameters of the case (defaults otherwise).
  virtual void mTweak(SipCallParm*) {}

  void mDropCalls() {
    for (SipCallId id : rowIds()) (void)sipCallRemoveCtx(id, uTrue);
  }
  // The ids of the call rows of the case's clusters, in row order
  // (instance 0: every instance; cluster 0: every cluster).
  std::vector<SipCallId> rowIds(uint8_t instId = 0, uint8_t clustId = 0) {
    std::vector<SipCallId> ids;
    CallShmUId* t = sipCallTable();
    if (t == nullptr) return ids;
    for (xui32 clust : mClusters) {
      if (clustId != 0 && clust != clustId) continue;
      if (t->mRewind(static_cast<uint8_t>(clust)) != uTrue) continue;
      SipCallCtx* row = nullptr;
      xi32 uid = 0;
      while (t->mNext(static_cast<uint8_t>(clust), &row, &uid, nullptr) == uTrue)
        if (instId == 0 || row->instId == instId) ids.push_back(row->callId);
    }
    return ids;
  }

  // --- reading ---
  SipCallCtx* ctx(SipCallId id) {
    SipCallCtx* c = nullptr;
    return sipCallFindCtx(id, &c) == uTrue ? c : nullptr;
  }
  SipCallState state(SipCallId id) {
    SipCallCtx* c = ctx(id);
    return c != nullptr ? c->callState : sipCallState_Max;
  }
  xui32 flags(SipCallId id) {
    SipCallCtx* c = ctx(id);
    return c != nullptr ? sipCallFlagsWord(c->flags) : 0xFFFFFFFFu;
  }
  xui32 calls() {
    CallShmUId* t = sipCallTable();
    return t != nullptr ? t->mGetHoldEleNum(1) : 0xFFFFFFFFu;
  }
  std::vector<SipCallEvtId> events(SipCallId id = 0) { return CallModel::sGet().mIds(id); }
  const EvtRec* lastEvent() {
    const std::vector<EvtRec>& v = CallModel::sGet().mEvents;
    return v.empty() ? nullptr : &v.back();
  }
  // A call that ended: Terminated last, no row, no dialog left.
  void expectGone(SipCallId id) {
    std::vector<SipCallEvtId> ev = events(id);
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back(), sipCallEvtId_Terminated);
    EXPECT_EQ(ctx(id), nullptr);
    EXPECT_EQ(calls(), 0u);
    EXPECT_EQ(dialogs(), 0u);
  }

  // --- messages the call model builds ---
  // Decodes a text (kept alive with the message).
  SipMsgId decode(const std::string& text) {
    mTexts.push_back(text);
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgDecode(&id, &mTexts.back()[0], static_cast<xui32>(mTexts.back().size())), sipRtn_OK) << text;
    return id;
  }
  // Adds raw header lines ("Name: value", CR LF separated) to a message.
  void addHeaders(SipMsgId msg, const std::string& lines) {
    size_t b = 0;
    while (b < lines.size()) {
      size_t e = lines.find("\r\n", b);
      if (e == std::string::npos) e = lines.size();
      const std::string line = lines.substr(b, e - b);
      b = e + 2;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      mTexts.push_back(line.substr(line.find_first_not_of(' ', colon + 1)));
      SipMsgHdrValue v{&mTexts.back()[0], static_cast<xui32>(mTexts.back().size())};
      EXPECT_EQ(sipMsgAddHdrValue(msg, name.c_str(), v, uTrue), sipRtn_OK) << line;
    }
  }
  // A response of the call built by the manager, its To tagged with toTag
  // when it has none, and extra header lines.
  SipMsgId makeRsp(SipCallId id, SipMethod method, xui16 code, const std::string& extra = "",
                   const std::string& toTag = "pctag") {
    SipCallCtx* c = ctx(id);
    SipMsgId msg = 0;
    if (c == nullptr || sipCallMsgMakeResponse(c, method, code, &msg) != uTrue) return 0;
    setToTag(msg, toTag);
    addHeaders(msg, extra);
    return msg;
  }
  void setToTag(SipMsgId msg, const std::string& tag) {
    SipMsgHdrValue to = {};
    if (tag.empty() || sipMsgGetHdrValue(msg, "To", &to, 0) != sipRtn_OK) return;
    std::string t(to.mValue, to.mLength);
    const std::string old = sippeer::tagOf(t);
    if (old == tag) return;
    if (!old.empty()) t.replace(t.rfind(";tag=" + old), 5 + old.size(), ";tag=" + tag);
    else t += ";tag=" + tag;
    mTexts.push_back(t);
    SipMsgHdrValue v{&mTexts.back()[0], static_cast<xui32>(mTexts.back().size())};
    EXPECT_EQ(sipMsgChgHdrValue(msg, "To", v, 0), sipRtn_OK);
  }
  // An in-dialog request of the call built by the manager.
  SipMsgId makeReq(SipCallId id, SipMethod method, const std::string& extra = "") {
    SipCallCtx* c = ctx(id);
    SipMsgId msg = 0;
    if (c == nullptr || sipCallMsgMakeRequest(c, method, &msg) != uTrue) return 0;
    addHeaders(msg, extra);
    return msg;
  }
  // Runs a command; a message it refused is deleted (it stays the caller's).
  SipRtn run(SipRtn (*cmd)(SipCallId, SipMsgId), SipCallId id, SipMsgId msg) {
    SipRtn rtn = cmd(id, msg);
    if (rtn != sipRtn_OK && msg != 0) sipMsgDelete(msg);
    return rtn;
  }

  // --- calls ---
  // The peer's INVITE; the new call's id (0 when none was made).
  SipCallId incoming(const std::string& extra = "", const std::string& fromTag = "uetag",
                     const std::string& callId = "ue-call-1@192.0.2.7") {
    mInvite = dlgtest::peerInvite(fromTag, 1, extra, callId);
    const size_t before = CallModel::sGet().mEvents.size();
    EXPECT_EQ(push(mInvite), sipRtn_OK);
    const std::vector<EvtRec>& ev = CallModel::sGet().mEvents;
    for (size_t i = before; i < ev.size(); ++i) {
      if (ev[i].mEvt.evtId != sipCallEvtId_Initiated) continue;
      // The call model's own Contact for the dialog's answers.
      SipCallCtx* c = ctx(ev[i].mCallId);
      if (c != nullptr) {
        EXPECT_EQ(sipDlgSetLocalTargetURI(c->dlgInfo.dlgList[0].mDlgId, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);
      }
      return ev[i].mCallId;
    }
    return 0;
  }
  // An originating call towards the UE with the INVITE sent (mInvite the
  // text on the wire).
  SipCallId outgoing(const std::string& extra = "", const std::string& callId = "pc-call-1@198.51.100.1") {
    SipCallId id = 0;
    EXPECT_EQ(sipCallCreate(&id, ueTp(), nullptr), sipRtn_OK);
    if (id == 0) return 0;
    EXPECT_EQ(run(sipCallInitiate, id, decode(dlgtest::uacRequest("INVITE", "pcorig", "", 1, extra, callId))),
              sipRtn_OK);
    mInvite = lastSent("INVITE ");
    return id;
  }
  // The peer answers the stack's INVITE with statusText from its fork tag.
  SipRtn peerRsp(const std::string& statusText, const std::string& tag = "uetag", const std::string& extra = "",
                 const std::string& req = "") {
    return push(response(req.empty() ? mInvite : req, statusText, tag,
                         "Contact: <sip:ue" + tag + "@192.0.2.7:5070>\r\n" + extra));
  }

  SipCallParm mParm;
  SipCallMgrType mMgrType = sipCallMgrType_Message;
  bool mReplicate = false;
  key_t mCallKey = 0;
  key_t mCallKeyPreset = 0;  // 0: a new key of the case
  std::string mInvite;
  std::deque<std::string> mTexts;
  SipCallShmGssFns mSavedCallFns;
  time_t (*mSavedTimeFn)() = nullptr;
};

}  // namespace calltest

#endif  // SIPCALLTESTUTIL_H
