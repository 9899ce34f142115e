// The dialog store over a real segment: creation for either side, finds by
// id and by key (with the stale-entry and foreign-context rules), copies for
// forks, counting by instance, usage binding and deletion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SipDlgTestUtil.h"
#include "SipHarness.h"

namespace {

using dlgtest::core;
using dlgtest::Lines;
using dlgtest::Msgs;
using dlgtest::sipText;
using dlgtest::operator+;

class SipDlgStoreTest : public dlgtest::StoreFixture {
 protected:
  // A row's key, as the row builds it.
  SipDlgKey keyOf(SipDlgCTX* row) {
    SipDlgKey k;
    row->mMakeHashKey(&k);
    return k;
  }
  // An orig row with its tags set and its key in the hash of cluster 3.
  SipDlgCTX* keyed(const char* callId, const char* local, const char* remote) {
    SipDlgCTX* row = orig();
    if (row == nullptr) return nullptr;
    strcpy(row->mCallID, callId);
    strcpy(row->mLocalTag, local);
    strcpy(row->mRemoteTag, remote);
    EXPECT_EQ(row->mInsertToHash(3), sipRtn_OK);
    return row;
  }
  xui32 hashHeld(uint8_t clust) { return mMgr->mShm->mShmHash->mGetVC(clust, "test")->mHead->mHoldNum; }
};

TEST_F(SipDlgStoreTest, CreatesAnOriginatingDialog) {
  SipDlgCreateInfo info;
  memset(&info, 0, sizeof(info));
  strcpy(info.mCallID, "orig-1@here");
  strcpy(info.mLocalTag, "lt1");
  strcpy(info.mLocalURI, "sip:alice@example.com");
  strcpy(info.mRemoteURI, "sip:bob@example.com");
  strcpy(info.mLocalTargetURI, "sip:alice@10.0.0.1");
  strcpy(info.mReqURI, "sip:bob@10.0.0.2");
  info.mLocalCSeq = 11;
  int usage = 0;
  SipTpInfo t = tp(5);
  SipDlgCTX* row = nullptr;
  ASSERT_EQ(mMgr->mCreateDlg(sipDlgUsage_Subscription, &usage, &t, &info, &row), sipRtn_OK);
  EXPECT_EQ(sipDlgUtilGetClustId(row->mDlgId), 5u);
  EXPECT_EQ(sipDlgUtilGetInstId(row->mDlgId), 1u);
  EXPECT_EQ(row->mDlgState, sipDlgState_Null);
  EXPECT_EQ(row->mDlgType, sipDlgType_orig);
  EXPECT_STREQ(row->mCallID, "orig-1@here");
  EXPECT_STREQ(row->mLocalTag, "lt1");
  EXPECT_STREQ(row->mRemoteTargetURI, "sip:bob@10.0.0.2") << "the first remote target is the Request-URI";
  EXPECT_EQ(row->mLocalCSeq, 11u);
  EXPECT_EQ(row->mSubsBind, uTrue);
  EXPECT_EQ(row->mSubsUsage, &usage);
  EXPECT_EQ(row->mCallBind, uFalse);
  EXPECT_TRUE(sipHarnessSameTpInfo(t, row->mTpInfo));
  SipDlgTCtx* ctx = tctx(row);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->mID, row->mTDlgId);
  EXPECT_EQ(ctx->mDlgId, row->mDlgId);
  EXPECT_TRUE(sipHarnessSameTpInfo(t, ctx->mTpInfo));
  EXPECT_EQ(ctx->mTpChgFlag, uFalse);

  // Without create information the texts stay empty and the CSeq 0.
  SipDlgCTX* bare = orig(3);
  ASSERT_NE(bare, nullptr);
  EXPECT_STREQ(bare->mCallID, "");
  EXPECT_STREQ(bare->mReqURI, "");
  EXPECT_EQ(bare->mLocalCSeq, 0u);
  SipDlgCTX* none = nullptr;
  EXPECT_EQ(mMgr->mCreateDlg(sipDlgUsage_Call, nullptr, &t, nullptr, nullptr), sipRtn_BadArg);
  EXPECT_EQ(mMgr->mCreateDlg(sipDlgUsage_Call, nullptr, nullptr, nullptr, &none), sipRtn_BadArg);
}

