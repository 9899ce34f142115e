// The gssb pair alone, between two hosts on this machine: each host is a
// System V IPC namespace of its own (or, where none can be made, is played
// with a key mask of its own), so both hold a segment under the same key,
// as two machines would. The test formats the same id table in both
// (as the active and the standby process do), plays each host's
// replication client over a plain socket, changes host A's table through
// the table family and checks host B's segment byte for byte.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "GenShmUId.h"
#include "GssMsg.h"
#include "ScfgTestUtil.h"
#include "TwoHostTestUtil.h"

namespace {

struct PairEle {
  xui64 mId;
  char mText[120];
};
GEN_SHM_UID_DECLARE(PairShmUId, PairEle);

constexpr xui32 kTbl = 7;
constexpr xui32 kRows = 500;
xui32 kClusts[2] = {1, 2};

Boolean recordChange(void* user, void* info) {
  static_cast<std::vector<GenShmChgInfo>*>(user)->push_back(*static_cast<const GenShmChgInfo*>(info));
  return uTrue;
}

// The IPC namespaces of host A (0) and host B (1), and the test's own.
// Where the machine cannot make them (or the test cannot, not being root),
// the hosts are played as scripts/site plays them: each host's gssb runs
// with the preload library and a key mask of its own, and the test makes
// each host's segment under the key that mask moves the common key to.
class Namespaces {
 public:
  // "" or why the hosts can be neither made nor played here.
  std::string make() {
    std::string played;
    const std::string why = twohost::namespacesRefused(&played);
    if (!why.empty()) return why;
    if (played.empty()) {
      mHome = open("/proc/self/ns/ipc", O_RDONLY | O_CLOEXEC);
      if (mHome < 0) return std::string("no /proc/self/ns/ipc: ") + strerror(errno);
      std::string refused;
      for (int& fd : mHost) {
        if (unshare(CLONE_NEWIPC) != 0) {
          refused = std::string("unshare(CLONE_NEWIPC): ") + strerror(errno);
          break;
        }
        fd = open("/proc/self/ns/ipc", O_RDONLY | O_CLOEXEC);
        home();
        if (fd < 0) return std::string("open of the new namespace: ") + strerror(errno);
      }
      if (refused.empty()) return "";
      if (access(HOSTSHIM_LIB, R_OK) != 0) return refused + "; no " HOSTSHIM_LIB " to play them";
    }
    for (int i = 0; i < 2; ++i)
      mMask[i] = hostShimMaskOf(static_cast<unsigned>(getpid()) + static_cast<unsigned>(i));
    return "";
  }
  ~Namespaces() {
    home();
    for (int fd : mHost)
      if (fd >= 0) close(fd);
    if (mHome >= 0) close(mHome);
  }
  void enter(int host) {
    if (mMask[host] == 0) {
      ASSERT_EQ(setns(mHost[host], CLONE_NEWIPC), 0) << strerror(errno);
    }
  }
  void home() {
    if (mHome >= 0) setns(mHome, CLONE_NEWIPC);
  }
  // The key a process of the host uses for key.
  key_t keyOf(int host, key_t key) const { return mMask[host] == 0 ? key : hostShimKey(key, mMask[host]); }
  // What a process started for the host carries in its environment.
  std::vector<std::pair<std::string, std::string>> env(int host) const {
    if (mMask[host] == 0) return {};
    char mask[16];
    snprintf(mask, sizeof(mask), "%x", mMask[host]);
    return {{"LD_PRELOAD", HOSTSHIM_LIB}, {HOSTSHIM_ENV_KEYS, mask}};
  }

