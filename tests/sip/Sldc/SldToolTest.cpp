// The stand-in distributor's checks: SIP over TCP cut from the stream, every
// violation of the link format counted, the SIP lookups it routes by, and
// the reasons it gives for addresses it cannot have.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SldOutQueue.h"
#include "SldServer.h"
#include "SldWire.h"

namespace {

std::string sip(const std::string& head, const std::string& body = "") { return head + "\r\n" + body; }

TEST(SldTcpFraming, CutsByEmptyLineAndLength) {
  const std::string inv = sip("INVITE sip:a@x SIP/2.0\r\nContent-Length: 4\r\n", "abcd");
  const std::string ack = sip("ACK sip:a@x SIP/2.0\r\nl: 2\r\n", "xy");
  const std::string bye = sip("BYE sip:a@x SIP/2.0\r\nVia: SIP/2.0/TCP h\r\n");  // no length: 0
  const std::string resp = sip("SIP/2.0 200 OK\r\ncontent-length :0\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // fed one after the other
    std::vector<std::string> want;
    bool malformed;
  };
  const std::vector<Case> cases = {
      {"whole", {inv}, {inv}, false},
      {"coalesced", {inv + ack + bye}, {inv, ack, bye}, false},
      {"split in the head", {inv.substr(0, 10), inv.substr(10)}, {inv}, false},
      {"split in the body", {inv.substr(0, inv.size() - 2), inv.substr(inv.size() - 2)}, {inv}, false},
      {"keep-alives", {"\r\n\r\n", "\r\n" + resp + "\r\n\r\n", bye}, {resp, bye}, false},
      {"compact length", {ack}, {ack}, false},
      {"no length", {bye + resp}, {bye, resp}, false},
      {"bad length", {sip("MESSAGE sip:a SIP/2.0\r\nContent-Length: x1\r\n")}, {}, true},
      {"negative length", {sip("MESSAGE sip:a SIP/2.0\r\nContent-Length: -1\r\n")}, {}, true},
      {"not SIP", {sip("GET / HTTP/1.1\r\nHost: a\r\n")}, {}, true},
      {"over-long head", {std::string("OPTIONS sip:a SIP/2.0\r\nX: ") + std::string(131100, 'x')}, {}, true},
      {"over-long body", {sip("MESSAGE sip:a SIP/2.0\r\nContent-Length: 131072\r\n")}, {}, true},
  };
  for (const Case& c : cases) {
    std::string stream, msg;
    std::vector<std::string> got;
    bool bad = false;
    for (const std::string& p : c.pieces) {
      stream += p;
      int r;
      while ((r = sldSipCut(&stream, &msg)) == 1) got.push_back(msg);
      bad = bad || r < 0;
    }
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(bad, c.malformed) << c.name;
  }
}

std::string frame(xi32 type, const std::string& body, xui8 patch = 2, xui32 userIdx = 0, SldPrcAddr dest = {2, 0}) {
  std::string f = sldFrame(type, SldPrcAddr{1, 0}, dest, body);
  f[offsetof(SldMsgVersion, mPatch)] = static_cast<char>(patch);
  memcpy(&f[offsetof(SldMsgHeader, mUserIdx)], &userIdx, sizeof(userIdx));
  return f;
}

std::string outBody(xui32 textLen, xui32 claimed) {
  std::string b(SLD_OUT_SIP_FIX, '\0');
  memcpy(&b[offsetof(SldOutSIPMsg, mSIPMsgLen)], &claimed, sizeof(claimed));
  return b + std::string(textLen, 's');
}

std::string tblBody(xui32 keys, xui32 claimed) {
  std::string b(SLD_CTRL_TBL_FIX + SLD_TBL_KEY_INFO_LEN * keys, '\0');
  memcpy(&b[offsetof(SldCtrlTbl, mKeyNum)], &claimed, sizeof(claimed));
  return b;
}

TEST(SldLinkViolations, EachKindIsCounted) {
  struct Case {
    const char* name;
    std::string bytes;
    int viol;      // -1: none
    bool closes;
    int frames;    // handed on
  };
  std::string tooLong = frame(sldMsgTypeInSIPMsg, "");
  xui32 big = SLD_MAX_BODY_LEN + 1;
  memcpy(&tooLong[offsetof(SldMsgHeader, mLen)], &big, sizeof(big));
  const std::vector<Case> cases = {
      {"good PrcInfo", frame(sldMsgTypePrcInfo, std::string(76, '\0')), -1, false, 1},
      {"good OutSIPMsg", frame(sldMsgTypeOutSIPMsg, outBody(10, 10)), -1, false, 1},
      {"good CtrlTbl", frame(sldMsgTypeCtrlTbl, tblBody(2, 2)), -1, false, 1},
      {"good InSIPMsg-sized other", frame(sldMsgTypeCtrlTblRes, "anything"), -1, false, 1},
      {"patch 3", frame(sldMsgTypeWatchdog, "", 3), sldViolVersion, false, 0},
      {"type 0", frame(0, ""), sldViolType, false, 0},
      {"type 26", frame(26, "abc"), sldViolType, false, 0},
      {"mLen above the largest body", tooLong, sldViolLen, true, 0},
      {"PrcInfo 75", frame(sldMsgTypePrcInfo, std::string(75, '\0')), sldViolTypeLen, true, 0},
      {"Watchdog with body", frame(sldMsgTypeWatchdog, "x"), sldViolTypeLen, true, 0},
      {"Reg 127", frame(sldMsgTypeReg, std::string(127, 'r')), sldViolTypeLen, true, 0},
      {"CtrlTbl keys 3 length 2", frame(sldMsgTypeCtrlTbl, tblBody(2, 3)), sldViolTypeLen, true, 0},
      {"CtrlTbl 11 keys", frame(sldMsgTypeCtrlTbl, tblBody(11, 11)), sldViolTypeLen, true, 0},
      {"OutSIPMsg text short", frame(sldMsgTypeOutSIPMsg, outBody(9, 10)), sldViolTypeLen, true, 0},
      {"OutSIPMsg text too long", frame(sldMsgTypeOutSIPMsg, outBody(0, SLD_MAX_SIP_MSG_LEN + 1)), sldViolTypeLen,
       true, 0},
      {"user index", frame(sldMsgTypeWatchdog, "", 2, 5), sldViolUserIdx, false, 1},
      {"destination", frame(sldMsgTypeWatchdog, "", 2, 0, {3, 0}), sldViolDest, false, 1},
  };
  for (const Case& c : cases) {
    SldFrameReader rd(SldPrcAddr{2, 0});
    int frames = 0;
    // Fed byte by byte, then followed by a good frame that must pass unless
    // the link closed.
    bool open = true;
    std::string all = c.bytes + frame(sldMsgTypeWatchdog, "");
    for (size_t i = 0; i < all.size() && open; ++i)
      open = rd.feed(&all[i], 1, [&](const SldMsgHeader&, const char*) { ++frames; });
    EXPECT_EQ(!open, c.closes) << c.name;
    EXPECT_EQ(frames, c.frames + (open ? 1 : 0)) << c.name;
    for (int v = 0; v < sldViol_MAX; ++v) EXPECT_EQ(rd.mViol[v], v == c.viol ? 1u : 0u) << c.name << " " << v;
  }
}

TEST(SldSipLookups, RequestUriAndTopViaBranch) {
  const std::string req =
      "INVITE sip:bob@example.com SIP/2.0\r\n"
      "v: SIP/2.0/UDP 127.0.0.1:5061;branch=z9hG4bKv01i0aXYZ;rport, SIP/2.0/UDP b;branch=z9hG4bK2\r\n"
      "Via: SIP/2.0/UDP c;branch=z9hG4bK3\r\n\r\n";
  EXPECT_EQ(sldSipRequestUri(req), "sip:bob@example.com");
  EXPECT_FALSE(sldSipIsResponse(req));
  std::string br;
  ASSERT_TRUE(sldSipTopBranch(req, &br));
  EXPECT_EQ(br, "z9hG4bKv01i0aXYZ");
  SldPrcAddr p = {0, 0};
  ASSERT_TRUE(sldBranchProcess(br, &p));
  EXPECT_EQ(p.mVC, 1);
  EXPECT_EQ(p.mInst, 10);
  EXPECT_FALSE(sldBranchProcess("z9hG4bK1234567", &p));
  EXPECT_FALSE(sldBranchProcess("z9hG4bKvzzi01", &p));
  EXPECT_TRUE(sldSipIsResponse("SIP/2.0 180 Ringing\r\n\r\n"));
  EXPECT_FALSE(sldSipTopBranch("SIP/2.0 200 OK\r\nCSeq: 1 BYE\r\n\r\n", &br));
  EXPECT_EQ(sldSipRequestUri("BROKEN\r\n"), "");
}

// A socket of the test on 127.0.0.1 at a port the kernel picks, bound (and
// listening for TCP) without SO_REUSEADDR: nobody else gets its port while
// it is open.
struct HeldPort {
  explicit HeldPort(int type) : mFd(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (mFd < 0 || bind(mFd, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        (type == SOCK_STREAM && listen(mFd, 1) != 0) ||
        getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    mPort = ntohs(a.sin_port);
  }
  ~HeldPort() {
    if (mFd >= 0) close(mFd);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  std::string mAddr() const { return "127.0.0.1:" + std::to_string(mPort); }
  int mFd;
  unsigned short mPort = 0;
};

// An address the distributor cannot have ends its start with the address
// and the system's reason; one given wrongly with what is wrong with it:
// a missing port is named as such, not taken for an address outside the
// loopback net.
TEST(SldStart, RefusedAddressesNameTheirCause) {
  HeldPort tcp(SOCK_STREAM), udp(SOCK_DGRAM);
  ASSERT_NE(tcp.mPort, 0);
  ASSERT_NE(udp.mPort, 0);
  SldSite site;
  site.mVip = "127.0.0.1";
  site.mHubPort = 0;  // any free port: only the hub listens
  site.mLpNum = 0;
  struct Case {
    const char* mName;
    xui16 mHubPort;
    std::vector<std::string> mUdp, mTcp;
    std::string mErr;  // "" when the start succeeds
  } cases[] = {
      {"hub port taken", tcp.mPort, {}, {}, "cannot listen on " + tcp.mAddr() + ": Address already in use"},
      {"UDP address taken", 0, {udp.mAddr()}, {}, "cannot bind UDP " + udp.mAddr() + ": Address already in use"},
      {"TCP address taken", 0, {}, {tcp.mAddr()}, "cannot listen on TCP " + tcp.mAddr() + ": Address already in use"},
      {"UDP outside the loopback net", 0, {"192.0.2.1:5060"}, {}, "cannot bind UDP 192.0.2.1:5060 (127.0.0.0/8 only)"},
      {"TCP without a port", 0, {}, {"127.0.0.1"}, "cannot listen on TCP 127.0.0.1 (no port: ip:port)"},
      {"UDP without a port", 0, {"127.0.0.10"}, {}, "cannot bind UDP 127.0.0.10 (no port: ip:port)"},
      {"UDP with an empty port", 0, {"127.0.0.10:"}, {}, "cannot bind UDP 127.0.0.10: (bad port: 1 to 65535)"},
      {"TCP port with a tail", 0, {}, {"127.0.0.1:5060x"}, "cannot listen on TCP 127.0.0.1:5060x (bad port: 1 to 65535)"},
      {"UDP port out of range", 0, {"127.0.0.1:65536"}, {}, "cannot bind UDP 127.0.0.1:65536 (bad port: 1 to 65535)"},
      {"TCP host name", 0, {}, {"localhost:5060"}, "cannot listen on TCP localhost:5060 (no IPv4 address)"},
      {"outside the loopback net and no port", 0, {"192.0.2.1"}, {}, "cannot bind UDP 192.0.2.1 (no port: ip:port)"},
      {"all free", 0, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    site.mHubPort = c.mHubPort;
    SldOptions opt;
    opt.mUdp = c.mUdp;
    opt.mTcp = c.mTcp;
    SldServer server(site, opt);
    std::string err;
    EXPECT_EQ(server.mStart(&err), c.mErr.empty());
    EXPECT_EQ(err, c.mErr);
  }
}

// A connected TCP pair on 127.0.0.1 with small buffers: the writer
// non-blocking, as sld's sockets are.
struct TcpPair {
  TcpPair() {
    bkt::Fd l = bkt::rawListen(AF_INET, 1, 4096);
    mWriter = bkt::rawConnect(AF_INET, bkt::portOf(l.fd));
    mReader = bkt::rawAccept(l.fd);
    const int small = 4096;
    setsockopt(mWriter.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    fcntl(mWriter.fd, F_SETFL, O_NONBLOCK);
  }
  // Reads what is there now (waiting up to ms for the first bytes).
  std::string take(int ms) {
    std::string got;
    pollfd p = {mReader.fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return got;
    char buf[65536];
    for (ssize_t n; (n = recv(mReader.fd, buf, sizeof(buf), MSG_DONTWAIT)) > 0;)
      got.append(buf, static_cast<size_t>(n));
    return got;
  }
  bkt::Fd mWriter, mReader;
};

std::string item(char tag, size_t n) { return std::string(1, tag) + std::to_string(n) + std::string(997, tag); }

// Items go out whole and in order: once one waits, every later one waits
// behind it (none is written past it); SIP is refused whole at the bound
// without a byte written, control is taken beyond it up to twice the
// bound; what waits goes out as the peer reads, and the SIP items are
// counted done once their last byte went.
TEST(SldOutQueue, WholeItemsInOrderAndSipRefusedWholeAtTheBound) {
  TcpPair tcp;
  ASSERT_GE(tcp.mReader.fd, 0);
  const size_t bound = 16 * 1024;
  SldOutQueue q(bound);
  std::string expect;  // the stream the peer must read
  unsigned sip = 0, done = 0;
  long long now = 1000;
  EXPECT_EQ(q.mStalledMs(now), 0);
  // The socket takes the first items whole; at some point it takes one in
  // part and the queue begins.
  SldOutQueueRtn r = sldOutQueueRtnSent;
  for (size_t n = 0; r == sldOutQueueRtnSent; ++n) {
    ASSERT_LT(n, 10000u) << "the socket never filled";
    r = q.mPush(tcp.mWriter.fd, item('s', n), true, now);
    expect += item('s', n);
    ++sip;
  }
  ASSERT_EQ(r, sldOutQueueRtnQueued) << sldOutQueueRtn2Str(r);
  done += q.mTakeSipDone();
  EXPECT_EQ(done, sip - 1);
  // Every later one waits (also a control item), until SIP meets the bound.
  for (size_t n = 0;; ++n) {
    const size_t before = q.mQueuedBytes();
    const bool control = n % 5 == 4;
    r = q.mPush(tcp.mWriter.fd, item(control ? 'c' : 's', n), !control, now);
    if (r == sldOutQueueRtnFull) {
      EXPECT_FALSE(control);
      EXPECT_EQ(q.mQueuedBytes(), before);
      EXPECT_GT(before + item('s', n).size(), bound);
      break;
    }
    ASSERT_EQ(r, sldOutQueueRtnQueued) << n;
    expect += item(control ? 'c' : 's', n);
    sip += control ? 0 : 1;
  }
  EXPECT_EQ(q.mTakeSipDone(), 0u);
  // Control goes on past the bound, up to twice it.
  size_t control = 0;
  while ((r = q.mPush(tcp.mWriter.fd, item('c', control), false, now)) == sldOutQueueRtnQueued)
    expect += item('c', control++);
  EXPECT_EQ(r, sldOutQueueRtnFull);
  EXPECT_GT(control, 0u);
  EXPECT_LE(q.mQueuedBytes(), 2 * bound);
  // Nothing taken for 4 s: the stall is measured from the queue's start.
  EXPECT_EQ(q.mStalledMs(now + 4000), 4000);
  EXPECT_EQ(q.mFlush(tcp.mWriter.fd, now + 4000), sldOutQueueRtnQueued);

  // The peer reads; the queue drains on every flush.
  std::string got;
  for (int i = 0; i < 10000 && got.size() < expect.size(); ++i) {
    now += 1;
    got += tcp.take(100);
    const SldOutQueueRtn f = q.mFlush(tcp.mWriter.fd, now);
    ASSERT_NE(f, sldOutQueueRtnError);
    done += q.mTakeSipDone();
  }
  EXPECT_EQ(got.size(), expect.size());
  EXPECT_TRUE(got == expect) << "the stream differs from the items in order";
  EXPECT_FALSE(q.mWaiting());
  EXPECT_EQ(q.mQueuedBytes(), 0u);
  EXPECT_EQ(q.mSip(), 0u);
  EXPECT_EQ(done, sip);
  EXPECT_EQ(q.mStalledMs(now + 99999), 0);
}

// A peer gone: the push or flush says so, and what waits is still counted
// for the caller to report as lost.
TEST(SldOutQueue, APeerGoneIsAnErrorAndWhatWaitsIsCounted) {
  TcpPair tcp;
  ASSERT_GE(tcp.mReader.fd, 0);
  SldOutQueue q(1 << 20);
  // Fill the socket, so that items wait.
  size_t n = 0;
  while (q.mPush(tcp.mWriter.fd, item('s', n), true, 0) == sldOutQueueRtnSent) ++n;
  ASSERT_EQ(q.mPush(tcp.mWriter.fd, item('s', ++n), true, 0), sldOutQueueRtnQueued);
  EXPECT_EQ(q.mSip(), 2u);
  // The reader closes with unread data: a reset.
  tcp.mReader.reset();
  SldOutQueueRtn r = sldOutQueueRtnQueued;
  for (int i = 0; i < 100 && r == sldOutQueueRtnQueued; ++i) {
    pollfd p = {tcp.mWriter.fd, POLLOUT, 0};
    poll(&p, 1, 100);
    r = q.mFlush(tcp.mWriter.fd, 0);
  }
  EXPECT_EQ(r, sldOutQueueRtnError) << sldOutQueueRtn2Str(r);
  EXPECT_GE(q.mSip(), 1u);
  q.mClear();
  EXPECT_FALSE(q.mWaiting());
  EXPECT_EQ(q.mSip(), 0u);
  // On an empty queue the failed send keeps the item, counted.
  EXPECT_EQ(q.mPush(tcp.mWriter.fd, item('s', 0), true, 0), sldOutQueueRtnError);
  EXPECT_EQ(q.mSip(), 1u);
  EXPECT_STREQ(sldOutQueueRtn2Str(sldOutQueueRtnFull), "full");
  EXPECT_STREQ(sldOutQueueRtn2Str(99), "UNKNOWN");
}

}  // namespace