TEST_F(SipDlgStoreTest, CreatesATerminatingDialogFromItsRequest) {
  Msgs msgs;
  SipMsgId inv = msgs.mDecode(
      sipText("INVITE sip:bob@10.0.0.1:5060 SIP/2.0",
              core("a1", "", 77, "INVITE") + Lines{"Contact: <sip:alice@10.0.0.2:5070>"} +
                  dlgtest::recRoutes({"A", "B"})));
  SipTpInfo t = tp(3);
  SipDlgCTX* row = nullptr;
  ASSERT_EQ(mMgr->mCreateDlg(inv, &t, &row), sipRtn_OK);
  EXPECT_EQ(row->mDlgType, sipDlgType_term);
  EXPECT_EQ(row->mDlgState, sipDlgState_Null);
  EXPECT_STREQ(row->mReqURI, "sip:bob@10.0.0.1:5060");
  EXPECT_STREQ(row->mCallID, "dlg-call-1@ue.example.com");
  EXPECT_STREQ(row->mRemoteURI, "sip:alice@example.com");
  EXPECT_STREQ(row->mRemoteTag, "a1");
  EXPECT_STREQ(row->mLocalURI, "sip:bob@example.com");
  EXPECT_STREQ(row->mLocalTag, "");
  EXPECT_EQ(row->mRemoteCSeq, 77u);
  EXPECT_STREQ(row->mRemoteTargetURI, "sip:alice@10.0.0.2:5070");
  ASSERT_EQ(row->mRouteNum, 2u);
  EXPECT_EQ(std::string(row->mRouteSet[0]), dlgtest::uriText("A"));
  EXPECT_EQ(std::string(row->mRouteSet[1]), dlgtest::uriText("B"));
  EXPECT_NE(row->bit_mask & SIP_DLG_ROUTE_SET_FIXED, 0u);
  EXPECT_EQ(row->mCallBind, uFalse);
  EXPECT_NE(tctx(row), nullptr);

  // A request the dialog cannot be made from takes no row.
  const xui32 before = held(3);
  SipMsgId noContact = msgs.mDecode(sipText("INVITE sip:bob@x SIP/2.0", core("a2", "", 1, "INVITE")));
  SipDlgCTX* none = nullptr;
  EXPECT_EQ(mMgr->mCreateDlg(noContact, &t, &none), sipRtn_NotExist);
  std::vector<std::string> eleven(11, "r");
  SipMsgId manyRr = msgs.mDecode(sipText("INVITE sip:bob@x SIP/2.0", core("a3", "", 1, "INVITE") +
                                                                          Lines{"Contact: <sip:a@b>"} +
                                                                          dlgtest::recRoutes(eleven)));
  EXPECT_EQ(mMgr->mCreateDlg(manyRr, &t, &none), sipRtn_ResourceLimit);
  EXPECT_EQ(held(3), before);
  EXPECT_EQ(none, nullptr);
}

TEST_F(SipDlgStoreTest, AFullClusterRefusesAndStaysAsItWas) {
  std::vector<SipDlgId> ids;
  for (xui32 i = 0; i < mRows; ++i) {
    SipDlgCTX* row = orig(3);
    ASSERT_NE(row, nullptr);
    ids.push_back(row->mDlgId);
  }
  const xui32 contexts = mMgr->mTCtxUId->mGetHoldEntryNum();
  SipTpInfo t = tp(3);
  SipDlgCTX* row = nullptr;
  EXPECT_EQ(mMgr->mCreateDlg(sipDlgUsage_Call, nullptr, &t, nullptr, &row), sipRtn_ResourceLimit);
  EXPECT_EQ(held(3), mRows);
  EXPECT_EQ(mMgr->mTCtxUId->mGetHoldEntryNum(), contexts);
  for (SipDlgId id : ids) EXPECT_EQ(mMgr->mFindDlg(id, nullptr), sipRtn_OK);
  // The other cluster has rows of its own; a cluster without a part has none.
  EXPECT_NE(orig(5), nullptr);
  t = tp(9);
  EXPECT_EQ(mMgr->mCreateDlg(sipDlgUsage_Call, nullptr, &t, nullptr, &row), sipRtn_ResourceLimit);
}

