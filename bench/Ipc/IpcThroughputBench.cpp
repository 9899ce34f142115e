// Throughput of application messages across a one-host site of processes:
// ipcSend in application A, through a tools/icrd relay, to the dispatch of
// application B (plsm, hamgr, icsm and two icrd run as processes; A and B
// share this process and its event loop). The baseline is a raw TCP echo
// over localhost with the same framing (24-byte head, body length the
// big-endian word at 20): client to echo thread and back, also two hops.
// Each iteration sends a window of messages and waits for all of them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcTestUtil.h"

namespace {

constexpr int kWindow = 64;  // below the relay link's bottleneck mark of 100 queued packets

unsigned long g_received = 0;
void onMsg(IpcEntity*, IpcConn*, IpcMsg*, void*) { ++g_received; }
IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

// The site and the two application entities, made once for the run.
struct IpcSite {
  ipctest::Site site;
  scfgtest::ToolProc relay[2];
  BkWorld* world = nullptr;
  IpcEntity* a = nullptr;
  IpcEntity* b = nullptr;
  bool ok = false;

  IpcSite() {
    world = bkTestMainWorld();
    unsigned short sm = bkt::freePort(), rd = ipctest::portPair(), app = ipctest::portPair();
    if (rd == 0 || app == 0) return;
    std::string topo = ipctest::oneHostSiteTopo(sm, rd, app);
    if (!site.start(topo) || !site.startHamgr() || !site.startIcsmNet()) return;
    for (int c = 0; c < 2; ++c)
      if (!relay[c].start(ICRD_PATH, {"-i", std::to_string(c), "-k", std::to_string(site.mHa.mKeys.plsm())},
                          "icrd ready"))
        return;
    char blk[] = "TORQ";
    if (ipcInit(world, blk, 0, kNoRows, nullptr, IpcEntityChoice_App, &a) != ipcRtn_SUCCESS) return;
    b = new IpcEntity(world, "TORQ", 1, kNoRows, nullptr, IpcEntityChoice_App, uFalse, 0, 1, 4, 1, 655360, 655360);
    if (b->mIsValid != uTrue) return;
    b->mUnknownMsgHandleFn = onMsg;
    ok = bkt::runUntil(world, [&] { return a->mIsComplete == uTrue && b->mIsComplete == uTrue; }, 10000);
  }
  ~IpcSite() {
    if (a != nullptr) ipcTerm(a);
    delete b;
    if (world != nullptr) bkt::runFor(world, 20);
    for (auto& r : relay) r.stop();
    site.stop();
  }
};

IpcSite* ipcSite() {
  static IpcSite s;
  return &s;
}

void BM_IpcSendThroughRelay(benchmark::State& state) {
  IpcSite* s = ipcSite();
  if (!s->ok) {
    state.SkipWithError("the site of processes did not start");
    return;
  }
  static IpcMsg m;
  const xui16 len = static_cast<xui16>(state.range(0));
  memset(m.mBody, 0x5A, len);
  for (auto _ : state) {
    unsigned long want = g_received + kWindow;
    for (int i = 0; i < kWindow; ++i) {
      int rdm = -1;
      if (ipcSend2Phy(0x01950100, len, ipcPhAddr(1, 7, 1), &rdm, &m, 0, s->a) != ipcRtn_SUCCESS) {
        state.SkipWithError("ipcSend2Phy failed");
        return;
      }
    }
    if (!bkt::runUntil(s->world, [&] { return g_received >= want; }, 5000)) {
      state.SkipWithError("messages lost");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWindow);
  state.SetBytesProcessed(state.iterations() * kWindow * (IPC_MSG_HEAD_LEN + len));
}
BENCHMARK(BM_IpcSendThroughRelay)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime();

// Reads or writes all n bytes; false on end of stream or error.
template <typename Io>
bool ioFull(Io io, int fd, char* p, size_t n) {
  while (n > 0) {
    ssize_t r = io(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}
bool readFull(int fd, char* p, size_t n) { return ioFull(read, fd, p, n); }
bool writeFull(int fd, const char* p, size_t n) {
  return ioFull([](int f, char* q, size_t k) { return write(f, q, k); }, fd, const_cast<char*>(p), n);
}
unsigned bodyLenOf(const char* head) {
  unsigned char b[4];
  memcpy(b, head + 20, 4);
  return static_cast<unsigned>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}
// One framed message: the head, then the body its length word announces.
bool readFrame(int fd, std::string* buf) {
  buf->resize(IPC_MSG_HEAD_LEN);
  if (!readFull(fd, &(*buf)[0], IPC_MSG_HEAD_LEN)) return false;
  unsigned len = bodyLenOf(buf->data());
  if (len > IPC_MSG_TCP_BODY_MAX) return false;
  buf->resize(IPC_MSG_HEAD_LEN + len);
  return len == 0 || readFull(fd, &(*buf)[IPC_MSG_HEAD_LEN], len);
}

void BM_RawTcpEcho(benchmark::State& state) {
  const unsigned len = static_cast<unsigned>(state.range(0));
  bkt::Fd l = bkt::rawListen(AF_INET);
  bkt::Fd c = bkt::rawConnect(AF_INET, bkt::portOf(l.fd));
  bkt::Fd srv = bkt::rawAccept(l.fd);
  if (!c.ok() || !srv.ok()) {
    state.SkipWithError("no localhost TCP pair");
    return;
  }
  int one = 1;
  setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  setsockopt(srv.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  std::thread echo([fd = srv.fd] {
    std::string f;
    while (readFrame(fd, &f))
      if (!writeFull(fd, f.data(), f.size())) break;
  });
  std::string frame(IPC_MSG_HEAD_LEN + len, '\x5A');
  unsigned char be[4] = {static_cast<unsigned char>(len >> 24), static_cast<unsigned char>(len >> 16),
                         static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
  memcpy(&frame[20], be, 4);
  std::string window;
  for (int i = 0; i < kWindow; ++i) window += frame;
  std::string in;
  for (auto _ : state) {
    if (!writeFull(c.fd, window.data(), window.size())) {
      state.SkipWithError("write failed");
      break;
    }
    bool ok = true;
    for (int i = 0; i < kWindow && ok; ++i) ok = readFrame(c.fd, &in);
    if (!ok) {
      state.SkipWithError("echo lost");
      break;
    }
  }
  shutdown(c.fd, SHUT_RDWR);
  echo.join();
  state.SetItemsProcessed(state.iterations() * kWindow);
  state.SetBytesProcessed(state.iterations() * kWindow * (IPC_MSG_HEAD_LEN + len));
}
BENCHMARK(BM_RawTcpEcho)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime();

}  // namespace
