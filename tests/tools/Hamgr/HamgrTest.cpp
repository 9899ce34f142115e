// What the HA manager stand-in tells a process that registers: hamgr as a
// process on a store of the query site (host 1: servers 1, 3, 4; host 2:
// servers 2, 5), clients as raw TPKT sockets that register as a host of
// their choice. A client learns the status of every server of its host that
// is not UNKNOWN, once per server and REGISTER, as HA_STATUS_CHANGED from
// UNKNOWN, in server order, before anything the manager sends later; while
// everything is UNKNOWN it learns nothing. Each test ends its stream with an
// event every client gets (a MODE_CHANGED command), so "nothing more" is
// read as "the marker comes next", without waiting for silence.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "HaRawClient.h"
#include "HaTestUtil.h"

namespace {

using hatest::Site;

using Client = hatest::RawClient;

// An event as "<type> <vs> <old> => <cur> vc=<id>:<name>" (status events)
// or "<type>" (others), for comparing streams.
std::string text(const HaEvent& ev) {
  if (ev.mType != haEventType_HA_STATUS_CHANGED && ev.mType != haEventType_MONITOR)
    return haEventType2Str(ev.mType) + std::string(" mode=") + std::to_string(ev.u.mMode.mCurrMode);
  const HaEventStatus& s = ev.u.mStatus;
  HaStatusText o, c;
  return std::string(haEventType2Str(ev.mType)) + " " + std::to_string(s.mVServerID) + ":" + s.mVServerName + " " +
         haStatus2Str(s.mOldStatus, &o) + " => " + haStatus2Str(s.mCurStatus, &c) +
         " vc=" + std::to_string(s.mVClustID) + ":" + s.mVClustName + " vips=" + std::to_string(s.mVClustIpNum);
}

// Every event up to and including the marker (MODE_CHANGED), as texts; a
// "missing" entry when the stream stopped before it.
std::vector<std::string> untilMarker(Client* c) {
  std::vector<std::string> got;
  for (int i = 0; i < 20; ++i) {
    HaEvent ev;
    if (!c->next(&ev)) {
      got.push_back("missing");
      break;
    }
    got.push_back(text(ev));
    if (ev.mType == haEventType_MODE_CHANGED) break;
  }
  return got;
}

class HamgrTell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mSite.start(hatest::kQuerySite));
    ASSERT_TRUE(mSite.startHamgr());
  }
  std::string hamgr(const std::string& c) { return mSite.mHamgr.cmd(c); }
  // A client registered as host `host` (block TORQ 7, instance 0); waits
  // until the manager has recorded it (its REGISTER line).
  void registered(Client* c, xHostID host) {
    ASSERT_TRUE(c->ok());
    const size_t before = mSite.mHamgr.count("REGISTER ");
    ASSERT_TRUE(c->send(haMsgID_REGISTER, host, 7));
    ASSERT_TRUE(mSite.mHamgr.waitLine("REGISTER ", before));
  }
  // Sends the marker every registered client gets.
  void marker() { ASSERT_EQ(hamgr("mode Running").rfind("ok", 0), 0u); }
  Site mSite;
};

const std::string kMode = std::string("unknown[6] mode=") + std::to_string(haMode_Running);

TEST_F(HamgrTell, AClientRegisteringAfterStatusesWereSetLearnsThoseOfItsHostOnce) {
  // Server 3 stays UNKNOWN; server 2 is host 2's.
  for (const char* c : {"status 4 ACT_ALONE", "status 1 ACTIVE", "status 2 STANDBY"})
    ASSERT_EQ(hamgr(c), "ok 0") << c;
  Client a(mSite.mPort), b(mSite.mPort);
  ASSERT_NO_FATAL_FAILURE(registered(&a, 1));
  ASSERT_NO_FATAL_FAILURE(registered(&b, 2));
  marker();
  EXPECT_EQ(untilMarker(&a), (std::vector<std::string>{
                                 "HA_STATUS_CHANGED 1:vs-a UNKNOWN => ACTIVE vc=1:vc-cscf vips=4",
                                 "HA_STATUS_CHANGED 4:vs-d UNKNOWN => ACT_ALONE vc=2:vc-pair vips=0",
                                 kMode,
                             }));
  EXPECT_EQ(untilMarker(&b), (std::vector<std::string>{
                                 "HA_STATUS_CHANGED 2:vs-b UNKNOWN => STANDBY vc=1:vc-cscf vips=4",
                                 kMode,
                             }));
  EXPECT_EQ(mSite.mHamgr.with("TOLD "),
            (std::vector<std::string>{"TOLD 1 ACTIVE", "TOLD 4 ACT_ALONE", "TOLD 2 STANDBY"}));

  // A status set afterwards reaches the client as a change from what it was
  // told; a REGISTER again (the same link) tells it everything again.
  ASSERT_EQ(hamgr("status 1 STANDBY"), "ok 2");
  ASSERT_NO_FATAL_FAILURE(registered(&a, 1));
  marker();
  EXPECT_EQ(untilMarker(&a), (std::vector<std::string>{
                                 "HA_STATUS_CHANGED 1:vs-a ACTIVE => STANDBY vc=1:vc-cscf vips=4",
                                 "HA_STATUS_CHANGED 1:vs-a UNKNOWN => STANDBY vc=1:vc-cscf vips=4",
                                 "HA_STATUS_CHANGED 4:vs-d UNKNOWN => ACT_ALONE vc=2:vc-pair vips=0",
                                 kMode,
                             }));
  EXPECT_EQ(untilMarker(&b), (std::vector<std::string>{
                                 "HA_STATUS_CHANGED 1:vs-a ACTIVE => STANDBY vc=1:vc-cscf vips=4",
                                 kMode,
                             }));
}

TEST_F(HamgrTell, AClientRegisteringWhileEverythingIsUnknownLearnsNothing) {
  // A status set back to UNKNOWN counts as never set.
  ASSERT_EQ(hamgr("status 1 ACTIVE"), "ok 0");
  ASSERT_EQ(hamgr("status 1 UNKNOWN"), "ok 0");
  Client a(mSite.mPort), b(mSite.mPort);
  ASSERT_NO_FATAL_FAILURE(registered(&a, 1));
  ASSERT_NO_FATAL_FAILURE(registered(&b, 2));
  marker();
  EXPECT_EQ(untilMarker(&a), std::vector<std::string>{kMode});
  EXPECT_EQ(untilMarker(&b), std::vector<std::string>{kMode});
  EXPECT_EQ(mSite.mHamgr.count("TOLD "), 0u);
  // A client of a host the topology does not have learns nothing either.
  ASSERT_EQ(hamgr("status 1 ACTIVE"), "ok 2");
  Client c(mSite.mPort);
  ASSERT_NO_FATAL_FAILURE(registered(&c, 9));
  marker();
  EXPECT_EQ(untilMarker(&c), std::vector<std::string>{kMode});
}

}  // namespace
