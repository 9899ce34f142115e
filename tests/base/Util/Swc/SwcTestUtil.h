// Fixture of the configuration-file tests: a temporary QZ_HOME with
// "COMMON/config/OAM_CFG.ini", an empty working directory (so that no
// "./OAM_CFG.ini" is found by accident), the log written to a file of the
// temporary directory at every level, and the tables emptied afterwards.
#ifndef SWCTESTUTIL_H
#define SWCTESTUTIL_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LogTestUtil.h"
#include "ULog.h"
#include "USwc.h"

namespace swctest {

// The own identity uSwcInit sets is process-wide: a case that initialises
// would otherwise hand its identity to every case after it.
struct IdentityGuard {
  IdentityGuard() { save(); }
  ~IdentityGuard() { restore(); }
  IdentityGuard(const IdentityGuard&) = delete;
  IdentityGuard& operator=(const IdentityGuard&) = delete;

  void save() {
    memcpy(mSysName, SWC_mySysName, sizeof(mSysName));
    memcpy(mCompName, SWC_myCompName, sizeof(mCompName));
    memcpy(mBlkName, SWC_myBlkName, sizeof(mBlkName));
    mSysID = SWC_mySysID;
    mCompID = SWC_myCompID;
    mBlkID = SWC_myBlkID;
    mInstID = SWC_myInstID;
    mEntID = SWC_myEntID;
    mPortID = SWC_myPortID;
  }
  void restore() const {
    memcpy(SWC_mySysName, mSysName, sizeof(mSysName));
    memcpy(SWC_myCompName, mCompName, sizeof(mCompName));
    memcpy(SWC_myBlkName, mBlkName, sizeof(mBlkName));
    SWC_mySysID = mSysID;
    SWC_myCompID = mCompID;
    SWC_myBlkID = mBlkID;
    SWC_myInstID = mInstID;
    SWC_myEntID = mEntID;
    SWC_myPortID = mPortID;
  }

  char mSysName[SWC_SYS_NAME_LEN];
  char mCompName[SWC_SYS_NAME_LEN];
  char mBlkName[SWC_MY_BLK_NAME_LEN];
  xui32 mSysID;
  xui32 mCompID;
  xi32 mBlkID;
  xi32 mInstID;
  xui32 mEntID;
  xui16 mPortID;
};

inline std::string hostName() {
  char h[256] = "";
  gethostname(h, sizeof(h) - 1);
  return h;
}

class SwcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((mDir.mPath() + "/COMMON").c_str(), 0700);
    mkdir((mDir.mPath() + "/COMMON/config").c_str(), 0700);
    mkdir((mDir.mPath() + "/cwd").c_str(), 0700);
    const char* old = getenv("QZ_HOME");
    mHadHome = old != nullptr;
    if (mHadHome) mOldHome = old;
    setenv("QZ_HOME", mDir.mPath().c_str(), 1);
    char cwd[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    mOldCwd = cwd;
    ASSERT_EQ(0, chdir((mDir.mPath() + "/cwd").c_str()));
    snprintf(g_destFile, sizeof(g_destFile), "%s", mDir.mFile("swc.log").c_str());
    m_destFd = -1;
    m_netFd = 0;
    g_logLev = L_FILE | L_MIN | L_CRIT | L_DEB1 | L_DEB3;
    g_procMask = APP;
    mHost = hostName();
    // System names hold at most 31 characters; a longer host name cannot be
    // named in "SYSTEM".
    if (mHost.empty() || mHost.size() > 31) GTEST_SKIP() << "host name unusable as a system name: " << mHost;
  }

  void TearDown() override {
    if (chdir(mOldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << mOldCwd;
    if (mHadHome)
      setenv("QZ_HOME", mOldHome.c_str(), 1);
    else
      unsetenv("QZ_HOME");
    FreeSysInfo();
    FreeBlkInfo();
    free(SWC_sysComp);
    SWC_sysComp = nullptr;
    SWC_numComp = 0;
    IN_Close();
  }

  void writeCfg(const std::string& text) {
    logtest::writeFile(mDir.mPath() + "/COMMON/config/OAM_CFG.ini", text);
  }
  std::string log() { return logtest::readFile(mDir.mFile("swc.log")); }
  bool logHas(const std::string& s) { return log().find(s) != std::string::npos; }
  void clearLog() { unlink(mDir.mFile("swc.log").c_str()); }

  logtest::LogStateGuard mGuard;
  IdentityGuard mIdentity;
  logtest::TempDir mDir;
  std::string mHost;

 private:
  bool mHadHome = false;
  std::string mOldHome;
  std::string mOldCwd;
};

}  // namespace swctest

#endif  // SWCTESTUTIL_H
