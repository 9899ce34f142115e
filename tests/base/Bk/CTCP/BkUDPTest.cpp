// UDP endpoints on the world against raw datagram sockets: establishment
// defaults and refusals, datagram lengths, several datagrams per readiness,
// sends, dual-stack endpoints and a read callback that closes its endpoint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"
#include "BkUDP.h"
#include "BkUtil.h"

using namespace bkt;

namespace {

// Record passed as the endpoint's user pointer. sRead logs each datagram with its length and
// sender, sEvent logs each state, and both pass on to optional hooks.
struct UdpRec {
  std::vector<std::string> grams;
  std::vector<BkAddr> from;
  std::vector<BkUDPState> events;
  std::function<void(BkUDP*, BkUDPRecvInfo*)> onRead;
  std::function<void(BkUDP*, BkUDPState)> onEvent;
  bool zeroAfterData = true;

  // Reads the user pointer out of a fresh BkUDPInfo filled by bkUDPGetInfo on every call.
  static UdpRec* of(BkUDP* c) {
    BkUDPInfo info;
    bkUDPGetInfo(c, &info);
    return static_cast<UdpRec*>(info.mUserPtr);
  }
  static void sRead(BkUDP* c, BkUDPRecvInfo* ri) {
    UdpRec* r = of(c);
    r->grams.emplace_back(ri->mReadBuff, static_cast<size_t>(ri->mReadLen));
    r->from.push_back(ri->mReadRemAddr);
    // The byte just past the data is checked; any datagram not followed by a zero clears the flag
    // for good.
    if (ri->mReadBuff[ri->mReadLen] != '\0') r->zeroAfterData = false;
    if (r->onRead) r->onRead(c, ri);
  }
  static void sEvent(BkUDP* c, BkUDPState s) {
    UdpRec* r = of(c);
    r->events.push_back(s);
    if (r->onEvent) r->onEvent(c, s);
  }
};

// Endpoint on the main test world with its record and event callback. The destructor's close also
// covers an endpoint that was never opened, since bkUDPClose accepts null.
struct Udp {
  BkWorld* w = bkTestMainWorld();
  UdpRec rec;
  BkUDP* conn = nullptr;
  ~Udp() { bkUDPClose(conn); }
  // Port 0 leaves the choice of port to the system. buffLen is the read buffer size, and
  // receiveNum is the most datagrams read per readiness.
  BkRtn open(BkIPvMode mode, const char* host, unsigned short port = 0, unsigned buffLen = 1500,
             unsigned receiveNum = 1) {
    BkUDPOpt opt;
    bkUDPOptSetDefault(&opt);
    opt.mUserPtr = &rec;
    opt.mHandleEvent = UdpRec::sEvent;
    opt.mIpMode = mode;
    opt.mHostName = const_cast<char*>(host);
    opt.mReadBuffLen = buffLen;
    opt.mReceiveNum = receiveNum;
    return bkUDPEstablish(w, port, UdpRec::sRead, &opt, &conn);
  }
  // Reads the bound port back from the socket, which is needed after opening on port 0.
  unsigned short port() const { return portOf(conn->mFd); }
};

Fd rawUdp(int family) { return Fd(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0)); }

// Sends to the loopback address of the given family and asserts that the whole datagram was
// written.
void sendTo(int fd, int family, unsigned short port, const std::string& data) {
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(family, port, &ss, &len);
  ASSERT_EQ(sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&ss), len),
            static_cast<ssize_t>(data.size()));
}

