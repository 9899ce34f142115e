// tools/sld with peers that stop taking what it writes: a process's link
// that stops reading, a UE's TCP connection that never reads, a connect
// towards a UE that is never answered. The peers are plain sockets of the
// test (a link peer speaks the link format itself), so that the test
// decides when each one reads. What is checked: sld answers its commands
// and serves the other peers meanwhile; what a stalled peer reads later is
// whole and in order; what could not wait is counted, never cut.
#include <netinet/in.h>
#include <sys/socket.h>

#include "ScfgTestUtil.h"
#include "SldcFake.h"
#include "SldServer.h"
#include "SldWire.h"

namespace sldctest {
namespace {

using scfgtest::nowMs;

constexpr xui8 kSldClust = 2;  // vc-sld of siteTopology
constexpr xui8 kTorqClust = 1;

// The value of " name=" in sld's status line, -1 when absent.
long counter(const std::string& status, const std::string& name) {
  const size_t at = status.find(" " + name + "=");
  return at == std::string::npos ? -1 : atol(status.c_str() + at + name.size() + 2);
}

// A stream socket of the test connected to 127.0.0.1:port, non-blocking
// once connected; rcvbuf (when > 0) set before the connect, so that the
// window it offers stays small.
bkt::Fd connectTo(unsigned short port, int rcvbuf = 0) {
  bkt::Fd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (rcvbuf > 0) setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
  sockaddr_storage a;
  socklen_t len;
  bkt::fillLoopback(AF_INET, port, &a, &len);
  if (connect(s.fd, reinterpret_cast<const sockaddr*>(&a), len) != 0) return bkt::Fd(-1);
  fcntl(s.fd, F_SETFL, O_NONBLOCK);
  return s;
}

// Everything readable now and within ms more, appended to *in; false at
// the end of the stream (or a reset).
bool readSome(int fd, std::string* in, int ms) {
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[65536];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n > 0) {
      in->append(buf, static_cast<size_t>(n));
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// A frame as a link peer reads it from sld.
struct Frame {
  xi32 mType;
  std::string mBody;
  // The SIP text of an InSIPMsg.
  std::string text() const {
    return mBody.size() < SLD_IN_SIP_FIX ? "" : mBody.substr(SLD_IN_SIP_FIX);
  }
};

// A served process's end of one link, on a plain socket: the PrcInfo it
// sends, the frames it reads, each checked against the link format as it
// is cut off the stream.
class LinkPeer {
 public:
  // Connects to sld's port (slot: the LP slot, -1 the hub) as instance
  // inst of TORQ on host 1, and sends the PrcInfo.
  bool open(unsigned short port, xui8 inst, int rcvbuf = 0) {
    mFd = connectTo(port, rcvbuf);
    mInst = inst;
    SldPrcInfo info;
    memset(&info, 0, sizeof(info));
    info.mPrcType = sldPrcTypeSIPFS;
    info.mIMSEntType = sldIMSEntityPCSCF;
    info.mHostID = 1;
    snprintf(info.mBlkName, sizeof(info.mBlkName), "TORQ");
    return mFd.fd >= 0 && send(sldMsgTypePrcInfo, std::string(reinterpret_cast<const char*>(&info), SLD_PRC_INFO_LEN));
  }

  bool send(xi32 type, const std::string& body) {
    const std::string f = sldFrame(type, SldPrcAddr{kTorqClust, mInst}, SldPrcAddr{kSldClust, 0}, body);
    for (size_t off = 0; off < f.size();) {
      const ssize_t w = ::send(mFd.fd, f.data() + off, f.size() - off, MSG_NOSIGNAL);
      if (w > 0) {
        off += static_cast<size_t>(w);
        continue;
      }
      pollfd p = {mFd.fd, POLLOUT, 0};
      if (w < 0 && errno == EAGAIN && poll(&p, 1, 5000) > 0) continue;
      return false;
    }
    return true;
  }

  // An OutSIPMsg carrying text to the UE at port of 127.0.0.1.
  bool sendSip(SldTpProt prot, unsigned short port, const std::string& text) {
    std::string body(SLD_OUT_SIP_FIX, '\0');
    SldOutSIPMsg* m = reinterpret_cast<SldOutSIPMsg*>(&body[0]);
    m->mProt = prot;
    m->mIPver = bkIPvModeV4;
    m->mDest.mPort = port;
    snprintf(m->mDest.mIPAddr, sizeof(m->mDest.mIPAddr), "127.0.0.1");
    const xui32 len = static_cast<xui32>(text.size());
    memcpy(&body[offsetof(SldOutSIPMsg, mSIPMsgLen)], &len, sizeof(len));
    return send(sldMsgTypeOutSIPMsg, body + text);
  }

  // Reads for up to ms (at least what is there now) and cuts whole frames
  // into mFrames. A head that breaks the format sets mBroken: the framing
  // is lost and nothing after it is read.
  void read(int ms) {
    if (!mBroken.empty() || mFd.fd < 0) return;
    if (!readSome(mFd.fd, &mIn, ms)) mEnded = true;
    size_t off = 0;
    while (mIn.size() - off >= SLD_HEAD_LEN) {
      SldMsgHeader h;
      memcpy(&h, mIn.data() + off, sizeof(h));
      const xi32 type = sldRawInt(h.mMsgType);
      if (sChkSldMsgVersion(&h.mMsgVer) != uTrue || type < sldMsgTypePrcInfo || type >= sldMsgType_MAX ||
          h.mLen > SLD_MAX_BODY_LEN) {
        mBroken = "bad head at byte " + std::to_string(mRead + off);
        break;
      }
      if (mIn.size() - off < SLD_HEAD_LEN + h.mLen) break;
      Frame f{type, mIn.substr(off + SLD_HEAD_LEN, h.mLen)};
      xui32 textLen = 0;
      if (type == sldMsgTypeInSIPMsg && h.mLen >= SLD_IN_SIP_FIX)
        memcpy(&textLen, f.mBody.data() + offsetof(SldInSIPMsg, mSIPMsgLen), sizeof(textLen));
      if (type == sldMsgTypeInSIPMsg && h.mLen != SLD_IN_SIP_FIX + textLen) {
        mBroken = "InSIPMsg of length " + std::to_string(h.mLen) + " with a text of " + std::to_string(textLen);
        break;
      }
      off += SLD_HEAD_LEN + h.mLen;
      mFrames.push_back(std::move(f));
    }
    mRead += off;
    mIn.erase(0, off);
  }

  // The frames of a type read so far.
  std::vector<const Frame*> of(xi32 type) const {
    std::vector<const Frame*> out;
    for (const Frame& f : mFrames)
      if (f.mType == type) out.push_back(&f);
    return out;
  }

  // Reads until pred holds (true) or ms passed.
  bool readUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (const long long end = nowMs() + ms; !pred();) {
      if (nowMs() >= end || !mBroken.empty() || mEnded) return pred();
      read(20);
    }
    return true;
  }

  bkt::Fd mFd;
  xui8 mInst = 0;
  std::string mIn;
  size_t mRead = 0;  // stream bytes cut into frames so far
  std::vector<Frame> mFrames;
  std::string mBroken;
  bool mEnded = false;
};

// A request of the test: to the first served process (no routing key
// names it), numbered; pad makes it about 1 KB.
std::string request(const char* tag, long n) {
  return "OPTIONS sip:a@x SIP/2.0\r\nCall-ID: " + std::string(tag) + "-" + std::to_string(n) +
         "\r\nX-Pad: " + std::string(900, 'p') + "\r\nContent-Length: 0\r\n\r\n";
}

// A response to a transaction of instance 1 (its top Via branch names it).
std::string responseToInst1(long n) {
  return "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bKv01i01r" + std::to_string(n) +
         "\r\nCall-ID: b-" + std::to_string(n) + "\r\nContent-Length: 0\r\n\r\n";
}

// An answer towards a UE, numbered, about 1 KB.
std::string answer(const char* tag, long n) {
  return "SIP/2.0 200 OK\r\nCall-ID: " + std::string(tag) + "-" + std::to_string(n) + "\r\nX-Pad: " +
         std::string(900, 'a') + "\r\nContent-Length: 0\r\n\r\n";
}

class SldQueue : public ::testing::Test {
 protected:
  // sld on a site of two served processes (TORQ instances 0 and 1, one LP
  // slot each) with SIP over UDP and TCP on 127.0.0.1.
  void startSld() {
    ASSERT_TRUE(freePorts(2, &mHub, &mLpBase));
    mUdp = bkt::freePort();
    mTcp = bkt::freePort();
    const std::string topo = mDir.write(
        "site.topo", siteTopology(2, "inst 1 7 1\nparam LDDH_PORT " + std::to_string(mHub) + "\nparam LDSH_PORT " +
                                         std::to_string(mLpBase) + "\n"));
    ASSERT_TRUE(mSld.start(SLD_PATH,
                           {"-f", topo, "--udp", "127.0.0.1:" + std::to_string(mUdp), "--tcp",
                            "127.0.0.1:" + std::to_string(mTcp)},
                           "sld ready"))
        << mSld.mReady;
    mUe = bkt::Fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_storage any;
    socklen_t len;
    bkt::fillLoopback(AF_INET, 0, &any, &len);
    ASSERT_EQ(bind(mUe.fd, reinterpret_cast<const sockaddr*>(&any), len), 0);
  }

