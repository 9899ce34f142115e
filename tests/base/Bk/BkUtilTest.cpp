/*
 * Tests the BkUtil helpers: timeval operators, time and result-code texts, socket option setup on
 * real descriptors, host-name and literal parsing into BkAddr, network masking, address text
 * forms, interface lookups, multicast interface selection and diagnostic logging. Local helpers
 * build BkAddr values from literals and read results back through inet_ntop and getsockopt, so
 * each check rests on the system calls and not on the code under test. Tests that need IPv6 on the
 * host skip rather than fail when it is absent. Log lines are checked through a BkTestLog that is
 * live while the call runs.
 */
#include "BkUtil.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "BkTestLog.h"

namespace {

// The timeval is built as given, without normalizing, so negative seconds can express an expected
// negative difference.
timeval tv(long s, long us) {
  timeval t;
  t.tv_sec = s;
  t.tv_usec = us;
  return t;
}

BkAddr v4(const char* ip, unsigned short port) {
  BkAddr a;
  memset(&a, 0, sizeof(a));
  a.mIn4.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.mIn4.sin_addr);
  a.mIn4.sin_port = htons(port);
  return a;
}

BkAddr v6(const char* ip, unsigned short port) {
  BkAddr a;
  memset(&a, 0, sizeof(a));
  a.mIn6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, ip, &a.mIn6.sin6_addr);
  a.mIn6.sin6_port = htons(port);
  return a;
}

// Formats through inet_ntop directly, so the expected text does not depend on BkAddr's own text
// methods.
std::string text4(const BkAddr& a) {
  char b[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &a.mIn4.sin_addr, b, sizeof(b));
  return b;
}

std::string text6(const BkAddr& a) {
  char b[INET6_ADDRSTRLEN];
  inet_ntop(AF_INET6, &a.mIn6.sin6_addr, b, sizeof(b));
  return b;
}

// An IPv6 TCP socket, or -1 when the host has no IPv6.
int tcp6Socket() {
  // Binding to ::1 proves that IPv6 loopback is usable, not only that an IPv6 socket can be
  // created.
  int fd = socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  BkAddr lo = v6("::1", 0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&lo.mIn6), sizeof(lo.mIn6)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The value is preset to -1 and the getsockopt result is ignored, so a failed query shows up as
// -1.
int intOpt(int fd, int level, int opt) {
  int v = -1;
  socklen_t len = sizeof(v);
  getsockopt(fd, level, opt, &v, &len);
  return v;
}

}  // namespace

// Trace of the first case: 5.200000 - 3.700000 gives -500000 us, which borrows one second to make
// 1.500000. The sum 8.900000 needs no carry. In the fourth case 0 - 0.999999 becomes {-1, 1}: the
// seconds go negative while the microseconds stay in 0..999999.
TEST(BkUtilTime, TimevalArithmeticBorrowsAndCarries) {
  struct Case {
    timeval a, b, diff, sum;
  } cases[] = {
      {tv(5, 200000), tv(3, 700000), tv(1, 500000), tv(8, 900000)},
      {tv(1, 999999), tv(0, 1), tv(1, 999998), tv(2, 0)},
      {tv(2, 0), tv(0, 1), tv(1, 999999), tv(2, 1)},
      {tv(0, 0), tv(0, 999999), tv(-1, 1), tv(0, 999999)},
      {tv(10, 500000), tv(10, 500000), tv(0, 0), tv(21, 0)},
  };
  for (const Case& c : cases) {
    timeval d = c.a - c.b;
    timeval s = c.a + c.b;
    EXPECT_EQ(d.tv_sec, c.diff.tv_sec);
    EXPECT_EQ(d.tv_usec, c.diff.tv_usec);
    EXPECT_EQ(s.tv_sec, c.sum.tv_sec);
    EXPECT_EQ(s.tv_usec, c.sum.tv_usec);
    timeval x = c.a;
    x -= c.b;
    EXPECT_EQ(x.tv_sec, d.tv_sec);
    EXPECT_EQ(x.tv_usec, d.tv_usec);
    timeval y = c.a;
    // += returns a reference to its left operand, so the address of the result equals that of y.
    EXPECT_EQ(&(y += c.b), &y);
    EXPECT_EQ(y.tv_sec, s.tv_sec);
    EXPECT_EQ(y.tv_usec, s.tv_usec);
  }
}

