// Helpers of the embedded-SQL runtime tests: a private client home (the
// client's start reads its configuration and opens its trace log there),
// statement records built the way the program's callers build them, and a
// forked child for scenarios that need other process-wide options.
#ifndef ULP_TEST_UTIL_H
#define ULP_TEST_UTIL_H

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../base/Util/FreshProcess.h"
#include "ulpLibInterface.h"

namespace ulptest {

// VUVUZURE_HOME at a temporary directory for the whole test process,
// removed at its end.
class HomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A death test runs this program again: it uses the home of the test
    // that started it, which removes it.
    const char* sInherited = getenv("ULP_TEST_HOME");
    if (sInherited != nullptr) {
      setenv("VUVUZURE_HOME", sInherited, 1);
      return;
    }
    char sTemplate[] = "/tmp/ulp_home_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    setenv("VUVUZURE_HOME", mDir.c_str(), 1);
    setenv("ULP_TEST_HOME", mDir.c_str(), 1);
    mOwner = getpid();
  }
  void TearDown() override {
    if (getpid() == mOwner && !mDir.empty()) {
      std::filesystem::remove_all(mDir);
    }
  }
  std::string mDir;
  pid_t mOwner = 0;
};

// The options of every statement of the program's own callers.
inline short gProgramOpts[4] = {0, 1, 1, 0};

// One statement record with its host variables.
struct Stmt {
  ulpSqlstmt mStmt;
  std::vector<ulpHostVar> mVars;
  std::string mText;
  std::string mName;
  std::string mCursor;

  explicit Stmt(acp_uint32_t aType, const std::string& aText = "") {
    std::memset(&mStmt, 0, sizeof(mStmt));
    mStmt.stmttype = aType;
    mText = aText;
    mStmt.sqlcaerr = ulpGetSqlca();
    mStmt.sqlcodeerr = ulpGetSqlcode();
    mStmt.sqlstateerr = reinterpret_cast<ulpSqlstate*>(ulpGetSqlstate());
    mStmt.esqlopts = gProgramOpts;
  }
  Stmt& name(const std::string& aName) {
    mName = aName;
    return *this;
  }
  Stmt& cursor(const std::string& aCursor) {
    mCursor = aCursor;
    return *this;
  }
  // A text variable (type 6 by default) of aLen bytes with the terminator.
  Stmt& text(char* aBuffer, acp_uint32_t aLen, short aInOut, SQLINTEGER* aInd = nullptr, short aType = 6) {
    ulpHostVar sVar;
    std::memset(&sVar, 0, sizeof(sVar));
    sVar.mHostVar = aBuffer;
    sVar.mLen = aLen;
    sVar.mMaxlen = aLen;
    sVar.mInOut = aInOut;
    sVar.mType = aType;
    sVar.mHostInd = aInd;
    mVars.push_back(sVar);
    return *this;
  }
  Stmt& integer(int* aValue, short aInOut, SQLINTEGER* aInd = nullptr) {
    ulpHostVar sVar;
    std::memset(&sVar, 0, sizeof(sVar));
    sVar.mHostVar = aValue;
    sVar.mSizeof = sizeof(int);
    sVar.mInOut = aInOut;
    sVar.mType = 1;
    sVar.mHostInd = aInd;
    mVars.push_back(sVar);
    return *this;
  }
  Stmt& var(const ulpHostVar& aVar) {
    mVars.push_back(aVar);
    return *this;
  }
  ulpSqlstmt* get() {
    mStmt.stmt = mText.empty() ? nullptr : const_cast<char*>(mText.c_str());
    mStmt.stmtname = mName.empty() ? nullptr : const_cast<char*>(mName.c_str());
    mStmt.curname = mCursor.empty() ? nullptr : const_cast<char*>(mCursor.c_str());
    mStmt.hostvalue = mVars.empty() ? nullptr : mVars.data();
    mStmt.numofhostvar = static_cast<acp_uint16_t>(mVars.size());
    return &mStmt;
  }
  int run(const char* aConn = nullptr) { return ulpDoEmsql(aConn, get(), nullptr); }
};

inline int sqlcode() { return *ulpGetSqlcode(); }
inline std::string sqlstate() { return ulpGetSqlstate(); }
inline std::string message() { return ulpGetSqlca()->sqlerrm.sqlerrmc; }
inline int areaCode() { return ulpGetSqlca()->sqlcode; }

// Runs aBody in a new process of the test executable (process-wide options
// and character sets are fixed by the first statement of a process, and a
// forked child would inherit what earlier cases fixed); a failed
// expectation or a crash there fails the test. Each call of a case is a
// step of its own, numbered in the order the case makes them.
inline void inChild(const std::function<void()>& aBody) {
  static std::string sCase;
  static int sStep = 0;
  const ::testing::TestInfo* sInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string sNow = sInfo == nullptr ? std::string() : std::string(sInfo->test_suite_name()) + "." + sInfo->name();
  if (sNow != sCase) {
    sCase = sNow;
    sStep = 0;
  }
  freshprocess::inFreshProcess("ulp-" + std::to_string(++sStep), aBody);
}

}  // namespace ulptest

#endif  // ULP_TEST_UTIL_H
