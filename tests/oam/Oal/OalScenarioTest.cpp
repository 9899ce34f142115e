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
#include "OalTrace.h"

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

// The trace helpers once the trace library is in service: a check against
// jobs in slots 3 and 8, then reports of every outcome. Their results come
// back as one line through the pipe.
struct TraceApp {
  bool mDone = false;
  std::string mOut;
};

void runTraceCases(TraceApp* app) {
  CcTrcJobs jobs, empty;
  empty.mInit();
  std::string& o = app->mOut;
  o += std::to_string(ccCheckTrace_SIP("10.0.0.1", "10.0.0.2", "0101234", "0209", &jobs));
  o += " ids=" + std::to_string(jobs.JobID[0]) + "," + std::to_string(jobs.JobID[1]) + "," +
       std::to_string(jobs.JobID[2]);
  CcTrcJobs none;
  memset(&none, 0x11, sizeof(none));
  const Boolean noMatch = ccCheckTrace_SIP("10.9.9.9", "", "", "", &none);
  o += " nomatch=" + std::to_string(noMatch) + "/" + std::to_string(none.JobID[0]) + "/" +
       std::to_string(none.mSubsId[0]);
  const std::string d60000(60000, 'd'), d64513(64513, 'e'), brief200(200, 'b');
  o += " r60000=" + std::to_string(ccReportTrace_SIP(&jobs, "10.0.0.1", "10.0.0.2", "0101234", "0209", "INVITE",
                                                     d60000.c_str(), nullptr));
  o += " r64513=" + std::to_string(ccReportTrace_SIP(&jobs, "10.0.0.1", "10.0.0.2", "1", "2", brief200.c_str(),
                                                     d64513.c_str(), nullptr));
  o += " nodetail=" + std::to_string(ccReportTrace_SIP(&empty, "1", "2", "3", "4", "b", nullptr, nullptr));
  o += " nobrief=" + std::to_string(ccReportTrace_SIP(&empty, "1", "2", "3", "4", nullptr, "d", nullptr));
  timeval tv = {1700000000, 250};
  o += " usersvc=" + std::to_string(ccReportTrace_USERSVC(&empty, nullptr, OalTraceIPType_Device, nullptr,
                                                          OalTraceIPType_Device, "5551234%s", "SVC%n", "brief %d",
                                                          "detail %s", &tv, uTrue, "ok"));
  o += " nodn=" + std::to_string(ccReportTrace_USERSVC(&empty, "1.1.1.1", OalTraceIPType_ExtServer, nullptr,
                                                       OalTraceIPType_Device, nullptr, "S", "b", "d", &tv, uTrue,
                                                       nullptr));
  o += " diameter=" + std::to_string(ccReportTrace_DIAMETER(&jobs, "1.1.1.1", "2.2.2.2", "sip:pu%x@h", "pr%d",
                                                            "UAR", "diameter detail", &tv));
  app->mDone = true;
}

OalRtn traceCb(OalLib lib, OalNotify notify, OalCbParm* parm, void* user) {
  TraceApp* app = static_cast<TraceApp*>(user);
  if (notify == oalNotify_StatusChanged && lib == oalLib_Trace && parm->mStatus == oalStatus_InService &&
      !app->mDone)
    runTraceCases(app);
  return oalRtn_Success;
}

TEST_F(OalScenario, ProtocolTraceChecksAndReports) {
  // Before the agent starts nothing is checked or sent and the jobs stay.
  CcTrcJobs kept;
  kept.mInit();
  kept.JobID[0] = 9;
  EXPECT_EQ(ccCheckTrace_SIP("a", "b", "c", "d", &kept), uFalse);
  EXPECT_EQ(kept.JobID[0], 9u);
  EXPECT_EQ(ccReportTrace_SIP(&kept, "a", "b", "c", "d", "x", "y", nullptr), uFalse);

  oaltest::Seg table(traceKey(), 5440);
  ASSERT_NE(table.mPtr, nullptr);
  OalTraceReqRegData* slots = reinterpret_cast<OalTraceReqRegData*>(table.mPtr);
  slots[3].mJobId = 33;
  snprintf(slots[3].mItem.mCgDn, sizeof(slots[3].mItem.mCgDn), "%s", "1234");
  slots[8].mJobId = 88;
  snprintf(slots[8].mItem.mSrcIP, sizeof(slots[8].mItem.mSrcIP), "%s", "10.0.0.1");
  slots[5].mJobId = 55;
  snprintf(slots[5].mItem.mCgDn, sizeof(slots[5].mItem.mCgDn), "%s", "777");

  scfgtest::ToolProc oamm;
  ASSERT_TRUE(oamm.start(OAMM_PATH, {"server", "-p", "0", "-q", mHome->dir(), "-b", "TRCM", "-i", "0"},
                         "oamm ready"));
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  scfgtest::LogCapture log;
  pid_t child = forkChild([&] {
    close(out[0]);
    TraceApp app;
    char blk[] = "TORQ";
    if (ccOalInit(bkTestMainWorld(), blk, 1, traceCb, &app) != uTrue) return 10;
    bkt::runUntil(bkTestMainWorld(), [&] { return app.mDone; }, 20000);
    bkt::runFor(bkTestMainWorld(), 300);  // the last packs leave
    (void)!write(out[1], app.mOut.data(), app.mOut.size());
    close(out[1]);
    return app.mDone ? 0 : 11;
  });
  close(out[1]);
  ASSERT_TRUE(oamm.waitLine("msg 1 fsn=", 1));
  ASSERT_EQ(oamm.cmd("msgs 0:0x101:00000000 0:0x102:00000000").rfind("ok", 0), 0u);
  ASSERT_EQ(oamm.cmd("msgs 2:0x101:01000000 2:0x102:01000000").rfind("ok", 0), 0u);
  std::string got;
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof(buf))) > 0) got.append(buf, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_EQ(waitChild(child), 0);
  EXPECT_EQ(got,
            "1 ids=33,88,0 nomatch=0/0/0 r60000=1 r64513=0 nodetail=0 nobrief=0 usersvc=1 nodn=0 diameter=1");
  // Three reports reached the trace manager; the long one whole.
  ASSERT_TRUE(oamm.waitLine("msg 1 fsn=", 4));
  std::vector<std::string> msgs = oamm.with("msg 1 ");
  int reports = 0;
  bool whole = false;
  for (const std::string& m : msgs) {
    if (m.find("type=4 dstmod=202") == std::string::npos) continue;
    ++reports;
    if (atoi(m.c_str() + m.find("body=") + 5) >= 880 + 60000) whole = true;
  }
  EXPECT_EQ(reports, 3);
  EXPECT_TRUE(whole);
  EXPECT_EQ(log.count("pTrcMsg->mMsgDetailLen = 64513 too Long"), 1);
  EXPECT_TRUE(log.has("brief(" + std::string(200, 'b') + ") detail Size(64512)"));
  EXPECT_TRUE(log.has("Error [null Dn]"));
  EXPECT_TRUE(log.has("Trace Message(detail) is Mandatory field"));
  EXPECT_TRUE(log.has("Trace Message(Brief) is Mandatory field"));
  // Texts with percent signs travel as text.
  const std::string agentLog = oamtest::readFile(mHome->dir() + "/COMMON/log/TORQ_OAL.log");
  EXPECT_NE(agentLog.find("sip:pu%x@h"), std::string::npos);
  EXPECT_NE(agentLog.find("5551234%s"), std::string::npos);
}

}  // namespace
