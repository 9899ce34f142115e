// Framed throughput of the TCP connection engine (24-byte head) between two
// of its own connections over the loopback in one world, beside a plain
// blocking socketpair loop that writes and reads the same frames; and the
// cost of sends that go through the outgoing queue because the peer reads
// slowly.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BkCTCP.h"
#include "BkWorld.h"

namespace {

// Frames sent before each wait, and also the per-poll receive count given to both the entity and
// its server, so one pass can deliver a whole batch.
constexpr int kBatch = 16;  // frames in flight per round

// One select-based world, made on the first call and shared by every benchmark in this file; the
// file never frees it.
BkWorld* benchWorld() {
  static BkWorld* w = [] {
    BkWorldOpt opt;
    bkWorldOptSetDefault(bkWorld_Select, &opt);
    opt.mIsUseSignalHandler = uFalse;
    // The argument strings are static so the pointers handed to bkWorldInit stay valid after the
    // lambda returns; argc is 1.
    static char arg0[] = "/bin/bk_ctcp_bench";
    static char* argv[] = {arg0, nullptr};
    BkWorld* made = nullptr;
    bkWorldInit(bkWorld_Select, 1, argv, opt, &made);
    return made;
  }();
  return w;
}

// One turn of the event loop: the world fills the descriptor sets, select waits at most 10 ms, and
// dispatch runs only on a non-negative result, so a failed select costs one empty turn.
void pass(BkWorld* w) {
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  // This timeval is what the world's request and dispatch calls receive; the select call itself is
  // bounded by t below.
  timeval tout = {1000000, 999999};
  w->sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
  timeval t = {0, 10000};
  int rcv = select(w->sSelectNfds(), &rd, &wr, &ex, &t);
  if (rcv >= 0) w->sDispatchSensors(&rd, &wr, &ex, &tout, rcv);
}

// Length handler for the 24-byte head: the body length is a big-endian 32-bit value in bytes 20 to
// 23. memcpy avoids an unaligned read. The engine calls it through mHandleHead, and the socketpair
// loop calls it directly.
unsigned int head24Len(char* head) {
  uint32_t v;
  memcpy(&v, head + 20, 4);
  return ntohl(v);
}

// Builds a 24-byte head plus body, all filled with 'b', with the body length at offset 20 in
// network order. For example, body 200 gives 224 bytes with bytes 20 to 23 set to 00 00 00 C8.
std::string frame(size_t body) {
  std::string f(24 + body, 'b');
  uint32_t be = htonl(static_cast<uint32_t>(body));
  memcpy(&f[20], &be, 4);
  return f;
}

// One entity holding a listening server and a client connected to it. The static callbacks find
// this Pair through the user pointer that bkCTCPInit stores as this.
struct Pair {
  BkWorld* w = benchWorld();
  BkCTCPEntity* ent = nullptr;
  BkCTCPConn* client = nullptr;
  BkCTCPConn* accepted = nullptr;
  // Count of frames delivered to sRead on any connection of the entity; the throughput loop waits
  // on it.
  int64_t frames = 0;

  static Pair* of(BkCTCPEntity* e) {
    void* p = nullptr;
    bkCTCPGetUserPtr(e, &p);
    return static_cast<Pair*>(p);
  }
  static void sRead(BkCTCPEntity* e, BkCTCPConn*, char*, unsigned) { ++of(e)->frames; }
  // Only the server-side connection reports CONNECTED with choice GClient, so this records the
  // accepted end.
  static void sEvent(BkCTCPEntity* e, BkCTCPConn* c, BkCTCPState s) {
    BkCTCPConnInfo info;
    bkCTCPConnGetInfo(c, &info);
    if (s == bkCTCPStateCONNECTED && info.mChoice == bkCTCPChoiceGClient) of(e)->accepted = c;
  }

  // Returns true once the accepted end is known. Setup runs at most 1000 passes of up to 10 ms
  // each.
  bool open() {
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    // With the head length and the length handler set, the engine cuts the byte stream into whole
    // frames before calling sRead.
    opt.mHeadLen = 24;
    opt.mHandleHead = head24Len;
    opt.mBuffLen = 65000;
    opt.mOnePollRcvNum = kBatch;
    if (bkCTCPInit(w, bkCTCPEntityHead, sRead, sEvent, this, &opt, &ent) != bkRtn_SUCCESS)
      return false;
    // A port nobody uses: bind 0, read it, let it go.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    unsigned short port = ntohs(a.sin_port);
    BkCTCPInitServerOpt so;
    bkCTCPInitServerOptSetDefault(&so);
    so.mOnePollRcvNum = kBatch;
    BkCTCPConn* srv = nullptr;
    // The server listens on the port just found and uses the same per-poll receive count.
    if (bkCTCPInitializeServer(ent, bkIPvModeV4, "127.0.0.1", port, nullptr, &so, &srv) !=
        bkRtn_SUCCESS)
      return false;
    BkCTCPReqConnOpt ro;
    bkCTCPReqConnOptSetDefault(&ro);
    // The request only starts the connect; it completes during the passes below.
    if (bkCTCPRequestConnection(ent, bkIPvModeV4, "127.0.0.1", port, nullptr, 0, nullptr, &ro,
                                &client) != bkRtn_SUCCESS)
      return false;
    // Stops when both ends are connected or after 1000 passes, whichever comes first.
    for (int i = 0; i < 1000 && (accepted == nullptr || client->mState != bkCTCPStateCONNECTED);
         ++i)
      pass(w);
    return accepted != nullptr;
  }
  // Destroys the entity, but the shared world stays alive for the next benchmark.
  ~Pair() {
    if (ent != nullptr) bkCTCPDestroy(ent);
  }
};

void BM_CTCPFramedThroughput(benchmark::State& state) {
  Pair p;
  if (!p.open()) {
    state.SkipWithError("no connection");
    return;
  }
  std::string f = frame(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The target is taken before sending, so frames counted while the sends run still count toward
    // this batch.
    int64_t want = p.frames + kBatch;
    for (int i = 0; i < kBatch; ++i)
      bkCTCPConnSend(p.client, &f[0], static_cast<unsigned>(f.size()), uFalse);
    while (p.frames < want) pass(p.w);
  }
  // Bytes include the 24-byte head. For example, Arg(200) gives 16 × 224 = 3584 bytes per
  // iteration.
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(f.size()));
}
BENCHMARK(BM_CTCPFramedThroughput)->Arg(200)->Arg(4096);