// Without a time the current time is used, and the text is 13 characters: six digits of hour,
// minute and second, an underscore, then six digits of microseconds.
TEST(BkUtilTime, TimeTextForms) {
  char buf[32];
  // A null output buffer is refused with BADARG.
  EXPECT_EQ(bkUtilGetTimeStr(nullptr, nullptr, uFalse), bkRtn_BADARG);
  ASSERT_EQ(bkUtilGetTimeStr(buf, nullptr, uFalse), bkRtn_SUCCESS);
  ASSERT_EQ(strlen(buf), 13u) << buf;
  for (int i = 0; i < 13; ++i) EXPECT_TRUE(i == 6 ? buf[i] == '_' : isdigit(buf[i]) != 0) << buf;

  // 123 us must print zero-padded as 000123. With the date flag set, a month-day part and an
  // underscore lead the text, so 18 characters in all.
  timeval t = tv(1700000000, 123);
  struct tm lt;
  time_t sec = t.tv_sec;
  localtime_r(&sec, &lt);
  char expect[32];
  snprintf(expect, sizeof(expect), "%02d%02d_%02d%02d%02d_000123", lt.tm_mon + 1, lt.tm_mday,
           lt.tm_hour, lt.tm_min, lt.tm_sec);
  // The buffer is filled with 'x' so the string comparison also proves the terminator is written.
  memset(buf, 'x', sizeof(buf));
  ASSERT_EQ(bkUtilGetTimeStr(buf, &t, uTrue), bkRtn_SUCCESS);
  EXPECT_STREQ(buf, expect);
  EXPECT_EQ(strlen(buf), 18u);
  ASSERT_EQ(bkUtilGetTimeStr(buf, &t, uFalse), bkRtn_SUCCESS);
  // Without the date flag the text equals the dated one minus its first five characters, the
  // month-day part and its underscore.
  EXPECT_STREQ(buf, expect + 5);
}

// Codes 0 to 7 index the texts in order. Any other value, negative included, gives one fallback
// text.
TEST(BkUtilText, ResultCodeTexts) {
  const char* texts[] = {"SUCCESS",       "INVALID ARGUMENT",   "INVALID VALUE",
                         "EXCEED RESOURCE LIMIT", "INVALID STATE", "FAILED SYSTEM CALL",
                         "NO APPLICATION", "NOT BE ALLOCATED"};
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(bkUtilRtn2Str(i), texts[i]);
  EXPECT_STREQ(bkUtilRtn2Str(9), "UNKNWON RTN");
  EXPECT_STREQ(bkUtilRtn2Str(-1), "UNKNWON RTN");
  // bkRtn_NOTALLOC maps to the text at index 7.
  EXPECT_STREQ(bkUtilRtn2Str(bkRtn_NOTALLOC), "NOT BE ALLOCATED");
}

// Both version entry points fill the same build time text.
TEST(BkUtilText, VersionTexts) {
  char rel[28], ver[28], tim[20];
  libBkVer(rel, ver, tim);
  EXPECT_STREQ(rel, "this release is for testing");
  EXPECT_STREQ(ver, "this version is for testing");
  EXPECT_STREQ(tim, "Apr  9 202117:09:34");
  memset(tim, 0, sizeof(tim));
  libBk_LDVer(rel, ver, tim);
  EXPECT_STREQ(tim, "Apr  9 202117:09:34");
}

// Mask 0x7F asks for every option the test checks: non-blocking, close-on-exec, address reuse, no
// delay, IPv6-only, linger and buffer size. The call also logs the send and receive buffer sizes
// it finds.
TEST(BkUtilSocket, AllTcpOptionsOnIPv6Socket) {
  int fd = tcp6Socket();
  if (fd < 0) GTEST_SKIP() << "no IPv6 on this host";
  BkTestLog log;
  ASSERT_EQ(bkUtilSetTCPFd(fd, 0x7F, bkIPvModeV6), bkRtn_SUCCESS);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(intOpt(fd, SOL_SOCKET, SO_REUSEADDR), 1);
  EXPECT_EQ(intOpt(fd, IPPROTO_TCP, TCP_NODELAY), 1);
  EXPECT_EQ(intOpt(fd, IPPROTO_IPV6, IPV6_V6ONLY), 1);
  // The preset nonzero values make sure the checked fields come from getsockopt.
  linger lg = {0, 7};
  socklen_t len = sizeof(lg);
  ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, &len), 0);
  // Linger is turned on with a 0-second timeout.
  EXPECT_EQ(lg.l_onoff, 1);
  EXPECT_EQ(lg.l_linger, 0);
  int snd = intOpt(fd, SOL_SOCKET, SO_SNDBUF);
  EXPECT_GE(snd, 256000);
  char line[64];
  snprintf(line, sizeof(line), "fd(%d) SO_SNDBUF: (%d)", fd, snd);
  EXPECT_TRUE(log.has(line)) << log.text();
  snprintf(line, sizeof(line), "fd(%d) SO_RCVBUF: (%d)", fd, intOpt(fd, SOL_SOCKET, SO_RCVBUF));
  EXPECT_TRUE(log.has(line));
  close(fd);
}

