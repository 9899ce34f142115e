// The link readers of OAM_CFG.ini against a configuration store that knows
// the system id 9: the numbered scan and its stops, library masks, numbers
// by atol, section and key case, comment tokens, the single-entry readers,
// and the refusal of over-long names.
#include <gtest/gtest.h>

#include <string>

#include "OaIfIni.h"
#include "OamTestUtil.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"

using oamtest::LogCapture;
using oamtest::QzHome;

namespace {

// The fixture starts the configuration store once per suite, from a topology whose SYSTEMID is 9,
// so every entry read later carries system id 9.
class OaIfIniRead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sKeys = new scfgtest::Keys;
    sDir = new scfgtest::TempDir;
    sPlsm = new scfgtest::Plsm;
    std::string topo = "host 3 @local\nblock 7 TORQ\nparam SYSTEMID 9\n";
    // sReady is true only if both the store process started and scfgOpen succeeded.
    sReady = sPlsm->start(sDir->write("oaini.topo", topo), sKeys->plsm()) && scfgOpen() == scfgRtnSucc;
  }
  static void TearDownTestSuite() {
    if (scfgIsOpen()) scfgClose();
    delete sPlsm;
    delete sDir;
    delete sKeys;
  }
  // Each test fails at once if the suite's store never came up, rather than reading without a
  // system id.
  void SetUp() override { ASSERT_TRUE(sReady); }

  static inline scfgtest::Keys* sKeys = nullptr;
  static inline scfgtest::TempDir* sDir = nullptr;
  static inline scfgtest::Plsm* sPlsm = nullptr;
  static inline bool sReady = false;
};

// One entry flattened to plain values so that whole lists compare with EXPECT_EQ.
struct Oamc {
  std::string blk;
  xui32 inst;
  std::string host;
  xui16 port;
  xui32 mask;
};

// Walks the list from head through cdr and checks each entry's system id on the way.
std::vector<Oamc> listOf(OaIfIniOamcInfoList& l) {
  std::vector<Oamc> out;
  for (OaIfIniOamcInfoCons* c = l.head; c != nullptr; c = c->cdr) {
    out.push_back({c->car->mBlkInfo.mName, c->car->mBlkInfo.mInstId, c->car->mHostInfo.mName,
                   c->car->mHostInfo.mPort, c->car->mMstMask});
    EXPECT_EQ(c->car->mSysId, 9u);
  }
  return out;
}

bool operator==(const Oamc& a, const Oamc& b) {
  return a.blk == b.blk && a.inst == b.inst && a.host == b.host && a.port == b.port && a.mask == b.mask;
}

TEST_F(OaIfIniRead, ManagerEntries) {
  const std::string host63(63, 'h');
  struct Case {
    const char* label;
    std::string file;
    OaRtn want;
    std::vector<Oamc> entries;
  };
  // The mask words give EVENT 1, TRACE 2, TEST 4, CONF 8, MSRMT 0x10 and RSCMT 0x20. For example,
  // "TRACE TEST trace TEST RSCMT" gives 2 | 4 | 0x20 = 0x26, because lower-case words are ignored
  // and repeats add nothing. Port 70000 - 65536 = 4464, and "12x" reads as 12 through atol.
  const Case cases[] = {
      {"keys 0, 1 and 3: the scan ends at 2", "[OAMC_INFO]\n0 CMIF 0 h0 100 EVENT\n1 PMIF 1 h1 101\n3 X 3 h3 103\n",
       oaRtnSuccess, {{"CMIF", 0, "h0", 100, 1}, {"PMIF", 1, "h1", 101, 0}}},
      {"words, case and repeats", "[OAMC_INFO]\n0 A 2 h 1 TRACE TEST trace TEST RSCMT\n", oaRtnSuccess,
       {{"A", 2, "h", 1, 0x26}}},
      {"every word", "[OAMC_INFO]\n0 A 0 h 1 EVENT TRACE TEST CONF MSRMT RSCMT\n", oaRtnSuccess,
       {{"A", 0, "h", 1, 0x3F}}},
      {"lower-case section and key words", "[oamc_info]\n0 A 0 h 1 CONF\n", oaRtnSuccess, {{"A", 0, "h", 1, 8}}},
      {"hash token ends the values", "[OAMC_INFO]\n0 A 0 h 1 EVENT # TRACE\n", oaRtnSuccess, {{"A", 0, "h", 1, 1}}},
      {"port 70000 keeps its low 16 bits", "[OAMC_INFO]\n0 A 12x h 70000\n", oaRtnSuccess, {{"A", 12, "h", 4464, 0}}},
      {"not a number gives 0", "[OAMC_INFO]\n0 A abc h port\n", oaRtnSuccess, {{"A", 0, "h", 0, 0}}},
      {"short line dropped, next read", "[OAMC_INFO]\n0 A 0 h\n1 B 1 h 2\n", oaRtnSuccess, {{"B", 1, "h", 2, 0}}},
      {"only a short line", "[OAMC_INFO]\n0 A 0 h\n", oaRtnFail, {}},
      {"63-character host", "[OAMC_INFO]\n0 A 0 " + host63 + " 5\n", oaRtnSuccess, {{"A", 0, host63, 5, 0}}},
      {"64-character host refused, next read", "[OAMC_INFO]\n0 A 0 " + host63 + "x 5\n1 B 0 h 6\n", oaRtnSuccess,
       {{"B", 0, "h", 6, 0}}},
      {"no section", "[IF_INFO]\nIF_TYPE IF_TCP\n", oaRtnFail, {}},
  };
  // Each case gets a fresh home, file and list, so no entry leaks between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QzHome home;
    home.writeCfg(c.file);
    OaIfIniOamcInfoList list;
    EXPECT_EQ(oaIfIniGetOamcInfo(&list), c.want);
    EXPECT_EQ(listOf(list), c.entries);
  }
}

