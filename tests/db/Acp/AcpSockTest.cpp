// Sockets against the kernel (real TCP and Unix-domain sockets), shared
// libraries, System V segments, and symbols checked against nm.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acpDl.h"
#include "acpInet.h"
#include "acpShm.h"
#include "acpSock.h"
#include "acpSym.h"

// extern "C" keeps the symbol name unmangled for nm, and noinline gives the function its own
// address for acpSymFind to resolve.
extern "C" __attribute__((noinline)) int acpSockTestMarker(int aValue) { return aValue * 3 + 1; }

namespace {

// A TCP listener on 127.0.0.1 with an ephemeral port, closed at the end.
struct Listener {
  acp_sock_t mSock;
  sockaddr_in mAddr;
  // sin_port stays 0 after the memset, so the kernel picks a port; acpSockGetName writes it back
  // into mAddr so that addr() can be connected to.
  explicit Listener(int aBacklog, bool aListen = true) {
    EXPECT_EQ(0, acpSockOpen(&mSock, AF_INET, SOCK_STREAM, 0));
    memset(&mAddr, 0, sizeof(mAddr));
    mAddr.sin_family = AF_INET;
    mAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, acpSockBind(&mSock, reinterpret_cast<sockaddr*>(&mAddr), sizeof(mAddr), ACP_TRUE));
    socklen_t sLen = sizeof(mAddr);
    EXPECT_EQ(0, acpSockGetName(&mSock, reinterpret_cast<sockaddr*>(&mAddr), &sLen));
    // When aListen is false, the socket stays bound but not listening, and connects to it are
    // refused.
    if (aListen) {
      EXPECT_EQ(0, acpSockListen(&mSock, aBacklog));
    }
  }
  ~Listener() { acpSockClose(&mSock); }
  const sockaddr* addr() const { return reinterpret_cast<const sockaddr*>(&mAddr); }
};

bool sIsNonBlocking(int aFd) { return (fcntl(aFd, F_GETFL, 0) & O_NONBLOCK) != 0; }

// A connected Unix-domain pair, both recorded as blocking, which matches what socketpair creates.
struct SocketPair {
  acp_sock_t mA;
  acp_sock_t mB;
  SocketPair() {
    int sFds[2];
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sFds));
    mA = {sFds[0], ACP_TRUE};
    mB = {sFds[1], ACP_TRUE};
  }
  ~SocketPair() {
    if (mA.mHandle >= 0) close(mA.mHandle);
    if (mB.mHandle >= 0) close(mB.mHandle);
  }
  // Marking the handle -1 keeps the destructor from closing it a second time.
  void closeB() {
    close(mB.mHandle);
    mB.mHandle = -1;
  }
};

TEST(AcpSock, ConnectToAPortWithoutListenerIsRefused) {
  Listener sBound(0, false);  // bound, not listening: the kernel refuses
  // Both an infinite timeout and a one-second timeout (in microseconds) must report the refusal.
  for (acp_time_t sTimeout : {ACP_TIME_INFINITE, static_cast<acp_time_t>(1000000)}) {
    acp_sock_t sSock;
    ASSERT_EQ(0, acpSockOpen(&sSock, AF_INET, SOCK_STREAM, 0));
    // The refusal comes back as the raw error value, and the socket returns to blocking mode with
    // its recorded mode matching.
    EXPECT_EQ(111, acpSockTimedConnect(&sSock, sBound.addr(), sizeof(sockaddr_in), sTimeout));
    EXPECT_EQ(ACP_TRUE, sSock.mBlockMode);
    EXPECT_FALSE(sIsNonBlocking(sSock.mHandle));
    acpSockClose(&sSock);
  }
}

