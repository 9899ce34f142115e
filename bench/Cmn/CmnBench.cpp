// Round trip of one protocol block over the Unix-domain link (send, then
// receive the echo through the link's receive with its header parsing and
// read-ahead) beside raw send/recv of the same bytes on a socket pair; and
// the IPC link against the Unix-domain link, both to one server stand-in
// process, alternating in the same run so that the ratio compares like
// with like.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "aciErrorMgr.h"
#include "cmbError.h"
#include "cmbShm.h"
#include "cmnLinkPeerIPC.h"
#include "cmnLinkPeerUNIX.h"
#include "cmpHeader.h"
#include "cmtVariable.h"

namespace {

// Payload bytes per round trip in the Unix link and raw socket benchmarks.
constexpr size_t sPayload = 1024;

// Echoes every chunk back in full until end of file or error; MSG_NOSIGNAL avoids SIGPIPE on a
// closed peer.
void sEcho(int aFd) {
  std::vector<char> sBuf(65536);
  for (;;) {
    const ssize_t n = recv(aFd, sBuf.data(), sBuf.size(), 0);
    if (n <= 0) return;
    ssize_t sDone = 0;
    while (sDone < n) {
      const ssize_t w = send(aFd, sBuf.data() + sDone, static_cast<size_t>(n - sDone), MSG_NOSIGNAL);
      if (w <= 0) return;
      sDone += w;
    }
  }
}

// Uses a local pool of 32768-byte blocks made the shared pool. The link connects to a listener on
// a per-process path, the accepted socket gets an echo thread, and each iteration writes the
// header, sends one block and receives its echo.
void BM_UnixLinkRoundTrip(benchmark::State& aState) {
  cmbPool* sPool = nullptr;
  cmbPoolAlloc(&sPool, CMB_POOL_IMPL_LOCAL, 32768);
  cmbPoolSetSharedPool(sPool, CMB_POOL_IMPL_LOCAL);
  const std::string sPath = "/tmp/cmn_bench_" + std::to_string(getpid());
  unlink(sPath.c_str());
  int sListen = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sAddr = {};
  sAddr.sun_family = AF_UNIX;
  strcpy(sAddr.sun_path, sPath.c_str());
  bind(sListen, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr));
  listen(sListen, 1);
  cmnLink* sLink = nullptr;
  cmnLinkAlloc(&sLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_UNIX);
  cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(sLink);
  cmnLinkConnectArg sArg = {};
  sArg.mTarget = sPath.c_str();
  // Connect succeeds before accept because the listener queues the connection.
  sPeer->mPeerOp->mConnect(sPeer, &sArg, ACP_TIME_INFINITE, 0);
  const int sServer = accept(sListen, nullptr, nullptr);
  std::thread sEchoThread(sEcho, sServer);
  cmbBlock* sOut = nullptr;
  cmbBlock* sIn = nullptr;
  sPeer->mPeerOp->mAllocBlock(sPeer, &sOut);
  sPeer->mPeerOp->mAllocBlock(sPeer, &sIn);
  cmpHeader sHeader;
  cmpHeaderInitialize(&sHeader);
  // The block size is fixed at the 16-byte header plus payload; only the header is rewritten each
  // iteration.
  sOut->mCursor = sOut->mDataSize = 16 + sPayload;
  for (auto _ : aState) {
    cmpHeaderWrite(&sHeader, sOut);
    sPeer->mPeerOp->mSend(sPeer, sOut);
    cmpHeader sRead;
    // Receives into sIn and parses the incoming header into sRead.
    sPeer->mPeerOp->mRecv(sPeer, &sIn, &sRead, ACP_TIME_INFINITE);
    benchmark::DoNotOptimize(sRead.mPayloadLength);
  }
  // Shutting down the link gives the echo thread end of file, so join returns before the server
  // socket closes.
  sPeer->mPeerOp->mShutdown(sPeer, CMN_DIRECTION_RDWR);
  sEchoThread.join();
  close(sServer);
  sPeer->mPeerOp->mFreeBlock(sPeer, sOut);
  sPeer->mPeerOp->mFreeBlock(sPeer, sIn);
  cmnLinkFree(sLink);
  close(sListen);
  unlink(sPath.c_str());
  // The global shared-pool entry is cleared before the pool is freed, so it never points at freed
  // memory.
  gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL] = nullptr;
  cmbPoolFree(sPool);
}

