// A cluster's subscriptions taken over from the process that was active: a
// forked child plays the old active and writes rows into the shared table;
// this process loads them, has the dialogs confirm them (the dialog layer's
// NeedSync events, raised here as its resynchronisation raises them),
// synchronises, and goes standby again.
#include <gtest/gtest.h>

#include <sys/shm.h>
#include <sys/time.h>

#include <algorithm>
#include <map>

#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

// What the old active left of one subscription.
struct OldRow {
  const char* name;
  xui32 inst;
  SipSubsType type;
  SipSubsState state;
  xui32 expires;
  time_t expireIn;  // expireTime relative to now (s); 0: unknown
  bool grouped;     // member of the group
  bool confirmed;   // its dialog is still known
};

class TakeoverTest : public SubsFixture {
 protected:
  TakeoverTest() { mSubsRows = 12; }
  // Writes the rows as another process of the site would, and returns their
  // ids by name.
  std::map<std::string, SipSubsId> oldActive(const std::vector<OldRow>& rows, SipSubsId group) {
    shmtest::Pipe toParent;
    shmtest::Children kids;
    SipCapaInfo capa = mE->mCapaInfo;
    capa.mCreateShm = uFalse;
    const pid_t pid = kids.mFork([&]() {
      SipSubsEntity* e = new SipSubsEntity();
      e->mScParm = substest::defaultParm();
      e->mSubsDataMgr = new SipSubsDataMgr();
      if (e->mSubsDataMgr->mInitialize(&capa) != uTrue) return 1;
      struct timeval now;
      gettimeofday(&now, nullptr);
      xui32 n = 0;
      for (const OldRow& o : rows) {
        SipSubsCtx* r = nullptr;
        if (sipSubsGetCtx(1, o.inst, &r) != uTrue) return 2;
        e->mInstId = static_cast<uint8_t>(o.inst);
        if (sipSubsInitCtx(r, o.type, 0x0100000100000100ull + ++n, o.state, nullptr) != uTrue) return 3;
        strcpy(r->event, "reg");
        r->expires = o.expires;
        r->timeInfo.expireTime.tv_sec = o.expireIn == 0 ? 0 : now.tv_sec + o.expireIn;
        r->multiSubsId = o.grouped ? group : 0;
        // Timer ids of the old active mean nothing here.
        for (xui32 t = 0; t < sipSubsTimerId_Max; ++t) r->timer.tmVal[t] = 0x7777700u + t;
        toParent.mSend(&r->subsId, sizeof(r->subsId));
      }
      return 0;
    });
    // Only the child writes: a child that fails ends the reads.
    close(toParent.mFd[1]);
    toParent.mFd[1] = -1;
    std::map<std::string, SipSubsId> ids;
    for (const OldRow& o : rows) {
      SipSubsId id = 0;
      EXPECT_TRUE(toParent.mRecv(&id, sizeof(id)));
      ids[o.name] = id;
    }
    EXPECT_EQ(kids.mWait(pid), 0);
    return ids;
  }
  // What the dialog layer's resynchronisation raises for one dialog.
  void needSync(SipDlgId dlgId, SipSubsId bound) {
    sipSubsHandleDlgEvt(mE, dlgId, sipDlgEvent_NeedSync, ueTp(), reinterpret_cast<void*>(static_cast<uintptr_t>(bound)),
                        nullptr, nullptr);
  }
};

