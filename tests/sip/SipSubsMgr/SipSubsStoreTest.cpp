// The subscription store on real segments: ids, finds, states, replication
// of row changes, groups, the attach of another process and the wait for a
// creator that never formats; the texts of the records.
#include <gtest/gtest.h>

#include <sys/time.h>

#include "SipSubsBsm.h"
#include "SipSubsStoreUtil.h"

namespace {

using dlgtest::Recorder;
using substest::StoreFixture;

// A row's id: cluster, instance, the creation second and the row; a row
// that another subscription took since refuses the old id.
TEST_F(StoreFixture, IdsAndFinds) {
  struct timeval before;
  gettimeofday(&before, nullptr);
  SipSubsCtx* a = nullptr;
  ASSERT_EQ(sipSubsGetCtx(5, 1, &a), uTrue);
  const SipSubsId id = a->subsId;
  EXPECT_EQ(sipSubsIdClust(id), 5u);
  EXPECT_EQ(sipSubsIdInst(id), 1u);
  EXPECT_GE(sipSubsIdUid(id), 1u);
  EXPECT_LE(sipSubsIdUid(id), mRows);
  const xui64 sec16 = (id >> 32) & 0xFFFF;
  EXPECT_TRUE(sec16 == (static_cast<xui64>(before.tv_sec) & 0xFFFF) ||
              sec16 == ((static_cast<xui64>(before.tv_sec) + 1) & 0xFFFF));
  EXPECT_EQ(a->clustId, 5u);
  EXPECT_EQ(sipSubsGetClustId(id), 5u);
  EXPECT_FALSE(sipSubsIsMultiId(id));

  SipSubsCtx* found = nullptr;
  ASSERT_EQ(sipSubsFindCtx(id, &found), uTrue);
  EXPECT_EQ(found, a);
  // The same row under another creation second: the old id is stale.
  const SipSubsId stale = id ^ (1ull << 32);
  EXPECT_EQ(sipSubsFindCtx(stale, &found), uFalse);
  // Unknown cluster, row out of range, id 0.
  EXPECT_EQ(sipSubsFindCtx(sipSubsMakeId(4, 1, 0, 1), &found), uFalse);
  EXPECT_EQ(sipSubsFindCtx(sipSubsMakeId(5, 1, 0, mRows + 1), &found), uFalse);
  EXPECT_EQ(sipSubsFindCtx(0, &found), uFalse);
  EXPECT_EQ(sipSubsGetCtx(4, 1, &found), uFalse);

  ASSERT_EQ(sipSubsRemoveCtx(id, uTrue), uTrue);
  EXPECT_EQ(a->subsId, 0u);
  EXPECT_EQ(sipSubsFindCtx(id, &found), uFalse);
  EXPECT_EQ(table()->mGetHoldEleNum(5), 0u);
}

// Initialisation and state changes.
TEST_F(StoreFixture, InitAndStates) {
  SipSubsCtx* s = make(sipSubsType_Subscriber, sipSubsState_Null);
  EXPECT_STREQ(s->evtId, "null");
  EXPECT_EQ(s->expires, 3600u);
  EXPECT_EQ(s->scParm.mMinSubsExpires, 90u);
  EXPECT_NE(s->timeInfo.initSubsTime.tv_sec, 0);
  SipSubsCtx* n = make(sipSubsType_Notifier, sipSubsState_Null, 3, "7");
  EXPECT_STREQ(n->evtId, "7");
  EXPECT_EQ(n->expires, 0u) << "a notifier's expires comes from its SUBSCRIBE";
  EXPECT_EQ(sipSubsInitCtx(n, sipSubsType_Notifier, 0, sipSubsState_Null, nullptr), uFalse);

  struct Case {
    SipSubsState to;
    bool terminating;
  } cases[] = {{sipSubsState_Subscribing, false}, {sipSubsState_Subscribed, false},
               {sipSubsState_Unsubscribing, true}, {sipSubsState_Rejected, true},
               {sipSubsState_Challenging, false}, {sipSubsState_Terminated, false}};
  for (const Case& c : cases) {
    s->flags.isTerminating = 0;
    sipSubsSetState(s, c.to);
    EXPECT_EQ(s->subsState, c.to);
    EXPECT_EQ(s->flags.isTerminating, c.terminating ? 1u : 0u) << STR_SipSubsState(c.to);
  }
  // An already terminating subscription stays so.
  s->flags.isTerminating = 1;
  sipSubsSetState(s, sipSubsState_Subscribed);
  EXPECT_EQ(s->flags.isTerminating, 1u);
}

// The table is registered for replication once; every row change reaches
// the replication client: taken (set), queued (update), removed (reset).
TEST_F(StoreFixture, RowChangesAreReplicated) {
  ASSERT_EQ(Recorder::sGet().mTables.size(), 1u);
  EXPECT_EQ(Recorder::sGet().mTables[0].mKey, mKey);
  EXPECT_EQ(Recorder::sGet().mTables[0].mSize, SubsShmUId::mGetRequiredSize(2, mRows));
  EXPECT_EQ(Recorder::sGet().mTables[0].mOffset, 0);
  Recorder::sGet().mChanges.clear();
  SipSubsCtx* r = make();
  const xui32 idx = sipSubsIdUid(r->subsId) - 1;
  ASSERT_EQ(sipSubsSyncCtx(r), uTrue);
  ASSERT_EQ(sipSubsRemoveCtx(r, uTrue), uTrue);
  EXPECT_EQ(Recorder::sGet().mOpsOf(3, idx), (std::vector<GenShmOp>{genShmOp_Set, genShmOp_Update, genShmOp_Reset}));
  for (const GenShmChgInfo& c : Recorder::sGet().mChanges) EXPECT_EQ(c.mTblId, 31u);
}

// The state machine queues a row after every event handled while it is
// Subscribed, when it enters Subscribed and when it leaves it; other states
// are not queued by it.
TEST_F(StoreFixture, DispatcherQueuesSubscribedRows) {
  dlgtest::Msgs msgs;
  auto ops = [&](const SipSubsCtx* r) { return Recorder::sGet().mOpsOf(3, sipSubsIdUid(r->subsId) - 1); };
  SipSubsBsmEvt evt;
  // Subscribing, an event handled there: not queued.
  SipSubsCtx* n = make(sipSubsType_Notifier, sipSubsState_Subscribing);
  Recorder::sGet().mChanges.clear();
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipEvt_TrsServerTimeOut;
  evt.method = sipMethod_SUBSCRIBE;
  sipSubsBSM(&evt, n);
  EXPECT_TRUE(ops(n).empty());
  EXPECT_EQ(substest::Rec::sGet().mNames(), (std::vector<std::string>{"ServerTrsTimeout"}));
  // Subscribed: every event.
  sipSubsSetState(n, sipSubsState_Subscribed);
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipSubsTimerEvt_Notify_await;
  sipSubsBSM(&evt, n);
  EXPECT_EQ(ops(n), (std::vector<GenShmOp>{genShmOp_Update}));

  // Entering Subscribed: a 200 to the subscriber's SUBSCRIBE.
  SipSubsCtx* s = make(sipSubsType_Subscriber, sipSubsState_Subscribing);
  Recorder::sGet().mChanges.clear();
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipEvt_Ok;
  evt.dlgId = s->dlgId;
  dlgtest::Lines lines = dlgtest::core("a", "b", 1, "SUBSCRIBE");
  lines.push_back("Expires: 1200");
  evt.msgId = msgs.mDecode(dlgtest::sipText("SIP/2.0 200 OK", lines));
  evt.method = sipMethod_SUBSCRIBE;
  evt.rspCls = sipRspCls_2xx;
  evt.rspCode = 200;
  sipSubsBSM(&evt, s);
  EXPECT_EQ(s->subsState, sipSubsState_Subscribed);
  EXPECT_EQ(s->expires, 1200u);
  EXPECT_EQ(ops(s), (std::vector<GenShmOp>{genShmOp_Update}));
  // Leaving it: a client transaction times out; queued, then removed.
  memset(&evt, 0, sizeof(evt));
  evt.evtId = sipEvt_TrsTimeOut;
  evt.method = sipMethod_SUBSCRIBE;
  const xui32 idx = sipSubsIdUid(s->subsId) - 1;
  sipSubsBSM(&evt, s);
  EXPECT_EQ(s->subsId, 0u);
  EXPECT_EQ(Recorder::sGet().mOpsOf(3, idx),
            (std::vector<GenShmOp>{genShmOp_Update, genShmOp_Update, genShmOp_Reset}));
}

// Groups: three members at most, a repeated member no change; the last
// member leaving reports the group empty; searches by event id and by
// CSeq; groups only for the first two clusters and at ids of the table.
TEST_F(StoreFixture, Groups) {
  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(sipSubsGetMultiSubsCtx(3, &g), uTrue);
  const SipSubsId gid = g->multiSubsId;
  EXPECT_TRUE(sipSubsIsMultiId(gid));
  EXPECT_EQ(sipSubsIdClust(gid), 3u);
  EXPECT_EQ(g->subsCnt, 0u);
  SipSubsCtx* a = make(sipSubsType_Notifier, sipSubsState_Subscribed, 3, nullptr);
  SipSubsCtx* b = make(sipSubsType_Notifier, sipSubsState_Subscribed, 3, "2");
  SipSubsCtx* c = make(sipSubsType_Notifier, sipSubsState_Subscribed, 3, "3");
  a->cseq = 10, b->cseq = 11, c->cseq = 12;
  a->subsCSeq = 5, b->subsCSeq = 6, c->subsCSeq = 7;
  for (SipSubsCtx* m : {a, b, c}) {
    ASSERT_EQ(sipSubsUpdateMultiSubsCtxAddSubs(g, m->subsId), uTrue);
    m->multiSubsId = gid;
  }
  EXPECT_EQ(sipSubsUpdateMultiSubsCtxAddSubs(g, b->subsId), uTrue);
  EXPECT_EQ(g->subsCnt, 3u);
  SipSubsCtx* d = make(sipSubsType_Notifier, sipSubsState_Subscribed, 3, "4");
  EXPECT_EQ(sipSubsUpdateMultiSubsCtxAddSubs(g, d->subsId), uFalse);
  EXPECT_EQ(g->subsCnt, 3u);

  SipSubsCtx* found = nullptr;
  ASSERT_EQ(sipSubsFindCtx(gid, "null", &found), uTrue);
  EXPECT_EQ(found, a);
  ASSERT_EQ(sipSubsFindCtx(gid, "3", &found), uTrue);
  EXPECT_EQ(found, c);
  EXPECT_EQ(sipSubsFindCtx(gid, "5", &found), uFalse);
  ASSERT_EQ(sipSubsFindCtx(gid, sipMethod_NOTIFY, 11, &found), uTrue);
  EXPECT_EQ(found, b);
  ASSERT_EQ(sipSubsFindCtx(gid, sipMethod_SUBSCRIBE, 7, &found), uTrue);
  EXPECT_EQ(found, c);
  EXPECT_EQ(sipSubsFindCtx(gid, sipMethod_NOTIFY, 7, &found), uFalse);
  EXPECT_EQ(sipSubsFindCtx(gid, sipMethod_INFO, 10, &found), uFalse);

  Boolean removed = uTrue;
  EXPECT_EQ(sipSubsUpdateMultiSubsCtxDelSubs(g, d->subsId, &removed), uFalse);
  EXPECT_EQ(removed, uFalse);
  ASSERT_EQ(sipSubsUpdateMultiSubsCtxDelSubs(g, a->subsId, &removed), uTrue);
  EXPECT_EQ(removed, uFalse);
  ASSERT_EQ(sipSubsUpdateMultiSubsCtxDelSubs(g, c->subsId, &removed), uTrue);
  EXPECT_EQ(removed, uFalse);
  ASSERT_EQ(sipSubsUpdateMultiSubsCtxDelSubs(g, b->subsId, &removed), uTrue);
  EXPECT_EQ(removed, uTrue);
  EXPECT_EQ(g->subsCnt, 0u);
  EXPECT_EQ(sipSubsFindCtx(gid, "null", &found), uFalse);
  ASSERT_EQ(sipSubsRemoveMultiSubsCtx(g), uTrue);
  EXPECT_EQ(sipSubsFindMultiSubsCtx(gid, &g), uFalse);

  // A group of a cluster without a group table is never found.
  SipMultiSubsCtx* none = nullptr;
  EXPECT_EQ(sipSubsGetMultiSubsCtx(4, &none), uFalse);
  EXPECT_EQ(sipSubsFindMultiSubsCtx(sipSubsMakeId(4, SIP_SUBS_MULTI_INST_ID, 0, 1), &none), uFalse);
}

// Removing members: the group goes with its last member.
TEST_F(StoreFixture, RemovingTheLastMemberFreesTheGroup) {
  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(sipSubsGetMultiSubsCtx(5, &g), uTrue);
  const SipSubsId gid = g->multiSubsId;
  SipSubsCtx* a = make(sipSubsType_Notifier, sipSubsState_Subscribed, 5, "1");
  SipSubsCtx* b = make(sipSubsType_Notifier, sipSubsState_Subscribed, 5, "2");
  for (SipSubsCtx* m : {a, b}) {
    ASSERT_EQ(sipSubsUpdateMultiSubsCtxAddSubs(g, m->subsId), uTrue);
    m->multiSubsId = gid;
  }
  ASSERT_EQ(sipSubsRemoveCtx(a, uTrue), uTrue);
  ASSERT_EQ(sipSubsFindMultiSubsCtx(gid, &g), uTrue);
  EXPECT_EQ(g->subsCnt, 1u);
  ASSERT_EQ(sipSubsRemoveCtxNoDlgUnbind(b, uTrue), uTrue);
  EXPECT_EQ(sipSubsFindMultiSubsCtx(gid, &g), uFalse);
  EXPECT_EQ(mEntity->mSubsDataMgr->mSubsCtxMgr->mMultiSubsCtxUId[1]->mGetHoldEntryNum(), 0u);
}

// Stored groups (a takeover puts them back at their old ids): the table
// grows to reach an id, but an id no group of this capacity can have is
// refused rather than grown to.
TEST_F(StoreFixture, StoredGroupIdsWithinTheCapacityOnly) {
  MultiSubsUId* t = mEntity->mSubsDataMgr->mSubsCtxMgr->mMultiSubsCtxUId[0];
  ASSERT_EQ(t->mMaxBucketNum, 10u);
  SipMultiSubsCtx rec;
  memset(&rec, 0, sizeof(rec));
  struct Case {
    xi32 uid;
    bool ok;
  } cases[] = {{1, true}, {25, true}, {static_cast<xi32>(mRows), true}, {0, false}, {-3, false},
               {static_cast<xi32>(mRows) + 1, false}, {0x7FFFFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid);
    rec.multiSubsId = sipSubsMakeId(3, SIP_SUBS_MULTI_INST_ID, 0, static_cast<xui32>(c.uid));
    EXPECT_EQ(sipSubsSetMultiSubsCtx(3, c.uid, &rec), c.ok ? uTrue : uFalse);
  }
  EXPECT_GE(t->mMaxBucketNum, 30u);
  EXPECT_LE(t->mMaxBucketNum, 40u);
  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(sipSubsFindMultiSubsCtx(sipSubsMakeId(3, SIP_SUBS_MULTI_INST_ID, 0, 25), &g), uTrue);
}

// Another process attaches to the formatted table and its rows are seen
// here.
TEST_F(StoreFixture, AnotherProcessWritesRowsSeenHere) {
  shmtest::Pipe toParent;
  shmtest::Children kids;
  const SipCapaInfo readerCapa = substest::subsCapa(mKey, mRows, uFalse, 2);
  const pid_t pid = kids.mFork([&]() {
    SipSubsEntity* e = new SipSubsEntity();
    e->mInstId = 2;
    e->mScParm = substest::defaultParm();
    e->mSubsDataMgr = new SipSubsDataMgr();
    SipSubsId id = 0;
    if (e->mSubsDataMgr->mInitialize(&readerCapa) == uTrue) {
      SipSubsCtx* r = nullptr;
      if (sipSubsGetCtx(5, 2, &r) == uTrue &&
          sipSubsInitCtx(r, sipSubsType_Subscriber, 0x0500000200000001ull, sipSubsState_Subscribed, nullptr) == uTrue)
        id = r->subsId;
    }
    toParent.mSend(&id, sizeof(id));
    return id != 0 ? 0 : 1;
  });
  ASSERT_GT(pid, 0);
  // Only the child writes: a child that fails ends the read.
  close(toParent.mFd[1]);
  toParent.mFd[1] = -1;
  SipSubsId id = 0;
  ASSERT_TRUE(toParent.mRecv(&id, sizeof(id)));
  EXPECT_EQ(kids.mWait(pid), 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(sipSubsIdInst(id), 2u);
  SipSubsCtx* r = nullptr;
  ASSERT_EQ(sipSubsFindCtx(id, &r), uTrue);
  EXPECT_EQ(r->instId, 2u);
  EXPECT_EQ(r->subsState, sipSubsState_Subscribed);
  EXPECT_EQ(table()->mGetHoldEleNum(5), 1u);
}

// An opener whose creator made the segment but never formats the table
// gives up after its retests.
TEST_F(StoreFixture, ReaderGivesUpWithoutTheCreatorsFormat) {
  shmtest::KeyGuard keys;
  const key_t key = keys.mNew();
  UShmHandler creator;
  ASSERT_EQ(creator.mOpen(key, SubsShmUId::mGetRequiredSize(2, 4), uTrue), uTrue);
  SipSubsCtxMgr::sPollCnt = 3;
  SipSubsCtxMgr::sPollMsec = 10;
  shmtest::LogCapture log;
  g_logLev |= L_MAJ;
  g_procMask = LIBPS;
  SipSubsCtxMgr reader;
  SipCapaInfo c = substest::subsCapa(key, 4, uFalse);
  // More clusters than the record holds are cut to what it holds, never
  // read past it (the entity refuses such a start before it gets here).
  c.mClustNum = 3;
  ASSERT_EQ(reader.mInit(&c), uTrue);
  EXPECT_EQ(reader.mClustCnt, 2u);
  EXPECT_EQ(reader.mClustIds[1], 5u);
  EXPECT_EQ(reader.mOpen(uFalse, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("<SipSubsCtxMgr::mOpenSubsShmUId> polling timeout. err(<mChkInitCompleted> mInit is NOT Completed)"));
  EXPECT_EQ(reader.mSubsShmUId, nullptr);
  creator.mClose();
}

// Texts of the records and events.
TEST(SipSubsTextTest, EnumAndRecordTexts) {
  EXPECT_STREQ(STR_SipSubsBsmEvt(sipSubsCmdEvt_ReqAuth), "sipSubsCmdEvt_ReqAuth");
  EXPECT_STREQ(STR_SipSubsBsmEvt(0x31000009), "unknown_SipSubsCdmEvt");
  EXPECT_STREQ(STR_SipSubsBsmEvt(sipSubsTimerEvt_Notify_await), "sipSubsTimerEvt_Notify_await");
  EXPECT_STREQ(STR_SipSubsBsmEvt(0x32000006), "unknown_SipSubsTimerEvt");
  EXPECT_STREQ(STR_SipSubsBsmEvt(sipEvt_TrsServerTimeOut), "sipEvt_TrsServerTimeOut");
  EXPECT_STREQ(STR_SipSubsBsmEvt(25), "unknown_SipEvt");
  EXPECT_STREQ(STR_SipSubsStateVal(4), "unknown_SipSubsStateVal");
  EXPECT_STREQ(STR_SipSubsType(2), "unknown_SipSubsType");
  EXPECT_STREQ(STR_SipSubsEvtId(sipSubsEvtId_Subscribed), "sipSubsEvtId_Subscribed");
  EXPECT_STREQ(STR_SipSubsEvtId(sipSubsEvtId_Max), "unknown_SipSubsEvtId");
  EXPECT_STREQ(STR_SipSubsUnsubsRsn(sipSubsUnsubsRsn_DialogDestroyed), "sipSubsUnsubsRsn_DialogDestroyed");
  EXPECT_STREQ(STR_SipSubsEventRsnVal(7), "unknown_SipSubsEventRsnVal");
  EXPECT_STREQ(STR_SipSubsState(sipSubsState_Terminated), "sipSubsState_Terminated");

  SipSubsTimer t = {{1, 2, 3, 4, 0x1f}};
  EXPECT_STREQ(STR_SipSubsTimer(&t),
               "sipSubsTimerId_Subs_refresh:0x1 sipSubsTimerId_Refresh_await:0x2 sipSubsTimerId_Term_await:0x3 "
               "sipSubsTimerId_Auth_await:0x4 unknown_SipSubsTimerId:0x1f ");
  SipSubsParm p = substest::defaultParm();
  EXPECT_STREQ(STR_SipSubsParm(&p),
               "mDefaultSubsExpires(3600) mMinSubsExpires(90) mMaxSubsExpires(7200)mApplyExpiresOfMsg(F) "
               "mSendTrying2SUBSCRIBE(F) mMaxAuthCnt(3)");
  SipSubsInfo info;
  memset(&info, 0, sizeof(info));
  const std::string text = STR_SipSubsInfo(&info);
  EXPECT_NE(text.find("\n\tmInitSubsTime(-) \n\tmLastSubsTime(-) \n\tmExpireTime(-) "), std::string::npos);
  EXPECT_NE(text.find("mRouteSetNum(0) "), std::string::npos);
  EXPECT_STREQ(STR_SipSubsInfo(nullptr), "");
  // A row written elsewhere is printed within its fields' widths.
  SipSubsCtx c;
  memset(&c, 'x', sizeof(c));
  c.subsType = sipSubsType_Notifier;
  EXPECT_NE(std::string(STR_SipSubsCtx(&c)).find("event(xxxxxxxxxxxxxxxxxxxx) evtId("), std::string::npos);
}

}  // namespace
