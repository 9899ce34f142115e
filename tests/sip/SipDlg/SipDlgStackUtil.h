// Fixture of the dialog tests that run real transactions: the harness's
// relay-mode stack (cluster 1), whose new server transactions go to the
// Dialog user, a dialog store over a segment of its own key, and the
// dialog entity attached to that stack. The scripted peer (tests/sip/SipPeer)
// answers and asks through the same stack; time runs on the harness's
// 100 ms wheel.
#ifndef SIPDLGSTACKUTIL_H
#define SIPDLGSTACKUTIL_H

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipDlgTestUtil.h"
#include "SipHarness.h"
#include "SipPeer.h"
#include "SipTrsEntity.h"

namespace dlgtest {

// What the Dialog user's receive recorder does with each message, while the
// message still exists (the transaction layer deletes it afterwards).
inline std::function<void(const SipHarnessTrsRecv&)>& onDialogRecv() {
  static std::function<void(const SipHarnessTrsRecv&)> fn;
  return fn;
}
inline void dialogRecvHook(const SipHarnessTrsRecv& r) {
  if (onDialogRecv()) onDialogRecv()(r);
}

// A request text for the stack to send in a dialog (the stack adds the Via).
inline std::string uacRequest(const std::string& method, const std::string& fromTag, const std::string& toTag,
                              unsigned cseq, const std::string& extra = "",
                              const std::string& callId = "stack-call-1@198.51.100.1", const std::string& body = "") {
  std::string to = "<sip:ue@ims.example.net>" + (toTag.empty() ? std::string() : ";tag=" + toTag);
  return method + " sip:ue@192.0.2.7:5070 SIP/2.0\r\n"
                  "Max-Forwards: 70\r\n"
                  "From: <sip:pcscf@ims.example.net>;tag=" +
         fromTag + "\r\nTo: " + to + "\r\nCall-ID: " + callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
         "\r\nContact: <sip:pcscf@198.51.100.1:5060>\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// An INVITE of the peer opening a dialog towards the stack.
inline std::string peerInvite(const std::string& fromTag = "uetag", unsigned cseq = 1, const std::string& extra = "",
                              const std::string& callId = "ue-call-1@192.0.2.7", const std::string& method = "INVITE") {
  // One branch per request: a repeated branch would be a retransmission.
  const std::string branch =
      std::to_string(std::hash<std::string>()(method + fromTag + callId + std::to_string(cseq) + extra));
  return method + " sip:pcscf@198.51.100.1:5060 SIP/2.0\r\n"
                  "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKinv" +
         branch +
         "\r\n"
         "Max-Forwards: 70\r\n"
         "From: <sip:ue@ims.example.net>;tag=" +
         fromTag +
         "\r\n"
         "To: <sip:pcscf@ims.example.net>\r\n"
         "Call-ID: " +
         callId + "\r\nCSeq: " + std::to_string(cseq) + " " + method +
         "\r\n"
         "Contact: <sip:ue@192.0.2.7:5070>\r\n" +
         extra + "Content-Length: 0\r\n\r\n";
}

class StackFixture : public ::testing::Test {
 protected:
  // attach: attach the dialog entity by hand (the transaction-layer tests);
  // the tests of the programming interface register through sipDlgMgrInit.
  void mStart(bool attach) {
    dropStore();
    delete SipDlgEntity::sInstance;
    mStack = new SipHarnessStack(SipHarnessStackOpt());
    mE = mStack->mEntity;
    ASSERT_NE(mE, nullptr);
    ASSERT_EQ(sipAdpSetPlugIn(mE, sipHarnessPlugIn), sipRtn_OK);
    g_sipHarnessPlugInAnswer = sipUserType_Dialog;
    g_sipHarnessOnTrsRecv = dialogRecvHook;
    onDialogRecv() = nullptr;
    mBase = new SipHarnessTrsBaseline(mE);
    mKey = mDlgKeyPreset != 0 ? mDlgKeyPreset : mKeys.mNew();
    mCapa = capa(mKey, mRows, mSubs, mClusters, mInstId, mCreateShm);
    if (mClusters.size() > 1) {
      // The stack serves the second cluster too (its status starts Init).
      ASSERT_EQ(mE->mHaTable.mRegClust(static_cast<uint8_t>(mClusters[1])), sipRtn_OK);
      mE->mCapaInfo.mClustNum = mCapa.mClustNum;
      mE->mCapaInfo.mClustIDs[1] = mCapa.mClustIDs[1];
    }
    // The stack's capacity record names the dialog segment of the case.
    mE->mCapaInfo.mMaxCallNum = mCapa.mMaxCallNum;
    mE->mCapaInfo.mMaxSubsNum = mCapa.mMaxSubsNum;
    mE->mCapaInfo.mDlgShmKey = mCapa.mDlgShmKey;
    mE->mCapaInfo.mDlgTableId[0] = mCapa.mDlgTableId[0];
    mE->mCapaInfo.mDlgTableId[1] = mCapa.mDlgTableId[1];
    mE->mCapaInfo.mInstID = mCapa.mInstID;
    mE->mCapaInfo.mCreateShm = mCapa.mCreateShm;
    mSavedGssFns = g_sipDlgShmGssFns;
    if (mRecordRepl) {
      // Dialog rows are replicated to the recorder.
      Recorder::sGet().mClear();
      mE->mCapaInfo.mGssHandler = fakeGss();
      mCapa.mGssHandler = fakeGss();
      g_sipDlgShmGssFns = SipDlgShmGssFns{Recorder::sAddTbl, Recorder::sSync};
    }
    if (!attach) return;
    mMgr = SipDlgDataMgr::sGetInstance();
    ASSERT_EQ(mMgr->mInit(&mCapa), sipRtn_OK);
    SipDlgEntity* d = SipDlgEntity::sGetInstance();
    d->mSipEntity = mE;
    ASSERT_EQ(sipAdpSetUser(mE, sipUserType_Dialog, sipHarnessTrsRecvFn, sipTrsEventFn, d), sipRtn_OK);
    ASSERT_EQ(sipTrsSetAutoResend(mE, uTrue, uTrue), sipRtn_OK);
  }
  void SetUp() override { mStart(true); }
  void TearDown() override {
    onDialogRecv() = nullptr;
    // Dialogs first: their contexts' timers must not outlive them.
    dropDialogs();
    sipHarnessAdvanceMs(40000);  // the stack's own timers run out
    if (mE != nullptr) {
      SipTrs* trs = nullptr;
      xi32 uid = 0;
      SipTrsUID* t = mE->mTrsEntity->mTrsUID;
      t->mRewind();
      while (t->mNext(&trs, &uid, nullptr) == uTrue) (void)sipTermTrs(mE, uid, uTrue);
    }
    delete mBase;
    mBase = nullptr;
    delete mStack;
    mStack = nullptr;
    mE = nullptr;
    dropStore();
    delete SipDlgEntity::sInstance;
    g_sipDlgShmGssFns = mSavedGssFns;
  }

  // Deletes every dialog of the case's clusters.
  void dropDialogs() {
    SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
    if (mgr == nullptr || mgr->mShm == nullptr || mgr->mShm->mShmUId == nullptr) return;
    std::vector<SipDlgId> ids;
    SipDlgShmUId* t = mgr->mShm->mShmUId;
    for (xui32 clust : mClusters) {
      if (t->mRewind(static_cast<uint8_t>(clust)) != uTrue) continue;
      SipDlgCTX* row = nullptr;
      xi32 uid = 0;
      while (t->mNext(static_cast<uint8_t>(clust), &row, &uid, nullptr) == uTrue) ids.push_back(row->mDlgId);
    }
    for (SipDlgId id : ids) (void)mgr->mDeleteDlg(id);
  }

  // A message the usage sends in a dialog (decoded from text), applied as
  // the send path does: event, update, records and send. A message the
  // stack did not take is deleted. The transaction used into *pTrsId.
  SipRtn sendInDialog(SipDlgId dlgId, const std::string& text, SipTrsId* pTrsId = nullptr) {
    static std::deque<std::string> keep;  // decoded values point into their text
    keep.push_back(text);
    SipMsgId msg = 0;
    EXPECT_EQ(sipMsgDecode(&msg, &keep.back()[0], static_cast<xui32>(keep.back().size())), sipRtn_OK) << text;
    SipDlgCTX* row = find(dlgId);
    if (row == nullptr) return sipRtn_NotExist;
    SipDlgTCtx* t = tctx(row);
    SipDlgEvt ev;
    memset(&ev, 0, sizeof(ev));
    SipRtn rtn = sipDlgMakeEvent(&ev, msg, uTrue, 0, t != nullptr ? &t->mTpInfo : nullptr, nullptr, 0);
    if (rtn == sipRtn_OK) rtn = row->mUpdateDlgCtx(&ev, uTrue);
    if (rtn == sipRtn_OK) rtn = t->mHandleForSend(&ev);
    if (rtn != sipRtn_OK) sipMsgDelete(msg);
    if (pTrsId != nullptr) *pTrsId = ev.mTrsId;
    return rtn;
  }

  SipDlgTCtx* tctx(const SipDlgCTX* row) {
    SipDlgTCtx* c = nullptr;
    return SipDlgDataMgr::sInstance->mFindTCTX(row, &c) == sipRtn_OK ? c : nullptr;
  }
  SipDlgCTX* find(SipDlgId id) {
    SipDlgCTX* row = nullptr;
    return SipDlgDataMgr::sInstance->mFindDlg(id, &row) == sipRtn_OK ? row : nullptr;
  }
  xui32 dialogs() { return SipDlgDataMgr::sInstance->mShm->mShmUId->mGetHoldEleNum(1); }
  SipTpInfo ueTp() const { return sipHarnessLinkTpInfo(); }
  SipRtn push(const std::string& text) { return sippeer::push(mE, text); }
  // The stack's state of a transaction, or 0 when it is gone.
  SipTrsState trsState(SipTrsId id) {
    SipTrsState s = static_cast<SipTrsState>(0);
    return sipTrsGetState(mE, id, &s) == sipRtn_OK ? s : static_cast<SipTrsState>(0);
  }

  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipHarnessTrsBaseline* mBase = nullptr;
  shmtest::KeyGuard mKeys;
  key_t mKey = 0;
  xui32 mRows = 8;
  xui32 mSubs = 0;
  // The segment's layout and this process's part in it: a preset key (0:
  // a new one of the case), the clusters (the stack's cluster 1 first), the
  // instance id, and whether this process creates the segment or attaches.
  key_t mDlgKeyPreset = 0;
  std::vector<xui32> mClusters{1};
  uint8_t mInstId = 1;
  Boolean mCreateShm = uTrue;
  bool mRecordRepl = false;  // dialog replication to dlgtest::Recorder
  SipDlgShmGssFns mSavedGssFns = g_sipDlgShmGssFns;
  SipCapaInfo mCapa;
  SipDlgDataMgr* mMgr = nullptr;
};

}  // namespace dlgtest

#endif  // SIPDLGSTACKUTIL_H
