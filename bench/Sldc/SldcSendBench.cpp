// sldcSend of 1 KB OutSIPMsgs (1140 bytes on the wire) over the hub link to a
// peer that drains everything in another thread, beside a blocking write loop
// of the same frames on a plain loopback socket to the same kind of reader
// (same run). The client's world gets one pass every 64 sends so that its
// queue drains. The site (plsm and hamgr as child processes) is built once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "HaTestUtil.h"
#include "SldcApp.h"
#include "SldcFake.h"

namespace {

constexpr xui32 kText = 1000;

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
    // The fake answers in this thread until the client is in service, then
    // reads on in its own thread.
    if (!bkt::runUntil(
            mWorld,
            [&] {
              mFake.pump();
              return mClient->mFSState == sldcEventTypeInService && mClient->mLpConnected[0] == uTrue;
            },
            10000))
      return;
    // Then the hub link is only drained, as the plain socket below is (the
    // client's own watchdogs keep its hub up without answers).
    const int fd = mFake.link(-1) != nullptr ? mFake.link(-1)->mFd.fd : -1;
    mReader = std::thread([this, fd] {
      char buf[65536];
      while (!mStop) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0 && recv(fd, buf, sizeof(buf), 0) <= 0) break;
      }
    });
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
  unsigned short mHub = 0, mLpBase = 0;
  std::thread mReader;
  std::atomic<bool> mStop{false};
  bool mOk = false;
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_SldcSend(benchmark::State& state) {
  Bench& b = bench();
  if (!b.mOk) {
    state.SkipWithError("site or client not ready");
    return;
  }
  std::unique_ptr<SldMsg> m(new SldMsg);
  memset(m.get(), 0, sizeof(SldMsg));
  m->mHead.mMsgType = sldMsgTypeOutSIPMsg;
  m->u.mOutMsg.mProt = sldTpProtTCP;
  m->u.mOutMsg.mSIPMsgLen = kText;
  memset(m->u.mOutMsg.mSIPMsg, 'x', kText);
  unsigned n = 0;
  for (auto _ : state) {
    if (sldcSend(b.mClient, m.get()) != bkRtn_SUCCESS) {
      state.SkipWithError("send refused");
      break;
    }
    if (++n % 64 == 0) bkt::pass(b.mWorld, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (SLD_HEAD_LEN + SLD_OUT_SIP_FIX + kText));
}
BENCHMARK(BM_SldcSend);

void BM_BlockingWrite(benchmark::State& state) {
  bkt::Fd l = bkt::rawListen();
  bkt::Fd c = bkt::rawConnect(AF_INET, bkt::portOf(l.fd));
  bkt::Fd s = bkt::rawAccept(l.fd);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char buf[65536];
    while (!stop) {
      pollfd p = {s.fd, POLLIN, 0};
      if (poll(&p, 1, 5) > 0 && recv(s.fd, buf, sizeof(buf), 0) <= 0) break;
    }
  });
  std::string frame(SLD_HEAD_LEN + SLD_OUT_SIP_FIX + kText, 'x');
  for (auto _ : state) {
    if (write(c.fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
      state.SkipWithError("write");
      break;
    }
  }
  stop = true;
  reader.join();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_BlockingWrite);

}  // namespace
