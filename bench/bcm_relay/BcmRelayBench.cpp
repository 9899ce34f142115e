// The framework's relay of an encoded 1 KiB SIP text (bcmSipTpRelayFn: the
// out-SIP message filled in its one buffer and sent through sldcSend over
// the hub link to a peer that drains everything in another thread), beside
// the least any relay must do: a copy of the same text into a preallocated
// buffer and one write of the frame on a socketpair to the same kind of
// reader (same run). The client's world gets one pass every 64 sends so that
// its queue drains. The site (plsm and hamgr as child processes) is built
// once.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BcmMain.h"
#include "HaTestUtil.h"
#include "SldcApp.h"
#include "SldcFake.h"

namespace {

constexpr xui32 kText = 1024;

// The frame singleton without any construction step.
struct BenchFrame : public BcmMain {
  BenchFrame() : BcmMain() {}
};

void sDrain(int fd, std::atomic<bool>* stop) {
  char buf[65536];
  while (!*stop) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 5) > 0 && recv(fd, buf, sizeof(buf), 0) <= 0) break;
  }
}

struct Bench {
  Bench() {
    if (!sldctest::freePorts(1, &mHub, &mLpBase)) return;
    std::string params =
        "param LDDH_PORT " + std::to_string(mHub) + "\nparam LDSH_PORT " + std::to_string(mLpBase) + "\n";
    if (!mSite.start(sldctest::siteTopology(1, params)) || !mSite.startHamgr()) return;
    mFake.mKeepFrames = false;
    if (!mFake.listen(mHub, mLpBase, 1)) return;
    mWorld = bkTestMainWorld();
    SldcInitInfo info = sldctest::pcscfInfo(mWorld, nullptr, nullptr, nullptr);
    mClient = sldcInit(&info);
    if (mClient == nullptr || sldcConnect(mClient) != bkRtn_SUCCESS) return;
    if (!bkt::runUntil(
            mWorld,
            [&] {
              mFake.pump();
              return mClient->mFSState == sldcEventTypeInService && mClient->mLpConnected[0] == uTrue;
            },
            10000))
      return;
    const int fd = mFake.link(-1) != nullptr ? mFake.link(-1)->mFd.fd : -1;
    mReader = std::thread(sDrain, fd, &mStop);
    mFrame.mSldcEntity = mClient;
    mFrame.mSldcService = uTrue;
    mFrame.mInstID = 1;
    mFrame.mDSCP = 0xB8;
    mOk = true;
  }
  ~Bench() {
    mStop = true;
    if (mReader.joinable()) mReader.join();
    delete mClient;
    mSite.stop();
  }
  hatest::Site mSite;
  sldctest::FakeSld mFake;
  BkWorld* mWorld = nullptr;
  SldcEntity* mClient = nullptr;
  BenchFrame mFrame;
  unsigned short mHub = 0, mLpBase = 0;
  std::thread mReader;
  std::atomic<bool> mStop{false};
  bool mOk = false;
};

Bench& bench() {
  static Bench b;
  return b;
}

SipTpInfo sTpInfo() {
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = sipProtocol_tcp;  // TCP goes over the hub link
  t.mLocalAddr.mHost.mType = sipHostType_IPv4;
  snprintf(t.mLocalAddr.mHost.mValue, sizeof(t.mLocalAddr.mHost.mValue), "127.0.0.10");
  t.mLocalAddr.mPort = 5060;
  t.mRemoteAddr.mHost.mType = sipHostType_IPv4;
  snprintf(t.mRemoteAddr.mHost.mValue, sizeof(t.mRemoteAddr.mHost.mValue), "127.0.0.20");
  t.mRemoteAddr.mPort = 5070;
  t.mClusterId = 1;
  return t;
}

void BM_SipTpRelay(benchmark::State& state) {
  Bench& b = bench();
  if (!b.mOk) {
    state.SkipWithError("site or client not ready");
    return;
  }
  std::string text(kText, 'x');
  const SipTpInfo tp = sTpInfo();
  unsigned n = 0;
  for (auto _ : state) {
    bcmSipTpRelayFn(nullptr, 0, tp, &text[0], kText);
    if (++n % 64 == 0) bkt::pass(b.mWorld, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (SLD_HEAD_LEN + SLD_OUT_SIP_FIX + kText));
}
BENCHMARK(BM_SipTpRelay);

void BM_CopyAndWrite(benchmark::State& state) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  std::atomic<bool> stop{false};
  std::thread reader(sDrain, sv[1], &stop);
  std::vector<char> buf(sizeof(SldMsg));
  std::string text(kText, 'x');
  const size_t frameLen = SLD_HEAD_LEN + SLD_OUT_SIP_FIX + kText;
  for (auto _ : state) {
    memcpy(buf.data() + SLD_HEAD_LEN + SLD_OUT_SIP_FIX, text.data(), kText);
    if (write(sv[0], buf.data(), frameLen) != static_cast<ssize_t>(frameLen)) {
      state.SkipWithError("write");
      break;
    }
  }
  stop = true;
  close(sv[0]);
  reader.join();
  close(sv[1]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frameLen));
}
BENCHMARK(BM_CopyAndWrite);

}  // namespace
