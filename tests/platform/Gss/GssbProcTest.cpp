// The replication client against the gssb stand-in as a real process: it
// reads the site topology, listens, prints one line per message and record,
// and drops the link on command. The client sends the table list first,
// then batches of 4030, and the table list again after the dropped link.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include "GssTestUtil.h"

namespace {

using gsstest::GssFixture;

// gssb as a child: its lines are collected while the test drives its own
// world, commands go to its standard input.
class GssbProc : public scfgtest::ToolProc {
 public:
  bool start(const std::string& topo) { return ToolProc::start(GSSB_PATH, {"-f", topo}, "gssb ready port="); }
};

class GssbProcTest : public GssFixture {};

TEST_F(GssbProcTest, TableListFirstThenBatchesAndTheListAgainAfterADrop) {
  startSite(false);  // the in-process server stays silent; gssb serves
  GssbProc gssb;
  ASSERT_TRUE(gssb.start(mTopo));
  EXPECT_EQ(gssb.mReady, "gssb ready port=" + std::to_string(mPort) + " ipv=4");
  const key_t k1 = segment(49800), k2 = segment(8192);
  ASSERT_EQ(gssAppAddTbl(mClient, k1, 49800, 0), uTrue);
  ASSERT_EQ(gssAppAddTbl(mClient, k2, 8192, 264), uTrue);
  ASSERT_EQ(gssAppChgMaxSyncJob(mClient, 10000), uTrue);
  for (xui32 i = 0; i < 5000; ++i) sync(3, 1, genShmOp_Set, i);

  ASSERT_TRUE(runUntil([&] { return gssb.with("TBL ").size() >= 2; }, 10000));
  const std::vector<std::string> msgs = gssb.with("MSG ");
  ASSERT_GE(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].rfind("MSG TBL_INFO seq=", 0), 0u) << msgs[0];
  EXPECT_NE(msgs[0].find(" cnt=2 size=72"), std::string::npos) << msgs[0];
  for (const std::string& l : gssb.with("TBL ")) EXPECT_NE(l.find(" ok"), std::string::npos) << l;
  // The changes queued before the link came up go out with the first commit.
  ASSERT_EQ(gssAppCommit(mClient), uTrue);
  ASSERT_TRUE(runUntil([&] { return gssb.with("CHG ").size() >= 5000; }, 20000));
  const std::vector<std::string> after = gssb.with("MSG ");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_NE(after[1].find("MSG CHG_INFO"), std::string::npos);
  EXPECT_NE(after[1].find(" cnt=4030 size=64504"), std::string::npos) << after[1];
  EXPECT_NE(after[2].find(" cnt=970 "), std::string::npos) << after[2];

  ASSERT_TRUE(gssb.send("drop"));
  ASSERT_TRUE(runUntil([&] { return mClient->mCanSend() != uTrue; }));
  tick100(11);
  ASSERT_TRUE(runUntil([&] { return gssb.with("MSG ").size() >= 4; }, 10000));
  const std::vector<std::string> again = gssb.with("MSG ");
  EXPECT_EQ(again[3].rfind("MSG TBL_INFO", 0), 0u) << again[3];
  EXPECT_NE(again[3].find(" cnt=2 "), std::string::npos) << again[3];
  ASSERT_TRUE(gssb.send("count"));
  ASSERT_TRUE(runUntil([&] { return !gssb.with("ok msgs=").empty(); }));
  EXPECT_EQ(gssb.with("ok msgs=")[0], "ok msgs=4 tbl=4 chg=5000");
  gssb.stop();
}

TEST(GssbProc, RefusesATopologyWithoutItsPort) {
  scfgtest::TempDir dir;
  GssbProc gssb;
  EXPECT_FALSE(gssb.start(dir.write("site.topo", gsstest::topology(0, "127.0.0.1", false))));
}

}  // namespace
