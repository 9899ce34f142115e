// The IPC link's test equipment: the server stand-in in IPC mode as a child
// process with keys of this test, a watchdog that ends any wait that hangs
// (a mistake in the semaphore protocol deadlocks rather than fails), and a
// client link with block helpers.
#ifndef CMN_IPC_TEST_UTIL_H
#define CMN_IPC_TEST_UTIL_H

#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../Cmi/CmiTestUtil.h"
#include "CmnTestUtil.h"
#include "cmbShm.h"
#include "cmnLinkPeerIPC.h"
#include "cmnSock.h"
#include "cmpHeader.h"

// Keys no other process uses: the test's process id and a running number.
inline key_t sNextIpcKey() {
  static int sCounter = 0;
  return static_cast<key_t>(0x4D000000 | ((getpid() & 0xFFFF) << 8) | ((sCounter++ & 0x1F) << 3));
}

// tools/dbsrv --ipc with its own keys: segment aKey, channel c's set aKey + c.
struct IpcServer {
  DbsrvProcess mProcess;
  key_t mKey = 0;
  int mChannels = 1;
  int mUndo = 1;
  std::string mDir;
  std::string mIpcPath;
  bool mKilled = false;

  bool start(int aChannels, int aUndo, const std::string& aFault = "", key_t aKey = 0) {
    mKey = aKey != 0 ? aKey : sNextIpcKey();
    mChannels = aChannels;
    mUndo = aUndo;
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/cmn_ipc_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) == nullptr) return false;
    mDir = sTemplate;
    mIpcPath = mDir + "/cm-ipc";
    std::vector<std::string> sArgs = {"--ipc", mIpcPath, "--channels", std::to_string(aChannels), "--undo",
                                      std::to_string(aUndo), "--shm-key", std::to_string(mKey), "--sem-key",
                                      std::to_string(mKey)};
    if (!aFault.empty()) sArgs.insert(sArgs.end(), {"-F", aFault});
    return mProcess.start(sArgs);
  }
  int semId(int aChannel = 0) const { return semget(mKey + aChannel, 0, 0); }
  int value(int aNum, int aChannel = 0) const { return semctl(semId(aChannel), aNum, GETVAL); }
  int waiters(int aNum, int aChannel = 0) const { return semctl(semId(aChannel), aNum, GETNCNT); }
  // Attachments of the segment (the server's own and this process's).
  int attachments() const {
    shmid_ds sStat;
    const int sId = shmget(mKey, 0, 0);
    return sId >= 0 && shmctl(sId, IPC_STAT, &sStat) == 0 ? static_cast<int>(sStat.shm_nattch) : -1;
  }
  // Reads the server's output up to the line that channel aChannel was
  // given back.
  bool waitReleased(int aChannel) {
    const std::string sWanted = "dbsrv ipc channel=" + std::to_string(aChannel) + " released";
    std::string sLine;
    char c;
    while (read(mProcess.mStdout, &c, 1) == 1) {
      if (c != '\n') {
        sLine += c;
        continue;
      }
      if (sLine == sWanted) return true;
      sLine.clear();
    }
    return false;
  }
  void resume() { mProcess.resume(); }
  // SIGKILL: nothing of the server's cleans up; stop() does it instead.
  void kill9() {
    if (mKilled || mProcess.mPid <= 0) return;
    kill(mProcess.mPid, SIGKILL);
    int sStatus = 0;
    waitpid(mProcess.mPid, &sStatus, 0);
    mKilled = true;
  }
  bool keysLeft() const {
    if (shmget(mKey, 0, 0) >= 0) return true;
    for (int c = 0; c < mChannels; c++) {
      if (semId(c) >= 0) return true;
    }
    return false;
  }
  void removeKeys() const {
    const int sShm = shmget(mKey, 0, 0);
    if (sShm >= 0) shmctl(sShm, IPC_RMID, nullptr);
    for (int c = 0; c < mChannels; c++) {
      if (semId(c) >= 0) semctl(semId(c), 0, IPC_RMID);
    }
  }
  void stop() {
    if (mKey == 0) return;
    if (mKilled) {
      // What the server would have removed at its end.
      unlink(mProcess.mPath.c_str());
      unlink(mIpcPath.c_str());
      removeKeys();
      close(mProcess.mStdin);
      close(mProcess.mStdout);
      rmdir(mProcess.mDir.c_str());
      mProcess.mPid = -1;
    } else {
      mProcess.stop();
      EXPECT_NE(0, access(mIpcPath.c_str(), F_OK)) << "IPC socket file left behind";
    }
    EXPECT_FALSE(keysLeft()) << "segment or semaphore set left behind";
    removeKeys();
    rmdir(mDir.c_str());
    mKey = 0;
  }
  ~IpcServer() { stop(); }
};

// Ends every wait of the test after a time-out: the sets of the servers
// are removed (a waiting semop then fails) and the servers killed (a
// waiting socket read then ends). The test fails on it.
struct Watchdog {
  std::mutex mMutex;
  std::condition_variable mDone;
  bool mEnded = false;
  bool mFired = false;
  std::thread mThread;
  explicit Watchdog(std::function<void()> aOnFire, std::chrono::seconds aLimit = std::chrono::seconds(30)) {
    mThread = std::thread([this, aOnFire, aLimit] {
      std::unique_lock<std::mutex> sLock(mMutex);
      if (!mDone.wait_for(sLock, aLimit, [this] { return mEnded; })) {
        mFired = true;
        aOnFire();
      }
    });
  }
  bool end() {
    {
      std::lock_guard<std::mutex> sLock(mMutex);
      mEnded = true;
    }
    mDone.notify_all();
    if (mThread.joinable()) mThread.join();
    return mFired;
  }
  ~Watchdog() { end(); }
};