  // Opens a process's hub and LP link (LP slot = instance) and waits for
  // both PrcInfo answers.
  void link(LinkPeer* hub, LinkPeer* lp, xui8 inst, int lpRcvBuf = 0) {
    ASSERT_TRUE(hub->open(mHub, inst));
    ASSERT_TRUE(lp->open(static_cast<unsigned short>(mLpBase + inst), inst, lpRcvBuf));
    for (LinkPeer* l : {hub, lp})
      ASSERT_TRUE(l->readUntil([&] { return !l->of(sldMsgTypePrcInfoRes).empty(); })) << l->mBroken;
  }

  void sendUdp(const std::string& text) {
    sockaddr_storage to;
    socklen_t len;
    bkt::fillLoopback(AF_INET, mUdp, &to, &len);
    ASSERT_EQ(sendto(mUe.fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), len),
              static_cast<ssize_t>(text.size()));
  }

  // sld's status line after SIGHUP.
  std::string status() {
    const size_t before = mSld.count("sld status");
    kill(mSld.pid(), SIGHUP);
    EXPECT_TRUE(mSld.waitLine("sld status", before));
    const std::vector<std::string> l = mSld.with("sld status");
    return l.empty() ? "" : l.back();
  }

  scfgtest::TempDir mDir;
  scfgtest::ToolProc mSld;
  bkt::Fd mUe;  // a UE on UDP
  unsigned short mHub = 0, mLpBase = 0, mUdp = 0, mTcp = 0;
};

// Process A's LP link stops reading (a small receive buffer) while UDP SIP
// for A keeps coming; process B's traffic and sld's commands go on. When A
// reads again every frame is whole and in order, the link is open, and
// what did not fit is counted `full`.
TEST_F(SldQueue, ALinkThatStopsReadingLosesOnlyWholeMessagesBeyondTheBound) {
  startSld();
  LinkPeer aHub, aLp, bHub, bLp;
  link(&aHub, &aLp, 0, 4096);
  link(&bHub, &bLp, 1);

  // Batches of 50 (each then taken by sld before the ping's answer, so
  // that its UDP socket never overflows) until the bound has been hit,
  // then three more.
  long sentA = 0, sentB = 0, after = -1;
  while (after < 3) {
    for (int i = 0; i < 50; ++i) sendUdp(request("a", sentA++));
    sendUdp(responseToInst1(sentB++));
    ASSERT_EQ(mSld.cmd("ping"), "ok") << "sld stopped answering after " << sentA << " messages for A";
    ASSERT_TRUE(bLp.readUntil([&] { return bLp.of(sldMsgTypeInSIPMsg).size() == static_cast<size_t>(sentB); }))
        << "B not served while A is stalled: " << bLp.of(sldMsgTypeInSIPMsg).size() << " of " << sentB;
    if (after >= 0 || mSld.count("LINK lp 0 full") > 0) ++after;
    ASSERT_LT(sentA, 20000) << "the bound was never hit";
  }
  EXPECT_EQ(mSld.count("LINK lp 0 full"), 1u);

  // A reads again: everything that was taken arrives whole and in order,
  // and that plus what was counted `full` is everything sent.
  long full = -1;
  ASSERT_TRUE(aLp.readUntil(
      [&] {
        full = counter(status(), "full");
        return static_cast<long>(aLp.of(sldMsgTypeInSIPMsg).size()) + full == sentA;
      },
      30000))
      << aLp.of(sldMsgTypeInSIPMsg).size() << " read + " << full << " full of " << sentA << "; " << aLp.mBroken;
  EXPECT_EQ(aLp.mBroken, "");
  const std::vector<const Frame*> got = aLp.of(sldMsgTypeInSIPMsg);
  EXPECT_GT(full, 0);
  EXPECT_GT(got.size(), 0u);
  // Nothing before the bound was lost: the ones read are the first ones.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i]->text(), request("a", static_cast<long>(i))) << i;
  ASSERT_TRUE(mSld.waitLine("LINK lp 0 drained: " + std::to_string(full) + " SIP dropped at the bound"));

  // The link stays, and carries on.
  for (int i = 0; i < 10; ++i) sendUdp(request("a", sentA + i));
  ASSERT_TRUE(aLp.readUntil([&] { return aLp.of(sldMsgTypeInSIPMsg).size() == got.size() + 10; }));
  EXPECT_EQ(aLp.of(sldMsgTypeInSIPMsg).back()->text(), request("a", sentA + 9));
  const std::string st = status();
  for (const std::string& l : mSld.with("LINK"))
    EXPECT_TRUE(l.find(" open") != std::string::npos || l.rfind("LINK lp 0 full", 0) == 0 ||
                l.rfind("LINK lp 0 drained", 0) == 0)
        << l;
  EXPECT_NE(st.find(" links hub=2 lp=2 "), std::string::npos) << st;
  EXPECT_EQ(counter(st, "in"), static_cast<long>(got.size()) + 10 + sentB) << st;
  EXPECT_EQ(counter(st, "nolink"), 0) << st;
  EXPECT_EQ(counter(st, "violations"), 0) << st;
}

// A UE on TCP that never reads (a small receive buffer) while the process
// answers it on and on: at the bound its connection is closed, and what it
// can still read is whole answers in order, at most the last cut by the
// close. A UE on UDP and one on TCP are served all the while.
TEST_F(SldQueue, ATcpUeThatNeverReadsIsClosedAtTheBoundWithWholeMessagesOnly) {
  startSld();
  LinkPeer hub, lp;
  link(&hub, &lp, 0);
  bkt::Fd stalled = connectTo(mTcp, 4096), reader = connectTo(mTcp);
  ASSERT_GE(stalled.fd, 0);
  ASSERT_GE(reader.fd, 0);
  const unsigned short stalledPort = bkt::portOf(stalled.fd), readerPort = bkt::portOf(reader.fd), udpPort = bkt::portOf(mUe.fd);
  // Each TCP UE says something first: sld has its connection by then.
  for (int fd : {stalled.fd, reader.fd}) {
    const std::string r = request("hello", fd);
    ASSERT_EQ(::send(fd, r.data(), r.size(), MSG_NOSIGNAL), static_cast<ssize_t>(r.size()));
  }
  ASSERT_TRUE(hub.readUntil([&] { return hub.of(sldMsgTypeInSIPMsg).size() == 2; }));

  long toStalled = 0, served = 0;
  std::string readerIn;
  int after = -1;
  while (after < 2) {
    for (int i = 0; i < 100 && after < 0; ++i) ASSERT_TRUE(hub.sendSip(sldTpProtTCP, stalledPort, answer("s", toStalled++)));
    // The other UEs: a request each, answered by the process, the answer
    // read by the UE.
    sendUdp(request("udp", served));
    ASSERT_TRUE(lp.readUntil([&] { return lp.of(sldMsgTypeInSIPMsg).size() == static_cast<size_t>(served + 1); }));
    ASSERT_TRUE(lp.sendSip(sldTpProtUDP, udpPort, answer("udp", served)));
    char buf[4096];
    pollfd p = {mUe.fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 10000), 0) << "the UDP UE got no answer " << served;
    ASSERT_EQ(std::string(buf, static_cast<size_t>(recv(mUe.fd, buf, sizeof(buf), 0))), answer("udp", served));
    ASSERT_TRUE(hub.sendSip(sldTpProtTCP, readerPort, answer("tcp", served)));
    std::string want;
    for (long i = 0; i <= served; ++i) want += answer("tcp", i);
    for (const long long end = nowMs() + 10000; readerIn.size() < want.size() && nowMs() < end;)
      readSome(reader.fd, &readerIn, 20);
    ASSERT_EQ(readerIn, want) << "the TCP UE got no answer " << served;
    ++served;
    ASSERT_EQ(mSld.cmd("ping"), "ok") << "sld stopped answering after " << toStalled << " answers";
    if (after >= 0 || mSld.count("TCP 127.0.0.1:" + std::to_string(stalledPort) + " full") > 0) ++after;
    ASSERT_LT(toStalled, 20000) << "the bound was never hit";
  }
  EXPECT_EQ(mSld.count("TCP 127.0.0.1:" + std::to_string(stalledPort) + " full"), 1u);