// With the defaults, bkUDPEstablish binds the IPv6 any address, named "ANY". It reports LISTEN
// from inside the call, with conn already set and bkUDPGetInfo usable. Once establishment
// succeeds, the retry timer is released.
TEST(BkUdp, DefaultsBindTheIPv6AnyAddressAndReportListenInside) {
  if (!hasIPv6Loopback()) GTEST_SKIP() << "no IPv6 on this machine";
  BkWorld* w = bkTestMainWorld();
  UdpRec rec;
  BkUDP* conn = nullptr;
  bool infoInside = false;
  rec.onEvent = [&](BkUDP* c, BkUDPState s) {
    BkUDPInfo info;
    // c == conn holds only if the out pointer was stored before LISTEN was reported.
    infoInside = s == bkUDPStateLISTEN && bkUDPGetInfo(c, &info) == bkRtn_SUCCESS && c == conn;
  };
  BkUDPOpt opt;
  ASSERT_EQ(bkUDPOptSetDefault(&opt), bkRtn_SUCCESS);
  EXPECT_EQ(opt.mPri, 1);
  EXPECT_EQ(opt.mReadBuffLen, 1500u);
  EXPECT_EQ(opt.mIpMode, bkIPvModeV6);
  EXPECT_EQ(opt.mIsRetry, uTrue);
  EXPECT_EQ(opt.mReceiveNum, 1u);
  opt.mUserPtr = &rec;
  opt.mHandleEvent = UdpRec::sEvent;
  ASSERT_EQ(bkUDPEstablish(w, 0, UdpRec::sRead, &opt, &conn), bkRtn_SUCCESS);
  EXPECT_EQ(rec.events, (std::vector<BkUDPState>{bkUDPStateLISTEN}));
  EXPECT_TRUE(infoInside);
  BkUDPInfo info;
  ASSERT_EQ(bkUDPGetInfo(conn, &info), bkRtn_SUCCESS);
  EXPECT_EQ(info.mState, bkUDPStateLISTEN);
  EXPECT_EQ(info.mLocAddr.mFamily, AF_INET6);
  EXPECT_EQ(info.mLocAddr.mIsNullAddr(), uTrue);
  EXPECT_STREQ(info.mLocHostName, "ANY");
  EXPECT_EQ(conn->mSensorTimer, nullptr);  // the retry timer went with the success
  EXPECT_EQ(conn->mReadBuffLen, 1500u);
  bkUDPClose(conn);

  // No options at all: the same defaults.
  BkUDP* plain = nullptr;
  // Null options give the same defaults.
  ASSERT_EQ(bkUDPEstablish(w, 0, UdpRec::sRead, nullptr, &plain), bkRtn_SUCCESS);
  EXPECT_EQ(plain->mPri, 1);
  EXPECT_EQ(plain->mIpMode, bkIPvModeV6);
  EXPECT_EQ(bkUDPClose(plain), bkRtn_SUCCESS);
  EXPECT_EQ(bkUDPClose(nullptr), bkRtn_SUCCESS);
}

// Bad option values (priority 2, empty buffer, a Boolean of 2, zero reads) are refused with BADARG
// and no log line. A 256-character host, an unresolvable host, a null world and a null out pointer
// are refused as well.
TEST(BkUdp, RefusedOptionsAndAddresses) {
  BkWorld* w = bkTestMainWorld();
  BkUDP* conn = nullptr;
  BkTestLog log(BK_TEST_ALL_LEVELS);
  auto with = [&](const std::function<void(BkUDPOpt*)>& change) {
    BkUDPOpt opt;
    bkUDPOptSetDefault(&opt);
    opt.mIpMode = bkIPvModeV4;
    change(&opt);
    return bkUDPEstablish(w, 0, UdpRec::sRead, &opt, &conn);
  };
  EXPECT_EQ(with([](BkUDPOpt* o) { o->mPri = 2; }), bkRtn_BADARG);
  EXPECT_EQ(with([](BkUDPOpt* o) { o->mReadBuffLen = 0; }), bkRtn_BADARG);
  EXPECT_EQ(with([](BkUDPOpt* o) { o->mIsRetry = static_cast<Boolean>(2); }), bkRtn_BADARG);
  EXPECT_EQ(with([](BkUDPOpt* o) { o->mReceiveNum = 0; }), bkRtn_BADARG);
  EXPECT_TRUE(log.text().empty());  // none of these is logged
  std::string longHost(256, 'h');
  EXPECT_EQ(with([&](BkUDPOpt* o) { o->mHostName = &longHost[0]; }), bkRtn_BADARG);
  EXPECT_EQ(with([](BkUDPOpt* o) { o->mHostName = const_cast<char*>("no-such-host.invalid"); }),
            bkRtn_BADARG);
  EXPECT_EQ(bkUDPEstablish(nullptr, 0, UdpRec::sRead, nullptr, &conn), bkRtn_BADARG);
  EXPECT_EQ(bkUDPEstablish(w, 0, UdpRec::sRead, nullptr, nullptr), bkRtn_BADARG);
  EXPECT_EQ(conn, nullptr);
  EXPECT_EQ(bkUDPOptSetDefault(nullptr), bkRtn_BADARG);
}