// A find by id compares all 64 bits: the id of a row's earlier dialog (made
// at another second, or by another instance) does not find the row's
// current dialog.
TEST_F(SipDlgStoreTest, FindByIdComparesTheWholeId) {
  SipDlgCTX* row = orig();
  const SipDlgId id = row->mDlgId;
  SipDlgCTX* found = nullptr;
  ASSERT_EQ(mMgr->mFindDlg(id, &found), sipRtn_OK);
  EXPECT_EQ(found, row);
  EXPECT_EQ(mMgr->mFindDlg(id, nullptr), sipRtn_OK);
  EXPECT_EQ(mMgr->mFindDlg(id ^ (1ull << 32), &found), sipRtn_NotExist);
  EXPECT_EQ(mMgr->mFindDlg(id ^ (1ull << 48), &found), sipRtn_NotExist);
  EXPECT_EQ(mMgr->mFindDlg(id + 1, &found), sipRtn_NotExist) << "the next row is free";
  EXPECT_EQ(mMgr->mFindDlg((id & ~0xFFFFFFFFull) | 999, &found), sipRtn_NotExist) << "beyond the rows";
  EXPECT_EQ(mMgr->mFindDlg((id & 0x00FFFFFFFFFFFFFFull) | (9ull << 56), &found), sipRtn_NotExist);
  ASSERT_EQ(mMgr->mDeleteDlg(id), sipRtn_OK);
  EXPECT_EQ(mMgr->mFindDlg(id, &found), sipRtn_NotExist);
  EXPECT_EQ(mMgr->mDeleteDlg(id), sipRtn_NotExist);
  EXPECT_EQ(mMgr->mDeleteDlg(static_cast<SipDlgCTX*>(nullptr)), sipRtn_BadArg);
}

TEST_F(SipDlgStoreTest, FindByKeyFallsBackToTheKeyWithoutRoutes) {
  SipDlgCTX* plain = keyed("k1@x", "l1", "r1");
  // A dialog keyed with a route set is found only with that route set.
  SipDlgCTX* routed = orig();
  strcpy(routed->mCallID, "k2@x");
  strcpy(routed->mLocalTag, "l2");
  strcpy(routed->mRemoteTag, "r2");
  strcpy(routed->mRecRouteSet[0], "<sip:p;lr>");
  routed->mRecRouteNum = 1;
  ASSERT_EQ(routed->mInsertToHash(3), sipRtn_OK);

  SipDlgKey k = keyOf(plain);
  SipDlgCTX* found = nullptr;
  ASSERT_EQ(mMgr->mFindDlg(&k, &found, 3, uFalse), sipRtn_OK);
  EXPECT_EQ(found, plain);
  // A request with a route set the dialog was not stored with.
  k.mRouteNum = 2;
  strcpy(k.mRoute[0], "<sip:other;lr>");
  strcpy(k.mRoute[1], "<sip:more;lr>");
  ASSERT_EQ(mMgr->mFindDlg(&k, &found, 3, uTrue), sipRtn_OK);
  EXPECT_EQ(found, plain);
  EXPECT_EQ(k.mRouteNum, 0u) << "the caller's key loses its route set";
  EXPECT_EQ(k.mRoute[1][0], '\0');

  SipDlgKey r = keyOf(routed);
  ASSERT_EQ(mMgr->mFindDlg(&r, &found, 3, uFalse), sipRtn_OK);
  EXPECT_EQ(found, routed);
  strcpy(r.mRoute[0], "<sip:q;lr>");
  EXPECT_EQ(mMgr->mFindDlg(&r, &found, 3, uFalse), sipRtn_NotExist);
  r = keyOf(routed);
  EXPECT_EQ(mMgr->mFindDlg(&r, &found, 5, uFalse), sipRtn_NotExist) << "another cluster's part";
  EXPECT_EQ(mMgr->mFindDlg(&r, &found, 9, uFalse), sipRtn_NotExist) << "a cluster without a part";
  EXPECT_EQ(mMgr->mFindDlg(static_cast<SipDlgKey*>(nullptr), &found, 3, uFalse), sipRtn_BadArg);
}

// An entry whose row was freed, or taken by another dialog, is removed by
// the find that meets it; the next lookup misses at once.
TEST_F(SipDlgStoreTest, StaleHashEntriesAreRemoved) {
  for (int reuse = 0; reuse < 2; ++reuse) {
    SipDlgCTX* row = keyed(reuse ? "s2@x" : "s1@x", "l", "r");
    const SipDlgKey k = keyOf(row);
    const SipDlgId id = row->mDlgId;
    const xui32 entries = hashHeld(3);
    if (reuse) {
      row->mDlgId ^= 1ull << 32;  // the row now holds a later dialog
    } else {
      ASSERT_EQ(mMgr->mShm->mShmUId->mReset(3, static_cast<xi32>(sipDlgUtilGetUID(id))), uTrue);
    }
    SipDlgKey probe = k;
    EXPECT_EQ(mMgr->mFindDlg(&probe, nullptr, 3, uFalse), sipRtn_NotExist);
    EXPECT_EQ(hashHeld(3), entries - 1);
    SipDlgId* value = nullptr;
    EXPECT_EQ(mMgr->mShm->mShmHash->mLookup(3, &k, sizeof(k), &value, nullptr, nullptr, uFalse), uFalse);
    if (reuse) {
      EXPECT_EQ(mMgr->mDeleteDlg(row), sipRtn_OK);
    }
  }
}

