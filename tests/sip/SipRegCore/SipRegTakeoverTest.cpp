// Switch-over of a cluster: rows as replication left them are loaded,
// cleaned and re-indexed, their refresh timers restarted and the user told;
// going standby only stops timers.
#include <sys/time.h>

#include <algorithm>

#include "SipRegTestUtil.h"

using namespace regt;

namespace {

// The AOR that every row in these tests is written under, and the key that sAorIds looks up in the
// AOR hash.
const char* const kAor = "sip:alice@ims.example.net";

// SetUp starts a core with room for 100 bindings, so that each row pushed below finds a slot.
class RegTakeover : public RegCoreTest {
 public:
  void SetUp() override {
    RegCoreTest::SetUp();
    CoreOpt opt;
    opt.mMaxBind = 100;
    mStart(opt);
  }
  // A row as the replication client writes it on the standby.
  SipRegBindId mRow(xui32 uid, uint8_t inst, SipRegBindState state, const char* contact, long initSec = 1000,
                    xui32 expires = 600) {
    // The row is zeroed first so that every string left unset is empty and every flag left unset
    // is clear before the push.
    SipRegBkpBinding k;
    memset(&k, 0, sizeof(k));
    // The bind id combines cluster 1, the instance, the creation second and the uid, so rows with
    // instance 2 count as another instance's bindings.
    k.mBindId = sipRegMakeBindId(1, inst, static_cast<xui32>(initSec), uid);
    snprintf(k.mAor, sizeof(k.mAor), "%s", kAor);
    snprintf(k.mCanContact, sizeof(k.mCanContact), "%s", contact);
    snprintf(k.mContact, sizeof(k.mContact), "<%s>", contact);
    snprintf(k.mSipCallId, sizeof(k.mSipCallId), "cid-%u", uid);
    k.mBindState = state;
    k.mExpires = expires;
    k.mTimeInfo.initRegiTime.tv_sec = initSec;
    // Both flags are set so the tests can check whether loading clears them for rows of this
    // instance.
    k.mFlags.isSameUERegistering = 1;
    k.mFlags.isChallengingInRegistered = 1;
    EXPECT_EQ(sipRegPushBinding(1, &k), sipRtn_OK);
    // What the copy cannot carry is set here, as the old node left it.
    SipRegBindCtx* b = sCtx(k.mBindId);
    // A null context means the push made no binding; the id is still returned, and later lookups
    // of it fail.
    if (b != nullptr) b->reqTrsId = 0x99;
    return k.mBindId;
  }
  // The ids stored under the AOR's hash entry of cluster 1, with free (zero) slots skipped; an
  // empty vector when the AOR has no entry.
  static std::vector<SipRegBindId> sAorIds(const char* aor) {
    std::vector<SipRegBindId> out;
    SipRegAor2Bind* v = nullptr;
    if (sipRegGetAor2Bind(aor, 1, &v) == uTrue)
      for (SipRegBindId id : v->mBindList)
        if (id != 0) out.push_back(id);
    return out;
  }
  // The ids of the NeedSync events, in the order the core raised them.
  static std::vector<SipRegBindId> sNeedSync() {
    std::vector<SipRegBindId> out;
    for (const UpEvt& e : events())
      if (e.mEvt == sipRegBindEvt_NeedSync) out.push_back(e.mId);
    return out;
  }
};

TEST_F(RegTakeover, StableBindingsOfThisInstanceAreKeptAndReindexed) {
  const SipRegBindId reg = mRow(3, 1, sipRegBindState_Registered, "sip:alice@192.0.2.7:5070");
  const SipRegBindId dereg = mRow(4, 1, sipRegBindState_Deregistered, "sip:alice@192.0.2.8:5070");
  // A Challenging row is mid-transaction, so the load drops it.
  const SipRegBindId unstable = mRow(5, 1, sipRegBindState_Challenging, "sip:alice@192.0.2.9:5070");
  // Instance 2: this core does not own this binding.
  const SipRegBindId foreign = mRow(6, 2, sipRegBindState_Registered, "sip:alice@192.0.2.10:5070");
  SipRegBindCtx* r = sCtx(reg);
  // The prid and the second associated URI give sync two more hashes to fill: the prid hash and
  // the hash entry for the tel URI.
  r->flags.usePrid = 1;
  snprintf(r->prid, sizeof(r->prid), "alice@ims");
  r->assocUriList.mAssocUriCnt = 2;
  snprintf(r->assocUriList.mAssocUriList[0], sizeof(r->assocUriList.mAssocUriList[0]), "%s", kAor);
  snprintf(r->assocUriList.mAssocUriList[1], sizeof(r->assocUriList.mAssocUriList[1]), "tel:+10001");
  // The hashes are not replicated: what they hold is anybody's guess.
  const SipRegBindId stale = sipRegMakeBindId(1, 1, 9, 77);
  ASSERT_EQ(sipRegInsertAorHash(stale, kAor, 1), uTrue);
  ASSERT_EQ(sipRegInsertAorHash(foreign, kAor, 1), uTrue);
  ASSERT_EQ(sipRegInsertAorHash(stale, "sip:only-mine@ims.example.net", 1), uTrue);

  // Loading removes this instance's ids from the AOR hash entries and deletes any entry left
  // empty, but it keeps the foreign id. Nothing is reported upward yet.
  ASSERT_EQ(sipRegLoadData(1), sipRtn_OK);
  EXPECT_EQ(sCtx(unstable), nullptr);
  for (SipRegBindId id : {reg, dereg}) {
    SipRegBindCtx* b = sCtx(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->reqTrsId, 0u);
    EXPECT_EQ(b->flags.isSameUERegistering, 0u);
    EXPECT_EQ(b->flags.isChallengingInRegistered, 0u);
  }
  // Another instance's binding is not touched.
  EXPECT_EQ(sCtx(foreign)->reqTrsId, 0x99u);
  EXPECT_EQ(sCtx(foreign)->flags.isSameUERegistering, 1u);
  EXPECT_EQ(sAorIds(kAor), std::vector<SipRegBindId>{foreign});
  EXPECT_TRUE(sAorIds("sip:only-mine@ims.example.net").empty());  // the empty entry went
  EXPECT_TRUE(sNeedSync().empty());

  // Sync puts this instance's bindings back into the hashes, reports NeedSync for each one in walk
  // order, and arms a refresh timer only for the Registered binding.
  ASSERT_EQ(sipRegSyncWithUser(1), sipRtn_OK);
  std::vector<SipRegBindId> aorIds = sAorIds(kAor);
  std::sort(aorIds.begin(), aorIds.end());
  std::vector<SipRegBindId> want = {reg, dereg, foreign};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(aorIds, want);
  EXPECT_EQ(sAorIds("tel:+10001"), std::vector<SipRegBindId>{reg});
  SipRegPrid2Bind found;
  ASSERT_EQ(sipRegFindBindingByPrid("alice@ims", 1, &found), sipRtn_OK);
  EXPECT_EQ(found.mBindCnt, 1);
  EXPECT_EQ(sNeedSync(), (std::vector<SipRegBindId>{reg, dereg}));
  EXPECT_NE(r->refresh_await_timer, 0u);
  EXPECT_EQ(sCtx(dereg)->refresh_await_timer, 0u);
  // Row 3: 600 - 3 + 3 seconds from the walk.
  struct timeval now;
  gettimeofday(&now, nullptr);
  // A tolerance of one second covers a clock tick between the sync and this reading.
  EXPECT_NEAR(static_cast<double>(r->timeInfo.expireTime.tv_sec), static_cast<double>(now.tv_sec + 600), 1.0);
}

// Refresh timers of taken-over bindings are spread by their row.
TEST_F(RegTakeover, RowNinetyFiveWithoutExpiryRefreshesAfter88Seconds) {
  // A row written with expiry 0 takes 90 seconds as its expiry on sync. For row 95 its timer fires
  // after 88 seconds, which the two advances below bracket between 87.9 and 88.2 seconds.
  const SipRegBindId id = mRow(95, 1, sipRegBindState_Registered, "sip:alice@192.0.2.7:5070", 1000, 0);
  ASSERT_EQ(sipRegLoadData(1), sipRtn_OK);
  ASSERT_EQ(sipRegSyncWithUser(1), sipRtn_OK);
  EXPECT_EQ(sCtx(id)->expires, 90u);
  events().clear();
  sipHarnessAdvanceMs(87900);
  EXPECT_TRUE(events().empty());
  sipHarnessAdvanceMs(300);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].mId, id);
  // When the refresh wait ends without a refresh, the binding is reported as Deregistered.
  EXPECT_EQ(events()[0].mEvt, sipRegBindEvt_Deregistered);
}

