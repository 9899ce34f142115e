// Switch-over of the dialog layer in one process: the three functions'
// preconditions, a cluster that is already active, giving a cluster up and
// taking it over again (which dialogs survive, with what), and the NeedSync
// round to the usages. The takeover from another process is in
// tests/sip/SipCallMgr/SipCallSwitchTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipDlgUsageUtil.h"
#include "SipDlgUtil.h"

namespace {

using dlgtest::peerInvite;
using dlgtest::Recorder;
using sippeer::lastSent;
using sippeer::response;

class SipDlgSwitchTest : public dlgtest::ApiFixture {
 protected:
  // A terminating dialog of the peer's INVITE with Call-ID callId, answered
  // with `code` (0: not answered); a 2xx is ACKed by the peer.
  SipDlgId incoming(const std::string& callId, xui16 code) {
    std::string tag = callId;  // the tags: the Call-ID without its '@'
    for (char& ch : tag)
      if (ch == '@') ch = '-';
    const std::string invite = peerInvite("ue-" + tag, 1, "", callId);
    EXPECT_EQ(push(invite), sipRtn_OK);
    if (call().mCreated.empty()) return 0;
    const SipDlgId id = call().mCreated.back().mDlgId;
    EXPECT_EQ(sipDlgSetLocalTag(id, ("pc-" + tag).c_str()), sipRtn_OK);
    EXPECT_EQ(sipDlgSetLocalTargetURI(id, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);
    if (code != 0) {
      EXPECT_EQ(answer(id, sipMethod_INVITE, code), sipRtn_OK);
    }
    if (code >= 200 && code < 300) {
      mPeers.push_back(sippeer::PeerDialog::sAsking(invite, lastSent("SIP/2.0 200"), 1));
      EXPECT_EQ(push(mPeers.back().mRequest("ACK", "", 1)), sipRtn_OK);
    }
    return id;
  }
  // The row of a dialog read from the table, without the find by id (which
  // would drop a context id that names no context of the row).
  SipDlgCTX* row(SipDlgId id) {
    SipDlgCTX* r = nullptr;
    if (mMgr->mShm->mShmUId->mFind(1, static_cast<xi32>(sipDlgUtilGetUID(id)), &r, nullptr) != uTrue) return nullptr;
    return r->mDlgId == id ? r : nullptr;
  }
  // The dialog found through its key in the hash (0: none).
  SipDlgId byKey(SipDlgCTX* r) {
    SipDlgKey key;
    r->mMakeHashKey(&key);
    SipDlgCTX* hit = nullptr;
    return mMgr->mFindDlg(&key, &hit, 1, uFalse) == sipRtn_OK ? hit->mDlgId : 0;
  }
  SipRtn status(SipHaStatus s) { return sipSetHaStatus(mE, 1, s); }

  std::vector<sippeer::PeerDialog> mPeers;
};

// Without the layer attached to a stack the functions refuse; a cluster the
// stack does not know fails in the status query; a cluster the stack knows
// but the segment does not stops the load at the recount.
TEST_F(SipDlgSwitchTest, PreconditionsAndUnknownClusters) {
  for (SipRtn (*fn)(uint8_t) : {sipDlgLoadData, sipDlgSyncWithUser, sipDlgClearData})
    EXPECT_EQ(fn(9), sipRtn_NotExist);
  ASSERT_EQ(mE->mHaTable.mRegClust(2), sipRtn_OK);
  shmtest::LogCapture log;
  g_procMask = LIBPS | LIBPSM;
  EXPECT_EQ(sipDlgLoadData(2), sipRtn_InternalErr);
  EXPECT_TRUE(log.mHas("<sipDlgLoadData> : getDialogNum(2) fail. err(")) << log.mText();
  ASSERT_EQ(status(sipHaStatus_Standby), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mE, 2, sipHaStatus_Standby), sipRtn_OK);
  EXPECT_EQ(sipDlgLoadData(2), sipRtn_InternalErr);
  EXPECT_TRUE(log.mHas("<sipDlgLoadData> : LoadDataFromCSM(2) fial. err(")) << log.mText();

