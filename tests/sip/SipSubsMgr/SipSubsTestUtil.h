// Fixtures of the subscription manager's tests: the harness's relay-mode
// stack with the dialog layer (tests/sip/SipDlg's stack fixture), the
// subscription manager started on it over a segment of its own key, a
// recorder of the user's events and traces, the 10 ms wheel beside the
// 100 ms one, and the scripted peer (tests/sip/SipPeer) playing the
// notifier or the subscriber. Time is driven tick by tick.
#ifndef SIPSUBSTESTUTIL_H
#define SIPSUBSTESTUTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BkTTm.h"
#include "BkWorld.h"
#include "SipDlgUsageUtil.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipSubsApi.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsDlg.h"
#include "SipSubsEntity.h"
#include "SipSubsTimer.h"

namespace substest {

// One call of the user's event callback.
struct Up {
  SipSubsId mId;
  SipSubsEvt mEvt;
  SipMsgId mMsgId;
  bool mHasTp;
  std::string mText;
};

struct Trace {
  SipSubsId mId;
  Boolean mIsSend;
  Boolean mIsRetrans;
  void* mUserPtr;
  std::string mText;
};

// Everything the user was told, in order, and a scriptable reaction.
struct Rec {
  std::vector<Up> mEvents;
  std::vector<Trace> mTraces;
  std::function<void(const Up&)> mOnEvent;

  static Rec& sGet() {
    static Rec r;
    return r;
  }
  void mClear() {
    mEvents.clear();
    mTraces.clear();
    mOnEvent = nullptr;
  }
  // The events' names (without the "sipSubsEvtId_" prefix), in order.
  std::vector<std::string> mNames() const {
    std::vector<std::string> v;
    for (const Up& u : mEvents) v.push_back(std::string(STR_SipSubsEvtId(u.mEvt.evtId)).substr(13));
    return v;
  }
  const Up* mLast(SipSubsEvtId id) const {
    for (auto it = mEvents.rbegin(); it != mEvents.rend(); ++it)
      if (it->mEvt.evtId == id) return &*it;
    return nullptr;
  }
};

inline void upFn(SipSubsId subsId, SipSubsEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                 xui32 encMsgLen) {
  Rec& r = Rec::sGet();
  r.mEvents.push_back(Up{subsId, evt, msgId, pTpInfo != nullptr,
                         encMsg != nullptr ? std::string(encMsg, encMsgLen) : std::string()});
  if (r.mOnEvent) r.mOnEvent(r.mEvents.back());
}

inline void trcFn(SipSubsId subsId, SipTraceInfo info) {
  Rec::sGet().mTraces.push_back(Trace{subsId, info.mIsSend, info.mIsRetrans, info.mUserPtr,
                                      info.mEncMsg != nullptr ? std::string(info.mEncMsg, info.mEncMsgLen) : ""});
}

// The 10 ms wheel of the harness's world (made once) and its tick.
inline BkTTmEntity* wheel10() {
  BkMTmEntity* set = nullptr;
  EXPECT_EQ(bkWorldGetMTmEntity(sipHarnessWorld(), &set), bkRtn_SUCCESS);
  if (set->mTTmEnt10Msec == nullptr) {
    EXPECT_EQ(bkMTmInit(sipHarnessWorld(), TTM_10Msec), bkRtn_SUCCESS);
  }
  return set->mTTmEnt10Msec;
}
inline void tick10(xui32 ticks = 1) {
  BkTTmEntity* w = wheel10();
  for (xui32 i = 0; i < ticks; ++i) w->mUnitTickHandle();
}

// The period of a running timer in ms, or -1 when the id names none.
inline long long timerMs(xui32 tmId) {
  BkTTm t;
  memset(&t, 0, sizeof(t));
  return tmId != 0 && bkTTmGetUserTTm(tmId, &t) == bkRtn_SUCCESS ? static_cast<long long>(t.mGivenTimeMsec) : -1;
}

inline SipSubsParm defaultParm() {
  SipSubsParm p;
  EXPECT_EQ(sipSubsGetDefaultParm(&p), sipRtn_OK);
  return p;
}

// The row of an id, or null.
inline SipSubsCtx* row(SipSubsId id) {
  SipSubsCtx* r = nullptr;
  return id != 0 && sipSubsFindCtx(id, &r) == uTrue ? r : nullptr;
}

// The stack of tests/sip/SipDlg with the subscription manager started for
// "reg" (mParm, replaceable before SetUp) over its own segment, cluster 1,
// instance 1, mSubsRows rows.
class SubsFixture : public dlgtest::StackFixture {
 protected:
  void SetUp() override {
    mSubs = mSubsRows;
    mStart(false);
    (void)wheel10();
    mE->mCapaInfo.mSubsShmKey = mKeys.mNew();
    mE->mCapaInfo.mSubsTableId[0] = 31;
    mE->mCapaInfo.mMaxSubsNum = mSubsRows;
    Rec::sGet().mClear();
    dlgtest::unusual().clear();
    ASSERT_EQ(sipSetUnusualTraceFn(mE, dlgtest::unusualFn), sipRtn_OK);
    ASSERT_EQ(sipSubsMgrInit(mE, upFn, mPkgs, mParm), sipRtn_OK);
    ASSERT_EQ(sipSubsSetTraceFn(trcFn), sipRtn_OK);
  }
  void TearDown() override {
    Rec::sGet().mOnEvent = nullptr;
    if (SipSubsEntity::sInstance != nullptr) {
      EXPECT_EQ(sipSubsMgrTerm(), sipRtn_OK);
    }
    StackFixture::TearDown();
  }