 private:
  int mHome = -1;
  int mHost[2] = {-1, -1};
  unsigned mMask[2] = {0, 0};  // where the hosts are played
};

// One host: its table, its gssb and the test's client link to it.
struct Host {
  char* mSeg = nullptr;
  int mShmId = -1;
  std::unique_ptr<PairShmUId> mTbl;
  std::vector<GenShmChgInfo> mChanges;
  std::unique_ptr<scfgtest::ToolProc> mGssb;
  int mClient = -1;
  unsigned short mPort = 0, mPairPort = 0;
};

int connectTo(unsigned short port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool sendAll(int fd, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = send(fd, c, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    c += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// "ok msgs=.. sent=.." as numbers by name.
std::map<std::string, long> counts(scfgtest::ToolProc* g) {
  std::map<std::string, long> m;
  std::istringstream in(g->cmd("count"));
  std::string w;
  while (in >> w) {
    const size_t eq = w.find('=');
    if (eq != std::string::npos) m[w.substr(0, eq)] = atol(w.c_str() + eq + 1);
  }
  return m;
}

class GssbPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = mNs.make();
    if (!why.empty()) GTEST_SKIP() << "two hosts need IPC and UTS namespaces or the preload library that plays them: " << why;
    const unsigned short port = bkt::freePort();
    for (int i = 0; i < 2; ++i) {
      mHost[i].mPort = static_cast<unsigned short>(port + i);
      mHost[i].mPairPort = static_cast<unsigned short>(port + 2 + i);
    }
    mKey = static_cast<key_t>(0x5C000000u | ((static_cast<unsigned>(getpid()) & 0xFFFFu) << 8) | 1u);
    mTopo = mDir.write("pair.topo", "host 1 @local\nlinkset 1 ipc 1 0x4 127.0.0.1\nparam GSSB_PORT " +
                                         std::to_string(port) + "\n");
    mSize = PairShmUId::mGetRequiredSize(2, kRows);
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      Host& h = mHost[i];
      if (h.mClient >= 0) close(h.mClient);
      if (h.mGssb && HasFailure()) {
        // What the host's gssb said, MSG lines left out.
        h.mGssb->collect();
        for (const std::string& l : h.mGssb->mLines)
          if (l.rfind("MSG ", 0) != 0) printf("host %c gssb: %s\n", 'A' + i, l.c_str());
      }
      if (h.mGssb) h.mGssb->stop();
      if (h.mSeg == nullptr) continue;
      mNs.enter(i);
      h.mTbl.reset();
      shmdt(h.mSeg);
      shmctl(h.mShmId, IPC_RMID, nullptr);
      mNs.home();
    }
  }

  // The host's segment under the common key, with the table formatted.
  void makeTable(int i) {
    Host& h = mHost[i];
    mNs.enter(i);
    h.mShmId = shmget(mNs.keyOf(i, mKey), mSize, IPC_CREAT | IPC_EXCL | 0600);
    void* p = h.mShmId >= 0 ? shmat(h.mShmId, nullptr, 0) : reinterpret_cast<void*>(-1);
    mNs.home();
    ASSERT_NE(p, reinterpret_cast<void*>(-1)) << strerror(errno);
    h.mSeg = static_cast<char*>(p);
    h.mTbl.reset(new PairShmUId(h.mSeg, 0));
    ASSERT_EQ(h.mTbl->mInit(mSize, 1, kRows, nullptr, nullptr, recordChange, static_cast<xi32>(kTbl), 2, kClusts,
                            &h.mChanges, uTrue),
              uTrue)
        << errorData.string;
  }

  // The host's gssb, started inside its namespace, paired with the other.
  void startGssb(int i) {
    Host& h = mHost[i];
    h.mGssb.reset(new scfgtest::ToolProc());
    mNs.enter(i);
    const bool up = h.mGssb->start(GSSB_PATH,
                                   {"-f", mTopo, "-p", std::to_string(h.mPort), "-l",
                                    "127.0.0.1:" + std::to_string(h.mPairPort), "-m",
                                    "127.0.0.1:" + std::to_string(mHost[1 - i].mPairPort), "-t", "200"},
                                   "gssb ready", mNs.env(i));
    mNs.home();
    ASSERT_TRUE(up) << h.mGssb->mReady;
  }

  // The host's replication client: links and announces the table.
  void announce(int i) {
    Host& h = mHost[i];
    if (h.mClient >= 0) close(h.mClient);
    h.mClient = connectTo(h.mPort);
    ASSERT_GE(h.mClient, 0) << strerror(errno);
    mMsg->mSetHead(TBL_INFO);
    GssMsgTblInfo t = {mKey, 0, mSize, 0};
    mMsg->mAddInfo(t);
    ASSERT_TRUE(sendAll(h.mClient, mMsg->u.value, mMsg->u.mHead.mSize));
  }

  // The changes recorded since the last call, as CHG_INFO messages.
  void sendChanges(int i, const std::vector<GenShmChgInfo>& extra = {}) {
    Host& h = mHost[i];
    std::vector<GenShmChgInfo> all = h.mChanges;
    all.insert(all.end(), extra.begin(), extra.end());
    h.mChanges.clear();
    mMsg->mSetHead(CHG_INFO);
    for (const GenShmChgInfo& c : all) {
      if (mMsg->mCanAddInfo(0) != uTrue) {
        ASSERT_TRUE(sendAll(h.mClient, mMsg->u.value, mMsg->u.mHead.mSize));
        mMsg->mSetHead(CHG_INFO);
      }
      mMsg->mAddInfo(c);
    }
    if (mMsg->mIsHaveInfo() == uTrue) {
      ASSERT_TRUE(sendAll(h.mClient, mMsg->u.value, mMsg->u.mHead.mSize));
    }
  }

  // n random changes of host A's table: set a free row, modify or free a
  // used one, in either cluster.
  void change(int n) {
    PairShmUId* t = mHost[0].mTbl.get();
    for (int k = 0; k < n; ++k) {
      const xui32 clust = kClusts[mRand() % 2];
      const xi32 uid = static_cast<xi32>(1 + mRand() % kRows);
      PairEle e;
      memset(&e, 0, sizeof(e));
      e.mId = mRand();
      snprintf(e.mText, sizeof(e.mText), "change %d of row %d/%u", ++mSerial, uid, clust);
      if (t->mIsUsed(clust, uid) != uTrue)
        ASSERT_NE(t->mSet(clust, uid, &e, nullptr), nullptr) << errorData.string;
      else if (mRand() % 4 == 0)
        ASSERT_EQ(t->mReset(clust, uid), uTrue) << errorData.string;
      else
        ASSERT_EQ(t->mModify(clust, uid, &e, nullptr), uTrue) << errorData.string;
    }
  }

  // Until cond holds, asking the gssb between tries; false after 60 s.
  template <class Cond>
  bool until(scfgtest::ToolProc* g, Cond cond) {
    const long long end = scfgtest::nowMs() + 60000;
    while (scfgtest::nowMs() < end) {
      if (cond(counts(g))) return true;
      g->waitLine("\n", 0, 20);  // output meanwhile is kept
    }
    return false;
  }

  // Every row of every part: host B's bytes equal host A's.
  void expectSame(const char* when) {
    SCOPED_TRACE(when);
    for (xui32 c : kClusts) {
      PairShmUId::VC* a = mHost[0].mTbl->mGetVC(c, "test");
      PairShmUId::VC* b = mHost[1].mTbl->mGetVC(c, "test");
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      const xui64 size = PairShmUId::VC::mGetRequiredSize(kRows);
      const xi64 rows = a->mHead->mArrayOffset;
      size_t diff = 0;
      for (xui64 k = static_cast<xui64>(rows); k < size; ++k) diff += a->mShmStart[k] != b->mShmStart[k];
      EXPECT_EQ(diff, 0u) << "bytes differ in cluster " << c;
      // The standby derives its counters from the rows it was sent.
      EXPECT_EQ(b->mHead->mNeedRebuild, uTrue);
      ASSERT_EQ(mHost[1].mTbl->mRebuild(c), uTrue);
      EXPECT_EQ(mHost[1].mTbl->mGetHoldEleNum(c), mHost[0].mTbl->mGetHoldEleNum(c)) << "cluster " << c;
    }
  }

  Namespaces mNs;
  scfgtest::TempDir mDir;
  Host mHost[2];
  key_t mKey = 0;
  xui64 mSize = 0;
  std::string mTopo;
  std::unique_ptr<GssMsg> mMsg{new GssMsg()};
  std::mt19937 mRand{20261213};
  int mSerial = 0;
};

TEST_F(GssbPairTest, TenThousandRandomChangesOnALeaveBsBytesEqual) {
  makeTable(0);
  makeTable(1);
  startGssb(0);
  startGssb(1);
  announce(0);
  announce(1);
  // Neither client has changed anything: each side asks the other for both
  // parts once its table is announced, and gets the formatted, empty ones.
  // Host A's table is announced first, so A sends B its parts; A's own ask
  // may reach B before B's table is announced, and B then answers that it
  // has none (A keeps its formatted parts): both orders are sound.
  for (Host& h : mHost) ASSERT_TRUE(h.mGssb->waitLine("COPY done", 1, 30000));
  ASSERT_TRUE(mHost[0].mGssb->waitLine("COPY sent", 1, 30000));
  const long gotBefore = counts(mHost[1].mGssb.get())["got"];
  for (int round = 0; round < 10; ++round) {
    change(1000);
    sendChanges(0);
  }
  ASSERT_TRUE(until(mHost[0].mGssb.get(), [](std::map<std::string, long> m) { return m["chg"] == 10000; }));
  std::map<std::string, long> a = counts(mHost[0].mGssb.get());
  EXPECT_EQ(a["drop"], 0);
  EXPECT_EQ(a["unsent"], 0);
  const long sent = a["sent"] - 2 * kRows;  // less the parts B asked for
  EXPECT_EQ(sent, 10000);
  ASSERT_TRUE(until(mHost[1].mGssb.get(),
                    [&](std::map<std::string, long> m) { return m["got"] - gotBefore >= sent; }));
  EXPECT_EQ(counts(mHost[1].mGssb.get())["drop"], 0);
  expectSame("after 10,000 changes");
}

TEST_F(GssbPairTest, AMateStartedLateOrAgainGetsTheWholeTableByCopy) {
  makeTable(0);
  makeTable(1);
  startGssb(0);
  announce(0);
  change(3000);
  sendChanges(0);
  ASSERT_TRUE(until(mHost[0].mGssb.get(), [](std::map<std::string, long> m) { return m["unsent"] == 3000; }));

  // B comes up: its client announces, it asks A for both parts; A, whose
  // client has written, asks for nothing.
  startGssb(1);
  announce(1);
  ASSERT_TRUE(mHost[1].mGssb->waitLine("COPY done", 1, 30000));
  EXPECT_EQ(mHost[0].mGssb->count("COPY ask "), 0u);
  expectSame("after the first copy");

  // B's gssb goes: A loses its mate, keeps counting what it cannot send.
  mHost[1].mGssb->stop();
  ASSERT_TRUE(mHost[0].mGssb->waitLine("MATE ", 1, 30000));
  change(500);
  sendChanges(0);
  // B's gssb again, with its client linking again: the whole table again,
  // then changes as they come.
  startGssb(1);
  announce(1);
  ASSERT_TRUE(mHost[1].mGssb->waitLine("COPY done", 1, 30000));
  expectSame("after the second copy");
  const long gotBefore = counts(mHost[1].mGssb.get())["got"];
  const long sentBefore = counts(mHost[0].mGssb.get())["sent"];
  change(200);
  sendChanges(0);
  ASSERT_TRUE(until(mHost[0].mGssb.get(), [&](std::map<std::string, long> m) { return m["sent"] - sentBefore == 200; }));
  ASSERT_TRUE(until(mHost[1].mGssb.get(), [&](std::map<std::string, long> m) { return m["got"] - gotBefore == 200; }));
  expectSame("after changes over the new link");
}

TEST_F(GssbPairTest, RecordsOutsideTheTableAreDroppedWithALine) {
  makeTable(0);
  makeTable(1);
  startGssb(0);
  startGssb(1);
  announce(0);
  announce(1);
  ASSERT_TRUE(mHost[1].mGssb->waitLine("COPY done", 1, 30000));
  ASSERT_TRUE(mHost[0].mGssb->waitLine("COPY done", 1, 30000));

  // Change records the client of A sends.
  struct ChgCase {
    GenShmChgInfo mChg;
    const char* mLine;
  };
  const ChgCase chgs[] = {
      {{kTbl, 1, genShmOp_Set, kRows}, "DROP change tbl=7 clust=1 index=500: index 500 past the table (500 elements)"},
      {{kTbl, 2, genShmOp_Update, 0xFFFFFFF0u}, "DROP change tbl=7 clust=2 index=4294967280: index 4294967280 past"},
      {{99, 1, genShmOp_Set, 0}, "DROP change tbl=99 clust=1 index=0: table 99 not announced"},
      {{kTbl, 9, genShmOp_Set, 0}, "DROP change tbl=7 clust=9 index=0: table 7 has no part of cluster 9"},
  };
  std::vector<GenShmChgInfo> bad;
  for (const ChgCase& c : chgs) bad.push_back(c.mChg);
  const long sentBefore = counts(mHost[0].mGssb.get())["sent"];
  sendChanges(0, bad);
  ASSERT_TRUE(until(mHost[0].mGssb.get(), [](std::map<std::string, long> m) { return m["drop"] == 4; }));
  const std::vector<std::string> drops = mHost[0].mGssb->with("DROP");
  ASSERT_EQ(drops.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(drops[k].rfind(chgs[k].mLine, 0), 0u) << drops[k];
  EXPECT_EQ(counts(mHost[0].mGssb.get())["sent"], sentBefore);

  // Pieces a mate sends to B: only the one at its element's exact place is
  // written; the others leave B's segment as it was. The test plays the
  // mate, so A's gssb goes first.
  mHost[0].mGssb->stop();
  ASSERT_TRUE(mHost[1].mGssb->waitLine("MATE ", 1, 30000));
  PairShmUId::VC* vc = mHost[1].mTbl->mGetVC(1, "test");
  const xi64 part = vc->mShmStart - mHost[1].mSeg;
  const xi64* rows = reinterpret_cast<const xi64*>(vc->mShmStart + vc->mHead->mArrayOffset);
  const xui32 rowSize = vc->mHead->mEntrySize;
  auto piece = [&](xui32 tbl, xui32 clust, xui32 ele, xi64 off, xui32 size) {
    GssMsgPieceInfo p;
    memset(&p, 0, sizeof(p));
    p = {tbl, clust, genShmOp_Update, ele, off, size, 0};
    return p;
  };
  std::vector<char> data(rowSize, 'x');
  struct PieceCase {
    GssMsgPieceInfo mPiece;
    const char* mLine;
  };
  const PieceCase pieces[] = {
      {piece(kTbl, 1, kRows, part + rows[0], rowSize), "DROP piece tbl=7 clust=1 ele=500: index 500 past the table"},
      {piece(kTbl, 1, 3, part + rows[4], rowSize), "DROP piece tbl=7 clust=1 ele=3: place offset="},
      {piece(kTbl, 1, 3, part + rows[3], rowSize - 8), "DROP piece tbl=7 clust=1 ele=3: place offset="},
      {piece(kTbl, 5, 3, part + rows[3], rowSize), "DROP piece tbl=7 clust=5 ele=3: table 7 has no part of cluster 5"},
  };
  std::vector<char> before(mHost[1].mSeg, mHost[1].mSeg + mSize);
  const int mate = connectTo(mHost[1].mPairPort);
  ASSERT_GE(mate, 0);
  mMsg->mSetHead(COPY);
  for (const PieceCase& c : pieces) ASSERT_EQ(mMsg->mAddInfo(c.mPiece, data.data()), uTrue);
  ASSERT_TRUE(sendAll(mate, mMsg->u.value, mMsg->u.mHead.mSize));
  // A piece whose data would run past its message.
  mMsg->mSetHead(COPY);
  GssMsgPieceInfo longer = piece(kTbl, 1, 3, part + rows[3], rowSize);
  ASSERT_EQ(mMsg->mAddInfo(longer, data.data()), uTrue);
  GssMsgPieceInfo* inMsg = reinterpret_cast<GssMsgPieceInfo*>(mMsg->u.value + GSS_MSG_HEAD_LEN);
  inMsg->mSize = rowSize + 64;
  ASSERT_TRUE(sendAll(mate, mMsg->u.value, mMsg->u.mHead.mSize));
  // B reads its mate's messages in order, so the line of the last one comes
  // after the pieces'. While B had no mate it dropped the heartbeats it could
  // not send, each with a line too, as many as its timer fired meanwhile:
  // those are not the pieces'.
  ASSERT_TRUE(mHost[1].mGssb->waitLine("DROP message COPY", 0, 60000));
  std::vector<std::string> got;
  for (const std::string& l : mHost[1].mGssb->with("DROP"))
    if (l.rfind("DROP message HEARTBEAT", 0) != 0) got.push_back(l);
  ASSERT_EQ(got.size(), 5u);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(got[k].rfind(pieces[k].mLine, 0), 0u) << got[k];
  EXPECT_EQ(got[4], "DROP message COPY: 0 of 1 records readable");
  EXPECT_TRUE(std::vector<char>(mHost[1].mSeg, mHost[1].mSeg + mSize) == before) << "a dropped piece was written";

  // The right place is written.
  const long got0 = counts(mHost[1].mGssb.get())["got"];
  mMsg->mSetHead(COPY);
  ASSERT_EQ(mMsg->mAddInfo(piece(kTbl, 1, 3, part + rows[3], rowSize), data.data()), uTrue);
  ASSERT_TRUE(sendAll(mate, mMsg->u.value, mMsg->u.mHead.mSize));
  ASSERT_TRUE(until(mHost[1].mGssb.get(), [&](std::map<std::string, long> m) { return m["got"] == got0 + 1; }));
  EXPECT_EQ(memcmp(mHost[1].mSeg + part + rows[3], data.data(), rowSize), 0);
  close(mate);
}

}  // namespace