// O_APPEND is set first so the check can tell whether the status flags are replaced or merged.
TEST(BkUtilSocket, StatusFlagsReplacedAndFirstFailureStops) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(fcntl(p[1], F_SETFL, O_APPEND), 0);
  BkTestLog log;
  // O_NONBLOCK alone replaces the other status flags.
  EXPECT_EQ(bkUtilSetTCPFd(p[1], 0x1, bkIPvModeV4), bkRtn_SUCCESS);
  EXPECT_EQ(fcntl(p[1], F_GETFL) & (O_NONBLOCK | O_APPEND), O_NONBLOCK);
  // On a pipe the first socket option fails; later bits (FD_CLOEXEC) are not applied.
  EXPECT_EQ(bkUtilSetTCPFd(p[0], 0x7F, bkIPvModeV6), bkRtn_ESYSTEM);
  // Non-blocking was applied before the failing socket option, so it stays in effect after the
  // error return.
  EXPECT_EQ(fcntl(p[0], F_GETFL) & O_NONBLOCK, O_NONBLOCK);
  EXPECT_EQ(fcntl(p[0], F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_TRUE(log.has("ERROR: MakeReusable ["));
  // Bit 0x10 alone sets close-on-exec and asks for no socket option, so it succeeds even on a
  // pipe.
  EXPECT_EQ(bkUtilSetUnTCPFd(p[0], 0x10), bkRtn_SUCCESS);
  EXPECT_EQ(fcntl(p[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  close(p[0]);
  close(p[1]);
}

// The Unix-socket variant accepts the full mask 0x7F: it sets reuse and non-blocking, and no-delay
// does not make it fail.
TEST(BkUtilSocket, UnixSocketIgnoresNoDelay) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(bkUtilSetUnTCPFd(fd, 0x7F), bkRtn_SUCCESS);
  EXPECT_EQ(intOpt(fd, SOL_SOCKET, SO_REUSEADDR), 1);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
  // With TCP_NODELAY requested on a TCP call the same socket fails.
  EXPECT_EQ(bkUtilSetTCPFd(fd, 0x8, bkIPvModeV4), bkRtn_ESYSTEM);
  close(fd);
}

// The value is filled with 0xAB so any byte the call leaves alone stays visible. An empty name
// gives the any address 0.0.0.0.
TEST(BkUtilAddr, FromHostNameV4) {
  BkAddr a;
  memset(&a, 0xAB, sizeof(a));
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "", &a, 5060), bkRtn_SUCCESS);
  EXPECT_EQ(a.mFamily, AF_INET);
  EXPECT_EQ(a.mIn4.sin_addr.s_addr, 0u);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&a);
  EXPECT_EQ(b[2], 0x13);
  EXPECT_EQ(b[3], 0xC4);
  // The bytes after the IPv4 address are left as they were.
  for (size_t i = 8; i < sizeof(a); ++i) EXPECT_EQ(b[i], 0xAB) << i;

  // A null name also gives the any address.
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, nullptr, &a, 1), bkRtn_SUCCESS);
  EXPECT_EQ(a.mIn4.sin_addr.s_addr, 0u);
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "10.1.2.3", &a, 80), bkRtn_SUCCESS);
  EXPECT_EQ(text4(a), "10.1.2.3");
  EXPECT_EQ(a.mGetPort(), 80);
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "localhost", &a, 80), bkRtn_SUCCESS);
  EXPECT_EQ(text4(a).rfind("127.", 0), 0u) << text4(a);

  BkTestLog log;
  // The .invalid name never resolves, so the host-name lookup fails with ESYSTEM and logs the
  // name.
  EXPECT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "no-such-host.invalid", &a, 80),
            bkRtn_ESYSTEM);
  EXPECT_TRUE(log.has("ERROR [no-such-host.invalid] gethostbyname : ["));
}