// Two rows of one contact: the one created in the later second stays; in
// the same second the one met later in the walk.
TEST_F(RegTakeover, DuplicateContactsKeepTheLaterBinding) {
  const struct {
    long mFirstSec, mSecondSec;
    bool mFirstStays;
  } cases[] = {{1000, 2000, false}, {3000, 2000, true}, {2000, 2000, false}};
  xui32 uid = 10;
  for (const auto& c : cases) {
    const SipRegBindId first = mRow(uid, 1, sipRegBindState_Registered, "sip:alice@192.0.2.7:5070", c.mFirstSec);
    const SipRegBindId second = mRow(uid + 1, 1, sipRegBindState_Registered, "sip:alice@192.0.2.7:5070", c.mSecondSec);
    // The uid advances by two so that each case's ids differ from those of earlier cases.
    uid += 2;
    ASSERT_EQ(sipRegLoadData(1), sipRtn_OK);
    ASSERT_EQ(sipRegSyncWithUser(1), sipRtn_OK);
    const SipRegBindId keep = c.mFirstStays ? first : second;
    const SipRegBindId gone = c.mFirstStays ? second : first;
    EXPECT_NE(sCtx(keep), nullptr) << c.mFirstSec << "/" << c.mSecondSec;
    EXPECT_EQ(sCtx(gone), nullptr) << c.mFirstSec << "/" << c.mSecondSec;
    EXPECT_EQ(sAorIds(kAor), std::vector<SipRegBindId>{keep});
    // Removing the kept binding leaves no binding of the AOR, so the next case starts empty.
    ASSERT_EQ(sipRegRemoveBinding(keep), sipRtn_OK);
  }
}

