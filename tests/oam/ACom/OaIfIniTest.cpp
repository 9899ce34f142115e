// The [GENERAL] reader of OAM_CFG.ini: values with every separator form, the
// reader's refusals (comment values, long values, missing pieces) and the
// path rules (QZ_HOME unset or too long gives oaRtnFail, never an overflow).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "OaIfIni.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;
using oamtest::QzHome;

namespace {

struct ValueCase {
  const char* label;
  std::string file;
  const char* key;
  OaRtn want;
  std::string value;  // when want is oaRtnSuccess
};

TEST(OaIfIniGeneral, ValuesOfTheGeneralSection) {
  const std::string longValue(127, 'v');
  const std::string tooLong(128, 'v');
  // 127 characters is the longest value returned; 128 is refused outright, not cut.
  const ValueCase cases[] = {
      {"blank separated", "[GENERAL]\nLINE_SEPARATOR |\n", "LINE_SEPARATOR", oaRtnSuccess, "|"},
      {"equals separated", "[GENERAL]\nMSG_BDL_TYPE=QUEUE\n", "MSG_BDL_TYPE", oaRtnSuccess, "QUEUE"},
      {"equals with blanks", "[GENERAL]\nMSG_BDL_OPT_MSEC = 500 # ms\n", "MSG_BDL_OPT_MSEC", oaRtnSuccess, "500"},
      {"section and key without case", "[general]\nfiled_separator ,,\n", "FILED_SEPARATOR", oaRtnSuccess, ",,"},
      {"first line of the key counts", "[GENERAL]\nK a\nK b\n", "K", oaRtnSuccess, "a"},
      {"other section ignored", "[IF_INFO]\nK x\n[GENERAL]\nK y\n", "K", oaRtnSuccess, "y"},
      {"127 characters", "[GENERAL]\nK " + longValue + "\n", "K", oaRtnSuccess, longValue},
      {"128 characters", "[GENERAL]\nK " + tooLong + "\n", "K", oaRtnFail, ""},
      {"hash value is no value", "[GENERAL]\nFILED_SEPARATOR #\n", "FILED_SEPARATOR", oaRtnFail, ""},
      {"commented line", "[GENERAL]\n#K a\n", "K", oaRtnFail, ""},
      {"key only", "[GENERAL]\nK\n", "K", oaRtnFail, ""},
      {"key in another section", "[IF_INFO]\nK a\n", "K", oaRtnFail, ""},
      {"no section", "K a\n", "K", oaRtnFail, ""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    QzHome home;
    home.writeCfg(c.file);
    char* value = nullptr;
    EXPECT_EQ(oaIfIniGetGeneralValue(c.key, &value), c.want);
    if (c.want == oaRtnSuccess) {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(std::string(value), c.value);
    } else {
      // Every refusal leaves the output pointer null.
      EXPECT_EQ(value, nullptr);
    }
  }
}

// No file is written here, so the read fails after logging its start, and its end marker is never
// logged.
TEST(OaIfIniGeneral, MissingFileFailsWithTrace) {
  QzHome home;
  LogCapture log;
  char* value = nullptr;
  EXPECT_EQ(oaIfIniGetGeneralValue("LINE_SEPARATOR", &value), oaRtnFail);
  EXPECT_EQ(value, nullptr);
  EXPECT_TRUE(log.has("getStr fail"));
  EXPECT_TRUE(log.has("<BEGIN> oaIfIniGetGeneralValue()"));
  EXPECT_FALSE(log.has("<END> oaIfIniGetGeneralValue()"));
  EXPECT_TRUE(log.has("cfg filename:" + home.cfg("OAM_CFG.ini")));
}

TEST(OaIfIniGeneral, NullArguments) {
  LogCapture log;
  char* value = nullptr;
  EXPECT_EQ(oaIfIniGetGeneralValue(nullptr, &value), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pField=null)"));
  EXPECT_EQ(oaIfIniGetGeneralValue("K", nullptr), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pRetValue=null)"));
  EXPECT_EQ(oaIfIniGetCfgFileName(nullptr), oaRtnInvalidParm);
}

// The path is rebuilt from QZ_HOME on every call, so the inner home's file is read while it lives
// and the outer one's afterwards.
TEST(OaIfIniPath, FormedFromQzHomeOnEveryCall) {
  QzHome first;
  char* name = nullptr;
  ASSERT_EQ(oaIfIniGetCfgFileName(&name), oaRtnSuccess);
  EXPECT_EQ(std::string(name), first.dir() + "/COMMON/config/OAM_CFG.ini");
  first.writeCfg("[GENERAL]\nK one\n");
  {
    QzHome second;
    second.writeCfg("[GENERAL]\nK two\n");
    char* value = nullptr;
    ASSERT_EQ(oaIfIniGetGeneralValue("K", &value), oaRtnSuccess);
    EXPECT_STREQ(value, "two");
  }
  char* value = nullptr;
  ASSERT_EQ(oaIfIniGetGeneralValue("K", &value), oaRtnSuccess);
  EXPECT_STREQ(value, "one");
}

TEST(OaIfIniPath, UnsetOrTooLongQzHomeFails) {
  QzHome home;  // restores the variable afterwards
  home.writeCfg("[GENERAL]\nK v\n");
  // With QZ_HOME unset, both the path query and the value read fail and write nothing.
  unsetenv("QZ_HOME");
  char* name = nullptr;
  char* value = nullptr;
  EXPECT_EQ(oaIfIniGetCfgFileName(&name), oaRtnFail);
  EXPECT_EQ(oaIfIniGetGeneralValue("K", &value), oaRtnFail);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(value, nullptr);

  // "/COMMON/config/OAM_CFG.ini" is 26 characters: 229 + 26 = 255 fits.
  std::string fits = "/" + std::string(228, 'h');
  setenv("QZ_HOME", fits.c_str(), 1);
  ASSERT_EQ(oaIfIniGetCfgFileName(&name), oaRtnSuccess);
  EXPECT_EQ(strlen(name), 255u);
  // 230 + 26 = 256 characters is one more than fits, so this path is refused instead of cut.
  std::string over = "/" + std::string(229, 'h');
  setenv("QZ_HOME", over.c_str(), 1);
  char* again = nullptr;
  EXPECT_EQ(oaIfIniGetCfgFileName(&again), oaRtnFail);
  EXPECT_EQ(again, nullptr);
  // A 5000-character QZ_HOME also fails cleanly on the value read.
  std::string huge(5000, 'h');
  setenv("QZ_HOME", huge.c_str(), 1);
  EXPECT_EQ(oaIfIniGetGeneralValue("K", &value), oaRtnFail);
}

}  // namespace

// This process opens no configuration store, so no system id can be read:
// the numbered scan stops at its first entry and keeps nothing.
TEST(OaIfIniNoStore, ScanStopsWithoutSystemId) {
  QzHome home;
  home.writeCfg("[OAMC_INFO]\n0 CMIF 0 h 1 EVENT\n1 PMIF 0 h 2\n");
  LogCapture log;
  OaIfIniOamcInfoList list;
  // The system id is read per entry, so the scan fails at key 0 and the list stays empty.
  EXPECT_EQ(oaIfIniGetOamcInfo(&list), oaRtnFail);
  EXPECT_EQ(list.length, 0);
  EXPECT_TRUE(log.has("oaUtilGetSystemId() Fail."));
}
