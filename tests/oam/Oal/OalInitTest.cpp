// oalInit over "OAM_CFG.ini" fixtures: every start runs in a forked child
// (the agent keeps what it built for the life of the process) and reports
// what it built as one line: the result, the enabled mask, the trace and
// test destinations (block id and instance), the number of destinations
// and the bundling of the trace library's transfer entity.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "BkTestWorld.h"
#include "Oal.h"
#include "OalSiteTestUtil.h"

using oaltest::inChild;

namespace {

// Gives "-" when the library has no mount. Otherwise gives the block id and instance its transfer
// entity sends to, as "231/0".
std::string dest(const AlMg* mg, OalLib lib) {
  if (mg->mLibMnt[lib] == nullptr) return "-";
  const OaBlkPhy& d = mg->mLibMnt[lib]->mTrsMnt->mDmId;
  return std::to_string(d.u.mBlkId) + "/" + std::to_string(d.u.mInstId);
}

// Runs one start and reduces it to a comparable line. On failure the line is "rtn=" and the code.
// On success it lists the enabled mask, the trace and test destinations, the destination count,
// the bundling type with its option, and whether shared memory was attached.
std::string startAgent(const char* blk, xui32 mask) {
  OalInitOpt opt;
  // The options are zeroed first, so every field not set here starts as zero.
  memset(&opt, 0, sizeof(opt));
  opt.mBk = bkTestMainWorld();
  // The block name goes in as a writable pointer with instance 1; the same name later decides the
  // log file's name.
  opt.mBlkInfo = {const_cast<char*>(blk), 1};
  opt.mLibMask = mask;
  opt.mCallbackInfo = {ccOalCbFn, nullptr};
  OalEntity* e = nullptr;
  const OalRtn rtn = oalInit(&opt, &e);
  if (rtn != oalRtn_Success) return "rtn=" + std::to_string(rtn);
  const AlMg* mg = e->mAlMg;
  // Bundling is read from the trace library's transfer entity, or from the test library's when
  // trace has no mount.
  const AlMgTrsEntity* t = mg->mLibMnt[oalLib_Trace] != nullptr ? mg->mLibMnt[oalLib_Trace]->mTrsMnt
                                                                 : mg->mLibMnt[oalLib_Test]->mTrsMnt;
  char line[160];
  snprintf(line, sizeof(line), "ok mask=%X trc=%s tst=%s dm=%u bdl=%d/%u shm=%d", mg->mLibMask,
           dest(mg, oalLib_Trace).c_str(), dest(mg, oalLib_Test).c_str(), mg->mTrsMnt->mTrsList->length,
           static_cast<int>(t->mBdlInfo.mType), t->mBdlInfo.uOpt.mQSize, e->pShm != nullptr ? 1 : 0);
  return line;
}

struct InitCase {
  const char* mName;
  std::string mIni;
  std::string mWant;
  const char* mLogLine;  // a line the start must write, or null
};

// Selects the TCP link; most fixtures put this section first so that only their own sections vary.
const std::string kTcp = "[IF_INFO]\nIF_TYPE IF_TCP\n\n";

class OalInit : public oaltest::OalSite {};

// Every case writes its own OAM_CFG.ini, starts block TORQ with mask 6, and compares the report
// line and, where one is given, a single log line.
TEST_F(OalInit, ConfigurationCases) {
  // TRCM is block 231 and TSTM 232 of the managers' table.
  const InitCase cases[] = {
      {"no IF_TYPE", "[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n", "rtn=4", "oalInit> get if-type fail"},
      {"unknown IF_TYPE", "[IF_INFO]\nIF_TYPE IF_UDP\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n", "rtn=4",
       "oalInit> get if-type fail"},
      {"no manager", kTcp + "[OAMC_INFO]\n1 TRCM 0 127.0.0.1 1 TRACE TEST\n", "rtn=4", "oalInit> get oamc-info fail"},
      {"keys 0 and 2", kTcp + "[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE\n2 TSTM 0 127.0.0.1 2 TEST\n",
       "ok mask=2 trc=231/0 tst=- dm=1 bdl=0/0 shm=1", nullptr},
      {"3 words skipped, 4 words serve nothing",
       kTcp + "[OAMC_INFO]\n0 TSTM 0 127.0.0.1\n1 TSTM 0 127.0.0.1 9\n2 TRCM 1 127.0.0.1 9 TRACE TEST\n",
       "ok mask=6 trc=231/1 tst=231/1 dm=2 bdl=0/0 shm=1", nullptr},
      {"last manager wins",
       kTcp + "[OAMC_INFO]\n0 TSTM 0 127.0.0.1 1 TRACE TEST\n1 TRCM 0 127.0.0.1 2 TRACE\n",
       "ok mask=6 trc=231/0 tst=232/0 dm=2 bdl=0/0 shm=1", nullptr},
      {"EVENT only", kTcp + "[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 EVENT\n1 TSTM 0 127.0.0.1 1 EVENT\n", "rtn=4",
       "oalInit> alInit() fail"},
      {"unknown manager block skipped", kTcp + "[OAMC_INFO]\n0 NOPE 0 127.0.0.1 1 TRACE TEST\n", "rtn=4",
       "oalInit> dmList is 0"},
      // The IPC link starts waiting for an entity that is never handed in
      // (status Init): the agent starts all the same.
      {"IF_IPC", "[IF_INFO]\nIF_TYPE IF_IPC\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n",
       "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1", "change status:oaIfStatusInit"},
      {"bundling word in lower case",
       kTcp + "[GENERAL]\nMSG_BDL_TYPE queue\nMSG_BDL_OPT_QSIZE 4096\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n",
       "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1", nullptr},
      {"Queue with size 0",
       kTcp + "[GENERAL]\nMSG_BDL_TYPE Queue\nMSG_BDL_OPT_QSIZE 0\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n",
       "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1", nullptr},
      {"Queue without size", kTcp + "[GENERAL]\nMSG_BDL_TYPE Queue\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n",
       "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1", nullptr},
      {"Queue 4096",
       kTcp + "[GENERAL]\nMSG_BDL_TYPE Queue\nMSG_BDL_OPT_QSIZE 4096\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n",
       "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=1/4096 shm=1", nullptr},
      {"Time 500",
       kTcp + "[GENERAL]\nMSG_BDL_TYPE Time\nMSG_BDL_OPT_MSEC 500\n[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n",
       "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=2/500 shm=1", nullptr},
  };
  // With keys 0 and 2, the key-2 line takes no effect, so test stays unmounted and the mask drops
  // to 2 with one destination. A line too short to name libraries still counts as a destination,
  // giving dm=2. When two lines name one library, the later line holds it. A lower-case bundling
  // word, or a Queue of size 0 or with no size, gives bdl=0/0.
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The fixture file is replaced before each start, so no case sees another's sections.
    mHome->writeCfg(c.mIni);
    scfgtest::LogCapture log;
    // Each start runs in a forked child, and only its report line comes back, so nothing one case
    // built reaches the next.
    EXPECT_EQ(inChild([] { return startAgent("TORQ", 6); }), c.mWant);
    if (c.mLogLine != nullptr) {
      // The capture made in the parent before the fork is expected to hold the child's log lines.
      EXPECT_TRUE(log.has(c.mLogLine)) << log.text();
    }
  }
}

