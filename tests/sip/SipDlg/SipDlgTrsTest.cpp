// Transaction contexts and records: lists that share a record among the
// early dialogs of a fork without cutting each other, the five-dialog limit,
// lookups by method, and the end of a context.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SipDlgTestUtil.h"

namespace {

class SipDlgTrsTest : public dlgtest::StoreFixture {
 protected:
  // A record of this context as the receive or send path makes one.
  SipDlgTrs* record(SipDlgTCtx* ctx, SipMethod method, xui32 cseq, Boolean isClient) {
    xi32 id = 0;
    SipDlgTrs* trs = nullptr;
    EXPECT_EQ(mMgr->mTrsUId->mPreSet(&id, &trs, nullptr, nullptr), uTrue);
    trs->mInit(static_cast<xui32>(id), 900 + id, ctx, sipDlgUsage_Call, method, cseq, isClient);
    EXPECT_EQ(ctx->mTrsList.mInsert(trs), uTrue);
    return trs;
  }
  static std::vector<SipDlgTrs*> listOf(const SipDlgTCtx* ctx) {
    std::vector<SipDlgTrs*> out;
    for (SipDlgTrsCell* c = ctx->mTrsList.mHead; c != nullptr; c = c->mNext) out.push_back(c->mTrs);
    // The backward links describe the same list.
    std::vector<SipDlgTrs*> back;
    for (SipDlgTrsCell* c = ctx->mTrsList.mTail; c != nullptr; c = c->mPrev) back.insert(back.begin(), c->mTrs);
    EXPECT_EQ(out, back);
    EXPECT_EQ(out.size(), ctx->mTrsList.mCount);
    return out;
  }
};

TEST_F(SipDlgTrsTest, FindByMethodDirectionAndCSeq) {
  SipDlgCTX* row = orig();
  SipDlgTCtx* ctx = tctx(row);
  SipDlgTrs* inv1 = record(ctx, sipMethod_INVITE, 1, uTrue);
  SipDlgTrs* inv2 = record(ctx, sipMethod_INVITE, 2, uTrue);
  SipDlgTrs* invIn = record(ctx, sipMethod_INVITE, 5, uFalse);
  SipDlgTrs* bye = record(ctx, sipMethod_BYE, 3, uTrue);
  EXPECT_EQ(ctx->mFindTrs(sipMethod_INVITE, 0, uTrue), inv1) << "CSeq 0: the oldest of the method";
  EXPECT_EQ(ctx->mFindTrs(sipMethod_INVITE, 2, uTrue), inv2);
  EXPECT_EQ(ctx->mFindTrs(sipMethod_INVITE, 2, uFalse), nullptr);
  EXPECT_EQ(ctx->mFindTrs(sipMethod_INVITE, 0, uFalse), invIn);
  EXPECT_EQ(ctx->mFindTrs(sipMethod_BYE, 3, uTrue), bye);
  EXPECT_EQ(ctx->mFindTrs(sipMethod_CANCEL, 0, uTrue), nullptr);
  EXPECT_EQ(bye->mGetDlgNum(), 1u);
  EXPECT_EQ(bye->mGetDlgId(0), row->mDlgId);
  EXPECT_EQ(bye->mGetDlgId(1), 0u);

  // Unlinking from the middle, the head and the tail keeps the list whole.
  ctx->mTrsList.mDelete(inv2);
  EXPECT_EQ(listOf(ctx), (std::vector<SipDlgTrs*>{inv1, invIn, bye}));
  ctx->mTrsList.mDelete(inv1);
  ctx->mTrsList.mDelete(bye);
  EXPECT_EQ(listOf(ctx), (std::vector<SipDlgTrs*>{invIn}));
  ctx->mTrsList.mDelete(bye);  // not in the list: nothing happens
  EXPECT_EQ(listOf(ctx), (std::vector<SipDlgTrs*>{invIn}));
  const xui32 cells = mMgr->mTrsCellUId->mGetHoldEntryNum();
  ctx->mTrsList.mClean();
  EXPECT_EQ(ctx->mTrsList.mCount, 0u);
  EXPECT_EQ(mMgr->mTrsCellUId->mGetHoldEntryNum(), cells - 1) << "cleaning gives the cells back";
}

// Fault mended: the early dialogs of a forked INVITE share its record; each
// dialog's list keeps its own records around it, and the source's list is
// not cut by the copies.
TEST_F(SipDlgTrsTest, ForkedDialogsShareTheInviteRecord) {
  SipDlgCTX* first = orig();
  strcpy(first->mRemoteTag, "A");
  SipDlgTCtx* firstCtx = tctx(first);
  SipDlgTrs* invite = record(firstCtx, sipMethod_INVITE, 1, uTrue);
  SipDlgTrs* prack = record(firstCtx, sipMethod_PRACK, 2, uTrue);

  std::vector<SipDlgCTX*> copies;
  for (const char* tag : {"B", "C"}) {
    SipDlgCTX* copy = nullptr;
    ASSERT_EQ(mMgr->mCopyDlg(first, &copy, tag, uFalse), sipRtn_OK);
    copies.push_back(copy);
  }
  SipDlgTCtx* bCtx = tctx(copies[0]);
  SipDlgTCtx* cCtx = tctx(copies[1]);
  EXPECT_EQ(listOf(firstCtx), (std::vector<SipDlgTrs*>{invite, prack}));
  EXPECT_EQ(listOf(bCtx), (std::vector<SipDlgTrs*>{invite}));
  EXPECT_EQ(listOf(cCtx), (std::vector<SipDlgTrs*>{invite}));
  ASSERT_EQ(invite->mGetDlgNum(), 3u);
  EXPECT_EQ(invite->mGetDlgId(0), first->mDlgId);
  EXPECT_EQ(invite->mGetDlgId(1), copies[0]->mDlgId);
  EXPECT_EQ(invite->mGetDlgId(2), copies[1]->mDlgId);

  // A copy's own later records do not disturb the others' lists.
  SipDlgTrs* bPrack = record(bCtx, sipMethod_PRACK, 2, uTrue);
  EXPECT_EQ(listOf(bCtx), (std::vector<SipDlgTrs*>{invite, bPrack}));
  EXPECT_EQ(listOf(firstCtx), (std::vector<SipDlgTrs*>{invite, prack}));
  EXPECT_EQ(firstCtx->mFindTrs(sipMethod_PRACK, 2, uTrue), prack);
  EXPECT_EQ(bCtx->mFindTrs(sipMethod_PRACK, 2, uTrue), bPrack);
  // One dialog leaving the record leaves the others' lists as they were.
  bCtx->mTrsList.mDelete(invite);
  invite->mDlgList.mDelete(bCtx);
  EXPECT_EQ(listOf(bCtx), (std::vector<SipDlgTrs*>{bPrack}));
  EXPECT_EQ(listOf(firstCtx), (std::vector<SipDlgTrs*>{invite, prack}));
  EXPECT_EQ(listOf(cCtx), (std::vector<SipDlgTrs*>{invite}));
  EXPECT_EQ(invite->mGetDlgNum(), 2u);
  EXPECT_EQ(invite->mGetDlgId(1), copies[1]->mDlgId) << "later entries move down";
}

// Fault mended: a record lists at most five dialogs; a sixth copy is
// refused and leaves nothing behind, since it could never let the record go
// without ending the transaction under the five others.
TEST_F(SipDlgTrsTest, ASixthForkIsRefused) {
  mRows = 8;
  TearDown();
  SetUp();
  SipDlgCTX* first = orig();
  SipDlgTrs* invite = record(tctx(first), sipMethod_INVITE, 1, uTrue);
  for (const char* tag : {"B", "C", "D", "E"}) {
    SipDlgCTX* copy = nullptr;
    ASSERT_EQ(mMgr->mCopyDlg(first, &copy, tag, uFalse), sipRtn_OK);
  }
  ASSERT_EQ(invite->mGetDlgNum(), 5u);
  const xui32 rows = held(3);
  const xui32 contexts = mMgr->mTCtxUId->mGetHoldEntryNum();
  const xui32 cells = mMgr->mTrsCellUId->mGetHoldEntryNum();
  SipDlgCTX* sixth = nullptr;
  EXPECT_EQ(mMgr->mCopyDlg(first, &sixth, "F", uFalse), sipRtn_ResourceLimit);
  EXPECT_EQ(held(3), rows);
  EXPECT_EQ(mMgr->mTCtxUId->mGetHoldEntryNum(), contexts);
  EXPECT_EQ(mMgr->mTrsCellUId->mGetHoldEntryNum(), cells);
  EXPECT_EQ(invite->mGetDlgNum(), 5u);
  // The context list itself never takes a sixth entry.
  SipDlgTCtxList list;
  SipDlgTCtx ctxs[6];
  for (SipDlgTCtx& c : ctxs) list.mInsert(&c);
  EXPECT_EQ(list.mCount, 5u);
  EXPECT_EQ(list.mArray[4], &ctxs[4]);
  list.mDelete(&ctxs[5]);
  EXPECT_EQ(list.mCount, 5u);
  list.mDelete(&ctxs[0]);
  EXPECT_EQ(list.mCount, 4u);
  EXPECT_EQ(list.mArray[0], &ctxs[1]);
}

TEST_F(SipDlgTrsTest, EndingAContextGivesItsRowBack) {
  SipDlgCTX* row = orig();
  SipDlgTCtx* ctx = tctx(row);
  const xui32 id = ctx->mID;
  const xui32 contexts = mMgr->mTCtxUId->mGetHoldEntryNum();
  ctx->mTermAll();
  EXPECT_EQ(ctx->mID, 0u);
  EXPECT_EQ(ctx->mDlgId, 0u);
  EXPECT_EQ(mMgr->mTCtxUId->mGetHoldEntryNum(), contexts - 1);
  SipDlgTCtx* gone = nullptr;
  EXPECT_EQ(mMgr->mFindTCTX(id, &gone), sipRtn_NotExist);
  ctx->mClear100rel();  // safe when nothing runs
  EXPECT_EQ(ctx->m1xxMsg, 0u);
  EXPECT_EQ(ctx->m1xxTrs, nullptr);
}

// The context's copy of a reliable provisional response is its own: clearing
// deletes it.
TEST_F(SipDlgTrsTest, ClearingDeletesTheProvisionalCopy) {
  dlgtest::Msgs msgs;
  SipMsgId rsp = msgs.mDecode(dlgtest::sipText("SIP/2.0 183 Progress", dlgtest::core("a", "b", 1, "INVITE")));
  SipDlgTCtx* ctx = tctx(orig());
  xui32 before = 0;
  ASSERT_EQ(sipMsgGetHoldNum(&before, nullptr), sipRtn_OK);
  ASSERT_EQ(sipMsgCopy(rsp, &ctx->m1xxMsg), sipRtn_OK);
  ctx->m1xxTrs = record(ctx, sipMethod_INVITE, 1, uFalse);
  ctx->mClear100rel();
  xui32 after = 0;
  ASSERT_EQ(sipMsgGetHoldNum(&after, nullptr), sipRtn_OK);
  EXPECT_EQ(after, before);
  EXPECT_EQ(ctx->m1xxMsg, 0u);
  EXPECT_EQ(ctx->m1xxTrs, nullptr);
}

}  // namespace
