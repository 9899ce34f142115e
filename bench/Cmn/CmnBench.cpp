// Round trip of one protocol block over the Unix-domain link (send, then
// receive the echo through the link's receive with its header parsing and
// read-ahead) beside raw send/recv of the same bytes on a socket pair.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "aciErrorMgr.h"
#include "cmbError.h"
#include "cmnLinkPeerUNIX.h"
#include "cmpHeader.h"
#include "cmtVariable.h"

namespace {

constexpr size_t sPayload = 1024;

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
  sPeer->mPeerOp->mConnect(sPeer, &sArg, ACP_TIME_INFINITE, 0);
  const int sServer = accept(sListen, nullptr, nullptr);
  std::thread sEchoThread(sEcho, sServer);
  cmbBlock* sOut = nullptr;
  cmbBlock* sIn = nullptr;
  sPeer->mPeerOp->mAllocBlock(sPeer, &sOut);
  sPeer->mPeerOp->mAllocBlock(sPeer, &sIn);
  cmpHeader sHeader;
  cmpHeaderInitialize(&sHeader);
  sOut->mCursor = sOut->mDataSize = 16 + sPayload;
  for (auto _ : aState) {
    cmpHeaderWrite(&sHeader, sOut);
    sPeer->mPeerOp->mSend(sPeer, sOut);
    cmpHeader sRead;
    sPeer->mPeerOp->mRecv(sPeer, &sIn, &sRead, ACP_TIME_INFINITE);
    benchmark::DoNotOptimize(sRead.mPayloadLength);
  }
  sPeer->mPeerOp->mShutdown(sPeer, CMN_DIRECTION_RDWR);
  sEchoThread.join();
  close(sServer);
  sPeer->mPeerOp->mFreeBlock(sPeer, sOut);
  sPeer->mPeerOp->mFreeBlock(sPeer, sIn);
  cmnLinkFree(sLink);
  close(sListen);
  unlink(sPath.c_str());
  gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL] = nullptr;
  cmbPoolFree(sPool);
}

void BM_RawSocketRoundTrip(benchmark::State& aState) {
  int sFds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sFds);
  std::thread sEchoThread(sEcho, sFds[1]);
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

}  // namespace

BENCHMARK(BM_UnixLinkRoundTrip)->UseRealTime();
BENCHMARK(BM_RawSocketRoundTrip)->UseRealTime();