TEST_F(OaIfIniRead, ListIsNotClearedAndLongNamesAreLogged) {
  QzHome home;
  home.writeCfg("[OAMC_INFO]\n0 " + std::string(64, 'b') + " 0 h 1\n");
  OaIfIniOamcInfoList list;
  // The list already holds one entry before the read, to show the reader appends and never clears.
  auto* kept = new OaIfIniOamcInfo{};
  snprintf(kept->mBlkInfo.mName, sizeof(kept->mBlkInfo.mName), "OLD");
  list.endPush(&kept);
  LogCapture log;
  // The only line is refused, yet the entry already in the list counts.
  EXPECT_EQ(oaIfIniGetOamcInfo(&list), oaRtnSuccess);
  // Only the entry that was already there is in the list, and it alone makes the result
  // oaRtnSuccess.
  EXPECT_EQ(list.length, 1);
  EXPECT_TRUE(log.has("value too long(OAMC_INFO,0,64)"));
  EXPECT_TRUE(log.has("info count:1"));
  EXPECT_EQ(oaIfIniGetOamcInfo(nullptr), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pInfoList=null)"));
}

TEST_F(OaIfIniRead, OtherManagersAndHostIds) {
  QzHome home;
  // A sixth value on a line is ignored, while a line with only five values is dropped.
  home.writeCfg("[OAMM_INFO]\n0 OAMM 1 m0 900 258 extra\n1 OAMM 2 m1 901\n2 OAMM 3 m2 902 4\n");
  OaIfIniOammInfoList list;
  ASSERT_EQ(oaIfIniGetOammInfo(&list), oaRtnSuccess);
  ASSERT_EQ(list.length, 2);  // the four-value line is dropped
  EXPECT_STREQ(list.head->car->mHostInfo.mName, "m0");
  EXPECT_EQ(list.head->car->mHostId, 2);  // 258: low 8 bits
  EXPECT_EQ(list.tail->car->mBlkInfo.mInstId, 3u);
  EXPECT_EQ(list.tail->car->mHostId, 4);
  EXPECT_EQ(list.tail->car->mSysId, 9u);
}