TEST(BkUtilAddr, FromHostNameV6AndModes) {
  BkAddr a;
  memset(&a, 0xAB, sizeof(a));
  // A null IPv6 name clears the whole value before setting the family. Even the port 0, flowinfo
  // and scope id compare equal to zero bytes.
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV6, nullptr, &a, 0), bkRtn_SUCCESS);
  BkAddr any;
  memset(&any, 0, sizeof(any));
  any.mIn6.sin6_family = AF_INET6;
  EXPECT_EQ(memcmp(&a, &any, sizeof(a)), 0);

  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV6, "::1", &a, 5060), bkRtn_SUCCESS);
  EXPECT_EQ(a.mFamily, AF_INET6);
  EXPECT_EQ(text6(a), "::1");
  EXPECT_EQ(a.mGetPort(), 5060);
  // The scope id is filled with the interface index of the resolved address.
  EXPECT_EQ(static_cast<int>(a.mIn6.sin6_scope_id), bkUtilGetIfIndex(&a));
  // An IPv6 lookup of an IPv4 literal fails and leaves the value cleared.
  memset(&a, 0xAB, sizeof(a));
  EXPECT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV6, "127.0.0.1", &a, 1), bkRtn_ESYSTEM);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&a);
  for (size_t i = 0; i < sizeof(a); ++i) EXPECT_EQ(b[i], 0) << i;
  // Either version: IPv6 first, then IPv4.
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeAll, "127.0.0.1", &a, 7), bkRtn_SUCCESS);
  EXPECT_EQ(a.mFamily, AF_INET);
  EXPECT_EQ(text4(a), "127.0.0.1");
  ASSERT_EQ(bkUtilSetAddrFromHostName(bkIPvModeAll, "::1", &a, 7), bkRtn_SUCCESS);
  EXPECT_EQ(a.mFamily, AF_INET6);
  EXPECT_EQ(bkUtilSetAddrFromHostName(bkIPvModeAll, "no-such-host.invalid", &a, 7),
            bkRtn_ESYSTEM);
  // Another mode: refused, value untouched.
  memset(&a, 0x5A, sizeof(a));
  EXPECT_EQ(bkUtilSetAddrFromHostName(bkIPvModeMax, "::1", &a, 7), bkRtn_BADVAL);
  // Bytes 0 and 27 are the first and last bytes of the IPv6 layout, so the refused call wrote
  // nothing anywhere in it.
  EXPECT_EQ(b[0], 0x5A);
  EXPECT_EQ(b[27], 0x5A);
  EXPECT_EQ(bkUtilSetAddrFromHostName(bkIPvModeV4, "1.2.3.4", nullptr, 7), bkRtn_BADARG);
  // Through the value type.
  BkAddr c;
  // mSetAddr takes a non-const pointer, hence the cast on the literal.
  EXPECT_EQ(c.mSetAddr(bkIPvModeV4, const_cast<char*>("192.168.7.9"), 5060), bkRtn_SUCCESS);
  EXPECT_EQ(text4(c), "192.168.7.9");
}

// The mode is taken from how getaddrinfo classifies the text. The address output is optional
// (nullptr here). On failure the call returns BADARG and leaves the mode as it was.
TEST(BkUtilAddr, IPvModeOfText) {
  BkIPvMode mode = bkIPvModeMax;
  BkAddr a;
  memset(&a, 0, sizeof(a));
  ASSERT_EQ(bkUtilGetIPvMode("10.0.0.1", &mode, &a), bkRtn_SUCCESS);
  EXPECT_EQ(mode, bkIPvModeV4);
  EXPECT_EQ(text4(a), "10.0.0.1");
  ASSERT_EQ(bkUtilGetIPvMode("::1", &mode, nullptr), bkRtn_SUCCESS);
  EXPECT_EQ(mode, bkIPvModeV6);
  BkTestLog log;
  mode = bkIPvModeMax;
  EXPECT_EQ(bkUtilGetIPvMode("no-such-host.invalid", &mode, nullptr), bkRtn_BADARG);
  EXPECT_EQ(mode, bkIPvModeMax);
  EXPECT_TRUE(log.has("ERROR : fail getaddrinfo() [ip:no-such-host.invalid]"));
  EXPECT_EQ(bkUtilGetIPvMode(nullptr, &mode, nullptr), bkRtn_BADARG);
}