TEST(AcpSock, TimedConnectSucceedsAndTimesOutWithModeRestored) {
  Listener sListener(0);
  acp_sock_t sFirst;
  ASSERT_EQ(0, acpSockOpen(&sFirst, AF_INET, SOCK_STREAM, 0));
  // After a successful timed connect, the descriptor is blocking again.
  ASSERT_EQ(0, acpSockTimedConnect(&sFirst, sListener.addr(), sizeof(sockaddr_in), 1000000));
  EXPECT_FALSE(sIsNonBlocking(sFirst.mHandle));

  // The accept queue of backlog 0 is now full: further SYNs are dropped and
  // a connect stays in progress.
  std::vector<acp_sock_t> sOthers;
  acp_rc_t sRC = 0;
  // Up to 8 extra sockets try with timeout 0 until one times out; all stay open so that they keep
  // their queue entries until the end of the test.
  for (int i = 0; i < 8 && sRC != ACP_RC_ETIMEDOUT; i++) {
    acp_sock_t sSock;
    ASSERT_EQ(0, acpSockOpen(&sSock, AF_INET, SOCK_STREAM, 0));
    sRC = acpSockTimedConnect(&sSock, sListener.addr(), sizeof(sockaddr_in), 0);
    EXPECT_EQ(ACP_TRUE, sSock.mBlockMode);
    EXPECT_FALSE(sIsNonBlocking(sSock.mHandle));
    sOthers.push_back(sSock);
  }
  // If all 8 connected, the backlog-0 queue never filled and this check fails.
  EXPECT_EQ(ACP_RC_ETIMEDOUT, sRC);
  // A non-blocking socket stays non-blocking.
  acp_sock_t sNonBlocking;
  ASSERT_EQ(0, acpSockOpen(&sNonBlocking, AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(0, acpSockSetBlockMode(&sNonBlocking, ACP_FALSE));
  EXPECT_EQ(ACP_RC_ETIMEDOUT, acpSockTimedConnect(&sNonBlocking, sListener.addr(), sizeof(sockaddr_in), 0));
  EXPECT_TRUE(sIsNonBlocking(sNonBlocking.mHandle));
  acpSockClose(&sNonBlocking);
  for (acp_sock_t& s : sOthers) acpSockClose(&s);
  acpSockClose(&sFirst);
}

TEST(AcpSock, AcceptTakesTheListenersMode) {
  Listener sListener(4);
  // The listener is switched to non-blocking before the connection arrives.
  ASSERT_EQ(0, acpSockSetBlockMode(&sListener.mSock, ACP_FALSE));
  acp_sock_t sClient;
  ASSERT_EQ(0, acpSockOpen(&sClient, AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(0, acpSockConnect(&sClient, sListener.addr(), sizeof(sockaddr_in)));
  // Waits up to one second for the pending connection to be ready to accept.
  ASSERT_EQ(0, acpSockPoll(&sListener.mSock, ACP_POLL_IN, 1000000));
  acp_sock_t sServer;
  // The accepted socket takes the listener's non-blocking mode, both in the flag and in
  // mBlockMode.
  ASSERT_EQ(0, acpSockAccept(&sServer, &sListener.mSock, nullptr, nullptr));
  EXPECT_EQ(ACP_FALSE, sServer.mBlockMode);
  EXPECT_TRUE(sIsNonBlocking(sServer.mHandle));
  // Nothing to read on a non-blocking socket.
  char sByte;
  EXPECT_EQ(ACP_RC_EAGAIN, acpSockRecv(&sServer, &sByte, 1, nullptr, 0));
  acpSockClose(&sServer);
  acpSockClose(&sClient);
  acp_sock_t sNone;
  // Once the only connection has been taken, a non-blocking accept gives EAGAIN.
  EXPECT_EQ(ACP_RC_EAGAIN, acpSockAccept(&sNone, &sListener.mSock, nullptr, nullptr));
}

TEST(AcpSock, PollRoundsMicrosecondsUpToWholeMilliseconds) {
  SocketPair sPair;
  struct {
    acp_time_t mTimeout;
    long mMinMs;
  } sCases[] = {{1, 1}, {1000, 1}, {1001, 2}, {0, 0}, {-1999, 0}};
  for (const auto& c : sCases) {
    const auto sStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ACP_RC_ETIMEDOUT, acpSockPoll(&sPair.mA, ACP_POLL_IN, c.mTimeout)) << c.mTimeout;
    const auto sElapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sStart).count();
    // Only a lower bound is checked, so scheduling delays cannot fail the test.
    EXPECT_GE(sElapsed, c.mMinMs * 1000) << c.mTimeout;
  }
  // A wait near 2^63 microseconds is clamped, not overflowed into "forever"
  // or a negative count: a ready socket answers at once.
  ASSERT_EQ(1, write(sPair.mB.mHandle, "x", 1));
  EXPECT_EQ(0, acpSockPoll(&sPair.mA, ACP_POLL_IN, 0x7FFFFFFFFFFFFFFELL));
  // Data is readable, so even an infinite wait with both flags returns at once.
  EXPECT_EQ(0, acpSockPoll(&sPair.mA, ACP_POLL_IN | ACP_POLL_OUT, ACP_TIME_INFINITE));
  acp_sock_t sBad = {-1, ACP_TRUE};
  // A handle of -1 gives EBADF.
  EXPECT_EQ(EBADF, acpSockPoll(&sBad, ACP_POLL_IN, 0));
}

TEST(AcpSock, ReceiveAndSendResults) {
  SocketPair sPair;
  char sBuf[32];
  acp_size_t sCount = 77;
  // A zero-length receive succeeds and stores 0.
  EXPECT_EQ(0, acpSockRecv(&sPair.mA, sBuf, 0, &sCount, 0));
  EXPECT_EQ(0U, sCount);
  // A length of 0x80000000 (2^31) is refused with EINVAL by all four calls.
  EXPECT_EQ(ACP_RC_EINVAL, acpSockRecv(&sPair.mA, sBuf, 0x80000000ULL, &sCount, 0));
  EXPECT_EQ(ACP_RC_EINVAL, acpSockSend(&sPair.mA, sBuf, 0x80000000ULL, &sCount, 0));
  EXPECT_EQ(ACP_RC_EINVAL, acpSockRecvAll(&sPair.mA, sBuf, 0x80000000ULL, &sCount, 0, 0));
  EXPECT_EQ(ACP_RC_EINVAL, acpSockSendAll(&sPair.mA, sBuf, 0x80000000ULL, &sCount, 0, 0));

  EXPECT_EQ(0, acpSockSendAll(&sPair.mB, "0123456789", 10, &sCount, 0, 1000000));
  EXPECT_EQ(10U, sCount);
  sCount = 77;
  // Only 10 of the 20 requested bytes exist, and timeout 0 ends the wait, so the result is
  // ETIMEDOUT with 10 stored.
  EXPECT_EQ(ACP_RC_ETIMEDOUT, acpSockRecvAll(&sPair.mA, sBuf, 20, &sCount, 0, 0));
  EXPECT_EQ(10U, sCount);  // stored on failure too
  EXPECT_EQ(0, memcmp(sBuf, "0123456789", 10));
  EXPECT_EQ(0, acpSockSend(&sPair.mB, "abcdefghij", 10, &sCount, 0));
  sPair.closeB();
  sCount = 77;
  // The peer closes after sending 10 more bytes, so RecvAll gives EOF and still stores the partial
  // count of 10.
  EXPECT_EQ(ACP_RC_EOF, acpSockRecvAll(&sPair.mA, sBuf, 20, &sCount, 0, ACP_TIME_INFINITE));
  EXPECT_EQ(10U, sCount);
  EXPECT_EQ(0, memcmp(sBuf, "abcdefghij", 10));
  sCount = 77;
  // After end of file, a single receive gives EOF with a count of 0.
  EXPECT_EQ(ACP_RC_EOF, acpSockRecv(&sPair.mA, sBuf, 1, &sCount, 0));
  EXPECT_EQ(0U, sCount);
  acp_sock_t sBad = {-1, ACP_TRUE};
  sCount = 77;
  EXPECT_EQ(EBADF, acpSockRecv(&sBad, sBuf, 1, &sCount, 0));
  // On EBADF the count keeps its earlier value, 77, unlike the partial counts that RecvAll stores.
  EXPECT_EQ(77U, sCount);
}

TEST(AcpSock, BlockModeIsRecordedOnlyOnSuccess) {
  acp_sock_t sSock = {-1, ACP_TRUE};
  EXPECT_EQ(EBADF, acpSockSetBlockMode(&sSock, ACP_FALSE));
  // A failed mode change leaves the recorded mode as it was.
  EXPECT_EQ(ACP_TRUE, sSock.mBlockMode);
  sSock.mHandle = 12345;
  // A failed open sets the handle to -1, replacing 12345.
  EXPECT_EQ(EAFNOSUPPORT, acpSockOpen(&sSock, 12345, SOCK_STREAM, 0));
  EXPECT_EQ(-1, sSock.mHandle);
}

TEST(AcpInet, AddressTexts) {
  in_addr sAddr;
  EXPECT_EQ(0, acpInetStrToAddr(AF_INET, "10.1.2.3", &sAddr));
  char sText[64];
  EXPECT_EQ(0, acpInetAddrToStr(AF_INET, &sAddr, sText, sizeof(sText)));
  EXPECT_STREQ("10.1.2.3", sText);
  EXPECT_EQ(ACP_RC_EINVAL, acpInetStrToAddr(AF_INET, "10.1.2", &sAddr));
  EXPECT_EQ(ENOSPC, acpInetAddrToStr(AF_INET, &sAddr, sText, 4));
  acp_inet_hostent_t* sHost = nullptr;
  in6_addr sAddr6 = {};
  // A reverse lookup for AF_INET6 gives ENOTSUP.
  EXPECT_EQ(ACP_RC_ENOTSUP, acpInetGetHostByAddr(&sHost, &sAddr6, sizeof(sAddr6), AF_INET6));

  acp_inet_addr_info_t* sList = nullptr;
  ASSERT_EQ(0, acpInetGetAddrInfo(&sList, "127.0.0.1", "5432", SOCK_STREAM, AI_NUMERICHOST | AI_NUMERICSERV, AF_INET));
  ASSERT_NE(nullptr, sList);
  EXPECT_EQ(0, acpInetGetNameInfo(sList->ai_addr, sList->ai_addrlen, sText, sizeof(sText), NI_NUMERICHOST));
  EXPECT_STREQ("127.0.0.1", sText);
  EXPECT_EQ(0, acpInetGetServInfo(sList->ai_addr, sList->ai_addrlen, sText, sizeof(sText), NI_NUMERICSERV));
  EXPECT_STREQ("5432", sText);
  acpInetFreeAddrInfo(sList);
  // acpInetGetAddrInfo passes on getaddrinfo's negative error codes; acpInetGetStrError turns them
  // into text through gai_strerror.
  const acp_rc_t sRC = acpInetGetAddrInfo(&sList, "not-an-address", "1", SOCK_STREAM, AI_NUMERICHOST, AF_INET);
  EXPECT_LT(sRC, 0);
  const acp_char_t* sMsg = nullptr;
  EXPECT_EQ(0, acpInetGetStrError(sRC, &sMsg));
  EXPECT_STREQ(gai_strerror(sRC), sMsg);
  // A null message pointer is refused.
  EXPECT_EQ(ACP_RC_EINVAL, acpInetGetStrError(sRC, nullptr));
}

TEST(AcpDl, PathsSymbolsAndErrors) {
  acp_dl_t sDl;
  // With ACP_TRUE, the name is expanded to "lib<name>.so" and joined to the directory, as the
  // error text shows.
  EXPECT_EQ(ACP_RC_EDLERR, acpDlOpen(&sDl, "/opt/x", "torq_missing", ACP_TRUE));
  EXPECT_NE(nullptr, strstr(acpDlError(&sDl), "/opt/x/libtorq_missing.so")) << acpDlError(&sDl);
  // Without a directory, the bare file name is used.
  EXPECT_EQ(ACP_RC_EDLERR, acpDlOpen(&sDl, nullptr, "torq_missing", ACP_TRUE));
  EXPECT_NE(nullptr, strstr(acpDlError(&sDl), "libtorq_missing.so")) << acpDlError(&sDl);
  // With ACP_FALSE, the name is used exactly as given under the directory.
  EXPECT_EQ(ACP_RC_EDLERR, acpDlOpen(&sDl, "/opt/x", "torq_missing", ACP_FALSE));
  EXPECT_NE(nullptr, strstr(acpDlError(&sDl), "/opt/x/torq_missing")) << acpDlError(&sDl);

  // A path beyond 1023 characters is refused, never cut and opened.
  const std::string sLongDir = "/" + std::string(1100, 'd');
  EXPECT_EQ(ACP_RC_EDLERR, acpDlOpen(&sDl, sLongDir.c_str(), "c", ACP_TRUE));
  EXPECT_NE(nullptr, acpDlError(&sDl));
  // A directory without a terminator in its first 4096 bytes is copied first.
  std::vector<char> sUnterminated(5000, 'u');
  EXPECT_EQ(ACP_RC_EDLERR, acpDlOpen(&sDl, sUnterminated.data(), "c", ACP_TRUE));

  // With ACP_FALSE, "libc.so.6" is opened by its exact name through the normal library search.
  ASSERT_EQ(0, acpDlOpen(&sDl, nullptr, "libc.so.6", ACP_FALSE));
  EXPECT_EQ(nullptr, acpDlError(&sDl));
  EXPECT_EQ(nullptr, acpDlSym(&sDl, "torq_no_such_symbol"));
  // A failed lookup sets the error text; the next successful lookup clears it.
  EXPECT_NE(nullptr, acpDlError(&sDl));
  EXPECT_NE(nullptr, acpDlSym(&sDl, "strlen"));
  EXPECT_EQ(nullptr, acpDlError(&sDl));
  EXPECT_EQ(0, acpDlClose(&sDl));

  ASSERT_EQ(0, acpDlOpen(&sDl, nullptr, nullptr, ACP_TRUE));  // the program itself
  EXPECT_EQ(0, acpDlClose(&sDl));
}

// Keys from the process id; every segment is removed by the fixture.
struct ShmFixture : ::testing::Test {
  // The key is a fixed base plus the low 16 bits of the pid.
  key_t mKey = static_cast<key_t>(0x5D330000 + (getpid() & 0xFFFF));
  void TearDown() override {
    // shmget with size 0 and no flags only looks up an existing segment; any segment a test left
    // behind is removed.
    const int sID = shmget(mKey, 0, 0);
    if (sID != -1) shmctl(sID, IPC_RMID, nullptr);
  }
};

TEST_F(ShmFixture, CreateAttachDetachDestroy) {
  // Mode 0777 is refused, and key 0 is refused by both create and destroy.
  EXPECT_EQ(ACP_RC_EINVAL, acpShmCreate(mKey, 65552, 0777));
  EXPECT_EQ(ACP_RC_EINVAL, acpShmCreate(0, 65552, 0600));
  EXPECT_EQ(ACP_RC_EINVAL, acpShmDestroy(0));
  ASSERT_EQ(0, acpShmCreate(mKey, 65552, 0600));
  // Creating the same key a second time gives EEXIST.
  EXPECT_EQ(EEXIST, acpShmCreate(mKey, 65552, 0600));
  acp_shm_t sShm;
  ASSERT_EQ(0, acpShmAttach(&sShm, mKey));
  // Attaching reports the size that was used at creation.
  EXPECT_EQ(65552U, sShm.mSize);
  ASSERT_NE(nullptr, sShm.mAddr);
  // Writing the last byte, 65552 - 1 = 65551, shows that the whole size is mapped.
  static_cast<char*>(sShm.mAddr)[65551] = 7;
  EXPECT_EQ(0, acpShmDetach(&sShm));
  EXPECT_EQ(0, acpShmDestroy(mKey));
  EXPECT_EQ(ENOENT, acpShmDestroy(mKey));
  EXPECT_EQ(ENOENT, acpShmAttach(&sShm, mKey));
  // A failed attach clears mAddr.
  EXPECT_EQ(nullptr, sShm.mAddr);
}

// The address nm reports for a function of this executable.
unsigned long sNmAddress(const char* aName) {
  char sExe[1024];
  // readlink writes no terminator, so one byte is kept free for the terminator added below.
  const ssize_t n = readlink("/proc/self/exe", sExe, sizeof(sExe) - 1);
  if (n <= 0) return 0;
  sExe[n] = '\0';
  const std::string sCommand = std::string("nm ") + sExe;
  FILE* sPipe = popen(sCommand.c_str(), "r");
  if (sPipe == nullptr) return 0;
  char sLine[4096];
  unsigned long sResult = 0;
  while (fgets(sLine, sizeof(sLine), sPipe) != nullptr) {
    unsigned long sValue;
    char sType;
    char sName[4096];
    // Lines are read as "address type name"; undefined symbols have no address and fail sscanf,
    // and the last matching line wins. The result stays 0 when the name is not found.
    if (sscanf(sLine, "%lx %c %4095s", &sValue, &sType, sName) == 3 && strcmp(sName, aName) == 0) sResult = sValue;
  }
  pclose(sPipe);
  return sResult;
}

TEST(AcpSym, FindAgreesWithNm) {
  const unsigned long sNm = sNmAddress("acpSockTestMarker");
  ASSERT_NE(0UL, sNm);
  acp_sym_table_t sTable;
  ASSERT_EQ(0, acpSymTableInit(&sTable));
  acp_sym_info_t sInfo;
  // An address 2 bytes inside the function must still resolve to that function's start.
  void* sInside = reinterpret_cast<char*>(&acpSockTestMarker) + 2;
  ASSERT_EQ(0, acpSymFind(&sTable, &sInfo, sInside));
  ASSERT_NE(nullptr, sInfo.mFuncName.mString);
  EXPECT_STREQ("acpSockTestMarker", sInfo.mFuncName.mString);
  EXPECT_EQ(reinterpret_cast<void*>(&acpSockTestMarker), sInfo.mFuncAddr);
  // The function's address minus the object's load address must equal the value nm lists.
  EXPECT_EQ(sNm, reinterpret_cast<unsigned long>(sInfo.mFuncAddr) - reinterpret_cast<unsigned long>(sInfo.mFileAddr));
  ASSERT_NE(nullptr, sInfo.mFileName.mString);
  EXPECT_NE(nullptr, strstr(sInfo.mFileName.mString, "AcpSockTest"));

  // Heap memory belongs to no object.
  std::vector<char> sHeap(16);
  // A heap address gives ENOENT and clears the file name and function address.
  EXPECT_EQ(ACP_RC_ENOENT, acpSymFind(&sTable, &sInfo, sHeap.data()));
  EXPECT_EQ(nullptr, sInfo.mFileName.mString);
  EXPECT_EQ(nullptr, sInfo.mFuncAddr);
  EXPECT_EQ(0, acpSymTableFinal(&sTable));
  // Direct call: 4 * 3 + 1 = 13.
  EXPECT_EQ(3 * 4 + 1, acpSockTestMarker(4));
}

struct WalkLog {
  std::vector<std::string> mNames;
  std::vector<int> mIndexes;
  int mStopAfter = -1;
};

// Records each frame's index and name, using an empty string when the name is unknown. It returns
// 1 to stop once mStopAfter names have been collected; -1 never matches, so the walk runs to the
// end.
acp_sint32_t sCollectFrame(acp_callstack_frame_t* aFrame, void* aUser) {
  WalkLog* sLog = static_cast<WalkLog*>(aUser);
  sLog->mIndexes.push_back(aFrame->mIndex);
  sLog->mNames.push_back(aFrame->mSymInfo.mFuncName.mString != nullptr ? aFrame->mSymInfo.mFuncName.mString : "");
  return static_cast<int>(sLog->mNames.size()) == sLog->mStopAfter ? 1 : 0;
}

TEST(AcpSym, CallstackWalkReportsCapturedFramesOnly) {
  WalkLog sLog;
  // A null callstack makes the walker capture the current stack itself.
  ASSERT_EQ(0, acpCallstackTraceInternal(nullptr, sCollectFrame, &sLog));
  ASSERT_GT(sLog.mNames.size(), 2U);
  // Frames are numbered in order from 0.
  for (size_t i = 0; i < sLog.mIndexes.size(); i++) EXPECT_EQ(static_cast<int>(i), sLog.mIndexes[i]);
  bool sSawWalker = false;
  for (const std::string& s : sLog.mNames) sSawWalker = sSawWalker || s.find("acpCallstackTraceInternal") != std::string::npos;
  EXPECT_TRUE(sSawWalker) << ::testing::PrintToString(sLog.mNames);

  acp_callstack_t sStack;
  ASSERT_EQ(0, acpCallstackInitFromSC(&sStack, nullptr));
  // Clearing mPC shows that the walk itself updates it to the frame it stopped at.
  sStack.mPC = nullptr;
  WalkLog sStop;
  sStop.mStopAfter = 2;
  // The callback stops after 2 frames, and the walk then returns 125, leaving mPC at the second
  // captured frame.
  EXPECT_EQ(125, acpCallstackTraceInternal(&sStack, sCollectFrame, &sStop));
  EXPECT_EQ(2U, sStop.mNames.size());
  EXPECT_EQ(sStack.mFrames[1], sStack.mPC);
  // A second walk resumes from the cursor and runs to the end, because the name count is already
  // past 2; the cursor then equals mNoFrames and mPC is the last frame.
  EXPECT_EQ(0, acpCallstackTraceInternal(&sStack, sCollectFrame, &sStop));
  EXPECT_EQ(sStack.mNoFrames, sStack.mCursor);
  EXPECT_EQ(sStack.mFrames[sStack.mNoFrames - 1], sStack.mPC);
}

}  // namespace