TEST_F(OaIfIniRead, LinkType) {
  struct Case {
    const char* file;
    OaRtn want;
    OaIfType type;
  };
  const Case cases[] = {
      {"[IF_INFO]\nIF_TYPE IF_IPC\n", oaRtnSuccess, oaIfTypeIpc},
      {"[if_info]\nif_type IF_TCP\n", oaRtnSuccess, oaIfTypeTcp},
      {"[IF_INFO]\nIF_TYPE IF_IPC_TCP\n", oaRtnSuccess, oaIfTypeIpc_Tcp},
      {"[IF_INFO]\nIF_TYPE IF_TCP_IPC # comment\n", oaRtnSuccess, oaIfTypeTcp_Ipc},
      {"[IF_INFO]\nIF_TYPE if_tcp\n", oaRtnFail, oaIfTypeMax},
      {"[IF_INFO]\nIF_TYPE\n", oaRtnFail, oaIfTypeMax},
      {"[GENERAL]\nIF_TYPE IF_TCP\n", oaRtnFail, oaIfTypeMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QzHome home;
    home.writeCfg(c.file);
    // On any failure, t keeps the value it had before the call.
    OaIfType t = oaIfTypeMax;
    EXPECT_EQ(oaIfIniGetIfType(&t), c.want);
    EXPECT_EQ(t, c.type);
  }
  EXPECT_EQ(oaIfIniGetIfType(nullptr), oaRtnInvalidParm);
}

TEST_F(OaIfIniRead, ManagementInterfaceAndQueryServers) {
  QzHome home;
  home.writeCfg("[OMIF_INFO]\nOMIF 2 omifhost 70001\n[CSM_INFO]\nOAMA ahost 11\nOAMM mhost\n");
  OaIfIniConnInfo omif{};
  omif.mHostId = 77;
  ASSERT_EQ(oaIfIniGetOmifInfo(&omif), oaRtnSuccess);
  EXPECT_STREQ(omif.mBlkInfo.mName, "OMIF");
  EXPECT_EQ(omif.mBlkInfo.mInstId, 2u);
  EXPECT_STREQ(omif.mHostInfo.mName, "omifhost");
  // 70001 keeps its low 16 bits: 70001 - 65536 = 4465.
  EXPECT_EQ(omif.mHostInfo.mPort, 4465);
  EXPECT_EQ(omif.mSysId, 9u);
  EXPECT_EQ(omif.mHostId, 77);  // not touched

  OaIfHostInfo h{};
  ASSERT_EQ(oaIfIniGetCsmInfo(oaIfIniCsmTypeOama, &h), oaRtnSuccess);
  EXPECT_STREQ(h.mName, "ahost");
  EXPECT_EQ(h.mPort, 11);
  OaIfHostInfo m{};
  EXPECT_EQ(oaIfIniGetCsmInfo(oaIfIniCsmTypeOamm, &m), oaRtnFail);  // one value only
  EXPECT_STREQ(m.mName, "mhost");
  EXPECT_EQ(oaIfIniGetCsmInfo(oaIfIniCsmTypeOama, nullptr), oaRtnInvalidParm);

  home.writeCfg("[OMIF_INFO]\nOMIF 5 onlyhost\n");
  OaIfIniConnInfo part{};
  LogCapture log;
  EXPECT_EQ(oaIfIniGetOmifInfo(&part), oaRtnFail);
  EXPECT_EQ(part.mBlkInfo.mInstId, 5u);  // what was read stays written
  EXPECT_STREQ(part.mHostInfo.mName, "onlyhost");
  // The file has no [OMIF_INFO] section, so the value list cannot be read at all.
  home.writeCfg("[CSM_INFO]\n");
  EXPECT_EQ(oaIfIniGetOmifInfo(&part), oaRtnFail);
  EXPECT_TRUE(log.has("get StrList fail"));
  EXPECT_EQ(oaIfIniGetOmifInfo(nullptr), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pConnInfo=null)"));
}

TEST_F(OaIfIniRead, StrListAndMaskWords) {
  QzHome home;
  home.writeCfg("[S]\nK a b\n");
  UCfgStrList* vals = nullptr;
  ASSERT_EQ(oaIfIniGetStrList("s", "k", &vals), oaRtnSuccess);
  ASSERT_NE(vals, nullptr);
  EXPECT_EQ(vals->length, 2);
  // The returned list belongs to the caller.
  delete vals;
  // A non-null sentinel shows that a failed read writes null into the output.
  vals = reinterpret_cast<UCfgStrList*>(0x1);
  EXPECT_EQ(oaIfIniGetStrList("S", "NONE", &vals), oaRtnFail);
  EXPECT_EQ(vals, nullptr);
  EXPECT_EQ(oaIfIniGetMstMask("MSRMT"), 0x10u);
  // Mask words match only in upper case; an unknown word or null gives 0.
  EXPECT_EQ(oaIfIniGetMstMask("msrmt"), 0u);
  EXPECT_EQ(oaIfIniGetMstMask(nullptr), 0u);
}

}  // namespace