TEST_F(RegTakeover, AnActiveClusterIsNotLoadedAgain) {
  // The row is Registering, so a standby load would drop it as unstable.
  const SipRegBindId unstable = mRow(5, 1, sipRegBindState_Registering, "sip:alice@192.0.2.9:5070");
  ASSERT_EQ(sipSetHaStatus(mEntity, 1, sipHaStatus_Active), sipRtn_OK);
  ASSERT_EQ(sipRegLoadData(1), sipRtn_OK);
  // The row survives: loading a cluster that is already active changes nothing and still returns
  // OK.
  EXPECT_NE(sCtx(unstable), nullptr);
  EXPECT_EQ(sipRegLoadData(2), sipRtn_InternalErr);  // not this core's cluster
  EXPECT_EQ(sipRegSyncWithUser(2), sipRtn_InternalErr);
  EXPECT_EQ(sipRegClearData(2), sipRtn_InternalErr);
}

// Going standby stops the refresh timer but leaves the binding's state and hash entries as they
// were.
TEST_F(RegTakeover, StandbyStopsTimersAndKeepsRowsAndHashes) {
  Ue ue;
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  ASSERT_NE(sCtx(id)->refresh_await_timer, 0u);
  ASSERT_EQ(sipRegClearData(1), sipRtn_OK);
  EXPECT_EQ(sCtx(id)->refresh_await_timer, 0u);
  EXPECT_EQ(sCtx(id)->bindState, sipRegBindState_Registered);
  EXPECT_EQ(sAorIds(kAor), std::vector<SipRegBindId>{id});
  events().clear();
  // The clock moves past the 600-second expiry; no event follows because the timer was stopped.
  sipHarnessAdvanceMs(3700000);
  EXPECT_TRUE(events().empty());
}

// No fixture starts a core here, so every switch-over step reports that nothing exists.
TEST(RegTakeoverNoCore, StepsWithoutACoreDoNotExist) {
  ASSERT_EQ(SipRegEntity::sInstance, nullptr);
  EXPECT_EQ(sipRegLoadData(1), sipRtn_NotExist);
  EXPECT_EQ(sipRegSyncWithUser(1), sipRtn_NotExist);
  EXPECT_EQ(sipRegClearData(1), sipRtn_NotExist);
}

}  // namespace
