// The mapping between agent libraries and their module ids, both ways, with
// the values that belong to no library; the agent manager's texts.
#include <gtest/gtest.h>

#include <string>

#include "AlUtil.h"

namespace {

TEST(AlUtil, LibraryAndModuleIdBothWays) {
  struct Case {
    OalLib lib;
    OaModId mod;
  };
  const Case cases[] = {{oalLib_Event, oaModIdAlEvt}, {oalLib_Msrmt, oaModIdAlMsrmt}, {oalLib_Conf, oaModIdAlCfg},
                        {oalLib_Rscmt, oaModIdAlRscmt}, {oalLib_Trace, oaModIdAlTrc},  {oalLib_Test, oaModIdAlTst}};
  for (const Case& c : cases) {
    EXPECT_EQ(alUtilGetModId(c.lib), c.mod) << "library " << c.lib;
    EXPECT_EQ(alUtilGetLibType(c.mod), c.lib) << "module " << c.mod;
  }
  EXPECT_EQ(alUtilGetLibType(static_cast<OaModId>(0x105)), oalLib_Msrmt);
}

TEST(AlUtil, ValuesOfNoLibrary) {
  EXPECT_EQ(alUtilGetModId(oalLib_Max), oaModIdMax);
  EXPECT_EQ(static_cast<int>(alUtilGetModId(oalLib_Max)), 0x801);
  EXPECT_EQ(alUtilGetModId(static_cast<OalLib>(-1)), oaModIdMax);
  const int notLibraries[] = {oaModIdAmApp, oaModIdAmTrc, oaModIdOmif, oaModIdIf, oaModIdMax, 0x106, 0xFF, 0, -1};
  for (int m : notLibraries) EXPECT_EQ(alUtilGetLibType(static_cast<OaModId>(m)), oalLib_Max) << "module " << m;
}

TEST(AlUtil, TextsOfKnownAndUnknownValues) {
  const struct {
    std::string mGot;
    const char* mWant;
  } cases[] = {
      {alUtilConnectSt2Str(alConnStDisconnecting), "alConnStDisconnecting"},
      {alUtilRegProcSt2Str(alRegProcStReqUnreg), "alRegProcStReqUnreg"},
      {alUtilRegSt2Str(alRegStUnregisterd), "alRegStUnregisterd"},
      {alUtilRegSt2Str(alRegStRegisterd), "alRegStRegisterd"},
      {alUtilRegSt2Str(static_cast<AlRegSt>(7)), "Unknown(7)"},
      {alUtilSvcSt2Str(alSvcStIn), "alSvcStIn"},
      {alUtilMsgBdlType2Str(alMsgBdlTypeTime), "alMsgBdlTypeTime"},
      {alUtilMsgBdlType2Str(static_cast<AlMsgBdlType>(-2)), "Unknown(-2)"},
      {alUtilLibType2Str(oalLib_Msrmt), "oalLib_Msrmt"},
      {alUtilLibType2Str(oalLib_Max), "Unknown(6)"},
      {alUtilNtfyType2Str(alNtfySndMgMsg), "alNtfySndMgMsg"},
      {alUtilNtfyType2Str(alNtfyMax), "Unknown(5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mGot, c.mWant);
  char name[] = "TORQ";
  OalBlkInfo blk{name, 3};
  EXPECT_STREQ(alUtilBlkInfo2Str(&blk), "blkname:TORQ, instid:3");
  // The buffer is 128 characters: a long name is cut, never overrun.
  std::string longName(300, 'b');
  OalBlkInfo big{&longName[0], 1};
  EXPECT_EQ(std::string(alUtilBlkInfo2Str(&big)).size(), 127u);
}

}  // namespace