void BM_RawSocketRoundTrip(benchmark::State& aState) {
  int sFds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sFds);
  std::thread sEchoThread(sEcho, sFds[1]);
  // The same header-plus-payload size, over a plain socket pair.
  std::vector<char> sBuf(16 + sPayload);
  for (auto _ : aState) {
    send(sFds[0], sBuf.data(), sBuf.size(), MSG_NOSIGNAL);
    size_t sGot = 0;
    while (sGot < sBuf.size()) {
      const ssize_t n = recv(sFds[0], sBuf.data() + sGot, sBuf.size() - sGot, 0);
      if (n <= 0) break;
      sGot += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(sGot);
  }
  shutdown(sFds[0], SHUT_RDWR);
  sEchoThread.join();
  close(sFds[0]);
  close(sFds[1]);
}

// tools/dbsrv, quiet, serving a Unix-domain socket and IPC channels; ends
// when its standard input closes.
struct Server {
  // Child pid; it stays -1 until fork, so the destructor waits only on a started child.
  pid_t mPid = -1;
  // Write end of the child's standard input; closing it ends the server.
  int mStdin = -1;
  std::string mDir, mUnixPath, mIpcPath;
  // Makes a temporary directory for both socket paths, forks and execs the server with its stdin
  // and stdout on pipes, then reads its first output line. It succeeds only if that line starts
  // with "dbsrv ready".
  bool start() {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/cmn_bench_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) == nullptr) return false;
    mDir = sTemplate;
    mUnixPath = mDir + "/cm-unix";
    mIpcPath = mDir + "/cm-ipc";
    // The low 16 bits of the pid go into bits 8 to 23. For example, pid 0x12345 gives 0x2345 << 8
    // = 0x234500, and OR gives 0x4E234500, written as decimal. The same key is used for shared
    // memory and semaphores.
    const std::string sKey = std::to_string(0x4E000000 | ((getpid() & 0xFFFF) << 8));
    int sIn[2], sOut[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the exec'd child; dup2 copies onto stdin and
    // stdout do not carry the flag.
    if (pipe2(sIn, O_CLOEXEC) != 0 || pipe2(sOut, O_CLOEXEC) != 0) return false;
    mPid = fork();
    if (mPid == 0) {
      dup2(sIn[0], STDIN_FILENO);
      dup2(sOut[1], STDOUT_FILENO);
      execl(DBSRV_PATH, DBSRV_PATH, "-q", "-a", "127.0.0.1", "-u", mUnixPath.c_str(), "--ipc", mIpcPath.c_str(),
            "--channels", "2", "--undo", "1", "--shm-key", sKey.c_str(), "--sem-key", sKey.c_str(),
            static_cast<char*>(nullptr));
      // If exec fails the child exits; the parent then reads end of file and start returns false.
      _exit(127);
    }
    close(sIn[0]);
    close(sOut[1]);
    mStdin = sIn[1];
    char c;
    std::string sLine;
    while (read(sOut[0], &c, 1) == 1 && c != '\n') sLine += c;
    close(sOut[0]);
    // rfind at position 0 is a prefix test.
    return sLine.rfind("dbsrv ready", 0) == 0;
  }
  // Closing stdin makes the server exit; after waiting for it, rmdir removes the directory, which
  // succeeds only if it is empty.
  ~Server() {
    if (mPid > 0) {
      close(mStdin);
      waitpid(mPid, nullptr, 0);
    }
    rmdir(mDir.c_str());
  }
};

// A connected client link of aImpl with its two blocks and running
// sequence; one round trip sends one final block and reads its echo.
struct Client {
  cmnLink* mLink = nullptr;
  cmnLinkPeer* mPeer = nullptr;
  cmbBlock* mOut = nullptr;
  cmbBlock* mIn = nullptr;
  cmpHeader mHeader;
  // Connects with a 5000000 timeout and handshakes. The out block is filled with payload bytes of
  // 1 after its 16-byte header, and its size is stored in 16 bits; for example, 32752 gives 32768.
  bool open(acp_uint32_t aImpl, const std::string& aPath, size_t aPayload) {
    if (cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, aImpl) != ACI_SUCCESS) return false;
    mPeer = reinterpret_cast<cmnLinkPeer*>(mLink);
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = aPath.c_str();
    if (mPeer->mPeerOp->mConnect(mPeer, &sArg, 5000000, 0) != ACI_SUCCESS ||
        mPeer->mPeerOp->mHandshake(mPeer) != ACI_SUCCESS) {
      return false;
    }
    mPeer->mPeerOp->mAllocBlock(mPeer, &mOut);
    mPeer->mPeerOp->mAllocBlock(mPeer, &mIn);
    memset(mOut->mData + 16, 1, aPayload);
    mOut->mCursor = mOut->mDataSize = static_cast<acp_uint16_t>(16 + aPayload);
    cmpHeaderInitialize(&mHeader);
    return true;
  }
  bool roundTrip() {
    // Marks this block as the last one in the header's sequence, writes the header, then advances
    // the sequence under the mask for the next trip.
    mHeader.mSequenceNo = (mHeader.mSequenceNo & CMP_HEADER_SEQUENCE_MASK) | CMP_HEADER_LAST_BLOCK;
    cmpHeaderWrite(&mHeader, mOut);
    mHeader.mSequenceNo = (mHeader.mSequenceNo + 1) & CMP_HEADER_SEQUENCE_MASK;
    cmpHeader sRead;
    // Short-circuits: a failed send skips completion and receive, and any failure returns false.
    return mPeer->mPeerOp->mSend(mPeer, mOut) == ACI_SUCCESS && mPeer->mPeerOp->mReqComplete(mPeer) == ACI_SUCCESS &&
           mPeer->mPeerOp->mRecv(mPeer, &mIn, &sRead, ACP_TIME_INFINITE) == ACI_SUCCESS;
  }
  ~Client() {
    // A link that was never allocated has nothing to free.
    if (mLink == nullptr) return;
    if (mOut != nullptr) mPeer->mPeerOp->mFreeBlock(mPeer, mOut);
    if (mIn != nullptr) mPeer->mPeerOp->mFreeBlock(mPeer, mIn);
    mPeer->mPeerOp->mShutdown(mPeer, CMN_DIRECTION_RDWR);
    cmnLinkFree(mLink);
  }
};