// Loops over short reads; returns false on end of file or on error.
bool readFull(int fd, char* buf, size_t n) {
  size_t off = 0;
  while (off < n) {
    ssize_t r = read(fd, buf + off, n - off);
    if (r <= 0) return false;
    off += static_cast<size_t>(r);
  }
  return true;
}

void BM_SocketpairBlocking(benchmark::State& state) {
  int sv[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
  std::string f = frame(static_cast<size_t>(state.range(0)));
  // The buffer holds a head plus a body of up to 65536 bytes.
  std::vector<char> buf(65536 + 24);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) (void)!write(sv[0], f.data(), f.size());
    for (int i = 0; i < kBatch; ++i) {
      // Reads the head first, then exactly the body length that head declares.
      readFull(sv[1], buf.data(), 24);
      readFull(sv[1], buf.data() + 24, head24Len(buf.data()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(f.size()));
  close(sv[0]);
  close(sv[1]);
}
BENCHMARK(BM_SocketpairBlocking)->Arg(200)->Arg(4096);

// Sends that all go through the outgoing queue: the peer's receive side is
// full, so a message is in flight and every later one is queued; draining
// (peer reads, write handler empties the queue) is not timed.
void BM_CTCPQueuedSend(benchmark::State& state) {
  BkWorld* w = benchWorld();
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  // A small socket buffer together with a 2 MiB queue (2 << 20) means sends back up quickly and
  // land in the queue.
  opt.mSockBuffLen = 4096;
  opt.mQueueLen = 2 << 20;
  BkCTCPEntity* ent = nullptr;
  // The no-head entity has no callbacks; the bytes it sends are never framed or read back through
  // the engine.
  bkCTCPInit(w, bkCTCPEntityNoHead, nullptr, nullptr, nullptr, &opt, &ent);
  int lst = socket(AF_INET, SOCK_STREAM, 0);
  int small = 4096;
  // Set on the listening socket so the accepted socket inherits the small receive buffer.
  setsockopt(lst, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  listen(lst, 4);
  socklen_t len = sizeof(a);
  getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len);
  BkCTCPReqConnOpt ro;
  bkCTCPReqConnOptSetDefault(&ro);
  BkCTCPConn* c = nullptr;
  bkCTCPRequestConnection(ent, bkIPvModeV4, "127.0.0.1", ntohs(a.sin_port), nullptr, 0, nullptr,
                          &ro, &c);
  for (int i = 0; i < 1000 && c->mState != bkCTCPStateCONNECTED; ++i) pass(w);
  // The kernel has already completed the connection, so accept returns at once.
  int peer = accept(lst, nullptr, nullptr);
  // A non-blocking peer lets the drain loop stop when nothing is left instead of blocking.
  fcntl(peer, F_SETFL, O_NONBLOCK);
  std::string msg(static_cast<size_t>(state.range(0)), 'q');
  std::vector<char> sink(1 << 16);
  const int kQueued = 256;
  for (auto _ : state) {
    state.PauseTiming();
    // Fill the socket until a message stays in flight.
    while (c->mMsg->mDoingWrite == 0)
      bkCTCPConnSend(c, &msg[0], static_cast<unsigned>(msg.size()), uFalse);
    state.ResumeTiming();
    for (int i = 0; i < kQueued; ++i)
      bkCTCPConnSend(c, &msg[0], static_cast<unsigned>(msg.size()), uFalse);
    state.PauseTiming();
    // Untimed drain: the peer empties its socket, and a pass lets the write handler push more. It
    // repeats until the connection reports it is no longer writing, so each iteration starts with
    // an empty queue.
    Boolean writing = uTrue;
    while (writing == uTrue) {
      while (read(peer, sink.data(), sink.size()) > 0) {
      }
      pass(w);
      bkCTCPConnIsWriting(c, &writing);
    }
    state.ResumeTiming();
  }
  // Counts only the timed queued sends, not the fill.
  state.SetItemsProcessed(state.iterations() * kQueued);
  bkCTCPDestroy(ent);
  close(peer);
  close(lst);
}
BENCHMARK(BM_CTCPQueuedSend)->Arg(200)->Arg(4096);

}  // namespace
