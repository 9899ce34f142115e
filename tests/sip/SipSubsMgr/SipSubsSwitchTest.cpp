// A cluster taken over with the dialog layer: a forked child, the active
// process of the same instance until now, runs real subscription flows
// through the stack and ends, leaving its dialogs and subscriptions in the
// shared segments; this process then runs the switch-over steps in the
// order the SIP switch-over drives them (subscriptions loaded, dialogs
// loaded and resynchronised, subscriptions synchronised) and carries on
// with the subscriptions that survived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

class SwitchTest : public SubsFixture {
 protected:
  SwitchTest() {
    mSubsRows = 12;
    mRows = 12;
  }
  // The child's part: subscriptions in every state that matters, their ids
  // sent by name; the child ends without cleaning up.
  int oldActive(shmtest::Pipe* pipe) {
    std::vector<std::pair<std::string, SipSubsId>> ids;
    auto subscribed = [&](const std::string& name, const char* expires) {
      const SipSubsId id = create(name + "@pc");
      if (sipSubsSubscribe(id, 0) != sipRtn_OK) return SipSubsId(0);
      if (peerAnswer("SUBSCRIBE", "200 OK", expires) != sipRtn_OK) return SipSubsId(0);
      ids.push_back({name, id});
      return id;
    };
    auto notifier = [&](const std::string& extra, const std::string& callId) {
      Rec::sGet().mEvents.clear();
      if (push(peerSubscribe(extra, callId)) != sipRtn_OK) return SipSubsId(0);
      const SipSubsId id = lastId(sipSubsEvtId_Subscribing);
      if (id == 0) return id;
      localInfo(id);
      return sipSubsAccept(id, 200, 0) == sipRtn_OK ? id : 0;
    };
    if (subscribed("s3600", "Expires: 3600\r\n") == 0 || subscribed("s100", "Expires: 100\r\n") == 0) return 1;
    const SipSubsId n1 = notifier("Event: reg\r\nExpires: 600\r\n", "sw-n1@ue");
    ids.push_back({"n1", n1});
    // Two event ids on one dialog: a group.
    const std::string sub = peerSubscribe("Event: reg;id=1\r\nExpires: 600\r\n", "sw-group@ue");
    const SipSubsId g1 = notifier("Event: reg;id=1\r\nExpires: 600\r\n", "sw-group@ue");
    sippeer::PeerDialog peer = sippeer::PeerDialog::sAsking(sub, sippeer::lastSent("SIP/2.0 200"), 1);
    Rec::sGet().mEvents.clear();
    if (push(peer.mRequest("SUBSCRIBE", "Event: reg;id=2\r\nExpires: 600\r\n")) != sipRtn_OK) return 2;
    const SipSubsId g2 = lastId(sipSubsEvtId_Subscribing);
    if (g2 == 0 || sipSubsAccept(g2, 200, 0) != sipRtn_OK) return 3;
    ids.push_back({"g1", g1});
    ids.push_back({"g2", g2});
    // Not answered: its dialog is not confirmed.
    const SipSubsId pending = create("sw-pending@pc");
    if (sipSubsSubscribe(pending, 0) != sipRtn_OK) return 4;
    ids.push_back({"pending", pending});
    // Subscribed, but its dialog is gone.
    const SipSubsId orphan = subscribed("orphan", "Expires: 600\r\n");
    if (sipDlgTerm(row(orphan)->dlgId) != sipRtn_OK) return 5;
    // Subscribed with Expires 0 granted.
    subscribed("zero", "Expires: 0\r\n");
    // A row of instance 2 sharing the table.
    SipSubsEntity::sInstance->mInstId = 2;
    ids.push_back({"inst2", create("sw-inst2@pc")});
    for (const auto& p : ids) {
      if (p.second == 0) return 6;
      char name[16] = {};
      snprintf(name, sizeof(name), "%s", p.first.c_str());
      pipe->mSend(name, sizeof(name));
      pipe->mSend(&p.second, sizeof(p.second));
    }
    return 0;
  }
};

