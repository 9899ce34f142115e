// Calls of the error manager and its helpers that end the process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "aciErrorMgr.h"
#include "aciVa.h"

namespace {

using ::testing::KilledBySignal;

TEST(AciDeath, NullManagerFailsTheLibraryAssertion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(aciClearTSDError(nullptr), KilledBySignal(SIGABRT), "Assertion `aIdErr != \\(\\(void \\*\\)0\\)' failed");
}

TEST(AciDeath, AppendToAFullBufferIsAnAssertionFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        char sFull[5] = "abcd";  // a text of 4 in a buffer said to hold 4
        aciVaAppendFormat(sFull, 4, "%d", 1);
      },
      KilledBySignal(SIGABRT), "aciVa.cpp:[0-9]+: Assertion failed: aBufferSize > sLen");
}

}  // namespace
