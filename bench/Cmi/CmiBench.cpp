// cmiSend/cmiRecvNext round trips and 32 KiB-block throughput over loopback
// TCP and Unix-domain sockets, each beside raw send/recv of the same bytes
// on the same kind of socket. The peer is a thread that echoes (round trip)
// or discards (throughput) what it reads; an echoed block carries the
// sequence the client expects next, so no server logic is needed.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cmi.h"

namespace {

// Reads until end of file or error. With aEcho set it writes each chunk back in full; otherwise it
// discards it.
void sPump(int aFd, bool aEcho) {
  std::vector<char> sBuf(65536);
  for (;;) {
    const ssize_t n = recv(aFd, sBuf.data(), sBuf.size(), 0);
    if (n <= 0) return;
    for (ssize_t sDone = 0; aEcho && sDone < n;) {
      // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
      const ssize_t w = send(aFd, sBuf.data() + sDone, static_cast<size_t>(n - sDone), MSG_NOSIGNAL);
      if (w <= 0) return;
      sDone += w;
    }
  }
}

// A connected pair: the client side as a link (or a raw socket), the
// server side as a raw socket served by a pump thread.
struct Pair {
  int mListen = -1;
  // The accepted server-side socket, which the pump thread serves.
  int mServer = -1;
  // Client socket for the raw benchmarks; it stays -1 when a cmi link is the client.
  int mRaw = -1;
  // Unix-domain path; empty for TCP, which is how the destructor knows to unlink it.
  std::string mPath;
  acp_uint16_t mPort = 0;
  std::thread mPump;