TEST(BkUtilAddr, NetworkUnderPrefixAndMask) {
  struct Case {
    bool isV6;
    const char* addr;
    int prefix;
    const char* network;  // nullptr: refused
  } cases[] = {
      {false, "10.1.47.5", 20, "10.1.32.0"}, {false, "10.1.47.5", 0, "0.0.0.0"},
      {false, "10.1.47.5", 32, "10.1.47.5"}, {false, "10.1.47.5", 33, nullptr},
      {false, "10.1.47.5", -1, nullptr},     {true, "2001:db8:1:2:3:4:5:6", 64, "2001:db8:1:2::"},
      {true, "2001:db8:1:2:3:4:5:6", 57, "2001:db8:1::"},
      {true, "2001:db8:1:2:3:4:5:6", 128, "2001:db8:1:2:3:4:5:6"},
      {true, "2001:db8:1:2:3:4:5:6", 129, nullptr},
      {true, "2001:db8:ffff::", 36, "2001:db8:f000::"},
  };
  for (const Case& c : cases) {
    BkAddr a = c.isV6 ? v6(c.addr, 5060) : v4(c.addr, 5060);
    BkAddr n;
    // The output is filled with 0x77 so the zero port shows the call writes the whole network
    // value, port included.
    memset(&n, 0x77, sizeof(n));
    Boolean ok = bkUtilGetNetwork(&a, c.prefix, &n);
    if (c.network == nullptr) {
      EXPECT_EQ(ok, uFalse) << c.addr << "/" << c.prefix;
      continue;
    }
    ASSERT_EQ(ok, uTrue) << c.addr << "/" << c.prefix;
    EXPECT_EQ(c.isV6 ? text6(n) : text4(n), c.network) << c.addr << "/" << c.prefix;
    EXPECT_EQ(n.mGetPort(), 0);
  }
  BkAddr a = v4("10.1.47.5", 1);
  BkAddr n;
  ASSERT_EQ(bkUtilGetNetwork(&a, "255.255.240.0", &n), uTrue);
  EXPECT_EQ(text4(n), "10.1.32.0");
  BkAddr m = v4("255.0.0.0", 0);
  ASSERT_EQ(bkUtilGetNetwork(&a, &m, &n), uTrue);
  EXPECT_EQ(text4(n), "10.0.0.0");
  BkAddr a6 = v6("fe80::1:2", 1);
  ASSERT_EQ(bkUtilGetNetwork(&a6, "ffff:ffff::", &n), uTrue);
  EXPECT_EQ(text6(n), "fe80::");
  // A mask text that does not parse still returns true, and the network comes out all zero.
  ASSERT_EQ(bkUtilGetNetwork(&a, "garbage", &n), uTrue);
  EXPECT_EQ(text4(n), "0.0.0.0");
  BkTestLog log;
  BkAddr none;
  memset(&none, 0, sizeof(none));
  // Family 0 is refused with a log line, and so is a null output.
  EXPECT_EQ(bkUtilGetNetwork(&none, 8, &n), uFalse);
  EXPECT_TRUE(log.has("Not Support Family(0)"));
  EXPECT_EQ(bkUtilGetNetwork(&a, 8, static_cast<BkAddr*>(nullptr)), uFalse);
}

