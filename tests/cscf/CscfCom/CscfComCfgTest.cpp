// The configuration lookups and IP-version helpers over a real
// configuration store (plsm) and HA segment (hamgr), as case tables over
// the platform parameters of the site's topology.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CcCfgApp.h"
#include "CcUtil.h"
#include "CscfComTestUtil.h"

namespace {

using cctest::CcSite;
using scfgtest::LogCapture;

// Every site starts from the built-in state of a fresh process.
void resetIpState() {
  // Puts back the five globals that cache the default IP version and mode. With both completion
  // flags false, the next version or mode lookup loads from the current site's store, and a value
  // cached by an earlier test cannot carry over.
  g_DefaultIPVer = ipVer_v4;
  g_DefaultIPvMode = bkIPvModeV4;
  g_LoadComplete = uFalse;
  g_IPvDualMode = uFalse;
  g_Load_IPMode_Complete = uFalse;
}

// IPv6 by default, dual stack, addresses of the three roles.
const char kSiteV6[] =
    "param EXTERNAL_IP_VERSION ipv6\n"
    "param EXTERNAL_IP_MODE dual_stack\n"
    "param PCSCF_ADDR ::1\n"
    "param ICSCF_ADDR\n"
    "param SCSCF_ADDR 10.0.0.1\n"
    "param _ADDR 0:0:0:0:0:0:0:1\n"
    "param NUM_A 12abc\n"
    "param NUM_B abc\n"
    "param NUM_C -5\n"
    "param ALG_USE yes\n"
    "shmkey CC_TEST_SHM 0x1234\n"
    "semkey CC_TEST_SEM 0x4321\n"
    "vip 1 vip-1 1 10.0.0.1\n"
    "vip 2 vip-2 1 10.0.0.2\n"
    "vip 3 vip-3 1 ::3 ipv=6\n";

// Unknown version and mode values; six addresses.
const char kSiteOdd[] =
    "param EXTERNAL_IP_VERSION IPv5\n"
    "param EXTERNAL_IP_MODE foo\n"
    "vip 1 vip-1 1 10.0.0.1\n"
    "vip 2 vip-2 1 10.0.0.2\n"
    "vip 3 vip-3 1 10.0.0.3\n"
    "vip 4 vip-4 1 10.0.0.4\n"
    "vip 5 vip-5 1 10.0.0.5\n"
    "vip 6 vip-6 1 10.0.0.6\n";

// Resets before and after each test, so the first lookup in a test always reads the site that test
// started.
class CcCfg : public ::testing::Test {
 protected:
  void SetUp() override { resetIpState(); }
  void TearDown() override { resetIpState(); }
};

TEST_F(CcCfg, ParametersOfAnIpv6DualStackSite) {
  CcSite site;
  ASSERT_TRUE(site.start("one", kSiteV6));
  // EXTERNAL_IP_VERSION "ipv6" gives version 6, and the same load also sets g_DefaultIPvMode to
  // bkIPvModeV6, as the next line checks. EXTERNAL_IP_MODE "dual_stack" makes the mode lookup
  // true.
  EXPECT_EQ(ccUtilGetDefaultIPVer(), ipVer_v6);
  EXPECT_EQ(g_DefaultIPvMode, bkIPvModeV6);
  EXPECT_EQ(ccUtilGetDefaultIPMode(), uTrue);

  struct IpCase {
    const char* mParam;
    const char* mDefault;
    const char* mWant;
  };
  // The last case has a null default and a missing parameter, so the buffer keeps its old text. An
  // empty value gives the any-address, and a value of the other IP version falls back to the
  // default.
  const IpCase ips[] = {
      {"PCSCF_ADDR", "def", "::1"},
      {"ICSCF_ADDR", "def", "::"},        // empty text: the any-address
      {"SCSCF_ADDR", "def", "def"},       // an IPv4 text does not resolve as IPv6
      {"NOPE_ADDR", "def", "def"},        // missing
      {"NOPE_ADDR", nullptr, "untouched"},
  };
  // Both the IPv4 and IPv6 readers must give the same result on this site. The buffer is refilled
  // before each call so that text left by the first reader cannot satisfy the second.
  for (const IpCase& c : ips) {
    char ip[64];
    strcpy(ip, "untouched");
    ccGetIPFromSysParam(c.mParam, ip, c.mDefault);
    EXPECT_STREQ(ip, c.mWant) << c.mParam;
    strcpy(ip, "untouched");
    ccGetIP6FromSysParam(c.mParam, ip, c.mDefault);
    EXPECT_STREQ(ip, c.mWant) << c.mParam;
  }

  char ip[64];
  EXPECT_EQ(ccGetDFSMExtIP(SysType_pcscf, ip), uTrue);
  EXPECT_STREQ(ip, "::1");
  {
    LogCapture log(scfgtest::ALL_LEVELS, APP);
    // The BGCF has no prefix: ccGetPrefixStr logs type 4 and returns "". The parameter read is
    // therefore "_ADDR", and its full IPv6 text comes back normalised to "::1".
    EXPECT_EQ(ccGetDFSMExtIP(SysType_bgcf, ip), uTrue);  // reads "_ADDR"
    EXPECT_STREQ(ip, "::1");
    EXPECT_TRUE(log.has("<ccGetPrefixStr> not supported type[4]"));
    EXPECT_TRUE(log.has("<ccGetDFSMExtIP>  sysType[SysType_bgcf] --> DFSM IP[::1]"));
  }

  // The number is read from its leading digits: "12abc" gives 12, "abc" gives 0, and "-5" wraps to
  // a large unsigned value. The default 77 is used only when the parameter is missing.
  EXPECT_EQ(ccGetIntFromSysParam("NUM_A", 77), 12u);
  EXPECT_EQ(ccGetIntFromSysParam("NUM_B", 77), 0u);
  EXPECT_EQ(ccGetIntFromSysParam("NUM_C", 77), static_cast<xui32>(-5));
  EXPECT_EQ(ccGetIntFromSysParam("NOPE", 77), 77u);
  char val[64];
  ccGetValFromSysParam("ALG_USE", val, "no");
  EXPECT_STREQ(val, "yes");
  ccGetValFromSysParam("NOPE", val, "no");
  EXPECT_STREQ(val, "no");
  EXPECT_EQ(ccGetShmFromSysParam("CC_TEST_SHM", 5), 0x1234u);
  EXPECT_EQ(ccGetShmFromSysParam("NOPE", 5), 5u);
  EXPECT_EQ(ccGetSemFromSysParam("CC_TEST_SEM", 5), 0x4321u);
  // A shared-memory key name does not resolve as a semaphore key, so the default comes back.
  EXPECT_EQ(ccGetSemFromSysParam("CC_TEST_SHM", 5), 5u);
  EXPECT_EQ(ccGetShmFromSysParam("CSCF_SYS_PARAM_SHMKEY", 0x3000), static_cast<xui32>(site.mSysKey));

  // The active server of cluster 1 is server 1, on this host (1).
  EXPECT_EQ(site.mSite.mHamgr.cmd("status 1 ACTIVE").rfind("ok", 0), 0u);
  // Cluster 9 does not exist, and the call answers false rather than failing. After ACTIVE moves
  // from server 1 to server 2, the two second-argument values swap answers.
  EXPECT_EQ(ccIsHaActiveVC(1, 1), uTrue);
  EXPECT_EQ(ccIsHaActiveVC(1, 2), uFalse);
  EXPECT_EQ(ccIsHaActiveVC(9, 1), uFalse);  // no such cluster
  EXPECT_EQ(site.mSite.mHamgr.cmd("status 1 STANDBY").rfind("ok", 0), 0u);
  EXPECT_EQ(site.mSite.mHamgr.cmd("status 2 ACTIVE").rfind("ok", 0), 0u);
  EXPECT_EQ(ccIsHaActiveVC(1, 1), uFalse);
  EXPECT_EQ(ccIsHaActiveVC(1, 2), uTrue);

  // TORQ and JURV both run here: the P-CSCF row comes first.
  EXPECT_EQ(ccGetSysType(), SysType_pcscf);

  // Three addresses appended behind two counted slots.
  char slots[8][CC_DFSM_IP_LEN];
  memset(slots, 0, sizeof(slots));
  strcpy(slots[0], "keep0");
  strcpy(slots[1], "keep1");
  // A count of 2 means two slots are already used. Appending starts at index 2, and the count ends
  // at 5. IPv4 and IPv6 addresses are both listed. The zeroed array shows that no slot past the
  // last one written is touched.
  xui32 cnt = 2;
  EXPECT_EQ(ccGetDFSMExtIPs(SysType_pcscf, &cnt, slots), uTrue);
  EXPECT_EQ(cnt, 5u);
  EXPECT_STREQ(slots[1], "keep1");
  EXPECT_STREQ(slots[2], "10.0.0.1");
  EXPECT_STREQ(slots[3], "10.0.0.2");
  EXPECT_STREQ(slots[4], "::3");
  EXPECT_STREQ(slots[5], "");

  // Default IPv6: an IPv4 literal fails the check step.
  B_ipVer ver = ipVer_none;
  char out[64];
  // The IP version check follows the cached default, IPv6 here, so an IPv4 literal is refused. An
  // accepted text comes back in normal form: "0:0::1" becomes "::1".
  EXPECT_EQ(ccUtilGetIPInfo("127.0.0.1", &ver, out, sizeof(out)), dhErrCause_INVALID_IP_VERSION);
  EXPECT_EQ(ccUtilGetIPInfo("0:0::1", &ver, out, sizeof(out)), dhErrCause_OK);
  EXPECT_EQ(ver, ipVer_v6);
  EXPECT_STREQ(out, "::1");
}

TEST_F(CcCfg, UnknownValuesAreReadAgainAndDefaultsHold) {
  CcSite site;
  ASSERT_TRUE(site.start("one", kSiteOdd));
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  EXPECT_EQ(ccUtilGetDefaultIPVer(), ipVer_v4);
  EXPECT_EQ(ccUtilGetDefaultIPVer(), ipVer_v4);
  // Each call logs the unknown value again and leaves g_LoadComplete false. The bad value is never
  // cached, and IPv4 is returned.
  EXPECT_EQ(log.count("<loadIPVer> : unknown parameter[EXTERNAL_IP_VERSION] value[IPv5]"), 2);
  EXPECT_EQ(g_LoadComplete, uFalse);
  // Setting this first shows that an unknown mode value writes false rather than leaving the
  // earlier value in place.
  g_IPvDualMode = uTrue;  // an unknown mode value resets it
  EXPECT_EQ(ccUtilGetDefaultIPMode(), uFalse);
  EXPECT_EQ(ccUtilGetDefaultIPMode(), uFalse);
  EXPECT_EQ(log.count("<loadIPMode> : unknown parameter[EXTERNAL_IP_MODE] value[foo]"), 2);

  // Default IPv4: an IPv6 literal is refused by the check, accepted for
  // dual stack in its normal form.
  B_ipVer ver = ipVer_none;
  char out[64];
  EXPECT_EQ(ccUtilGetIPInfo("::1", &ver, out, sizeof(out)), dhErrCause_INVALID_IP_VERSION);
  EXPECT_EQ(ccUtilGetIPInfoForDual("0:0:0:0:0:0:0:1", &ver, out, sizeof(out)), dhErrCause_OK);
  EXPECT_EQ(ver, ipVer_v6);
  EXPECT_STREQ(out, "::1");
  // A null address or a null version pointer is a parameter error, checked before any parsing.
  EXPECT_EQ(ccUtilGetIPInfo(nullptr, &ver, out, sizeof(out)), dhErrCause_INPUT_PARAMETER_ERROR);
  EXPECT_EQ(ccUtilGetIPInfo("10.1.2.3", nullptr, out, sizeof(out)), dhErrCause_INPUT_PARAMETER_ERROR);
  EXPECT_EQ(ccUtilGetIPInfo("10.1.2.3", &ver, out, sizeof(out)), dhErrCause_OK);
  EXPECT_EQ(ver, ipVer_v4);

  // A text that does not fit the buffer is a failure with an empty buffer.
  char small[8];
  strcpy(small, "x");
  log.clear();
  // The 14-character address needs 15 bytes with its terminator, but the buffer has 8. The call
  // fails and clears the buffer.
  EXPECT_EQ(ccUtilSaveIP("10.100.200.250", small, sizeof(small)), uFalse);
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(log.has("<ccUtilSaveIP> : (10.100.200.250) not form [ipVer_v4]."));
  strcpy(small, "x");
  EXPECT_EQ(ccUtilSaveIPForDual("::ffff:1.2.3.4", small, sizeof(small)), uFalse);
  EXPECT_STREQ(small, "");
  // An empty text is saved as the IPv4 any-address. An unresolvable name fails too, but unlike an
  // overflow it leaves the buffer as it was.
  EXPECT_EQ(ccUtilSaveIP("", out, sizeof(out)), uTrue);
  EXPECT_STREQ(out, "0.0.0.0");
  strcpy(out, "keep");
  EXPECT_EQ(ccUtilSaveIP("no.such.host.invalid", out, sizeof(out)), uFalse);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(ccUtilCheckIPVer("10.0.0.1"), uTrue);
  EXPECT_EQ(ccUtilCheckIPVer(nullptr), uFalse);
  EXPECT_EQ(ccUtilGetIPVer("::2", &ver), uTrue);
  EXPECT_EQ(ver, ipVer_v6);
  ver = ipVer_none;
  // When the call fails, the version output is not written.
  EXPECT_EQ(ccUtilGetIPVer("no.such.host.invalid", &ver), uFalse);
  EXPECT_EQ(ver, ipVer_none);

  // Six addresses: five are taken.
  char slots[8][CC_DFSM_IP_LEN];
  memset(slots, 0, sizeof(slots));
  // Starting from a count of 0, only the first five of the six addresses are copied, so slot 5
  // stays empty.
  xui32 cnt = 0;
  EXPECT_EQ(ccGetDFSMExtIPs(SysType_icscf, &cnt, slots), uTrue);
  EXPECT_EQ(cnt, 5u);
  EXPECT_STREQ(slots[4], "10.0.0.5");
  EXPECT_STREQ(slots[5], "");
}

// These lookups need no site. A role without a DFSM block gives a null pointer, while its prefix
// is an empty string. An unknown role or Diameter peer type is logged, and zero comes back for its
// application id. HSS and SLF share one id.
TEST(CcCfgTables, RolesBlocksAndApplicationIds) {
  LogCapture log(scfgtest::ALL_LEVELS, APP);
  struct Role {
    B_sysType mType;
    const char* mDfsm;
    const char* mPrefix;
  };
  const Role roles[] = {{SysType_pcscf, "PDFS", "PCSCF"},
                        {SysType_icscf, "IDFS", "ICSCF"},
                        {SysType_scscf, "SDFS", "SCSCF"},
                        {SysType_bgcf, nullptr, ""},
                        {SysType_none, nullptr, ""}};
  for (const Role& r : roles) {
    const char* dfsm = ccGetDFSMBlkName(r.mType);
    if (r.mDfsm == nullptr)
      EXPECT_EQ(dfsm, nullptr);
    else
      EXPECT_STREQ(dfsm, r.mDfsm);
    EXPECT_STREQ(ccGetPrefixStr(r.mType), r.mPrefix);
  }
  EXPECT_TRUE(log.has("<ccGetDFSMBlkName> Unknown sysType(4)"));
  const std::pair<B_diaPeerType, xui32> apps[] = {{diaPeerType_HSS, 16777216}, {diaPeerType_SLF, 16777216},
                                                  {diaPeerType_PCRF, 16777236}, {diaPeerType_CDF, 3},
                                                  {diaPeerType_DRA, 0},         {diaPeerType_none, 0}};
  for (const auto& a : apps) EXPECT_EQ(ccGetDiameterAppId(a.first), a.second) << a.first;
  EXPECT_TRUE(log.has("<ccGetDiameterAppId> Unknown peerType(6)"));
}

}  // namespace