// Only the rows of this instance that were Subscribed, whose dialog is
// confirmed and whose Expires is not 0 survive; their timers restart from
// the replicated times, the user hears NeedSync for each, the groups come
// back at their old ids; rows of other instances are never touched.
TEST_F(TakeoverTest, OnlyStableConfirmedRowsSurvive) {
  const SipSubsId group = sipSubsMakeId(1, SIP_SUBS_MULTI_INST_ID, 4242, 3);
  const std::vector<OldRow> rows = {
      {"sub3600", 1, sipSubsType_Subscriber, sipSubsState_Subscribed, 3600, 3000, false, true},
      {"sub100", 1, sipSubsType_Subscriber, sipSubsState_Subscribed, 100, 90, false, true},
      {"ntfyAhead", 1, sipSubsType_Notifier, sipSubsState_Subscribed, 600, 100, false, true},
      {"ntfyOverdue", 1, sipSubsType_Notifier, sipSubsState_Subscribed, 600, -20, false, true},
      {"subscribing", 1, sipSubsType_Subscriber, sipSubsState_Subscribing, 3600, 0, false, true},
      {"unconfirmed", 1, sipSubsType_Notifier, sipSubsState_Subscribed, 600, 500, false, false},
      {"zeroExpires", 1, sipSubsType_Subscriber, sipSubsState_Subscribed, 0, 0, false, true},
      {"otherInst", 2, sipSubsType_Notifier, sipSubsState_Subscribing, 600, 0, false, false},
      {"member1", 1, sipSubsType_Notifier, sipSubsState_Subscribed, 600, 400, true, true},
      {"member2", 1, sipSubsType_Notifier, sipSubsState_Subscribed, 600, 400, true, true},
  };
  std::map<std::string, SipSubsId> id = oldActive(rows, group);
  ASSERT_EQ(rowsHeld(), rows.size());

  ASSERT_EQ(sipSubsLoadData(1), sipRtn_OK);
  EXPECT_EQ(row(id["subscribing"]), nullptr) << "not Subscribed: removed";
  ASSERT_NE(row(id["otherInst"]), nullptr);
  EXPECT_EQ(row(id["otherInst"])->flags.needSyncWithDlg, 0u);
  for (const char* n : {"sub3600", "unconfirmed", "member1"}) EXPECT_EQ(row(id[n])->flags.needSyncWithDlg, 1u) << n;

  // The dialog layer confirms the dialogs it still knows; the group's dialog
  // carries the group id.
  for (const OldRow& o : rows) {
    if (!o.confirmed || o.inst != 1 || row(id[o.name]) == nullptr) continue;
    needSync(row(id[o.name])->dlgId, o.grouped ? group : id[o.name]);
  }
  EXPECT_EQ(row(id["sub3600"])->flags.needSyncWithDlg, 0u);
  EXPECT_EQ(row(id["unconfirmed"])->flags.needSyncWithDlg, 1u);

  Rec::sGet().mEvents.clear();
  struct timeval now;
  gettimeofday(&now, nullptr);
  ASSERT_EQ(sipSubsSyncWithUser(1), sipRtn_OK);
  std::vector<SipSubsId> told;
  for (const substest::Up& u : Rec::sGet().mEvents) {
    EXPECT_EQ(u.mEvt.evtId, sipSubsEvtId_NeedSync);
    EXPECT_EQ(u.mMsgId, 0u);
    told.push_back(u.mId);
  }
  std::sort(told.begin(), told.end());
  std::vector<SipSubsId> kept = {id["sub3600"], id["sub100"], id["ntfyAhead"], id["ntfyOverdue"], id["member1"],
                                 id["member2"]};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(told, kept);
  EXPECT_EQ(row(id["unconfirmed"]), nullptr);
  EXPECT_EQ(row(id["zeroExpires"]), nullptr);
  ASSERT_NE(row(id["otherInst"]), nullptr);
  EXPECT_EQ(row(id["otherInst"])->timer.tmVal[0], 0x7777700u) << "another instance's row untouched";
  EXPECT_EQ(rowsHeld(), 7u);

  EXPECT_EQ(substest::timerMs(row(id["sub3600"])->timer.tmVal[sipSubsTimerId_Subs_refresh]), 2400000);
  EXPECT_EQ(substest::timerMs(row(id["sub100"])->timer.tmVal[sipSubsTimerId_Subs_refresh]), 66000);
  EXPECT_NEAR(static_cast<double>(row(id["sub3600"])->timeInfo.expireTime.tv_sec - now.tv_sec), 3600.0, 1.0);
  const long long ahead = substest::timerMs(row(id["ntfyAhead"])->timer.tmVal[sipSubsTimerId_Refresh_await]);
  EXPECT_TRUE(ahead == 103000 || ahead == 102000) << ahead;
  EXPECT_EQ(substest::timerMs(row(id["ntfyOverdue"])->timer.tmVal[sipSubsTimerId_Refresh_await]),
            static_cast<long long>(id["ntfyOverdue"] % 10 + 3) * 1000);

  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(sipSubsFindMultiSubsCtx(group, &g), uTrue);
  EXPECT_EQ(g->multiSubsId, group);
  EXPECT_EQ(g->subsCnt, 2u);
  SipSubsCtx* m = nullptr;
  ASSERT_EQ(sipSubsFindCtx(group, "null", &m), uTrue);

  // Standby again: every timer of the instance's rows stops; rows stay.
  ASSERT_EQ(sipSubsClearData(1), sipRtn_OK);
  for (SipSubsId k : kept) {
    for (xui32 t = 0; t < sipSubsTimerId_Max; ++t) EXPECT_EQ(substest::timerMs(row(k)->timer.tmVal[t]), -1);
  }
  EXPECT_EQ(rowsHeld(), 7u);

  // The segment both processes shared goes with its creator's manager.
  ASSERT_EQ(sipSubsMgrTerm(), sipRtn_OK);
  EXPECT_LT(shmget(mE->mCapaInfo.mSubsShmKey, 0, 0), 0);
}