TEST_F(OalInit, LogFileNameAndQzHome) {
  mHome->writeCfg(kTcp + "[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n");
  EXPECT_EQ(inChild([] { return startAgent("TORQ", 6); }), "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1");
  // The log file is named after the block: TORQ gives COMMON/log/TORQ_OAL.log under the home
  // directory.
  EXPECT_TRUE(oamtest::exists(mHome->dir() + "/COMMON/log/TORQ_OAL.log"));
  // The name is cut to 31 characters: 23 + "_OAL.log" fits exactly, 40 loses
  // the suffix.
  const std::string b23(23, 'B'), b40(40, 'C');
  // 23 characters plus "_OAL.log" make 31, the whole limit, so the name stays complete.
  EXPECT_EQ(inChild([&] { return startAgent(b23.c_str(), 6); }), "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1");
  EXPECT_TRUE(oamtest::exists(mHome->dir() + "/COMMON/log/" + b23 + "_OAL.log"));
  EXPECT_EQ(inChild([&] { return startAgent(b40.c_str(), 6); }), "ok mask=6 trc=231/0 tst=231/0 dm=1 bdl=0/0 shm=1");
  // With 40 characters only the first 31 survive, all of them the block name, so the file has no
  // suffix.
  EXPECT_TRUE(oamtest::exists(mHome->dir() + "/COMMON/log/" + b40.substr(0, 31)));
  scfgtest::LogCapture log;
  // Without QZ_HOME the log cannot be placed; the OaLog stays in the entity.
  EXPECT_EQ(inChild([] {
              // The variable is unset only in the child, so the parent and later children keep it.
              unsetenv("QZ_HOME");
              OalEntity e{};
              // The entity starts zeroed, so a non-null mOaLog afterwards can only come from this
              // call.
              const OalRtn r = oalInitLog(0, "X_OAL.log", &e);
              return std::to_string(r) + (e.mOaLog != nullptr ? " log" : " none");
            }),
            "4 log");
  EXPECT_TRUE(log.has("getenv(QZ_HOME) fail."));
  // A null file name and a null entity return 1.
  EXPECT_EQ(inChild([] { return std::to_string(oalInitLog(0, nullptr, nullptr)); }), "1");
}

