// A whole site as processes: plsm (configuration store), hamgr (HA
// segment), cdh (the configuration-data process, filling the system-
// parameter segment from a rows file), and this process as a CSCF reader
// that attaches at its own address and reads every provisioned row; then
// a reload on SIGHUP and the segment's removal on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "CscfComTestUtil.h"
#include "XdiDbUtil.h"

namespace {

const char kRows1[] =
    "# two clusters' worth of system parameters\n"
    "LD_INFO VCID=0 C_SYS_TYPE=SysType_pcscf C_IP=10.0.0.5 C_PORT=5070 C_SYSTEM_DOMAIN=pcscf.ims.test\n"
    "LD_INFO VCID=2 C_SYS_TYPE=SysType_pcscf C_IP=10.0.0.6 C_PORT=5070\n"
    "LD_INFO C_SYS_TYPE=SysType_scscf C_IP=10.0.1.5 C_PORT=5060 C_IP_VER=ipVer_v4\n"
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_defHomeDomain C_VALUE=ims.test C_DESCR=\"default home domain\"\n"
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=24 C_VALUE=46\n"
    "TIMER_INFO C_TIMER_ID=timerType_MIN_SE C_VALUE_TYPE=timerUnit_min C_VALUE=2\n"
    "AUTH_DATA C_AUTH_IDX=3 C_SIP_AUTH=Digest C_DIA_AUTH=SIP-Digest\n"
    "OVLD_CONF C_HOST_ID=1 C_METHOD=ovldMth_AUTO C_MAN_CPS=100 C_DESCR=\"host one\"\n"
    "NUM_PLAN C_NUMPLAN_IDX=1 C_COUNTRY_CODE=82 C_TOLL_ACCESS_CODE=0 C_INTL_ACCESS_CODE=001\n"
    "HOME_DOMAIN C_DOMAIN=ims.test C_DOMAIN_SHM_IDX=1 C_DEF_AUTH_TYPE=1\n"
    "HOME_DOMAIN C_DOMAIN=other.test C_DOMAIN_SHM_IDX=2\n"
    "DIA_PEER C_SYS_TYPE=SysType_pcscf C_IDENTITY=pcrf.ims.test C_REALM=ims.test C_PEER_TYPE=diaPeerType_PCRF "
    "C_IP=10.0.2.1 C_PORT=3868 C_PROTOCOL=diaProtoType_TCP C_AVPSELECT=COMMON_AVP\n"
    "FAIL_CODE C_FAIL_CODE=FC_overload_st C_Q850_CAUSE=CS_SWITCHING_CONGESTION C_SIP_STATUS_CODE=503 C_ANNM_ID=OVLD\n"
    "ANNM_CODE C_ANNM_ID=OVLD C_LANG_1=annmLangType_kor C_ITERATION=1 C_MRF_ANNM_ID=M1\n";

// After the reload: one row changed, one gone, one new in each family.
const char kRows2[] =
    "LD_INFO VCID=0 C_SYS_TYPE=SysType_pcscf C_IP=10.0.0.9 C_PORT=5070\n"
    "SYSTEM_INFO C_SYSTEMINFO_TYPE=systemInfoType_defHomeDomain C_VALUE=ims.test\n"
    "NUM_PLAN C_NUMPLAN_IDX=2 C_COUNTRY_CODE=1\n"
    "HOME_DOMAIN C_DOMAIN=ims.test C_DOMAIN_SHM_IDX=1 C_DEF_AUTH_TYPE=7\n"
    "HOME_DOMAIN C_DOMAIN=third.test C_DOMAIN_SHM_IDX=3\n"
    "FAIL_CODE C_FAIL_CODE=FC_overload_st C_Q850_CAUSE=CS_TEMPORARY_FAILURE C_SIP_STATUS_CODE=503\n";

template <class T, class R>
int countUsed(T* t, xui32 vc, xui32 cap) {
  int n = 0;
  for (xi32 uid = 0; uid < static_cast<xi32>(cap); ++uid) n += t->mIsUsed(vc, uid) == uTrue;
  return n;
}

// The row the reader finds for a provisioned row in cluster vc: a pointer
// into the segment, or null.
const void* findRow(T_SysParaShm* s, const CdhRow& r, xui32 vc) {
  void* base = nullptr;
  Boolean ok = uFalse;
  const xi32 uid = static_cast<xi32>(r.mUid);
  switch (r.mTbl) {
    case CdhTbl_SYSTEM_INFO:
      ok = s->mR_SYSTEM_INFOUId->mFind(vc, uid, reinterpret_cast<R_CSCF_SYSTEM_INFO**>(&base), nullptr);
      break;
    case CdhTbl_TIMER_INFO:
      ok = s->mR_TIMER_INFOUId->mFind(vc, uid, reinterpret_cast<R_CSCF_TIMER_INFO**>(&base), nullptr);
      break;
    case CdhTbl_AUTH_DATA:
      ok = s->mR_AUTH_DATAUId->mFind(vc, uid, reinterpret_cast<R_CSCF_AUTH_DATA**>(&base), nullptr);
      break;
    case CdhTbl_LD_INFO:
      ok = s->mR_LD_INFOUId->mFind(vc, uid, reinterpret_cast<R_CSCF_LD_INFO**>(&base), nullptr);
      break;
    case CdhTbl_OVLD_CONF:
      ok = s->mR_OVLD_CONFUId->mFind(vc, uid, reinterpret_cast<R_CSCF_OVLD_CONF**>(&base), nullptr);
      break;
    case CdhTbl_NUM_PLAN:
      ok = s->mR_NUM_PLANUId->mFind(vc, uid, reinterpret_cast<R_CSCF_NUM_PLAN**>(&base), nullptr);
      break;
    case CdhTbl_HOME_DOMAIN: {
      T_homeDomainKey k;
      ccMakeHomeDomainKey(reinterpret_cast<const R_CSCF_HOME_DOMAIN*>(r.mRec.data()), &k);
      ok = s->mR_HOME_DOMAINHash->mLookup(vc, &k, sizeof(k), reinterpret_cast<R_CSCF_HOME_DOMAIN**>(&base), nullptr,
                                          nullptr, uTrue);
      break;
    }
    case CdhTbl_DIA_PEER: {
      T_diaPeerKey k;
      ccMakeDiaPeerKey(reinterpret_cast<const R_CSCF_DIA_PEER*>(r.mRec.data()), &k);
      ok = s->mR_DIA_PEERHash->mLookup(vc, &k, sizeof(k), reinterpret_cast<R_CSCF_DIA_PEER**>(&base), nullptr,
                                       nullptr, uTrue);
      break;
    }
    default:
      break;
  }
  return ok == uTrue ? base : nullptr;
}

// Every row of the file (and the built-in ones) is in each cluster it
// belongs to, byte for byte; a cluster's own row wins over a VCID 0 row.
void expectRows(T_SysParaShm* s, const std::vector<CdhRow>& rows) {
  for (xui32 i = 0; i < s->mClustCnt; ++i) {
    const xui32 vc = s->mClustIds[i];
    for (const CdhRow& r : rows) {
      if (r.mTbl >= CdhTbl_FIRST_FAIL) continue;  // the other segment's
      if (r.mVcid != 0 && r.mVcid != vc) continue;
      bool overridden = false;
      if (r.mVcid == 0)
        for (const CdhRow& o : rows)
          overridden = overridden || (o.mVcid == vc && o.mTbl == r.mTbl && o.mUid == r.mUid && r.mUid >= 0);
      if (overridden) continue;
      const void* got = findRow(s, r, vc);
      ASSERT_NE(got, nullptr) << cdhTblName(r.mTbl) << " line " << r.mLine << " cluster " << vc << ": "
                              << errorData.string;
      EXPECT_EQ(memcmp(got, r.mRec.data(), r.mRec.size()), 0) << cdhTblName(r.mTbl) << " line " << r.mLine;
    }
  }
}

std::vector<CdhRow> allRows(const std::string& path) {
  std::vector<CdhRow> file;
  std::string err;
  EXPECT_TRUE(cdhParseFile(path, &file, &err)) << err;
  return cdhMerge(cdhDefaultRows(), file);
}

TEST(CscfComScenario, ReaderReadsEveryRowTheFillingProcessProvisioned) {
  scfgtest::TempDir dir;
  const std::string path = dir.write("rows.txt", kRows1);
  shmtest::KeyGuard keys;
  const key_t sysKey = keys.mNew();
  const key_t failKey = keys.mNew();
  const key_t ovldKey = keys.mNew();
  hatest::Site site;
  ASSERT_TRUE(site.start(cctest::siteTopo("two", sysKey, cctest::segKeys(failKey, ovldKey) + "param CDH_ROWS_FILE " + path + "\n")));
  ASSERT_TRUE(site.startHamgr());
  scfgtest::ToolProc cdh;
  ASSERT_TRUE(cdh.start(CDH_PATH, {"-k", std::to_string(site.mKeys.plsm()), "-r"}, "READY"));
  EXPECT_EQ(cdh.mReady, "READY key=" + std::to_string(sysKey) + " size=275472 clusters=2 failcode=" +
                           std::to_string(failKey) + "/222944 ovld=" + std::to_string(ovldKey) + "/5520");

  ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  T_SysParaShm* s = gSysParaShm;
  ASSERT_EQ(s->mClustCnt, 2u);
  EXPECT_EQ(s->mIsInitComplete(), uTrue);
  expectRows(s, allRows(path));
  R_CSCF_LD_INFO* ld = nullptr;
  ASSERT_EQ(s->mR_LD_INFOUId->mFind(2, SysType_pcscf, &ld, nullptr), uTrue);
  EXPECT_STREQ(ld->C_IP, "10.0.0.6");  // cluster 2's own row
  EXPECT_EQ(s->mR_HOME_DOMAINHash->mGetHoldEleNum(1), 2u);
  // The failure-code segment of the same process: the overload release.
  ASSERT_EQ(ccInitFailCodeShm(nullptr, nullptr, uFalse), uTrue);
  EXPECT_EQ(ccFailCode2SipCode(FC_overload_st), SC_503_Service_Unavailable);
  EXPECT_EQ(ccFailCode2Q850Cause(FC_overload_st), CS_SWITCHING_CONGESTION);
  char annm[16] = "OVLD";
  ASSERT_NE(cscfDHGetAnnmCode(annm), nullptr);

  // Reload: the segment holds exactly the new rows.
  dir.write("rows.txt", kRows2);
  ASSERT_EQ(kill(cdh.pid(), SIGHUP), 0);
  ASSERT_TRUE(cdh.waitLine("RELOADED"));
  expectRows(s, allRows(path));
  for (xui32 vc : {1u, 2u}) {
    ASSERT_EQ(s->mR_LD_INFOUId->mFind(vc, SysType_pcscf, &ld, nullptr), uTrue);
    EXPECT_STREQ(ld->C_IP, "10.0.0.9");
    EXPECT_EQ(s->mR_LD_INFOUId->mIsUsed(vc, SysType_scscf), uFalse);
    EXPECT_EQ((countUsed<R_CSCF_NUM_PLANShmUId, R_CSCF_NUM_PLAN>(s->mR_NUM_PLANUId, vc, CC_NUM_PLAN_MAX)), 1);
    EXPECT_EQ(s->mR_DIA_PEERHash->mGetHoldEleNum(vc), 0u);
    EXPECT_EQ(s->mR_HOME_DOMAINHash->mGetHoldEleNum(vc), 2u);
    EXPECT_EQ(s->mR_TIMER_INFOUId->mGetHoldEleNum(vc), 0u);
  }
  EXPECT_EQ(ccFailCode2Q850Cause(FC_overload_st), CS_TEMPORARY_FAILURE);
  EXPECT_EQ(cscfDHGetAnnmCode(annm), nullptr);
  // A bad file changes nothing.
  dir.write("rows.txt", "LD_INFO C_SYS_TYPE=9 C_IP=1.2.3.4\n");
  ASSERT_EQ(kill(cdh.pid(), SIGHUP), 0);
  ASSERT_TRUE(cdh.waitLine("RELOAD FAIL"));
  ASSERT_EQ(s->mR_LD_INFOUId->mFind(1, SysType_pcscf, &ld, nullptr), uTrue);
  EXPECT_STREQ(ld->C_IP, "10.0.0.9");

  cctest::dropReader();
  cdh.stop();  // SIGTERM: the filling process removes its segments
  EXPECT_LT(shmget(sysKey, 0, 0), 0);
  EXPECT_LT(shmget(failKey, 0, 0), 0);
}

// Rows held by each table of every cluster.
std::vector<xui32> held(T_SysParaShm* s) {
  std::vector<xui32> n;
  for (xui32 i = 0; i < s->mClustCnt; ++i) {
    const xui32 vc = s->mClustIds[i];
    n.insert(n.end(), {s->mR_SYSTEM_INFOUId->mGetHoldEleNum(vc), s->mR_TIMER_INFOUId->mGetHoldEleNum(vc),
                       s->mR_AUTH_DATAUId->mGetHoldEleNum(vc), s->mR_LD_INFOUId->mGetHoldEleNum(vc),
                       s->mR_OVLD_CONFUId->mGetHoldEleNum(vc), s->mR_NUM_PLANUId->mGetHoldEleNum(vc),
                       s->mR_HOME_DOMAINHash->mGetHoldEleNum(vc), s->mR_DIA_PEERHash->mGetHoldEleNum(vc)});
  }
  return n;
}

// --bare: the segment holds the file's rows alone, without the built-in
// LD_INFO row and announcement prefix that a site nobody provisioned gets.
TEST(CscfComScenario, BareFillingProcessLoadsNoBuiltInRow) {
  scfgtest::TempDir dir;
  const std::string path = dir.write("rows.txt", "NUM_PLAN C_NUMPLAN_IDX=1 C_COUNTRY_CODE=82\n");
  shmtest::KeyGuard keys;
  const key_t sysKey = keys.mNew();
  const key_t failKey = keys.mNew();
  const key_t ovldKey = keys.mNew();
  hatest::Site site;
  ASSERT_TRUE(site.start(cctest::siteTopo("two", sysKey, cctest::segKeys(failKey, ovldKey))));
  ASSERT_TRUE(site.startHamgr());
  scfgtest::ToolProc cdh;
  ASSERT_TRUE(cdh.start(CDH_PATH, {"-k", std::to_string(site.mKeys.plsm()), "-r", "--bare", "-f", path}, "READY"));
  ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  // Per cluster: system info, timers, auth, LD, overload, numbering plans,
  // home domains, Diameter peers.
  const std::vector<xui32> one = {0, 0, 0, 0, 0, 1, 0, 0};
  std::vector<xui32> both = one;
  both.insert(both.end(), one.begin(), one.end());
  EXPECT_EQ(held(gSysParaShm), both);
  // A reload keeps them out too.
  ASSERT_EQ(kill(cdh.pid(), SIGHUP), 0);
  ASSERT_TRUE(cdh.waitLine("RELOADED rows=1"));
  EXPECT_EQ(held(gSysParaShm), both);
  cctest::dropReader();
  cdh.stop();
}

// The database modes: the file's rows of the six provisioned tables go
// into the replicated pair (--provision), and a segment filled from the
// database (--db) holds the same bytes as the one filled from the file.
TEST(CscfComScenario, SegmentFromTheDatabaseEqualsTheFileLoadedOne) {
  scfgtest::TempDir dir;
  const std::string path = dir.write("rows.txt", kRows1);
  xdidb::DbPair db;
  ASSERT_TRUE(db.startBoth());
  std::string dbParams;
  for (const auto& kv : xdidb::pairParams(db, true)) dbParams += "param " + kv.first + " " + kv.second + "\n";
  shmtest::KeyGuard keys;
  const key_t sysKey = keys.mNew();
  hatest::Site site;
  ASSERT_TRUE(site.start(cctest::siteTopo("two", sysKey, cctest::segKeys(keys.mNew(), keys.mNew()) +
                                                             "param CDH_ROWS_FILE " + path + "\n" + dbParams)));
  ASSERT_TRUE(site.startHamgr());
  ASSERT_EQ(haOpen(), haRtn_SUCCESS);
  const std::string storeKey = std::to_string(site.mKeys.plsm());

  // The file-loaded segment, as the reader sees it.
  std::vector<xui32> fromFile;
  {
    scfgtest::ToolProc cdh;
    ASSERT_TRUE(cdh.start(CDH_PATH, {"-k", storeKey, "-r"}, "READY"));
    ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
    fromFile = held(gSysParaShm);
    expectRows(gSysParaShm, allRows(path));
    cctest::dropReader();
    cdh.stop();
  }

  scfgtest::ToolProc prov;
  ASSERT_TRUE(prov.start(CDH_PATH, {"-k", storeKey, "--provision"}, "PROVISIONED"));
  // Built-in SYSTEM_INFO row and the file's eight rows of the six tables.
  EXPECT_EQ(prov.mReady, "PROVISIONED rows=9");
  prov.stop();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(db.mSrv[i].count("CREATE TABLE R_CSCF_NUM_PLAN ( VCID NUMERIC(3)"), 1) << i;
  }

  // The file names other rows for the six tables now: they are read from
  // the database all the same, the other tables still from the file.
  dir.write("rows.txt", std::string(kRows1) + "SYSTEM_INFO C_SYSTEMINFO_TYPE=30 C_VALUE=file-only\n");
  scfgtest::ToolProc cdh;
  ASSERT_TRUE(cdh.start(CDH_PATH, {"-k", storeKey, "-r", "--db"}, "READY"));
  ASSERT_EQ(ccInitSysParaShm(nullptr, nullptr, uFalse), uTrue);
  T_SysParaShm* s = gSysParaShm;
  // The same rows, byte for byte, and no other (the table headers hold
  // addresses of the filling process, so the areas are compared by row).
  EXPECT_EQ(held(s), fromFile);
  dir.write("rows.txt", kRows1);
  expectRows(s, allRows(path));
  EXPECT_EQ(s->mR_SYSTEM_INFOUId->mIsUsed(1, 30), uFalse);
  cctest::dropReader();
  cdh.stop();
}

}  // namespace