  SipEntity* stack = SipDlgEntity::sInstance->mSipEntity;
  SipDlgEntity::sInstance->mSipEntity = nullptr;
  for (SipRtn (*fn)(uint8_t) : {sipDlgLoadData, sipDlgSyncWithUser, sipDlgClearData})
    EXPECT_EQ(fn(1), sipRtn_NotInit);
  SipDlgEntity::sInstance->mSipEntity = stack;
}

// A cluster already active keeps every dialog and its context.
TEST_F(SipDlgSwitchTest, AnActiveClusterIsLeftAlone) {
  const SipDlgId confirmed = incoming("act-1@x", 200);
  const SipDlgId early = incoming("act-2@x", 180);
  const SipDlgTCtx* ctx1 = tctx(find(confirmed));
  SipDlgTCtx* ctx2 = tctx(find(early));
  ASSERT_NE(ctx2, nullptr);
  ASSERT_EQ(status(sipHaStatus_Active), sipRtn_OK);
  EXPECT_EQ(sipDlgLoadData(1), sipRtn_OK);
  EXPECT_EQ(dialogs(), 2u);
  EXPECT_EQ(tctx(find(confirmed)), ctx1);
  EXPECT_EQ(tctx(find(early)), ctx2);
  EXPECT_NE(ctx2->mFindTrs(sipMethod_INVITE, 0, uFalse), nullptr) << "the INVITE is still pending";
}

// Giving the cluster up ends the contexts and leaves rows, keys and context
// ids; taking it over again keeps the confirmed dialogs with new, empty
// contexts and their keys (a row that had none stays out of the hash), and
// deletes the early and the ended ones (Reset replicated). The usage hears
// of each survivor, and a kept dialog goes on working.
class SipDlgSwitchReplTest : public SipDlgSwitchTest {
 protected:
  void SetUp() override {
    mRecordRepl = true;
    SipDlgSwitchTest::SetUp();
  }
};

TEST_F(SipDlgSwitchReplTest, ClearThenLoadKeepsTheConfirmedDialogs) {
  const SipDlgId confirmed = incoming("keep-1@x", 200);
  const SipDlgId unhashed = incoming("keep-2@x", 200);
  const SipDlgId early = incoming("gone-1@x", 180);
  const SipDlgId byed = incoming("gone-2@x", 200);
  ASSERT_EQ(request(byed, sipMethod_BYE), sipRtn_OK);
  ASSERT_EQ(push(response(lastSent("BYE "), "200 OK")), sipRtn_OK);
  ASSERT_EQ(row(byed)->bit_mask & SIP_DLG_CONFIRMED, 0u);
  // A confirmed row whose key never reached the hash.
  SipDlgKey key;
  row(unhashed)->mMakeHashKey(&key);
  ASSERT_EQ(mMgr->mShm->mShmHash->mDelete(1, &key, sizeof(key), nullptr), uTrue);
  row(unhashed)->bit_mask &= ~SIP_DLG_IN_KEY_HASH;
  const std::vector<SipDlgId> ids{confirmed, unhashed, early, byed};
  std::vector<xui32> ctxIds;
  for (SipDlgId id : ids) ctxIds.push_back(row(id)->mTDlgId);
  SipDlgTCtx* earlyCtx = tctx(find(early));
  ASSERT_NE(earlyCtx, nullptr);
  ASSERT_NE(earlyCtx->mFindTrs(sipMethod_INVITE, 0, uFalse), nullptr);

  ASSERT_EQ(sipDlgClearData(1), sipRtn_OK);
  ASSERT_EQ(status(sipHaStatus_Standby), sipRtn_OK);
  EXPECT_EQ(dialogs(), 4u) << "the rows stay";
  for (size_t i = 0; i < ids.size(); ++i) {
    SipDlgCTX* r = row(ids[i]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mTDlgId, ctxIds[i]) << i;
    SipDlgTCtx* c = nullptr;
    EXPECT_EQ(mMgr->mFindTCTX(ctxIds[i], &c), sipRtn_NotExist) << "context of dialog " << i << " ended";
  }
  EXPECT_EQ(byKey(row(confirmed)), confirmed) << "keys stay";

  Recorder::sGet().mChanges.clear();
  ASSERT_EQ(sipDlgLoadData(1), sipRtn_OK);
  EXPECT_EQ(dialogs(), 2u);
  for (SipDlgId id : {early, byed}) {
    EXPECT_EQ(find(id), nullptr);
    EXPECT_EQ(Recorder::sGet().mOpsOf(1, sipDlgUtilGetUID(id) - 1), std::vector<GenShmOp>{genShmOp_Reset});
  }
  for (SipDlgId id : {confirmed, unhashed}) {
    SipDlgCTX* r = row(id);
    ASSERT_NE(r, nullptr);
    SipDlgTCtx* c = tctx(r);
    ASSERT_NE(c, nullptr) << "a new context";
    EXPECT_EQ(c->mDlgId, id);
    EXPECT_EQ(c->mTrsList.mCount, 0u);
    EXPECT_EQ(r->mDlgState, sipDlgState_Completed);
  }
  EXPECT_EQ(byKey(row(confirmed)), confirmed);
  EXPECT_NE(row(confirmed)->bit_mask & SIP_DLG_IN_KEY_HASH, 0u);
  EXPECT_EQ(byKey(row(unhashed)), 0u) << "found by id only";

  call().mClear();
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(call().mSyncs.size(), 2u);
  EXPECT_EQ(call().mSyncs[0].mDlgId, confirmed);
  EXPECT_EQ(call().mSyncs[0].mUsageInfo, call().usagePtr());
  EXPECT_EQ(call().mSyncs[0].mLocalTag, "pc-keep-1-x");
  EXPECT_EQ(call().mSyncs[0].mRemoteTag, "ue-keep-1-x");
  EXPECT_EQ(call().mSyncs[1].mDlgId, unhashed);

  // The peer's BYE finds the kept dialog through its key and its context.
  ASSERT_EQ(push(mPeers[0].mRequest("BYE")), sipRtn_OK);
  ASSERT_FALSE(call().mMsgs.empty());
  EXPECT_EQ(call().mMsgs.back().mDlgId, confirmed);
  EXPECT_EQ(answer(confirmed, sipMethod_BYE, 200), sipRtn_OK);
}

// NeedSync goes to the call usage first, then to the subscription usage;
// a dialog the call usage ends is not announced to the other.
class SipDlgSwitchSubsTest : public SipDlgSwitchTest {
 protected:
  void SetUp() override {
    mWithSubs = true;
    SipDlgSwitchTest::SetUp();
  }
};

TEST_F(SipDlgSwitchSubsTest, CallUsageFirstAndADialogItEnds) {
  const SipDlgId both = incoming("both-1@x", 200);
  const SipDlgId ended = incoming("both-2@x", 200);
  int subsSelf = 0;
  for (SipDlgId id : {both, ended}) ASSERT_EQ(sipDlgBindUsage(id, sipDlgUsage_Subscription, &subsSelf), sipRtn_OK);
  std::vector<std::string> order;
  call().mOnSync = [&](const dlgtest::UsageRec::Created& c) {
    order.push_back("call " + std::to_string(c.mDlgId == both));
    if (c.mDlgId == ended) {
      EXPECT_EQ(sipDlgTerm(c.mDlgId), sipRtn_OK);
    }
  };
  subs().mOnSync = [&](const dlgtest::UsageRec::Created& c) {
    order.push_back("subs " + std::to_string(c.mDlgId == both));
    EXPECT_EQ(c.mUsageInfo, &subsSelf);
  };
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  EXPECT_EQ(order, (std::vector<std::string>{"call 1", "subs 1", "call 0"}));
  EXPECT_EQ(dialogs(), 1u);
}

// A usage this process never registered hears nothing, even when a row
// carries it.
TEST_F(SipDlgSwitchTest, AnUnregisteredUsageHearsNothing) {
  const SipDlgId id = incoming("subs-only@x", 200);
  int other = 0;
  find(id)->mSubsBind = uTrue;
  find(id)->mSubsUsage = &other;
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  EXPECT_EQ(call().mSyncs.size(), 1u);
  EXPECT_TRUE(subs().mSyncs.empty());
}

}  // namespace
