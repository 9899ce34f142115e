// The mapping between agent libraries and their module ids, both ways, with
// the values that belong to no library.
#include <gtest/gtest.h>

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

}  // namespace