  // What the stalled UE can still read: whole answers from the first on,
  // then at most a part of the next one, then the end.
  std::string in;
  for (const long long end = nowMs() + 20000; nowMs() < end;)
    if (!readSome(stalled.fd, &in, 50)) break;
  ASSERT_FALSE(readSome(stalled.fd, &in, 0)) << "not closed";
  long whole = 0;
  std::string msg;
  for (int r; (r = sldSipCut(&in, &msg)) == 1; ++whole) ASSERT_EQ(msg, answer("s", whole)) << whole;
  EXPECT_EQ(answer("s", whole).compare(0, in.size(), in), 0) << "a tail that is no start of answer " << whole;
  EXPECT_LT(in.size(), answer("s", whole).size());
  // The ones it did not get were counted: dropped at the bound, or (those
  // that came after the close) not sent for want of a connection.
  const std::string st = status();
  EXPECT_GT(counter(st, "full"), 0) << st;
  EXPECT_EQ(counter(st, "full") + counter(st, "notsent"), toStalled - whole) << st;
  EXPECT_EQ(counter(st, "out"), whole + 2 * served) << st;
}

// A connect towards a UE whose address never answers (a listener whose
// queue is full drops the SYN) holds up nothing: other traffic and the
// commands go on, the message waits in its queue and goes out whole once
// the connect completes; one that never completes is given up at the
// stall bound and counted `notsent`.
TEST_F(SldQueue, AConnectThatIsNeverAnsweredHoldsUpNothing) {
  startSld();
  LinkPeer hub, lp;
  link(&hub, &lp, 0);
  // Two such UEs: each a listener with room for one connection, taken by
  // a connection of the test's own that it does not accept yet.
  struct Ue {
    bkt::Fd mListen, mFiller;
    unsigned short mPort = 0;
  } late, never;
  for (Ue* u : {&late, &never}) {
    u->mListen = bkt::rawListen(AF_INET, 0);
    ASSERT_GE(u->mListen.fd, 0);
    u->mPort = bkt::portOf(u->mListen.fd);
    u->mFiller = connectTo(u->mPort);
    ASSERT_GE(u->mFiller.fd, 0);
  }
  ASSERT_TRUE(hub.sendSip(sldTpProtTCP, late.mPort, answer("late", 0)));
  ASSERT_TRUE(hub.sendSip(sldTpProtTCP, never.mPort, answer("never", 0)));

  // Meanwhile a UDP UE is served and sld answers.
  sendUdp(request("udp", 0));
  ASSERT_TRUE(lp.readUntil([&] { return lp.of(sldMsgTypeInSIPMsg).size() == 1; }))
      << "a request was held up by the connects";
  ASSERT_EQ(mSld.cmd("ping"), "ok");

  // The late UE takes its first connection: sld's next SYN gets through.
  bkt::Fd first = bkt::rawAccept(late.mListen.fd);
  ASSERT_GE(first.fd, 0);
  bkt::Fd conn = bkt::rawAccept(late.mListen.fd, 20000);
  ASSERT_GE(conn.fd, 0) << "sld's connect never completed";
  std::string in;
  for (const long long end = nowMs() + 10000; in.size() < answer("late", 0).size() && nowMs() < end;)
    readSome(conn.fd, &in, 50);
  EXPECT_EQ(in, answer("late", 0));

  // The other is given up at the stall bound.
  const std::string gaveUp = "TCP 127.0.0.1:" + std::to_string(never.mPort) + " stalled: nothing answered for ";
  ASSERT_TRUE(mSld.waitLine(gaveUp, 0, static_cast<int>(kSldStallMs) + 10000));
  EXPECT_NE(mSld.with(gaveUp)[0].find("closed, 1 SIP lost"), std::string::npos) << mSld.with(gaveUp)[0];
  const std::string st = status();
  EXPECT_EQ(counter(st, "notsent"), 1) << st;
  EXPECT_EQ(counter(st, "out"), 1) << st;
  EXPECT_EQ(mSld.cmd("ping"), "ok");
}

}  // namespace
}  // namespace sldctest
