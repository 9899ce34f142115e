// Matching table of the transport lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "SipTpMatch.h"
#include "SipUtil.h"

namespace {

// Zeroes the whole address first, so bytes past the host text are zero for any code that compares
// whole fields. An empty host gets type unspec, and any other text is typed IPv4, even a name such
// as "Host.example". snprintf cuts off a host that is too long for mValue.
SipAddress sAddr(const char* host, xui16 port) {
  SipAddress a;
  memset(&a, 0, sizeof(a));
  a.mHost.mType = host[0] ? sipHostType_IPv4 : sipHostType_unspec;
  snprintf(a.mHost.mValue, sizeof(a.mHost.mValue), "%s", host);
  a.mPort = port;
  return a;
}

// Takes the protocol as a raw number, so a record with protocol 0 can be built for the relay rows.
// The cluster is 1 unless a row passes another value. sipUtilFillTpInfo runs on the record before
// it is returned.
SipTpInfo sTp(xui32 protocol, const char* local, xui16 lport, const char* remote, xui16 rport,
              uint8_t clust = 1) {
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = static_cast<SipProtocol>(protocol);
  t.mLocalAddr = sAddr(local, lport);
  t.mRemoteAddr = sAddr(remote, rport);
  t.mClusterId = clust;
  sipUtilFillTpInfo(&t);
  return t;
}

// The rows pin down sipTpIsMatch(stored, given, relay). A given UDP record matches on local host,
// port and cluster alone; the stored protocol and remote address are ignored, and host text is
// compared case-sensitively. A given TCP record with a local address needs local and remote to
// agree. In relay mode the local address is ignored, but the stored record must be TCP. A given
// TLS record matches a stored TCP record by its remote address.
TEST(SipTpMatch, Table) {
  const SipTpInfo udpRec = sTp(sipProtocol_udp, "10.0.0.1", 5060, "", 0);
  const SipTpInfo tcpRec = sTp(sipProtocol_tcp, "10.0.0.1", 5060, "10.0.0.9", 40000);
  // Protocol 0 with empty addresses; the last two rows expect no lookup to match it, relay or not.
  const SipTpInfo relayRec = sTp(0, "", 0, "", 0);
  const struct {
    const char* mName;
    SipTpInfo mStored;
    SipTpInfo mGiven;
    Boolean mRelay;
    Boolean mMatch;
  } kRows[] = {
      {"udp by local only", udpRec, sTp(sipProtocol_udp, "10.0.0.1", 5060, "1.2.3.4", 9), uFalse,
       uTrue},
      {"udp ignores stored protocol", tcpRec, sTp(sipProtocol_udp, "10.0.0.1", 5060, "", 0),
       uFalse, uTrue},
      {"udp other port", udpRec, sTp(sipProtocol_udp, "10.0.0.1", 5061, "", 0), uFalse, uFalse},
      {"udp other cluster", udpRec, sTp(sipProtocol_udp, "10.0.0.1", 5060, "", 0, 2), uFalse,
       uFalse},
      {"udp host case matters", sTp(sipProtocol_udp, "Host.example", 5060, "", 0),
       sTp(sipProtocol_udp, "host.example", 5060, "", 0), uFalse, uFalse},
      {"tcp local+remote", tcpRec, sTp(sipProtocol_tcp, "10.0.0.1", 5060, "10.0.0.9", 40000),
       uFalse, uTrue},
      {"tcp other remote", tcpRec, sTp(sipProtocol_tcp, "10.0.0.1", 5060, "10.0.0.9", 40001),
       uFalse, uFalse},
      {"tcp with local ignores stored protocol",
       sTp(sipProtocol_udp, "10.0.0.1", 5060, "10.0.0.9", 1),
       sTp(sipProtocol_tcp, "10.0.0.1", 5060, "10.0.0.9", 1), uFalse, uTrue},
      {"tcp in relay mode by remote", tcpRec,
       sTp(sipProtocol_tcp, "9.9.9.9", 1, "10.0.0.9", 40000),
       uTrue, uTrue},
      {"tcp in relay needs stored tcp", sTp(sipProtocol_udp, "", 0, "10.0.0.9", 40000),
       sTp(sipProtocol_tcp, "", 0, "10.0.0.9", 40000), uTrue, uFalse},
      {"tcp without local by remote", tcpRec, sTp(sipProtocol_tcp, "", 0, "10.0.0.9", 40000),
       uFalse, uTrue},
      {"tls by stored tcp and remote", tcpRec, sTp(sipProtocol_tls, "", 0, "10.0.0.9", 40000),
       uFalse, uTrue},
      {"tcp lookup never finds the relay record", relayRec, sTp(sipProtocol_tcp, "", 0, "", 0), uTrue, uFalse},
      {"unspecified protocol never finds the relay record", relayRec, sTp(sipProtocol_unspec, "", 0, "", 0), uTrue,
       uFalse},
  };
  // The row name is streamed into each failed expectation, so a failure names its row.
  for (const auto& r : kRows) {
    EXPECT_EQ(sipTpIsMatch(r.mStored, r.mGiven, r.mRelay), r.mMatch) << r.mName;
  }
}

}  // namespace
