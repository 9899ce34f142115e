// The server stand-in as a child process of a test, and a prepared
// protocol context on a client link.
#ifndef CMI_TEST_UTIL_H
#define CMI_TEST_UTIL_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmi.h"

// tools/dbsrv started with the given flags (plus -u in a private temp
// directory); the ready line gives its port. Ends by closing its stdin.
struct DbsrvProcess {
  pid_t mPid = -1;
  int mStdin = -1;
  int mStdout = -1;
  int mPort = 0;
  std::string mDir;
  std::string mPath;

  bool start(std::vector<std::string> aArgs) {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/dbsrv_test_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) == nullptr) return false;
    mDir = sTemplate;
    mPath = mDir + "/db.sock";
    aArgs.insert(aArgs.begin(), {DBSRV_PATH, "-a", "127.0.0.1", "-u", mPath});
    int sIn[2], sOut[2];
    // Close-on-exec: a second server started later must not hold this
    // one's stdin open (its end is what stops it).
    if (pipe2(sIn, O_CLOEXEC) != 0 || pipe2(sOut, O_CLOEXEC) != 0) return false;
    mPid = fork();
    if (mPid == 0) {
      dup2(sIn[0], STDIN_FILENO);
      dup2(sOut[1], STDOUT_FILENO);
      close(sIn[1]);
      close(sOut[0]);
      std::vector<char*> sArgv;
      for (auto& a : aArgs) sArgv.push_back(const_cast<char*>(a.c_str()));
      sArgv.push_back(nullptr);
      execv(sArgv[0], sArgv.data());
      _exit(127);
    }
    close(sIn[0]);
    close(sOut[1]);
    mStdin = sIn[1];
    mStdout = sOut[0];
    std::string sLine;
    char c;
    while (read(mStdout, &c, 1) == 1 && c != '\n') sLine += c;
    return sscanf(sLine.c_str(), "dbsrv ready port=%d", &mPort) == 1 && mPort > 0;
  }
  void resume() { (void)!write(mStdin, "resume\n", 7); }
  void stop() {
    if (mPid <= 0) return;
    close(mStdin);
    int sStatus = 0;
    waitpid(mPid, &sStatus, 0);
    close(mStdout);
    mPid = -1;
    EXPECT_NE(0, access(mPath.c_str(), F_OK)) << "socket file left behind";
    rmdir(mDir.c_str());
  }
  ~DbsrvProcess() { stop(); }
};

// A db-module context on a fresh client link of aImpl.
struct ClientContext {
  cmnLink* mLink = nullptr;
  cmiProtocolContext mCtx;
  bool open(acp_uint32_t aImpl) {
    cmiMakeCmBlockNull(&mCtx);
    mCtx.mReadBlock = nullptr;
    return cmiAllocLink(&mLink, CMN_LINK_TYPE_PEER_CLIENT, aImpl) == ACI_SUCCESS &&
           cmiAllocCmBlock(&mCtx, CMP_MODULE_DB, mLink, nullptr) == ACI_SUCCESS;
  }
  ACI_RC connect(const DbsrvProcess& aServer, acp_uint32_t aImpl, acp_time_t aTimeout = 5000000) {
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = aImpl == CMN_LINK_IMPL_TCP ? "127.0.0.1" : aServer.mPath.c_str();
    sArg.mPort = static_cast<acp_uint16_t>(aServer.mPort);
    return cmiConnect(&mCtx, &sArg, aTimeout, 13);
  }
  void close() {
    if (mLink == nullptr) return;
    if (mCtx.mReadBlock != nullptr) {
      // Drop what was never sent, then give the blocks back.
      if (mCtx.mWriteBlock != nullptr) cmiResetWriteBlock(mCtx.mWriteBlock);
      (void)cmiFreeCmBlock(&mCtx);
    }
    EXPECT_EQ(ACI_SUCCESS, cmiFreeLink(mLink));
    mLink = nullptr;
  }
  ~ClientContext() { close(); }
  static void cmiResetWriteBlock(cmbBlock* aBlock) { aBlock->mCursor = aBlock->mDataSize = 16; }
};

#endif  // CMI_TEST_UTIL_H