TEST(BkUtilAddr, SocketAddressTexts) {
  BkAddr a = v4("192.168.0.1", 5060);
  EXPECT_STREQ(bkUtilGetSockAddr(&a, uFalse, nullptr), "192.168.0.1/5060");
  EXPECT_STREQ(bkUtilGetSockAddr(&a, uTrue, nullptr), "2:(c0a80001)192.168.0.1/5060");
  char buf[BK_UTIL_SOCKADDR_STR_MAX];
  EXPECT_EQ(bkUtilGetSockAddr(&a, uFalse, buf), buf);
  EXPECT_STREQ(buf, "192.168.0.1/5060");

  BkAddr b = v6("2001:db8::1", 0);
  // With port 0 the short form leaves out the /port part.
  EXPECT_STREQ(bkUtilGetSockAddr(&b, uFalse, nullptr), "2001:db8::1");
  b.mSetPort(5060);
  EXPECT_STREQ(bkUtilGetSockAddr(&b, uFalse, nullptr), "2001:db8::1/5060");
  b.mIn6.sin6_scope_id = 3;
  b.mIn6.sin6_flowinfo = 0x12;
  // The full IPv6 form gives family 10, flowinfo in hex, the address text and its four 32-bit
  // words in hex, the port and the scope id.
  EXPECT_STREQ(bkUtilGetSockAddr(&b, uTrue, nullptr),
               "INET6:10/Flw:0x12/2001:db8::1(20010db8.00000000.00000000.00000001)/P:5060/Scp:3");
  // The longest full text fits the static buffer.
  BkAddr c = v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 65535);
  c.mIn6.sin6_flowinfo = 0xFFFFFFFF;
  c.mIn6.sin6_scope_id = 0x7FFFFFFF;
  std::string full = bkUtilGetSockAddr(&c, uTrue, nullptr);
  EXPECT_EQ(full,
            "INET6:10/Flw:0xffffffff/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
            "(ffffffff.ffffffff.ffffffff.ffffffff)/P:65535/Scp:2147483647");
  // A value with no family gives an empty text even in the full form.
  BkAddr none;
  memset(&none, 0, sizeof(none));
  EXPECT_STREQ(bkUtilGetSockAddr(&none, uTrue, nullptr), "");

  sockaddr_un un;
  memset(&un, 0, sizeof(un));
  un.sun_family = AF_UNIX;
  // 107 characters plus the terminator fill the 108-byte sun_path exactly.
  std::string longPath(107, 'p');
  EXPECT_EQ(bkUtilSetAddrUn(longPath.c_str(), &un), bkRtn_SUCCESS);
  EXPECT_EQ(std::string(bkUtilGetSockAddrUn(&un, uFalse, nullptr)), longPath);
  EXPECT_EQ(std::string(bkUtilGetSockAddrUn(&un, uTrue, nullptr)), "1:" + longPath);
  // 108 characters would not leave room for the terminator.
  EXPECT_EQ(bkUtilSetAddrUn(std::string(108, 'q').c_str(), &un), bkRtn_BADARG);
  // The refused path leaves the earlier path in place.
  EXPECT_EQ(std::string(un.sun_path), longPath);
  EXPECT_EQ(bkUtilSetAddrUn("/tmp/x.sock", &un), bkRtn_SUCCESS);
  EXPECT_STREQ(bkUtilGetSockAddrUn(&un, uFalse, nullptr), "/tmp/x.sock");
  // A shorter path is followed by zeros to the end of sun_path.
  for (size_t i = strlen("/tmp/x.sock"); i < sizeof(un.sun_path); ++i) EXPECT_EQ(un.sun_path[i], 0);
  EXPECT_EQ(bkUtilSetAddrUn(nullptr, &un), bkRtn_BADARG);
  // A full 108-byte path without a terminator still prints bounded.
  memset(un.sun_path, 'z', sizeof(un.sun_path));
  EXPECT_EQ(strlen(bkUtilGetSockAddrUn(&un, uFalse, nullptr)), sizeof(un.sun_path));

  char nt[INET6_ADDRSTRLEN];
  // The mode selects the family given to inet_ntop. The mode that covers both versions names no
  // single family, so it is refused and logged.
  EXPECT_EQ(bkUtilInetNtop(bkIPvModeV6, &b.mIn6.sin6_addr, nt, sizeof(nt)), bkRtn_SUCCESS);
  EXPECT_STREQ(nt, "2001:db8::1");
  EXPECT_EQ(bkUtilInetNtop(bkIPvModeV4, &a.mIn4.sin_addr, nt, sizeof(nt)), bkRtn_SUCCESS);
  EXPECT_STREQ(nt, "192.168.0.1");
  BkTestLog log;
  EXPECT_EQ(bkUtilInetNtop(bkIPvModeAll, &a.mIn4.sin_addr, nt, sizeof(nt)), bkRtn_BADVAL);
  EXPECT_TRUE(log.has("bkUtilInetNtop: ipmode fail"));
}