// The port is held by a raw socket, so binding fails. With retry off or on, the call returns
// BADVAL at once, nulls conn, logs the bind error and reports no event.
TEST(BkUdp, PortInUseFailsWithoutEventAlsoWithRetry) {
  Fd busy = rawUdp(AF_INET);
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(AF_INET, 0, &ss, &len);
  ASSERT_EQ(bind(busy.fd, reinterpret_cast<sockaddr*>(&ss), len), 0);
  unsigned short port = portOf(busy.fd);
  for (Boolean retry : {uFalse, uTrue}) {
    UdpRec rec;
    BkUDPOpt opt;
    bkUDPOptSetDefault(&opt);
    opt.mIpMode = bkIPvModeV4;
    opt.mHostName = const_cast<char*>("127.0.0.1");
    opt.mIsRetry = retry;
    opt.mUserPtr = &rec;
    opt.mHandleEvent = UdpRec::sEvent;
    // conn starts non-null, so the check shows that the failure resets it.
    BkUDP* conn = reinterpret_cast<BkUDP*>(&rec);
    BkTestLog log(L_CRIT);
    EXPECT_EQ(bkUDPEstablish(bkTestMainWorld(), port, UdpRec::sRead, &opt, &conn), bkRtn_BADVAL);
    EXPECT_EQ(conn, nullptr);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(log.has("ERROR bind : ["));
    runFor(bkTestMainWorld(), 20);
  }
}

// With a 64-byte buffer, a 64-byte datagram arrives whole, while a 100-byte one is cut to its
// first 64 bytes. Both are followed by a zero byte, and the sender's family and port are reported.
TEST(BkUdp, DatagramLengthsAgainstTheBuffer) {
  Udp u;
  ASSERT_EQ(u.open(bkIPvModeV4, "127.0.0.1", 0, 64), bkRtn_SUCCESS);
  EXPECT_STREQ(u.conn->mLocHostName, "127.0.0.1");
  Fd peer = rawUdp(AF_INET);
  std::string exact = pattern(64, 1);
  std::string longer = pattern(100, 2);
  sendTo(peer.fd, AF_INET, u.port(), exact);
  ASSERT_TRUE(runUntil(u.w, [&] { return u.rec.grams.size() == 1; }, 1000));
  sendTo(peer.fd, AF_INET, u.port(), longer);
  ASSERT_TRUE(runUntil(u.w, [&] { return u.rec.grams.size() == 2; }, 1000));
  EXPECT_EQ(u.rec.grams[0], exact);
  EXPECT_EQ(u.rec.grams[1], longer.substr(0, 64));  // cut to the buffer
  EXPECT_TRUE(u.rec.zeroAfterData);
  EXPECT_EQ(u.rec.from[0].mGetPort(), portOf(peer.fd));
  EXPECT_EQ(u.rec.from[0].mFamily, AF_INET);
}

// Two datagrams wait before the pass, which poll confirms. With receiveNum 4, one pass delivers
// both; the next read finds nothing and logs a negative length, and the log also reports that two
// datagrams were read.
TEST(BkUdp, SeveralDatagramsPerReadiness) {
  Udp u;
  ASSERT_EQ(u.open(bkIPvModeV4, "", 0, 1500, 4), bkRtn_SUCCESS);
  Fd peer = rawUdp(AF_INET);
  sendTo(peer.fd, AF_INET, u.port(), "one");
  sendTo(peer.fd, AF_INET, u.port(), "two");
  pollfd p{u.conn->mFd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  BkTestLog log(L_INFO | L_DEB3);
  pass(u.w, 1);
  EXPECT_EQ(u.rec.grams, (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(log.has("mReadLen<0 ("));
  EXPECT_TRUE(log.has("receiveNum[2]"));
}

// bkUDPSend reports the bytes written (8 for "datagram") and accepts a null count. It refuses a
// zero length, a null endpoint, null data and an AF_UNIX address, logging the address's family for
// the last.
TEST(BkUdp, SendsToPeersAndRefusesBadSends) {
  Udp u;
  ASSERT_EQ(u.open(bkIPvModeV4, "127.0.0.1"), bkRtn_SUCCESS);
  Fd peer = rawUdp(AF_INET);
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(AF_INET, 0, &ss, &len);
  ASSERT_EQ(bind(peer.fd, reinterpret_cast<sockaddr*>(&ss), len), 0);
  BkAddr to;
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "127.0.0.1", &to, portOf(peer.fd)),
            bkRtn_SUCCESS);
  int written = 0;
  std::string data = "datagram";
  ASSERT_EQ(bkUDPSend(u.conn, &data[0], static_cast<unsigned>(data.size()), &to, &written),
            bkRtn_SUCCESS);
  EXPECT_EQ(written, 8);
  char buf[64];
  ssize_t n = recv(peer.fd, buf, sizeof(buf), 0);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), data);
  EXPECT_EQ(bkUDPSend(u.conn, &data[0], static_cast<unsigned>(data.size()), &to, nullptr),
            bkRtn_SUCCESS);
  EXPECT_EQ(bkUDPSend(u.conn, &data[0], 0, &to, &written), bkRtn_BADARG);
  EXPECT_EQ(bkUDPSend(nullptr, &data[0], 1, &to, &written), bkRtn_BADARG);
  EXPECT_EQ(bkUDPSend(u.conn, nullptr, 1, &to, &written), bkRtn_BADARG);
  BkAddr odd;
  memset(&odd, 0, sizeof(odd));
  odd.mFamily = AF_UNIX;
  BkTestLog log(L_CRIT);
  EXPECT_EQ(bkUDPSend(u.conn, &data[0], 1, &odd, &written), bkRtn_BADARG);
  EXPECT_TRUE(log.has("bkSendTo: unknown family: 1"));
  // Multicast sends leave through the local address.
  EXPECT_EQ(u.conn->mSetMCIf(), uTrue);
  in_addr ifAddr{};
  socklen_t ifLen = sizeof(ifAddr);
  getsockopt(u.conn->mFd, IPPROTO_IP, IP_MULTICAST_IF, &ifAddr, &ifLen);
  EXPECT_EQ(ifAddr.s_addr, htonl(INADDR_LOOPBACK));
  BkUDPInfo info;
  EXPECT_EQ(bkUDPGetInfo(nullptr, &info), bkRtn_BADARG);
  EXPECT_EQ(bkUDPGetInfo(u.conn, nullptr), bkRtn_BADARG);
}

