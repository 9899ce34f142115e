// Fixture of the SIP switch-over tests: the harness's relay-mode stack with
// the dialog layer, the call manager (tests/sip/SipCallMgr's fixture) and
// the subscription manager over segments of the case's keys, and, when a
// case asks for it, the registration core over a segment of its own. A
// plug-in gives REGISTER to the core and everything else to the dialog
// layer. The keys are fixed before any process starts, so a forked child of
// the same instance can write the rows this process then takes over. The
// process log is captured for the switch-over's lines.
#ifndef SIPHATESTUTIL_H
#define SIPHATESTUTIL_H

#include <gtest/gtest.h>

#include <sys/sem.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ShmTestUtil.h"
#include "SipCallTestUtil.h"
#include "SipHa.h"
#include "SipRegTestUtil.h"
#include "SipSubsTestUtil.h"

namespace hatest {

// REGISTER to the registration core, OPTIONS to the application (the
// harness's recorder, which leaves it unanswered), everything else to the
// dialog layer.
inline SipUserType plugIn(SipEntity*, SipTrsId, SipTpInfo, SipMsgId msgId) {
  SipMethod m = sipMethod_EXTENSION;
  if (sipMsgGetType(msgId, &m, nullptr, nullptr) != sipRtn_OK) return sipUserType_Dialog;
  if (m == sipMethod_REGISTER) return sipUserType_RegCore;
  return m == sipMethod_OPTIONS ? sipUserType_App : sipUserType_Dialog;
}

// ::testing::AssertionSuccess when every text occurs in `log`, each after
// the previous one.
inline ::testing::AssertionResult inOrder(const std::string& log, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& t : texts) {
    const size_t hit = log.find(t, at);
    if (hit == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << t << "\" missing or out of order in:\n" << log;
    at = hit + t.size();
  }
  return ::testing::AssertionSuccess();
}

class HaFixture : public calltest::CallFixture {
 protected:
  void SetUp() override {
    mDlgKeyPreset = mKeys.mNew();
    mCallKeyPreset = mKeys.mNew();
    mSubsKey = mKeys.mNew();
    mRegKey = mKeys.mNew();
    mRows = 8;
    mSubs = 8;
  }
  void TearDown() override {
    mLog.reset();
    if (mNodeUp) {
      calltest::CallModel::sGet().mOn = nullptr;
      substest::Rec::sGet().mOnEvent = nullptr;
      regt::onEvent() = nullptr;
      if (SipSubsEntity::sInstance != nullptr) {
        EXPECT_EQ(sipSubsMgrTerm(), sipRtn_OK);
      }
      if (SipRegEntity::sInstance != nullptr && sipRegCoreTerm() != sipRtn_OK) delete SipRegEntity::sInstance;
      CallFixture::TearDown();
    }
    mKeys.mRemoveAll();
    for (key_t k : {mDlgKeyPreset, mCallKeyPreset, mSubsKey, mRegKey}) {
      EXPECT_LT(shmget(k, 0, 0), 0) << "segment left";
      EXPECT_LT(semget(k, 0, 0), 0) << "semaphore set left";
    }
  }

  // This process becomes instance 1 of cluster 1: stack, dialog layer, call
  // and subscription managers (and the registration core when withReg) over
  // the case's segments, created or attached.
  void node(Boolean create, bool withReg) {
    mInstId = 1;
    mCreateShm = create;
    CallFixture::SetUp();
    mNodeUp = true;
    if (HasFatalFailure()) return;
    (void)substest::wheel10();
    mE->mCapaInfo.mSubsShmKey = mSubsKey;
    mE->mCapaInfo.mSubsTableId[0] = 32;
    substest::Rec::sGet().mClear();
    ASSERT_EQ(sipSubsMgrInit(mE, substest::upFn, "reg", substest::defaultParm()), sipRtn_OK);
    regt::events().clear();
    regt::onEvent() = nullptr;
    if (withReg) {
      mE->mCapaInfo.mMaxBindNum = 8;
      mE->mCapaInfo.mRegShmKey = mRegKey;
      mE->mCapaInfo.mRegTableId[0] = 33;
      SipRegParm parm;
      ASSERT_EQ(sipRegGetDefaultParm(&parm), sipRtn_OK);
      ASSERT_EQ(sipRegCoreInit(mE, regt::evtFn, parm), sipRtn_OK);
    }
    ASSERT_EQ(sipAdpSetPlugIn(mE, plugIn), sipRtn_OK);
  }

  // The switch-over's lines (and the managers' MIN to INFO lines) from here
  // on.
  void captureLog() {
    mLog.reset();  // the previous capture puts the process's log back first
    mLog.reset(new shmtest::LogCapture());
    g_logLev |= L_INFO | L_DEB1;
    g_procMask = LIBPS;
  }
  std::string log() const { return mLog ? mLog->mText() : ""; }
  void clearLog() const {
    if (mLog) mLog->mClear();
  }