// The report checks come before the agent manager: counts above the records
// fail, counts that fit reach it (and meet a library this agent did not
// enable).
TEST_F(OalInit, ReportChecks) {
  mHome->writeCfg(kTcp + "[OAMC_INFO]\n0 TRCM 0 127.0.0.1 1 TRACE TEST\n");
  scfgtest::LogCapture log;
  // The expected "42442L4411441" reads call by call. Measurement counts 21 and 20 give 4 and 2,
  // and resource count 21 gives 4. Configuration counts 97 and 96 give 4 and 2, then "L" for the
  // type left behind. Library 6 gives 4 and eleven job ids give 4. A null result and a null entity
  // give 1 and 1, the two oalConfReport calls 4 and 4, and oalTerm(nullptr) 1.
  EXPECT_EQ(inChild([] {
              OalInitOpt opt{};
              opt.mBk = bkTestMainWorld();
              char blk[] = "TORQ";
              opt.mBlkInfo = {blk, 1};
              opt.mLibMask = 6;
              opt.mCallbackInfo = {ccOalCbFn, nullptr};
              OalEntity* e = nullptr;
              if (oalInit(&opt, &e) != oalRtn_Success) return std::string("start");
              // The result is held in static storage, shared by every rep call and zeroed by
              // memset between groups.
              static OalRes res;
              std::string out;
              auto rep = [&](OalLib lib) { out += std::to_string(oalReport(e, lib, &res, oalPriLvlLow)); };
              // Measurement allows at most 20 entries: 21 fails at the check, while 20 passes it
              // and returns 2 from further on.
              res.u.mMsrmtResInfo.mNum = 21;
              rep(oalLib_Msrmt);
              res.u.mMsrmtResInfo.mNum = 20;
              rep(oalLib_Msrmt);
              // The resource list has the same limit. Only mNum is set here, so the rest of the
              // union keeps what the measurement calls left.
              res.u.mRscmtResInfo.mNum = 21;
              rep(oalLib_Rscmt);
              memset(&res, 0, sizeof(res));
              res.u.mConfResInfo.mParaList.mNum = 97;
              rep(oalLib_Conf);
              res.u.mConfResInfo.mParaList.mNum = 96;
              // With 96 parameters the list passes the check even though the type was set to the
              // big-parameter form. Afterwards the type reads as the list form, which appends "L".
              res.u.mConfResInfo.mParaType = oalParaType_BigPara;
              rep(oalLib_Conf);
              out += res.u.mConfResInfo.mParaType == oalParaType_ParaList ? "L" : "B";
              // 6 is oalLib_Max, the value just past the libraries.
              rep(static_cast<OalLib>(6));
              memset(&res, 0, sizeof(res));
              res.u.mTraceResInfo.mTraceChoice = OalTraceResChoice_Protocol;
              // Trace allows at most 10 job ids per report.
              res.u.mTraceResInfo.u.mProtocol.mJobIdList.mCount = 11;
              rep(oalLib_Trace);
              out += std::to_string(oalReport(e, oalLib_Trace, nullptr, oalPriLvlLow));
              out += std::to_string(oalReport(nullptr, oalLib_Trace, &res, oalPriLvlLow));
              // The configuration road: big-parameter form unchecked, the
              // list form checked, the library not enabled here.
              memset(&res, 0, sizeof(res));
              res.u.mConfResInfo.mParaType = oalParaType_BigPara;
              // These four name bytes are never looked at in this form; the 4 that follows comes
              // from alCfgReport, not from a count check.
              memset(res.u.mConfResInfo.mParaList.mBigPara.mName, 0x7F, 4);
              out += std::to_string(oalConfReport(e, &res, oalPriLvlLow));
              res.u.mConfResInfo.mParaType = oalParaType_ParaList;
              res.u.mConfResInfo.mParaList.mNum = 97;
              out += std::to_string(oalConfReport(e, &res, oalPriLvlLow));
              out += std::to_string(oalTerm(nullptr));
              return out;
            }),
            "42442L4411441");
  // The measurement and resource checks write the same text, so their two 21s make two lines.
  EXPECT_EQ(log.count("oalReport> data number(21) too big (<20)"), 2);
  EXPECT_TRUE(log.has("oalReport> Para number(97) too big (<96)"));
  EXPECT_TRUE(log.has("oalReport> libType not found("));
  EXPECT_TRUE(log.has("oalReport> job id number(11) too big (<10)"));
  EXPECT_TRUE(log.has("oalConfReport> alCfgReport() fail"));
  EXPECT_TRUE(log.has("oalConfReport> Para number(97) too big (<96)"));
}