TEST_F(SwitchTest, TakeoverKeepsStableConfirmedSubscriptions) {
  shmtest::Pipe pipe;
  shmtest::Children kids;
  const pid_t pid = kids.mFork([&]() { return oldActive(&pipe); });
  ASSERT_GT(pid, 0);
  close(pipe.mFd[1]);
  pipe.mFd[1] = -1;
  std::map<std::string, SipSubsId> id;
  char name[16];
  SipSubsId value = 0;
  while (pipe.mRecv(name, sizeof(name)) && pipe.mRecv(&value, sizeof(value))) id[name] = value;
  ASSERT_EQ(kids.mWait(pid), 0);
  ASSERT_EQ(id.size(), 9u);
  const SipSubsId group = row(id["g1"])->multiSubsId;
  ASSERT_TRUE(sipSubsIsMultiId(group));
  EXPECT_EQ(row(id["g2"])->multiSubsId, group);

  Rec::sGet().mEvents.clear();
  ASSERT_EQ(sipSubsLoadData(1), sipRtn_OK);
  EXPECT_EQ(row(id["pending"]), nullptr);
  ASSERT_EQ(sipDlgLoadData(1), sipRtn_OK);
  ASSERT_EQ(sipDlgSyncWithUser(1), sipRtn_OK);
  EXPECT_TRUE(Rec::sGet().mEvents.empty()) << "the dialogs' resynchronisation tells the user nothing";
  ASSERT_EQ(sipSubsSyncWithUser(1), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mE, 1, sipHaStatus_Active), sipRtn_OK);

  std::vector<SipSubsId> told;
  for (const substest::Up& u : Rec::sGet().mEvents) {
    EXPECT_EQ(u.mEvt.evtId, sipSubsEvtId_NeedSync);
    told.push_back(u.mId);
  }
  std::vector<SipSubsId> kept = {id["s3600"], id["s100"], id["n1"], id["g1"], id["g2"]};
  std::sort(told.begin(), told.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(told, kept);
  EXPECT_EQ(row(id["orphan"]), nullptr);
  EXPECT_EQ(row(id["zero"]), nullptr);
  ASSERT_NE(row(id["inst2"]), nullptr);
  EXPECT_EQ(row(id["inst2"])->subsState, sipSubsState_Null);

  EXPECT_EQ(substest::timerMs(row(id["s3600"])->timer.tmVal[sipSubsTimerId_Subs_refresh]), 2400000);
  EXPECT_EQ(substest::timerMs(row(id["s100"])->timer.tmVal[sipSubsTimerId_Subs_refresh]), 66000);
  for (const char* n : {"n1", "g1", "g2"}) {
    const long long wait = substest::timerMs(row(id[n])->timer.tmVal[sipSubsTimerId_Refresh_await]);
    EXPECT_TRUE(wait == 603000 || wait == 602000) << n << " " << wait;
  }
  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(sipSubsFindMultiSubsCtx(group, &g), uTrue);
  EXPECT_EQ(g->subsCnt, 2u);

  // The kept subscriptions carry on: a NOTIFY of the notifier on the first
  // subscriber's dialog finds it.
  const std::string sent =
      "SUBSCRIBE sip:alice@ims.example.net SIP/2.0\r\nFrom: <sip:pcscf@ims.example.net>;tag=pcsubs\r\n"
      "To: <sip:alice@ims.example.net>\r\nCall-ID: s3600@pc\r\nContact: <sip:pcscf@198.51.100.1:5060>\r\n\r\n";
  sippeer::PeerDialog peer = sippeer::PeerDialog::sAnswering(sent, "ntfy");
  peer.mCSeq = 10;
  Rec::sGet().mEvents.clear();
  ASSERT_EQ(push(peer.mRequest("NOTIFY", "Event: reg\r\nSubscription-State: active\r\n")), sipRtn_OK);
  ASSERT_EQ(names(), (std::vector<std::string>{"Notified"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, id["s3600"]);
  ASSERT_EQ(sipSubsAcceptNotify(id["s3600"], 200, 0), sipRtn_OK);
  EXPECT_EQ(sippeer::cseqOf(sippeer::lastSent("SIP/2.0 200")), 11u);

  // Standby again: timers stop, rows stay.
  ASSERT_EQ(sipSubsClearData(1), sipRtn_OK);
  ASSERT_EQ(sipDlgClearData(1), sipRtn_OK);
  for (SipSubsId k : kept) {
    ASSERT_NE(row(k), nullptr);
    for (xui32 t = 0; t < sipSubsTimerId_Max; ++t) EXPECT_EQ(substest::timerMs(row(k)->timer.tmVal[t]), -1);
  }
}

}  // namespace