// A cluster that is already active loads nothing but still synchronises;
// a group id outside the table is not rebuilt; unknown clusters are
// refused.
TEST_F(TakeoverTest, ActiveClusterAndBadGroupIds) {
  const SipSubsId badGroup = sipSubsMakeId(1, SIP_SUBS_MULTI_INST_ID, 1, 0x7FFFFFFF);
  std::map<std::string, SipSubsId> id =
      oldActive({{"subscribing", 1, sipSubsType_Subscriber, sipSubsState_Subscribing, 3600, 0, false, true},
                 {"member", 1, sipSubsType_Notifier, sipSubsState_Subscribed, 600, 100, true, true}},
                badGroup);
  ASSERT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Active), sipRtn_OK);
  ASSERT_EQ(sipSubsLoadData(1), sipRtn_OK);
  ASSERT_NE(row(id["subscribing"]), nullptr) << "nothing loaded";
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(sipSubsSyncWithUser(1), sipRtn_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"NeedSync"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, id["member"]);
  ASSERT_NE(row(id["subscribing"]), nullptr) << "only Subscribed rows are taken over";
  EXPECT_EQ(row(id["subscribing"])->timer.tmVal[0], 0x7777700u);
  MultiSubsUId* t = SipSubsEntity::sInstance->mSubsDataMgr->mSubsCtxMgr->mMultiSubsCtxUId[0];
  EXPECT_EQ(t->mGetHoldEntryNum(), 0u);
  EXPECT_LT(t->mMaxBucketNum, 1000u) << "the table did not grow to the replicated index";

  EXPECT_EQ(sipSubsLoadData(9), sipRtn_InternalErr);
  EXPECT_EQ(sipSubsSyncWithUser(9), sipRtn_InternalErr);
  EXPECT_EQ(sipSubsClearData(9), sipRtn_InternalErr);
}

// NeedSync of a dialog whose value names a row on another dialog, or no
// row: the usage of that dialog is given up.
TEST_F(TakeoverTest, NeedSyncOfForeignOrMissingRows) {
  const SipSubsId id = create("needsync@pc");
  const SipDlgId own = row(id)->dlgId;
  row(id)->flags.needSyncWithDlg = 1;
  needSync(own, id);
  EXPECT_EQ(row(id)->flags.needSyncWithDlg, 0u);
  EXPECT_EQ(dialogs(), 1u);
  // Another dialog claiming the row: the row goes, and so does the claim.
  const SipSubsId other = create("needsync-2@pc");
  const SipDlgId otherDlg = row(other)->dlgId;
  needSync(otherDlg, id);
  EXPECT_EQ(row(id), nullptr);
  EXPECT_NE(row(other), nullptr);
  EXPECT_EQ(dialogs(), 1u) << "the claiming dialog lost its only usage";
  // A value naming no row: its dialog gives the usage up too.
  needSync(own, id);
  EXPECT_EQ(dialogs(), 0u);
}

}  // namespace