// Lookup compares names without regard to case, returns the first match, and never reads past mNum
// or the 96 slots.
TEST(OalParam, LookupIgnoresCaseAndTakesTheFirst) {
  // The list lives in static storage and is zeroed before use, so unused slots have empty names.
  static OalParaList list;
  memset(&list, 0, sizeof(list));
  list.mNum = 3;
  const char* names[] = {"Alpha", "MaxCalls", "maxcalls"};
  const char* vals[] = {"1", "first", "second"};
  for (int i = 0; i < 3; ++i) {
    snprintf(list.mPara[i].mName, sizeof(list.mPara[i].mName), "%s", names[i]);
    snprintf(list.mPara[i].mVal, sizeof(list.mPara[i].mVal), "%s", vals[i]);
  }
  ASSERT_NE(oalGetParam(&list, "MAXCALLS"), nullptr);
  // "MAXCALLS" matches both "MaxCalls" and "maxcalls"; the earlier slot wins, so the value is
  // "first".
  EXPECT_STREQ(oalGetParam(&list, "MAXCALLS"), "first");
  EXPECT_EQ(oalGetParam(&list, "Beta"), nullptr);
  list.mNum = 1;  // only the first entries count
  // With mNum 1 only "Alpha" is searched, so the later "maxcalls" is out of reach.
  EXPECT_EQ(oalGetParam(&list, "maxcalls"), nullptr);
  list.mNum = 1000;  // never past the 96 entries
  EXPECT_EQ(oalGetParam(&list, "nothere"), nullptr);
  // A null list or a null name gives null before any search.
  EXPECT_EQ(oalGetParam(nullptr, "a"), nullptr);
  EXPECT_EQ(oalGetParam(&list, nullptr), nullptr);
}

}  // namespace