// A null peer gives 0 with a log line. Both lookups give 0 for an IPv4 address, while ::1 maps to
// the loopback interface's index and logs its name.
TEST(BkUtilAddr, InterfaceLookups) {
  BkTestLog log;
  EXPECT_EQ(bkUtilGetIfIndexByPeerAddr(nullptr), 0);
  EXPECT_TRUE(log.has("pAddr is NULL"));
  BkAddr a = v4("127.0.0.1", 0);
  EXPECT_EQ(bkUtilGetIfIndex(&a), 0);
  EXPECT_EQ(bkUtilGetIfIndexByPeerAddr(&a), 0);
  BkAddr lo6 = v6("::1", 0);
  int idx = bkUtilGetIfIndex(&lo6);
  if (idx == 0) GTEST_SKIP() << "::1 is not configured";
  EXPECT_EQ(static_cast<unsigned>(idx), if_nametoindex("lo"));
  EXPECT_EQ(bkUtilGetIfIndexByPeerAddr(&lo6), idx);
  EXPECT_TRUE(log.has("interface: name(lo) index("));
}

TEST(BkUtilMulticast, FamilyOfInterfaceAddress) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  BkTestLog log;
  BkAddr none;
  memset(&none, 0, sizeof(none));
  BkAddr grp = v4("239.1.2.3", 0);
  // A family-0 interface address is refused with -1 and a log line naming AF_UNSPEC.
  EXPECT_EQ(bkUtilMcIf(fd, &none), -1);
  EXPECT_TRUE(log.has("not support family(AF_UNSPEC)"));
  BkAddr odd = none;
  odd.mFamily = 99;
  // An unknown family 99 is refused by join and by drop alike.
  EXPECT_EQ(bkUtilMcJoin(fd, &grp, &odd), -1);
  EXPECT_TRUE(log.has("unknown family(99)"));
  EXPECT_EQ(bkUtilMcDrop(fd, &grp, &odd), -1);
  BkAddr lo = v4("127.0.0.1", 0);
  // An IPv4 interface address sets IP_MULTICAST_IF to that address, read back here as 127.0.0.1.
  EXPECT_EQ(bkUtilMcIf(fd, &lo), 0);
  in_addr got;
  socklen_t len = sizeof(got);
  ASSERT_EQ(getsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &got, &len), 0);
  EXPECT_EQ(got.s_addr, htonl(INADDR_LOOPBACK));
  close(fd);
}

// With an interval of 10 over 25 checks, counts 0, 10 and 20 are reported, so there are 3 lines.
// The label is padded to 20 characters and the count to six digits.
TEST(BkUtilDiag, DurationCheckerReportsEveryNthCheck) {
  BkTestLog log;
  for (int i = 0; i < 25; ++i) {
    BkUtilDur::sSet(3);
    BkUtilDur::sGetDiff(3);
    BkUtilDur::sDoCheck(3, 10, "loop");
  }
  EXPECT_EQ(log.count("===== [loop                ](cnt:"), 3);
  EXPECT_TRUE(log.has("(cnt:000000)"));
  EXPECT_TRUE(log.has("(cnt:000010)"));
  EXPECT_TRUE(log.has("(cnt:000020)"));
  EXPECT_EQ(BkUtilDur::sDurArray[3].mCount, 25u);
  // Ids outside the slots are ignored; a count of 0 counts as 1.
  BkUtilDur::sSet(20);
  BkUtilDur::sGetDiff(-1);
  BkUtilDur::sDoCheck(99, 1, "never");
  EXPECT_FALSE(log.has("never"));
  // An interval of 0 acts as 1, so each of the two checks logs.
  BkUtilDur::sDoCheck(4, 0, "every");
  BkUtilDur::sDoCheck(4, 0, "every");
  EXPECT_EQ(log.count("[every"), 2);
}

TEST(BkUtilDiag, MemoryPrintLogsProgramBreak) {
  BkTestLog log;
  // One call writes two log lines that carry the file and line, one of them with the program break
  // from sbrk(0) in hex.
  bkChkMemoryPrint("here.cpp", 42);
  EXPECT_TRUE(log.has("FILE(here.cpp) LN(42) sbrk(0) vale is 0x"));
  EXPECT_EQ(log.count("FILE(here.cpp) LN(42)"), 2);
  // The block variant also writes two lines that name the block and pid, one of them starting
  // after a newline.
  bkChkMemoryPrint_blk("TORQ", static_cast<int>(getpid()));
  EXPECT_EQ(log.count("\n blk(TORQ) pid("), 1);
  EXPECT_EQ(log.count("blk(TORQ) pid("), 2);
}