// Fault mended: a duplicate key held by another dialog is not taken for this
// row's own, so deleting this row keeps the other dialog's entry.
TEST_F(SipDlgStoreTest, ADuplicateKeyOfAnotherDialogIsNotTakenOver) {
  SipDlgCTX* first = keyed("dup@x", "l", "r");
  SipDlgCTX* second = orig();
  strcpy(second->mCallID, "dup@x");
  strcpy(second->mLocalTag, "l");
  strcpy(second->mRemoteTag, "r");
  EXPECT_EQ(second->mInsertToHash(3), sipRtn_InternalErr);
  EXPECT_EQ(second->bit_mask & SIP_DLG_IN_KEY_HASH, 0u);
  ASSERT_EQ(mMgr->mDeleteDlg(second), sipRtn_OK);
  SipDlgKey k = keyOf(first);
  SipDlgCTX* found = nullptr;
  ASSERT_EQ(mMgr->mFindDlg(&k, &found, 3, uFalse), sipRtn_OK);
  EXPECT_EQ(found, first);
  // Even a row that claims to be in the hash removes only its own entry.
  SipDlgCTX* third = orig();
  strcpy(third->mCallID, "dup@x");
  strcpy(third->mLocalTag, "l");
  strcpy(third->mRemoteTag, "r");
  third->bit_mask |= SIP_DLG_IN_KEY_HASH;
  EXPECT_EQ(third->mDeleteInHash(3), sipRtn_OK);
  EXPECT_EQ(third->bit_mask & SIP_DLG_IN_KEY_HASH, 0u);
  ASSERT_EQ(mMgr->mFindDlg(&k, &found, 3, uFalse), sipRtn_OK);
  EXPECT_EQ(found, first);

  // The row's own key already there (its bit lost): the insert fails, yet
  // the row counts as in the hash, and a second insert is a no-op.
  first->bit_mask &= ~SIP_DLG_IN_KEY_HASH;
  EXPECT_EQ(first->mInsertToHash(3), sipRtn_InternalErr);
  EXPECT_NE(first->bit_mask & SIP_DLG_IN_KEY_HASH, 0u);
  EXPECT_EQ(first->mInsertToHash(3), sipRtn_OK);
  // Deleting a key that is not in the hash clears the bit all the same.
  strcpy(first->mRemoteTag, "changed");
  EXPECT_EQ(first->mDeleteInHash(3), sipRtn_OK);
  EXPECT_EQ(first->bit_mask & SIP_DLG_IN_KEY_HASH, 0u);
}

// Fault mended: a row naming a context that serves another dialog of this
// process (rows replicated from elsewhere, rows left behind by a cluster
// clear) counts as having none; nothing of the other dialog is touched.
TEST_F(SipDlgStoreTest, AContextOfAnotherDialogIsNotTheRows) {
  SipDlgCTX* owner = orig();
  SipDlgCTX* stray = orig();
  SipDlgTCtx* ownerCtx = tctx(owner);
  ASSERT_NE(ownerCtx, nullptr);
  SipDlgTCtx* strayCtx = tctx(stray);
  strayCtx->mTermAll();  // the stray row's own context is gone
  stray->mTDlgId = owner->mTDlgId;
  SipDlgEvt evt;
  memset(&evt, 0, sizeof(evt));
  evt.mMsgType = sipMsgType_Request;
  EXPECT_EQ(stray->mUpdateDlgCtx(&evt, uTrue), sipRtn_InternalErr);
  SipTpInfo t = tp(3);
  t.mRemoteAddr.mPort = 9999;
  EXPECT_EQ(stray->mChgNextHop(t, uTrue), sipRtn_NotExist);
  EXPECT_EQ(ownerCtx->mTpChgFlag, uFalse);
  EXPECT_NE(ownerCtx->mTpInfo.mRemoteAddr.mPort, 9999);
  ASSERT_EQ(mMgr->mFindDlg(stray->mDlgId, nullptr), sipRtn_OK);
  EXPECT_EQ(stray->mTDlgId, 0u);
  stray->mTDlgId = owner->mTDlgId;
  ASSERT_EQ(mMgr->mDeleteDlg(stray), sipRtn_OK);
  EXPECT_EQ(tctx(owner), ownerCtx) << "the owner keeps its context";
  EXPECT_EQ(ownerCtx->mID, owner->mTDlgId);
}