// Mode all with no host binds an IPv6 socket that receives both IPv4 and IPv6 datagrams on one
// port.
TEST(BkUdp, ModeAllTakesBothFamilies) {
  if (!hasIPv6Loopback()) GTEST_SKIP() << "no IPv6 on this machine";
  Udp u;
  ASSERT_EQ(u.open(bkIPvModeAll, nullptr), bkRtn_SUCCESS);
  EXPECT_EQ(u.conn->mLocAddr.mFamily, AF_INET6);
  Fd p4 = rawUdp(AF_INET);
  Fd p6 = rawUdp(AF_INET6);
  sendTo(p4.fd, AF_INET, u.port(), "four");
  ASSERT_TRUE(runUntil(u.w, [&] { return u.rec.grams.size() == 1; }, 1000));
  sendTo(p6.fd, AF_INET6, u.port(), "six");
  ASSERT_TRUE(runUntil(u.w, [&] { return u.rec.grams.size() == 2; }, 1000));
  EXPECT_EQ(u.rec.grams, (std::vector<std::string>{"four", "six"}));
}

// No event callback is set here. With receiveNum 4, closing from the first read stops the pass, so
// "b" is never delivered. The port can be bound again afterwards, which shows the socket was
// closed.
TEST(BkUdp, ReadCallbackMayCloseItsEndpoint) {
  BkWorld* w = bkTestMainWorld();
  UdpRec rec;
  BkUDPOpt opt;
  bkUDPOptSetDefault(&opt);
  opt.mIpMode = bkIPvModeV4;
  opt.mUserPtr = &rec;
  opt.mReceiveNum = 4;
  BkUDP* conn = nullptr;
  ASSERT_EQ(bkUDPEstablish(w, 0, UdpRec::sRead, &opt, &conn), bkRtn_SUCCESS);
  bool closed = false;
  rec.onRead = [&](BkUDP* c, BkUDPRecvInfo*) {
    EXPECT_EQ(bkUDPClose(c), bkRtn_SUCCESS);
    closed = true;
  };
  Fd peer = rawUdp(AF_INET);
  unsigned short port = portOf(conn->mFd);
  sendTo(peer.fd, AF_INET, port, "a");
  sendTo(peer.fd, AF_INET, port, "b");
  ASSERT_TRUE(runUntil(w, [&] { return closed; }, 1000));
  runFor(w, 20);
  EXPECT_EQ(rec.grams.size(), 1u);
  // The port is free again.
  Fd again = rawUdp(AF_INET);
  sockaddr_storage ss;
  socklen_t len;
  fillLoopback(AF_INET, port, &ss, &len);
  EXPECT_EQ(bind(again.fd, reinterpret_cast<sockaddr*>(&ss), len), 0);
}

}  // namespace
