// Reference-counted start-up of the data-type library (with the language
// registry), concurrent first start-ups, and the binding of the character
// sets to the character modules.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "mtcc.h"
#include "mtcd.h"
#include "mtcl.h"
#include "mtd.h"

namespace {

// Start-ups are counted. After two start-ups, the first shutdown still leaves the registry usable.
// The second shutdown empties it, so the same id lookup then fails. A third shutdown at zero still
// returns success, and a fresh start-up works again.
TEST(MtcStartup, CountsStartUpsAndShutdowns) {
  ASSERT_EQ(ACI_SUCCESS, mtcInitializeForClient("US7ASCII"));
  ASSERT_EQ(ACI_SUCCESS, mtcInitializeForClient("US7ASCII"));
  // 27 is the number of modules the registry holds after a successful start-up; the thread test
  // below expects the same count after eight overlapping start-ups.
  EXPECT_EQ(27u, mtdGetNumberOfModules());
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  // One start-up still holds the registry.
  const mtdModule* m = nullptr;
  EXPECT_EQ(ACI_SUCCESS, mtdModuleByName(&m, "INT", 3));
  EXPECT_EQ(&mtcdInteger, m);
  // The id passed is the unsigned wrap of -5; it resolves only while at least one start-up is
  // outstanding.
  EXPECT_EQ(ACI_SUCCESS, mtdModuleById(&m, static_cast<acp_uint32_t>(-5)));
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, static_cast<acp_uint32_t>(-5)));
  // A shutdown at count 0 changes nothing.
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  ASSERT_EQ(ACI_SUCCESS, mtcInitializeForClient("US7ASCII"));
  EXPECT_EQ(ACI_SUCCESS, mtdModuleById(&m, 12));
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  mtcDestroyForClient();
}

// The failed start-up must leave no count behind. After one good start-up and one shutdown the
// count is back at zero, so id 4 fails exactly as it did before.
TEST(MtcStartup, UnknownDefaultLanguageLeavesNothingStarted) {
  EXPECT_EQ(ACI_FAILURE, mtcInitializeForClient("KLINGON"));
  const mtdModule* m = nullptr;
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, 4));
  ASSERT_EQ(ACI_SUCCESS, mtcInitializeForClient("UTF8"));
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, 4));
}

// Eight threads race their first start-up. Each must succeed, the modules must be registered once
// (still 27), and it takes eight shutdowns to empty the registry: after seven, RAW is still found.
TEST(MtcStartup, EightThreadsStartAtOnce) {
  std::atomic<int> ready{0};
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++) {
    threads.emplace_back([&] {
      ready++;
      // Spin until all eight threads are running, so that their start-up calls overlap as closely
      // as possible.
      while (ready.load() < 8) {
      }
      if (mtcInitializeForClient("US7ASCII") == ACI_SUCCESS) {
        ok++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(8, ok.load());
  EXPECT_EQ(27u, mtdGetNumberOfModules());
  for (int i = 0; i < 7; i++) EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  const mtdModule* m = nullptr;
  EXPECT_EQ(ACI_SUCCESS, mtdModuleByName(&m, "RAW", 3));
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
  EXPECT_EQ(ACI_FAILURE, mtdModuleByName(&m, "RAW", 3));
}

// These are installed as the getDBCharSet and getNationalCharSet hooks below; an unknown returned
// name makes mtdModifyNls4MtdModule fail.
const acp_char_t* sDbName() { return "UTF8"; }
const acp_char_t* sNationalName() { return "UTF16"; }
const acp_char_t* sUnknown() { return "NOSUCHSET"; }

TEST(MtcStartup, CharacterSetsBindToTheCharacterModules) {
  ASSERT_EQ(ACI_SUCCESS, mtcInitializeForClient("US7ASCII"));
  // The hooks are set after start-up. mtdModifyNls4MtdModule then fills mtlDBCharSet and
  // mtlNationalCharSet, and points each character module's column at one of them along with its
  // language id.
  getDBCharSet = sDbName;
  getNationalCharSet = sNationalName;
  ASSERT_EQ(ACI_SUCCESS, mtdModifyNls4MtdModule());
  ASSERT_NE(nullptr, mtlDBCharSet);
  ASSERT_NE(nullptr, mtlNationalCharSet);
  EXPECT_EQ(10000u, mtlDBCharSet->id);
  EXPECT_EQ(11000u, mtlNationalCharSet->id);
  for (const mtdModule* m : {&mtcdChar, &mtcdVarchar, &mtcdClob}) {
    EXPECT_EQ(mtlDBCharSet, m->column->language);
    EXPECT_EQ(10000u, m->column->type.languageId);
  }
  for (const mtdModule* m : {&mtcdNchar, &mtcdNvarchar, &mtcdEchar, &mtcdEvarchar}) {
    EXPECT_EQ(mtlNationalCharSet, m->column->language);
    EXPECT_EQ(11000u, m->column->type.languageId);
  }
  // With an unknown national name the rebinding fails. Both hooks are cleared before the shutdown,
  // so the globals no longer point at this file's functions.
  getNationalCharSet = sUnknown;
  EXPECT_EQ(ACI_FAILURE, mtdModifyNls4MtdModule());
  getDBCharSet = nullptr;
  getNationalCharSet = nullptr;
  EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient());
}

}  // namespace