TEST_F(SipDlgStoreTest, CountsOnlyThisInstancesRows) {
  orig(3);
  orig(3);
  orig(5);
  // A row of another instance in the same cluster.
  xi32 uid = 0;
  SipDlgCTX* foreign = nullptr;
  ASSERT_EQ(mMgr->mShm->mShmUId->mPreSet(3, &uid, &foreign, nullptr), uTrue);
  foreign->mClean();
  foreign->mDlgId = sipDlgUtilMakeDlgId(3, uid, 2);
  xui32 n = 99;
  ASSERT_EQ(mMgr->mGetDlgNum(3, &n), sipRtn_OK);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(mMgr->mGetDlgNum(5, &n), sipRtn_OK);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(mMgr->mGetDlgNum(3, nullptr), sipRtn_OK);
  EXPECT_EQ(held(3), 3u);
}

TEST_F(SipDlgStoreTest, CopiesForForkedDialogs) {
  int usage = 0;
  SipDlgCTX* src = orig(3, &usage);
  strcpy(src->mCallID, "fork@x");
  strcpy(src->mLocalTag, "L");
  strcpy(src->mRemoteTag, "A");
  strcpy(src->mRouteSet[0], "<sip:y;lr>");
  src->mRouteNum = 1;
  src->bit_mask |= SIP_DLG_ROUTE_SET_FIXED | SIP_DLG_REC_ROUTE_SET_FIXED;
  src->mDlgState = sipDlgState_Completed;
  ASSERT_EQ(src->mInsertToHash(3), sipRtn_OK);
  SipDlgTCtx* srcCtx = tctx(src);
  srcCtx->mTpInfo.mRemoteAddr.mPort = 7777;  // the context's own next hop

  const xui32 before = held(3);
  SipDlgCTX* copy = nullptr;
  EXPECT_EQ(mMgr->mCopyDlg(src, &copy, nullptr, uFalse), sipRtn_BadArg) << "an orig copy needs the new tag";
  EXPECT_EQ(held(3), before);
  ASSERT_EQ(mMgr->mCopyDlg(src, &copy, "B", uFalse), sipRtn_OK);
  EXPECT_NE(copy->mDlgId, src->mDlgId);
  EXPECT_EQ(copy->mDlgState, sipDlgState_Null);
  EXPECT_EQ(copy->mDlgType, sipDlgType_orig);
  EXPECT_STREQ(copy->mRemoteTag, "B");
  EXPECT_STREQ(copy->mLocalTag, "L");
  EXPECT_STREQ(copy->mCallID, "fork@x");
  EXPECT_EQ(copy->mRouteNum, 0u);
  EXPECT_EQ(copy->bit_mask & (SIP_DLG_ROUTE_SET_FIXED | SIP_DLG_IN_KEY_HASH), 0u);
  EXPECT_NE(copy->bit_mask & SIP_DLG_REC_ROUTE_SET_FIXED, 0u);
  EXPECT_EQ(copy->mCallBind, uFalse);
  EXPECT_EQ(copy->mCallUsage, &usage) << "the pointer stays, unbound";
  SipDlgTCtx* copyCtx = tctx(copy);
  ASSERT_NE(copyCtx, nullptr);
  EXPECT_NE(copyCtx, srcCtx);
  EXPECT_EQ(copyCtx->mTpInfo.mRemoteAddr.mPort, 7777);
  EXPECT_EQ(copyCtx->mTrsList.mCount, 0u) << "the source had no transaction to share";

  // A term copy keeps the route set, empties the rec-route set and takes the
  // tag as its own; with keepBind the usages stay bound.
  src->mDlgType = sipDlgType_term;
  strcpy(src->mRecRouteSet[0], "<sip:z;lr>");
  src->mRecRouteNum = 1;
  ASSERT_EQ(mMgr->mCopyDlg(src, &copy, "T2", uTrue), sipRtn_OK);
  EXPECT_STREQ(copy->mLocalTag, "T2");
  EXPECT_STREQ(copy->mRemoteTag, "A");
  EXPECT_EQ(copy->mRecRouteNum, 0u);
  EXPECT_EQ(copy->mRouteNum, 1u);
  EXPECT_EQ(copy->bit_mask & SIP_DLG_REC_ROUTE_SET_FIXED, 0u);
  EXPECT_EQ(copy->mCallBind, uTrue);
  // Long tags are cut to the field.
  ASSERT_EQ(mMgr->mCopyDlg(src, &copy, std::string(80, 'g').c_str(), uTrue), sipRtn_OK);
  EXPECT_EQ(std::string(copy->mLocalTag), std::string(63, 'g'));
  EXPECT_EQ(mMgr->mCopyDlg(nullptr, &copy, "x", uTrue), sipRtn_BadArg);
  // A source without its context cannot be copied.
  src->mTDlgId = 0;
  EXPECT_EQ(mMgr->mCopyDlg(src, &copy, "x", uTrue), sipRtn_InternalErr);
}

