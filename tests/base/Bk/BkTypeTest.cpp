/*
 * Tests the BkAddr address value on values built from zeroed bytes, so raw-byte checks with memcmp
 * and offsets see no leftover data. Each value holds no family, an IPv4 socket address or an IPv6
 * socket address. The tests call the value's queries and setters (family, mode, multicast, null,
 * port, text, display) and compare the results with the bytes underneath. mDisplay output is
 * captured through BkTestLog and searched for expected text.
 */
#include "BkType.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstring>

#include "BkTestLog.h"

namespace {
// Every byte is zero, so the family is AF_UNSPEC (0) and no version-specific field holds a value.
BkAddr zeroAddr() {
  BkAddr a;
  memset(&a, 0, sizeof(a));
  return a;
}

// The result of inet_pton is not checked, so callers pass only valid literals. The port is stored
// in network byte order, as a real sockaddr_in would hold it.
BkAddr v4(const char* ip, unsigned short port) {
  BkAddr a = zeroAddr();
  a.mIn4.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.mIn4.sin_addr);
  a.mIn4.sin_port = htons(port);
  return a;
}

BkAddr v6(const char* ip, unsigned short port) {
  BkAddr a = zeroAddr();
  a.mIn6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, ip, &a.mIn6.sin6_addr);
  a.mIn6.sin6_port = htons(port);
  return a;
}
}  // namespace

// A value with family 0 is neither version, counts as a null address and reports the mode that
// covers both versions.
TEST(BkAddrValue, NoFamilyMeansNoAddress) {
  BkAddr a = zeroAddr();
  EXPECT_EQ(a.mIsIPv4(), uFalse);
  EXPECT_EQ(a.mIsIPv6(), uFalse);
  EXPECT_EQ(a.mIsNullAddr(), uTrue);
  EXPECT_EQ(a.mIsMulticastAddr(), uFalse);
  EXPECT_EQ(a.mGetIPvMode(), bkIPvModeAll);
  EXPECT_EQ(a.mGetPort(), 0);
  // The buffer is prefilled so an empty result cannot come from its earlier contents.
  char buf[64] = "junk";
  EXPECT_STREQ(a.mGetAddrStr(buf, sizeof(buf)), "");
  // The port setter writes nothing when there is no family, so every byte still compares equal to
  // a zeroed value.
  a.mSetPort(5060);
  BkAddr z = zeroAddr();
  EXPECT_EQ(memcmp(&a, &z, sizeof(a)), 0);
  a.mSetNullAddr();
  EXPECT_EQ(memcmp(&a, &z, sizeof(a)), 0);
  // The 16-byte field is what a family that is neither reports.
  EXPECT_EQ(reinterpret_cast<char*>(a.mGetAddrBin()), reinterpret_cast<char*>(&a) + 8);
  BkTestLog log;
  a.mDisplay();
  EXPECT_TRUE(log.has("unknown mode(0)"));
}

TEST(BkAddrValue, MulticastAndNullTable) {
  struct Case {
    BkAddr a;
    Boolean mc, null;
  } cases[] = {
      {v4("239.255.255.250", 1), uTrue, uFalse}, {v4("224.0.0.1", 1), uTrue, uFalse},
      {v4("240.0.0.1", 1), uFalse, uFalse},      {v4("223.255.255.255", 1), uFalse, uFalse},
      {v4("0.0.0.0", 5060), uFalse, uTrue},      {v6("ff02::1", 1), uTrue, uFalse},
      {v6("fe80::1", 1), uFalse, uFalse},        {v6("::", 5060), uFalse, uTrue},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.a.mIsMulticastAddr(), c.mc);
    EXPECT_EQ(c.a.mIsNullAddr(), c.null);
  }
  // A scope id does not stop an all-zero IPv6 address from counting as null.
  BkAddr s = v6("::", 5060);
  s.mIn6.sin6_scope_id = 3;
  EXPECT_EQ(s.mIsNullAddr(), uTrue);
}

TEST(BkAddrValue, PortsFamiliesAndTexts) {
  BkAddr a = v4("10.1.2.3", 0);
  a.mSetPort(5060);
  // 5060 is 0x13C4. Bytes 2 and 3 hold sin_port in network order, so the high byte 0x13 comes
  // first.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&a);
  EXPECT_EQ(b[2], 0x13);
  EXPECT_EQ(b[3], 0xC4);
  EXPECT_EQ(a.mGetPort(), 5060);
  EXPECT_EQ(a.mGetFamily(), static_cast<xui32>(AF_INET));
  EXPECT_EQ(a.mGetIPvMode(), bkIPvModeV4);
  // sin_addr follows the 2-byte family and 2-byte port, so it sits at offset 4. In sockaddr_in6
  // the 4-byte flowinfo pushes the address to offset 8.
  EXPECT_EQ(reinterpret_cast<char*>(a.mGetAddrBin()), reinterpret_cast<char*>(&a) + 4);
  // Only the address is cleared. The port stays 5060, and with no caller buffer the text comes
  // from the value's own storage.
  a.mSetNullAddr();
  EXPECT_STREQ(a.mGetAddrStr(nullptr, 0), "0.0.0.0");
  EXPECT_EQ(a.mGetPort(), 5060);

  BkAddr c = v6("2001:db8::5", 80);
  c.mIn6.sin6_scope_id = 7;
  EXPECT_EQ(c.mGetIPvMode(), bkIPvModeV6);
  EXPECT_EQ(reinterpret_cast<char*>(c.mGetAddrBin()), reinterpret_cast<char*>(&c) + 8);
  // For IPv6, clearing the address keeps both the port (80) and the scope id (7).
  c.mSetNullAddr();
  EXPECT_EQ(c.mIsNullAddr(), uTrue);
  EXPECT_EQ(c.mGetPort(), 80);
  EXPECT_EQ(c.mIn6.sin6_scope_id, 7u);

  // The static buffer is shared: the second text replaces the first.
  BkAddr x = v4("1.2.3.4", 1), y = v4("5.6.7.8", 1);
  char* p1 = x.mGetAddrStr(nullptr, 0);
  char* p2 = y.mGetAddrStr(nullptr, 0);
  // Both calls return the same pointer, so a caller must copy the first text before making a
  // second one.
  EXPECT_EQ(p1, p2);
  EXPECT_STREQ(p1, "5.6.7.8");
  // Only the returned pointer is checked here: a caller buffer is what comes back, whatever its
  // size.
  char small[4] = "abc";
  EXPECT_EQ(x.mGetAddrStr(small, sizeof(small)), small);

  BkTestLog log;
  BkAddr d = v6("ff02::1", 5060);
  d.mDisplay();
  x.mDisplay();
  // The display line gives the mode name, the address text and the port in decimal.
  EXPECT_TRUE(log.has("mode(MODE_V6) addr(ff02::1) port(5060)"));
  EXPECT_TRUE(log.has("mode(MODE_V4) addr(1.2.3.4) port(1)"));
}
