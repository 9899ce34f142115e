// Helpers of the XA tests: a private log directory, VUVUZURE_HOME set or
// unset for a scope, XIDs, the entries of a message log, and a list left
// empty after a test whatever it opened.
#ifndef ULX_TEST_UTIL_H
#define ULX_TEST_UTIL_H

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ulnAllocHandle.h"
#include "ulnConnect.h"
#include "ulnDbc.h"
#include "ulxConnection.h"

namespace ulxtest {

struct LogDir {
  std::string mPath;
  LogDir() {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/ulx_log_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) != nullptr) mPath = sTemplate;
  }
  ~LogDir() {
    for (const std::string& s : files()) unlink((mPath + "/" + s).c_str());
    EXPECT_EQ(0, rmdir(mPath.c_str())) << mPath;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> sNames;
    DIR* sDir = opendir(mPath.c_str());
    if (sDir == nullptr) return sNames;
    while (dirent* e = readdir(sDir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) sNames.push_back(e->d_name);
    }
    closedir(sDir);
    return sNames;
  }
  static std::string todaysName(const std::string& aXaName) {
    time_t sNow = time(nullptr);
    struct tm sLocal;
    localtime_r(&sNow, &sLocal);
    char sDate[48];
    snprintf(sDate, sizeof(sDate), "%04d%02d%02d", sLocal.tm_year + 1900, sLocal.tm_mon + 1, sLocal.tm_mday);
    return "vuvuzure_xa_" + aXaName + sDate + ".log";
  }
  std::string read(const std::string& aXaName) const {
    std::ifstream sIn(mPath + "/" + todaysName(aXaName));
    return std::string(std::istreambuf_iterator<char>(sIn), std::istreambuf_iterator<char>());
  }
};

class ScopedHome {
 public:
  explicit ScopedHome(const char* aHome) {
    const char* sOld = getenv("VUVUZURE_HOME");
    mHad = sOld != nullptr;
    if (mHad) mOld = sOld;
    if (aHome != nullptr) {
      setenv("VUVUZURE_HOME", aHome, 1);
    } else {
      unsetenv("VUVUZURE_HOME");
    }
  }
  ~ScopedHome() {
    if (mHad) {
      setenv("VUVUZURE_HOME", mOld.c_str(), 1);
    } else {
      unsetenv("VUVUZURE_HOME");
    }
  }

 private:
  bool mHad = false;
  std::string mOld;
};

// Format 0x5854, global transaction id "gtrid-<n>", branch qualifier "b1".
inline XID xid(int aNumber) {
  XID sXid;
  std::memset(&sXid, 0, sizeof(sXid));
  sXid.formatID = 0x5854;
  const std::string sGtrid = "gtrid-" + std::to_string(aNumber);
  sXid.gtrid_length = static_cast<acp_sint64_t>(sGtrid.size());
  sXid.bqual_length = 2;
  std::memcpy(sXid.data, sGtrid.data(), sGtrid.size());
  std::memcpy(sXid.data + sGtrid.size(), "b1", 2);
  return sXid;
}

inline bool sameXid(const XID& a, const XID& b) { return std::memcmp(&a, &b, sizeof(XID)) == 0; }

// The second line of every entry ("<function>     : <code> : [ERR-...] <message>").
inline std::vector<std::string> entries(const std::string& aLog) {
  std::vector<std::string> sOut;
  size_t sAt = 0;
  while (sAt < aLog.size()) {
    const size_t sHead = aLog.find('\n', sAt);
    if (sHead == std::string::npos) break;
    const size_t sEnd = aLog.find("\n\n", sHead + 1);
    if (sEnd == std::string::npos) break;
    sOut.push_back(aLog.substr(sHead + 1, sEnd - sHead - 1));
    sAt = sEnd + 2;
  }
  return sOut;
}

// Disconnects and frees whatever XA connections a test left and empties the
// list, so that the next test starts from none.
inline void dropAllXaConnections() {
  ulxConn* sConn = nullptr;
  while (ulxGetFirstConnection(&sConn) == 0) {
    if (sConn->mDbc != nullptr) {
      if (sConn->mDbc->mIsConnected != 0) (void)ulnDisconnect(sConn->mDbc);
      EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, sConn->mDbc));
    }
    if (sConn->mEnv != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, sConn->mEnv));
    }
    ASSERT_EQ(0, ulxDeleteConnection(sConn->mRMID));
  }
  ulxSetCallbackSesConn(ulxNullCallbackForSesConn);
  ulxSetCallbackSesDisConn(ulxNullCallbackForSesDisConn);
}

}  // namespace ulxtest

#endif  // ULX_TEST_UTIL_H