TEST_F(SipDlgStoreTest, UsageBindingAndTheLastUnbind) {
  int call = 0, call2 = 0, subs = 0;
  SipDlgCTX* row = orig(3, &call);
  const SipDlgId id = row->mDlgId;
  EXPECT_EQ(row->mBindUsage(sipDlgUsage_Call, &call2, uTrue), sipRtn_Already);
  EXPECT_EQ(row->mCallUsage, &call);
  EXPECT_EQ(row->mBindUsage(sipDlgUsage_Call, &call2, uFalse), sipRtn_OK) << "a rebind replaces the pointer";
  EXPECT_EQ(row->mCallUsage, &call2);
  EXPECT_EQ(row->mBindUsage(sipDlgUsage_None, &subs, uTrue), sipRtn_BadArg);
  EXPECT_EQ(row->mBindUsage(sipDlgUsage_Subscription, &subs, uTrue), sipRtn_OK);

  Boolean bind = uFalse;
  void* ptr = nullptr;
  sipDlgGetUsageInfo(row, sipDlgUsage_Subscription, &bind, &ptr);
  EXPECT_EQ(bind, uTrue);
  EXPECT_EQ(ptr, &subs);
  sipDlgSetUsageInfo(row, sipDlgUsage_Max, uFalse, nullptr);  // ignored
  sipDlgGetUsageInfo(row, sipDlgUsage_Call, nullptr, &ptr);
  EXPECT_EQ(ptr, &call2);

  ASSERT_EQ(row->mUnbindUsage(sipDlgUsage_Call), sipRtn_OK);
  EXPECT_EQ(row->mCallBind, uFalse);
  EXPECT_EQ(row->mCallUsage, nullptr);
  EXPECT_EQ(mMgr->mFindDlg(id, nullptr), sipRtn_OK) << "the subscription still holds the dialog";
  EXPECT_EQ(row->mUnbindUsage(sipDlgUsage_Call), sipRtn_Already);
  EXPECT_EQ(row->mUnbindUsage(static_cast<SipDlgUsage>(7)), sipRtn_BadArg);
  const xui32 contexts = mMgr->mTCtxUId->mGetHoldEntryNum();
  ASSERT_EQ(row->mUnbindUsage(sipDlgUsage_Subscription), sipRtn_OK);
  EXPECT_EQ(mMgr->mFindDlg(id, nullptr), sipRtn_NotExist) << "the last unbind deletes the dialog";
  EXPECT_EQ(mMgr->mTCtxUId->mGetHoldEntryNum(), contexts - 1);
}

TEST_F(SipDlgStoreTest, DeleteEndsTheContextAndTheKey) {
  SipDlgCTX* row = keyed("del@x", "l", "r");
  const SipDlgKey k = keyOf(row);
  const xui32 tid = row->mTDlgId;
  const xui32 entries = hashHeld(3);
  ASSERT_EQ(mMgr->mDeleteDlg(row), sipRtn_OK);
  SipDlgTCtx* ctx = nullptr;
  EXPECT_EQ(mMgr->mFindTCTX(tid, &ctx), sipRtn_NotExist);
  EXPECT_EQ(hashHeld(3), entries - 1);
  SipDlgId* value = nullptr;
  EXPECT_EQ(mMgr->mShm->mShmHash->mLookup(3, &k, sizeof(k), &value, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(mMgr->mFindTCTX(tid, nullptr), sipRtn_BadArg);
}

}  // namespace
