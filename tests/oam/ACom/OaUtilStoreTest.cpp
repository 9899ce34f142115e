// The address and key utilities against the configuration store of the
// plsm stand-in (one store for the process: the host and system ids are kept
// once read): store block ids before the private table, the system id rules,
// the keys with a wide prefix, OMIF and the IPC id round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OaUtil.h"
#include "OaUtilTestUtil.h"
#include "OamTestUtil.h"
#include "Scfg.h"
#include "ScfgTestUtil.h"

using oautiltest::blk;

namespace {

class OaUtilStore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sKeys = new scfgtest::Keys;
    sDir = new scfgtest::TempDir;
    sPlsm = new scfgtest::Plsm;
    // Block NCSM is known to the store under id 50, so its private id 229
    // maps to 50; TRCM is not, so it keeps its private id. SYSTEMID has text
    // after its digits.
    std::string topo =
        "host 3 @local\n"
        "block 7 TORQ maxinst=3\n"
        "block 12 TRCB\n"
        "block 20 OMIF\n"
        "block 50 NCSM\n"
        "param SYSTEMID 9abc\n"
        "shmkey OAMA_SHMKEY_PREFIX 0x12345\n"
        "semkey OAMA_SEMKEY_PREFIX 0x7001\n";
    sReady = sPlsm->start(sDir->write("oautil.topo", topo), sKeys->plsm()) && scfgOpen() == scfgRtnSucc;
  }
  static void TearDownTestSuite() {
    if (scfgIsOpen()) scfgClose();
    delete sPlsm;
    delete sDir;
    delete sKeys;
  }
  void SetUp() override { ASSERT_TRUE(sReady); }

  static inline scfgtest::Keys* sKeys = nullptr;
  static inline scfgtest::TempDir* sDir = nullptr;
  static inline scfgtest::Plsm* sPlsm = nullptr;
  static inline bool sReady = false;
};

TEST_F(OaUtilStore, BlockIds) {
  struct Case {
    const char* name;
    OaRtn rtn;
    int id;
  };
  const Case cases[] = {{"TORQ", oaRtnSuccess, 7}, {"NCSM", oaRtnSuccess, 50}, {"TRCM", oaRtnSuccess, 231},
                        {"torq", oaRtnFail, -1},   {"trcm", oaRtnFail, -1}};
  for (const Case& c : cases) {
    xui8 id = 0;
    EXPECT_EQ(oaUtilGetBlkIdByBlkName(c.name, &id), c.rtn) << c.name;
    if (c.rtn == oaRtnSuccess) {
      EXPECT_EQ(id, c.id) << c.name;
    }
  }
  xui8 priv = 229;
  EXPECT_EQ(oaUtilGetBlkIdByPrivateId(&priv), oaRtnSuccess);
  EXPECT_EQ(priv, 50);
  priv = 231;  // TRCM: not in the store
  EXPECT_EQ(oaUtilGetBlkIdByPrivateId(&priv), oaRtnFail);
  EXPECT_EQ(priv, 231);
  priv = 7;  // no private id
  EXPECT_EQ(oaUtilGetBlkIdByPrivateId(&priv), oaRtnFail);
  EXPECT_EQ(priv, 7);
}

TEST_F(OaUtilStore, SystemAndHostIds) {
  xui32 sys = 0;
  ASSERT_EQ(oaUtilGetSystemId(&sys), oaRtnSuccess);
  EXPECT_EQ(sys, 9u);  // leading digits of "9abc"
  struct Case {
    xui32 sysId;
    xui8 hostId;
    xui32 want;
  };
  const Case cases[] = {
      {255, 0, 0x09020703u},    // own system, own host 3, inst 2, TORQ 7
      {254, 0, 0xFE020703u},    // 254 is taken as it is
      {0x1FF, 0, 0xFF020703u},  // only exactly 255 selects the own system
      {0, 11, 0x0002070Bu},     // a given host
  };
  OaIfBlkInfo b = blk("TORQ", 2);
  for (const Case& c : cases) {
    OaBlkPhy out;
    ASSERT_EQ(oaUtilBlkInfo2BlkPhy(&b, &out, c.sysId, c.hostId), oaRtnSuccess) << c.sysId;
    EXPECT_EQ(out.mValue, c.want) << std::hex << c.sysId;
  }
  OaBlkPhy omif;
  ASSERT_EQ(oaUtilGetOmifConnId(&omif), oaRtnSuccess);
  EXPECT_EQ(omif.mValue, 0x09001403u);  // sys 9, inst 0, OMIF 20, host 3
}

TEST_F(OaUtilStore, KeysKeepTheLowHalfOfThePrefix) {
  int key = 0;
  ASSERT_EQ(oaUtilGetShmKey(7, 99, &key), oaRtnSuccess);
  EXPECT_EQ(static_cast<xui32>(key), 0x23450000u + 7 * 256 + 99);
  ASSERT_EQ(oaUtilGetSemKey(255, 0, &key), oaRtnSuccess);
  EXPECT_EQ(static_cast<xui32>(key), 0x70010000u + 255 * 256);
  key = -1;
  EXPECT_EQ(oaUtilGetShmKey(7, 100, &key), oaRtnFail);
  EXPECT_EQ(key, -1);
}

TEST_F(OaUtilStore, IpcIdRoundTripTakesTheOwnSystem) {
  OaConnId c;
  c.mValue = 0x7F0C0103u;  // sys 0x7F, inst 12, blk 1, host 3
  IpcPhysicalID ph;
  ASSERT_EQ(oaUtilConnId2IpcId(&c, &ph), oaRtnSuccess);
  EXPECT_EQ(ph.value >> 24, 0x0Fu);
  OaConnId back;
  ASSERT_EQ(oaUtilIpcId2ConnId(&ph, &back, 255), oaRtnSuccess);
  EXPECT_EQ(back.mValue, 0x090C0103u);
}

}  // namespace