  // --- what a process leaves in the cluster ---
  // A terminating call answered with 200 and ACKed by the peer.
  SipCallId confirmedCall(const std::string& name) {
    const SipCallId id = incoming("", "ue" + name, "ha-" + name + "@192.0.2.7");
    EXPECT_EQ(run(sipCallAnswer, id, makeRsp(id, sipMethod_INVITE, 200)), sipRtn_OK);
    EXPECT_EQ(push(sippeer::PeerDialog::sAsking(mInvite, sippeer::lastSent("SIP/2.0 200"), 1).mRequest("ACK", "", 1)),
              sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Confirmed);
    return id;
  }
  // A terminating call with a 180 sent.
  SipCallId earlyCall(const std::string& name) {
    const SipCallId id = incoming("", "ue" + name, "ha-" + name + "@192.0.2.7");
    EXPECT_EQ(run(sipCallAccept, id, makeRsp(id, sipMethod_INVITE, 180)), sipRtn_OK);
    EXPECT_EQ(state(id), sipCallState_Early);
    return id;
  }
  // A "reg" subscription towards the peer with its SUBSCRIBE sent; answered
  // by the peer's 200 with Expires 600 when `answered`.
  SipSubsId subscription(const std::string& callId, bool answered) {
    SipSubsCreateInfo info;
    memset(&info, 0, sizeof(info));
    snprintf(info.mCallId, sizeof(info.mCallId), "%s", callId.c_str());
    strcpy(info.mFromUri, "<sip:pcscf@ims.example.net>");
    strcpy(info.mFromTag, "pcsubs");
    strcpy(info.mToUri, "<sip:alice@ims.example.net>");
    strcpy(info.mContactUri, "<sip:pcscf@198.51.100.1:5060>");
    strcpy(info.mReqUri, "sip:alice@ims.example.net");
    strcpy(info.mEvtPkg, "reg");
    SipSubsId id = 0;
    EXPECT_EQ(sipSubsCreate(&id, ueTp(), &info), sipRtn_OK);
    EXPECT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
    if (answered) {
      EXPECT_EQ(push(sippeer::response(sippeer::lastSent("SUBSCRIBE "), "200 OK", "ntfy",
                                       "Contact: <sip:scscf@192.0.2.7:5070>\r\nExpires: 600\r\n")),
                sipRtn_OK);
    }
    return id;
  }
  SipSubsState subsState(SipSubsId id) {
    SipSubsCtx* r = substest::row(id);
    return r != nullptr ? r->subsState : sipSubsState_Max;
  }
  // A UE registered with the core and accepted (its binding id).
  SipRegBindId registered(const std::string& user) {
    regt::Ue ue;
    ue.mAor = "sip:" + user + "@ims.example.net";
    ue.mContact = "<sip:" + user + "@192.0.2.7:5070>";
    ue.mCallId = "reg-" + user + "@192.0.2.7";
    EXPECT_EQ(push(ue.mRegister()), sipRtn_OK);
    if (regt::events().empty() || regt::events().back().mEvt != sipRegBindEvt_Registering) return 0;
    const SipRegBindId id = regt::events().back().mId;
    EXPECT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
    return id;
  }
  static SipRegBindCtx* binding(SipRegBindId id) {
    SipRegBindCtx* b = nullptr;
    return id != 0 && sipRegFindBindCtx(id, &b) == uTrue ? b : nullptr;
  }

  // The peer's OPTIONS on cluster 1, held by the application unanswered:
  // a transaction no manager owns. Its id (0 when none was made).
  SipTrsId appTransaction() {
    static unsigned n = 0;
    const std::string b = "z9hG4bKhaopt" + std::to_string(++n);
    const size_t before = g_sipHarnessTrsReceived.size();
    EXPECT_EQ(push("OPTIONS sip:pcscf@198.51.100.1:5060 SIP/2.0\r\n"
                   "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=" + b + "\r\n"
                   "Max-Forwards: 70\r\nFrom: <sip:alice@ims.example.net>;tag=ueopt\r\n"
                   "To: <sip:pcscf@ims.example.net>\r\nCall-ID: " + b + "@192.0.2.7\r\n"
                   "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n"),
              sipRtn_OK);
    return g_sipHarnessTrsReceived.size() > before ? g_sipHarnessTrsReceived.back().mTrsId : 0;
  }

  SipHaStatus haStatus(uint8_t clustId) {
    SipHaStatus s = static_cast<SipHaStatus>(0);
    EXPECT_EQ(sipGetHaStatus(mE, clustId, &s), sipRtn_OK);
    return s;
  }

  bool mNodeUp = false;
  key_t mSubsKey = 0;
  key_t mRegKey = 0;
  std::unique_ptr<shmtest::LogCapture> mLog;
};

}  // namespace hatest

#endif  // SIPHATESTUTIL_H