  // For TCP, binds loopback port 0 and reads back the port the kernel chose. For Unix, uses a
  // per-process path and unlinks any leftover first so bind can succeed.
  explicit Pair(bool aTcp) {
    if (aTcp) {
      mListen = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a = {};
      a.sin_family = AF_INET;
      inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
      bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
      socklen_t l = sizeof(a);
      getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &l);
      mPort = ntohs(a.sin_port);
    } else {
      mPath = "/tmp/cmi_bench_" + std::to_string(getpid());
      unlink(mPath.c_str());
      mListen = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a = {};
      a.sun_family = AF_UNIX;
      strcpy(a.sun_path, mPath.c_str());
      bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    listen(mListen, 1);
  }
  // Blocks in accept, so callers run it on its own thread while the client connects.
  void serve(bool aEcho) {
    mServer = accept(mListen, nullptr, nullptr);
    mPump = std::thread(sPump, mServer, aEcho);
  }
  int rawConnect(bool aTcp) {
    if (aTcp) {
      mRaw = socket(AF_INET, SOCK_STREAM, 0);
      int one = 1;
      // TCP_NODELAY stops Nagle's algorithm from delaying small sends.
      setsockopt(mRaw, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
      sockaddr_in a = {};
      a.sin_family = AF_INET;
      a.sin_port = htons(mPort);
      inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
      connect(mRaw, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    } else {
      mRaw = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a = {};
      a.sun_family = AF_UNIX;
      strcpy(a.sun_path, mPath.c_str());
      connect(mRaw, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    return mRaw;
  }
  // Shutting down the raw socket gives the pump end of file so join returns. The cmi benchmarks
  // have already shut their link in release before this runs.
  ~Pair() {
    if (mRaw >= 0) shutdown(mRaw, SHUT_RDWR);
    if (mPump.joinable()) mPump.join();
    if (mRaw >= 0) close(mRaw);
    if (mServer >= 0) close(mServer);
    close(mListen);
    if (!mPath.empty()) unlink(mPath.c_str());
  }
};

struct Client {
  cmnLink* mLink = nullptr;
  cmiProtocolContext mCtx;
  // Allocates a link of the matching kind, attaches a protocol context to it, and connects to the
  // pair's listener; the port is 0 for Unix.
  Client(Pair* aPair, bool aTcp) {
    cmiMakeCmBlockNull(&mCtx);
    cmiAllocLink(&mLink, CMN_LINK_TYPE_PEER_CLIENT, aTcp ? CMN_LINK_IMPL_TCP : CMN_LINK_IMPL_UNIX);
    cmiAllocCmBlock(&mCtx, CMP_MODULE_DB, mLink, nullptr);
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = aTcp ? "127.0.0.1" : aPair->mPath.c_str();
    sArg.mPort = aPair->mPort;
    mCtx.mLink->mPeerOp->mConnect(mCtx.mLink, &sArg, ACP_TIME_INFINITE, 13);
  }
  // Ends the connection (the peer's pump sees the close) and frees all.
  void release() {
    mCtx.mWriteBlock->mCursor = mCtx.mWriteBlock->mDataSize = 16;
    (void)cmiFreeCmBlock(&mCtx);
    (void)cmiShutdownLink(mLink, CMN_DIRECTION_RDWR);
    (void)cmiFreeLink(mLink);
  }
};

void BM_CmiRoundTrip(benchmark::State& aState) {
  const bool sTcp = aState.range(0) != 0;
  const size_t sSize = static_cast<size_t>(aState.range(1));
  // Initialised before any link exists. The inner scope ends the Pair, joining its pump, before
  // cmiFinalize.
  cmiInitialize(16);
  {
    Pair sPair(sTcp);
    // The listener exists since the Pair was built, so accept runs on a thread and is joined after
    // the client connects.
    std::thread sAccept([&] { sPair.serve(true); });
    Client sClient(&sPair, sTcp);
    sAccept.join();
    std::vector<acp_uint8_t> sData(sSize, 7), sBack(sSize);
    for (auto _ : aState) {
      // The payload goes into the write block, is flushed by the send, and the echo is read back
      // into sBack.
      cmiSplitWrite(&sClient.mCtx, sSize, sData.data());
      cmiSend(&sClient.mCtx, ACP_TRUE);
      cmiRecvNext(&sClient.mCtx, ACP_TIME_INFINITE);
      cmiSplitRead(&sClient.mCtx, sSize, sBack.data(), ACP_TIME_INFINITE);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * sSize));
    sClient.release();
  }
  cmiFinalize();
}

void BM_RawRoundTrip(benchmark::State& aState) {
  const bool sTcp = aState.range(0) != 0;
  const size_t sSize = static_cast<size_t>(aState.range(1)) + 16;
  Pair sPair(sTcp);
  std::thread sAccept([&] { sPair.serve(true); });
  const int sFd = sPair.rawConnect(sTcp);
  sAccept.join();
  std::vector<char> sBuf(sSize, 7);
  for (auto _ : aState) {
    send(sFd, sBuf.data(), sBuf.size(), MSG_NOSIGNAL);
    size_t sGot = 0;
    while (sGot < sBuf.size()) {
      const ssize_t n = recv(sFd, sBuf.data() + sGot, sBuf.size() - sGot, 0);
      // Ends the read loop on end of file or error.
      if (n <= 0) break;
      sGot += static_cast<size_t>(n);
    }
  }
  aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * (sSize - 16)));
}

void BM_CmiBlockThroughput(benchmark::State& aState) {
  const bool sTcp = aState.range(0) != 0;
  cmiInitialize(16);
  {
    Pair sPair(sTcp);
    std::thread sAccept([&] { sPair.serve(false); });
    Client sClient(&sPair, sTcp);
    sAccept.join();
    std::vector<acp_uint8_t> sData(CMB_BLOCK_MAX_PAYLOAD, 3);
    for (auto _ : aState) {
      // The payload goes after the 16-byte header. The block is marked full at 32768 and sent
      // without waiting; the pump discards it.
      memcpy(sClient.mCtx.mWriteBlock->mData + 16, sData.data(), sData.size());
      sClient.mCtx.mWriteBlock->mCursor = sClient.mCtx.mWriteBlock->mDataSize = 32768;
      cmiSend(&sClient.mCtx, ACP_FALSE);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * CMB_BLOCK_MAX_PAYLOAD));
    sClient.release();
  }
  cmiFinalize();
}

void BM_RawBlockThroughput(benchmark::State& aState) {
  const bool sTcp = aState.range(0) != 0;
  Pair sPair(sTcp);
  std::thread sAccept([&] { sPair.serve(false); });
  const int sFd = sPair.rawConnect(sTcp);
  sAccept.join();
  // Sends 32768 bytes per iteration but counts CMB_BLOCK_MAX_PAYLOAD bytes, like the cmi figure.
  std::vector<char> sBuf(32768, 3);
  for (auto _ : aState) {
    for (size_t sDone = 0; sDone < sBuf.size();) {
      const ssize_t w = send(sFd, sBuf.data() + sDone, sBuf.size() - sDone, MSG_NOSIGNAL);
      if (w <= 0) break;
      sDone += static_cast<size_t>(w);
    }
  }
  aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * CMB_BLOCK_MAX_PAYLOAD));
}

}  // namespace

// Args: {1 TCP / 0 Unix, payload bytes}.
BENCHMARK(BM_CmiRoundTrip)->Args({1, 1024})->Args({0, 1024})->UseRealTime();
// Real time is used because the peer thread's work is not on the benchmark thread's CPU clock.
BENCHMARK(BM_RawRoundTrip)->Args({1, 1024})->Args({0, 1024})->UseRealTime();
BENCHMARK(BM_CmiBlockThroughput)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_RawBlockThroughput)->Arg(1)->Arg(0)->UseRealTime();