// Per iteration one IPC and one Unix-domain round trip of the same block
// to the same server, each timed; the counters give both means and their
// ratio (IPC time over Unix-domain time).
void BM_IpcOverUnixRoundTrip(benchmark::State& aState) {
  const size_t sSize = static_cast<size_t>(aState.range(0));
  cmbPool* sLocal = nullptr;
  cmbPool* sIpc = nullptr;
  cmbPoolAlloc(&sLocal, CMB_POOL_IMPL_LOCAL, 32768);
  cmbPoolAlloc(&sIpc, CMB_POOL_IMPL_IPC, 32768);
  cmbPoolSetSharedPool(sLocal, CMB_POOL_IMPL_LOCAL);
  cmbPoolSetSharedPool(sIpc, CMB_POOL_IMPL_IPC);
  // Static shared-memory setup runs after both pools are registered.
  cmbShmInitializeStatic();
  {
    Server sServer;
    Client sIpcClient, sUnixClient;
    // Any failed step skips the benchmark, and the destructors still clean up whatever did start.
    if (!sServer.start() || !sIpcClient.open(CMN_LINK_IMPL_IPC, sServer.mIpcPath, sSize) ||
        !sUnixClient.open(CMN_LINK_IMPL_UNIX, sServer.mUnixPath, sSize)) {
      aState.SkipWithError("server or links not ready");
    } else {
      double sIpcNanos = 0, sUnixNanos = 0;
      for (auto _ : aState) {
        // Each round trip is timed on its own, so both means come from the same iterations.
        const auto t0 = std::chrono::steady_clock::now();
        const bool sIpcOk = sIpcClient.roundTrip();
        const auto t1 = std::chrono::steady_clock::now();
        const bool sUnixOk = sUnixClient.roundTrip();
        const auto t2 = std::chrono::steady_clock::now();
        if (!sIpcOk || !sUnixOk) {
          aState.SkipWithError("round trip failed");
          break;
        }
        sIpcNanos += std::chrono::duration<double, std::nano>(t1 - t0).count();
        sUnixNanos += std::chrono::duration<double, std::nano>(t2 - t1).count();
      }
      const double sCount = static_cast<double>(aState.iterations());
      // Skips the counters when there were no iterations or no Unix time, avoiding division by
      // zero.
      if (sCount > 0 && sUnixNanos > 0) {
        aState.counters["ipc_ns"] = sIpcNanos / sCount;
        aState.counters["unix_ns"] = sUnixNanos / sCount;
        aState.counters["ipc/unix"] = sIpcNanos / sUnixNanos;
      }
    }
  }
  // Both global pool entries are cleared before their pools are freed.
  gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL] = nullptr;
  gCmbPoolSharedPoolClient[CMB_POOL_IMPL_IPC] = nullptr;
  cmbPoolFree(sLocal);
  cmbPoolFree(sIpc);
}

}  // namespace

BENCHMARK(BM_UnixLinkRoundTrip)->UseRealTime();
// 32752 is the payload that makes the block size 16 + 32752 = 32768.
BENCHMARK(BM_IpcOverUnixRoundTrip)->Arg(1024)->Arg(32752)->UseRealTime();
BENCHMARK(BM_RawSocketRoundTrip)->UseRealTime();
