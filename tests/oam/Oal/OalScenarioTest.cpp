// The agent of a P-CSCF process against tools/oamm over real TCP: a forked
// child starts it with ccOalInit from the "OAM_CFG.ini" that oamm wrote
// (IF_TCP; oamm serves every library as TRCM 0) and runs its world loop;
// the parent plays the manager through oamm's commands:
//   link registration, library registrations answered, service In, the
//   application told of the change, trace reports with rising pack
//   numbers under time bundling, a test request logged as "IN>" and
//   answered, and a fresh registration after the manager drops the link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <string>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Oal.h"
#include "OalSiteTestUtil.h"

using oamtest::forkChild;
using oamtest::waitChild;

namespace {

// What the child's application saw; its answers go out at once.
struct App {
  int mInService = 0;
  int mRequests = 0;
  int mReportsSent = 0;
  OalRtn mOverCount = oalRtn_Success;
};

// Two protocol trace reports once the trace library is in service, and a
// report with 11 job ids, which must be refused.
void sendTraceReports(App* app) {
  OalRes res;
  memset(&res, 0, sizeof(res));
  res.mIsLast = uTrue;
  res.u.mTraceResInfo.mTraceChoice = OalTraceResChoice_Protocol;
  OalTraceResProtocol& p = res.u.mTraceResInfo.u.mProtocol;
  p.mResult = uTrue;
  p.mJobIdList.mCount = 1;
  p.mJobIdList.mIds[0] = 7;
  p.mProtocolType = 1;
  char detail[] = "INVITE sip:a@b SIP/2.0";
  p.mMsgDetail = detail;
  p.mMsgDetailLen = static_cast<xui32>(strlen(detail));
  for (int i = 0; i < 2; ++i)
    if (oalReport(g_OalEntity, oalLib_Trace, &res, oalPriLvlHigh) == oalRtn_Success) ++app->mReportsSent;
  p.mJobIdList.mCount = 11;
  app->mOverCount = oalReport(g_OalEntity, oalLib_Trace, &res, oalPriLvlHigh);
}

OalRtn appCb(OalLib lib, OalNotify notify, OalCbParm* parm, void* user) {
  App* app = static_cast<App*>(user);
  ccOalCbFn(lib, notify, parm, nullptr);
  if (notify == oalNotify_StatusChanged && parm->mStatus == oalStatus_InService) {
    ++app->mInService;
    if (lib == oalLib_Trace && app->mReportsSent == 0) sendTraceReports(app);
  } else if (notify == oalNotify_RequestReport) {
    ++app->mRequests;
    OalRes res;
    memset(&res, 0, sizeof(res));
    res.mId = parm->mReqInfo->mId;
    res.mIsLast = uTrue;
    res.u.mTestResInfo.mTestChoice = OalTestChoice_Entity;
    oalReport(g_OalEntity, lib, &res, oalPriLvlHigh);
  }
  return oalRtn_Success;
}

// The child: start, then loop until the parent closes the pipe. Its status
// tells what went wrong.
int agentChild(int stopFd) {
  BkWorld* w = bkTestMainWorld();
  App app;
  char blk[] = "TORQ";
  if (ccOalInit(w, blk, 1, appCb, &app) != uTrue || g_OalEntity == nullptr) return 10;
  bkt::runUntil(
      w,
      [&] {
        pollfd p = {stopFd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
      },
      60000);
  if (app.mInService < 2) return 11;
  if (app.mReportsSent != 2) return 12;
  if (app.mOverCount != oalRtn_Fail) return 13;
  if (app.mRequests != 1) return 14;
  return 0;
}

std::string hexOf(const std::vector<uint8_t>& b) {
  std::string h;
  char t[3];
  for (uint8_t c : b) {
    snprintf(t, sizeof(t), "%02X", c);
    h += t;
  }
  return h;
}

// A test request body: the 24-byte head (manager request id, body length)
// and a 232-byte test image.
std::string testRequestHex(xui32 mgrId) {
  std::vector<uint8_t> b(24 + 4 + 232, 0);
  memcpy(b.data(), &mgrId, 4);
  const xui32 len = 4 + 232;
  memcpy(b.data() + 8, &len, 4);
  const xui32 itemLen = 232;
  memcpy(b.data() + 24, &itemLen, 4);
  return hexOf(b);
}

class OalScenario : public oaltest::OalSite {};

TEST_F(OalScenario, RegistersReportsAnswersAndRegistersAgainOverTcp) {
  scfgtest::ToolProc oamm;
  ASSERT_TRUE(oamm.start(OAMM_PATH, {"server", "-p", "0", "-q", mHome->dir(), "-b", "TRCM", "-i", "0"},
                         "oamm ready"));
  // Time bundling on the real loop.
  std::string ini = oamtest::readFile(mHome->cfg("OAM_CFG.ini"));
  ASSERT_NE(ini.find("IF_TCP"), std::string::npos);
  mHome->writeCfg(ini + "\n[GENERAL]\nMSG_BDL_TYPE Time\nMSG_BDL_OPT_MSEC 100\n");

  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  pid_t child = forkChild([&] {
    close(stop[1]);
    return agentChild(stop[0]);
  });
  close(stop[0]);
  struct Reap {
    int fd;
    pid_t pid;
    int status = -2;
    int end() {
      if (fd >= 0) close(fd);
      fd = -1;
      if (status == -2) status = waitChild(pid);
      return status;
    }
    ~Reap() { end(); }
  } reap{stop[1], child};

  // Link registration, then one library registration each for trace and test.
  ASSERT_TRUE(oamm.waitLine("reg 1 ok"));
  ASSERT_TRUE(oamm.waitLine("msg 1 fsn=", 1));
  std::vector<std::string> regs = oamm.with("msg 1 ");
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_NE(regs[0].find("type=0 dstmod=200 srcmod=101"), std::string::npos) << regs[0];
  EXPECT_NE(regs[1].find("type=0 dstmod=200 srcmod=102"), std::string::npos) << regs[1];
  ASSERT_EQ(oamm.cmd("msgs 0:0x101:00000000 0:0x102:00000000").rfind("ok", 0), 0u);
  ASSERT_EQ(oamm.cmd("msgs 2:0x101:01000000 2:0x102:01000000").rfind("ok", 0), 0u);
  // Service In reaches the application, which reports twice.
  ASSERT_TRUE(oamm.waitLine("msg 1 fsn=", 3));
  std::vector<std::string> reps = oamm.with("msg 1 ");
  ASSERT_EQ(reps.size(), 4u);
  for (size_t i = 2; i < 4; ++i)
    EXPECT_NE(reps[i].find("type=4 dstmod=202 srcmod=101"), std::string::npos) << reps[i];
  const unsigned fsn2 = static_cast<unsigned>(atoi(reps[2].c_str() + reps[2].find("fsn=") + 4));
  const unsigned fsn3 = static_cast<unsigned>(atoi(reps[3].c_str() + reps[3].find("fsn=") + 4));
  const unsigned fsn1 = static_cast<unsigned>(atoi(regs[1].c_str() + regs[1].find("fsn=") + 4));
  EXPECT_GT(fsn2, fsn1);
  EXPECT_GE(fsn3, fsn2);

  // A test request: logged as received, handed over and answered.
  ASSERT_EQ(oamm.cmd("msgs 3:0x102:" + testRequestHex(4242)).rfind("ok", 0), 0u);
  ASSERT_TRUE(oamm.waitLine("msg 1 fsn=", 4));
  std::string ans = oamm.with("msg 1 ").back();
  EXPECT_NE(ans.find("type=4 dstmod=203 srcmod=102"), std::string::npos) << ans;
  const std::string log = oamtest::readFile(mHome->dir() + "/COMMON/log/TORQ_OAL.log");
  EXPECT_NE(log.find("IN>"), std::string::npos) << log;

  // The manager drops the link: the agent connects again and registers anew.
  ASSERT_EQ(oamm.cmd("restart").rfind("ok", 0), 0u);
  ASSERT_TRUE(oamm.waitLine("reg 2 ok", 0, 20000));
  ASSERT_TRUE(oamm.waitLine("msg 2 fsn=", 1, 20000));
  std::vector<std::string> again = oamm.with("msg 2 ");
  EXPECT_NE(again[0].find("type=0 dstmod=200"), std::string::npos) << again[0];

  EXPECT_EQ(reap.end(), 0);
}

}  // namespace