  // What the P-CSCF gives for a "reg" subscription towards the peer.
  static SipSubsCreateInfo createInfo(const std::string& callId, const char* pkg = "reg") {
    SipSubsCreateInfo info;
    memset(&info, 0, sizeof(info));
    strcpy(info.mCallId, callId.c_str());
    strcpy(info.mFromUri, "<sip:pcscf@ims.example.net>");
    strcpy(info.mFromTag, "pcsubs");
    strcpy(info.mToUri, "<sip:alice@ims.example.net>");
    strcpy(info.mContactUri, "<sip:pcscf@198.51.100.1:5060>");
    strcpy(info.mReqUri, "sip:alice@ims.example.net");
    strcpy(info.mEvtPkg, pkg);
    return info;
  }
  // A subscriber-side subscription towards the peer, with an Accept value.
  SipSubsId create(const std::string& callId = "subs-call-1@198.51.100.1", xui32 initialExpires = 0,
                   const char* pkg = "reg") {
    SipSubsCreateInfo info = createInfo(callId, pkg);
    strcpy(info.mAccept, "application/reginfo+xml");
    info.mInitialExpires = initialExpires;
    SipSubsId id = 0;
    EXPECT_EQ(sipSubsCreate(&id, ueTp(), &info), sipRtn_OK);
    return id;
  }

  // The peer's answer to the last request the stack sent that starts with
  // `method`: the status line, the peer's To tag and Contact, `extra`.
  SipRtn peerAnswer(const std::string& method, const std::string& status, const std::string& extra = "") {
    const std::string req = sippeer::lastSent(method + " ");
    EXPECT_FALSE(req.empty()) << "nothing sent with " << method;
    return push(sippeer::response(req, status, "ntfy", "Contact: <sip:scscf@192.0.2.7:5070>\r\n" + extra));
  }

  // A SUBSCRIBE of the peer opening a dialog towards the stack.
  std::string peerSubscribe(const std::string& extra, const std::string& callId = "ue-subs-1@192.0.2.7",
                            const std::string& fromTag = "uesubs", unsigned cseq = 1) {
    return dlgtest::peerInvite(fromTag, cseq, extra, callId, "SUBSCRIBE");
  }

  // A notifier's dialog gets its tag and Contact from the user, as the
  // framework gives them; a 2xx cannot be sent before.
  void localInfo(SipSubsId id) {
    SipSubsLocalInfo local;
    memset(&local, 0, sizeof(local));
    local.bit_mask = SipSubsLocalInfo_localTarget_present | SipSubsLocalInfo_localTag_present;
    strcpy(local.mLocalTarget, "<sip:pcscf@198.51.100.1:5060>");
    strcpy(local.mLocalTag, "pcntfy");
    EXPECT_EQ(sipSubsSetLocalInfo(id, &local), sipRtn_OK);
  }

  // Digest credentials of the peer's user (MD5, password "secret").
  static SipAuthInfo md5Auth() {
    SipAuthInfo a;
    memset(&a, 0, sizeof(a));
    strcpy(a.mPrid, "alice@ims.example.net");
    strcpy(a.mRealm, "ims.example.net");
    a.mAlg = sipDigestAlg_MD5;
    strcpy(a.u.digestMD5.u.mPasswd, "secret");
    return a;
  }

  // The id the user was told of last with `evt`, or 0.
  SipSubsId lastId(SipSubsEvtId evt) const {
    const Up* u = Rec::sGet().mLast(evt);
    return u != nullptr ? u->mId : 0;
  }
  std::vector<std::string> names() const { return Rec::sGet().mNames(); }
  xui32 rowsHeld() { return SipSubsEntity::sInstance->mSubsDataMgr->mSubsCtxMgr->mSubsShmUId->mGetHoldEleNum(1); }

  xui32 mSubsRows = 8;
  SipSubsParm mParm = defaultParm();
  const char* mPkgs = "reg";
};

}  // namespace substest

#endif  // SIPSUBSTESTUTIL_H