// Fresh servers per test, all watched. Once the watchdog has fired no
// server starts any more, so the rest of the test fails at once.
struct IpcFixture : ::testing::Test {
  std::mutex mServersMutex;
  std::vector<std::unique_ptr<IpcServer>> mServers;
  std::unique_ptr<Watchdog> mWatchdog;
  bool mWatchdogFired = false;

  void SetUp() override {
    ASSERT_EQ(ACI_SUCCESS, cmbShmInitializeStatic());
    mWatchdog = std::make_unique<Watchdog>([this] {
      std::lock_guard<std::mutex> sLock(mServersMutex);
      mWatchdogFired = true;
      for (auto& s : mServers) {
        for (int c = 0; c < s->mChannels; c++) {
          if (s->semId(c) >= 0) semctl(s->semId(c), 0, IPC_RMID);
        }
        if (!s->mKilled && s->mProcess.mPid > 0) kill(s->mProcess.mPid, SIGKILL);
      }
    });
  }
  void TearDown() override {
    EXPECT_FALSE(mWatchdog->end()) << "a wait hung and the watchdog ended it";
    std::lock_guard<std::mutex> sLock(mServersMutex);
    for (auto& s : mServers) {
      if (!s->mKilled && s->mProcess.mPid > 0 && waitpid(s->mProcess.mPid, nullptr, WNOHANG) == s->mProcess.mPid) {
        s->mKilled = true;  // the watchdog's kill
        s->mProcess.mPid = -1;
      }
      s->stop();
    }
    mServers.clear();
  }
  IpcServer* server(int aChannels = 1, int aUndo = 1, const std::string& aFault = "", key_t aKey = 0) {
    auto s = std::make_unique<IpcServer>();
    IpcServer* sServer = s.get();
    std::lock_guard<std::mutex> sLock(mServersMutex);
    mServers.push_back(std::move(s));
    EXPECT_FALSE(mWatchdogFired) << "no server after the watchdog fired";
    if (!mWatchdogFired) {
      EXPECT_TRUE(sServer->start(aChannels, aUndo, aFault, aKey));
    }
    return sServer;
  }
};

// A client IPC link, freed with the holder.
struct IpcLink {
  cmnLink* mLink = nullptr;
  cmnLinkConnectArg mArg = {};
  IpcLink() { EXPECT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_IPC)); }
  ~IpcLink() { free(); }
  void free() {
    if (mLink != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mLink));
    }
    mLink = nullptr;
  }
  cmnLinkPeer* peer() const { return reinterpret_cast<cmnLinkPeer*>(mLink); }
  cmnLinkPeerIPC* ipc() const { return reinterpret_cast<cmnLinkPeerIPC*>(mLink); }
  ACI_RC connect(const IpcServer& aServer) {
    mArg.mTarget = aServer.mIpcPath.c_str();
    return peer()->mPeerOp->mConnect(peer(), &mArg, 5000000, 0);
  }
  ACI_RC open(const IpcServer& aServer) {
    if (connect(aServer) != ACI_SUCCESS) return ACI_FAILURE;
    return peer()->mPeerOp->mHandshake(peer());
  }
  cmbBlock* block() {
    cmbBlock* b = nullptr;
    EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mAllocBlock(peer(), &b));
    return b;
  }
  void freeBlock(cmbBlock* aBlock) { EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mFreeBlock(peer(), aBlock)); }
  // Writes aPayload and a header with aSequence into aBlock.
  static void fill(cmbBlock* aBlock, const std::vector<acp_uint8_t>& aPayload, acp_uint32_t aSequence) {
    if (!aPayload.empty()) memcpy(aBlock->mData + 16, aPayload.data(), aPayload.size());
    aBlock->mCursor = aBlock->mDataSize = static_cast<acp_uint16_t>(16 + aPayload.size());
    cmpHeader sHeader;
    cmpHeaderInitialize(&sHeader);
    sHeader.mSequenceNo = aSequence;
    cmpHeaderWrite(&sHeader, aBlock);
  }
  ACI_RC send(cmbBlock* aBlock) { return peer()->mPeerOp->mSend(peer(), aBlock); }
  // Sends, and while the server owes its token waits for it and sends the
  // same block again.
  ACI_RC sendWaiting(cmbBlock* aBlock, int* aWaits = nullptr) {
    while (send(aBlock) != ACI_SUCCESS) {
      if (aciGetErrorCode() != 0x73031031U) return ACI_FAILURE;
      if (aWaits != nullptr) (*aWaits)++;
      if (cmnDispatcherWaitLink(mLink, CMN_DIRECTION_WR, ACP_TIME_INFINITE) != ACI_SUCCESS) return ACI_FAILURE;
    }
    return ACI_SUCCESS;
  }
  ACI_RC recv(cmbBlock** aBlock, cmpHeader* aHeader) {
    return peer()->mPeerOp->mRecv(peer(), aBlock, aHeader, ACP_TIME_INFINITE);
  }
  ACI_RC check(acp_bool_t* aClosed) { return peer()->mPeerOp->mCheck(peer(), aClosed); }
};

#endif  // CMN_IPC_TEST_UTIL_H
