// TCP peer links and the TCP and Unix-domain listen links on real loopback
// sockets: accept and transfer between a listen link's peer and a client
// peer, link information, address iteration through the resolver seam,
// time-outs on a full backlog, and the listen rules.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "CmnTestUtil.h"
#include "cmnLinkListenSock.h"
#include "cmnLinkPeerTCP.h"
#include "cmnLinkPeerUNIX.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

// The process-wide pools and tables come from the environment that
// CmnUnixTest.cpp registers for this executable.

cmnLinkPeer* sPeer(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeer*>(aLink); }
cmnLinkListen* sListenOf(cmnLink* aLink) { return reinterpret_cast<cmnLinkListen*>(aLink); }

// Reads the bound port back from the kernel, which is how tests that bind port 0 learn the
// ephemeral port they got. Any family other than AF_INET is read through the IPv6 layout, which
// covers the two families these tests bind.
acp_uint16_t sLocalPort(int aFd) {
  sockaddr_storage sAddr = {};
  socklen_t sLen = sizeof(sAddr);
  getsockname(aFd, reinterpret_cast<sockaddr*>(&sAddr), &sLen);
  return ntohs(sAddr.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&sAddr)->sin_port
                                          : reinterpret_cast<sockaddr_in6*>(&sAddr)->sin6_port);
}

// A raw listener on one loopback address (port 0 = ephemeral).
int sRawListener(int aFamily, const char* aAddress, int aBacklog) {
  // Binds and listens without any link code, so a test has a peer that does not depend on the
  // listen link under test. It returns -1 after closing the socket when bind or listen fails.
  const int sFd = socket(aFamily, SOCK_STREAM, 0);
  sockaddr_storage sAddr = {};
  // Each branch sets the length to its own family's structure, because bind rejects a length that
  // does not match the family.
  socklen_t sLen;
  if (aFamily == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&sAddr);
    a->sin_family = AF_INET;
    inet_pton(AF_INET, aAddress, &a->sin_addr);
    sLen = sizeof(*a);
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&sAddr);
    a->sin6_family = AF_INET6;
    inet_pton(AF_INET6, aAddress, &a->sin6_addr);
    sLen = sizeof(*a);
  }
  if (bind(sFd, reinterpret_cast<sockaddr*>(&sAddr), sLen) != 0 || listen(sFd, aBacklog) != 0) {
    close(sFd);
    return -1;
  }
  return sFd;
}

// Probes for IPv6 by binding ::1. On a host without an IPv6 loopback the bind fails, and the tests
// that need ::1 then skip that part.
bool sHaveIPv6Loopback() {
  const int sFd = sRawListener(AF_INET6, "::1", 1);
  if (sFd < 0) return false;
  close(sFd);
  return true;
}

// Frees its link when the scope ends, even after a failed ASSERT returns early, and records a test
// failure if the free fails. A null link is left alone.
struct LinkHolder {
  cmnLink* mLink = nullptr;
  ~LinkHolder() {
    if (mLink != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mLink));
    }
  }
};

// Connects through the link's own peer-op table with option 13 and a default time-out of 2000000.
// aPreferIPv6 only matters when the resolver returns both families, as
// IPv4FirstUnlessIPv6IsPreferred shows.
ACI_RC sConnect(cmnLink* aLink, const char* aTarget, acp_uint16_t aPort, acp_time_t aTimeout = 2000000,
                acp_uint32_t aPreferIPv6 = 0) {
  cmnLinkConnectArg sArg = {};
  sArg.mTarget = aTarget;
  sArg.mPort = aPort;
  sArg.mPreferIPv6 = aPreferIPv6;
  return sPeer(aLink)->mPeerOp->mConnect(sPeer(aLink), &sArg, aTimeout, 13);
}

// Key 6 is the host part of the address whose port key 7 reports as the listener's port, so it
// names the remote end. The 64-byte buffer also fits the "::1" literal.
std::string sRemoteHost(cmnLink* aLink) {
  char sBuffer[64] = {};
  EXPECT_EQ(ACI_SUCCESS, sPeer(aLink)->mPeerOp->mGetInfo(sPeer(aLink), sBuffer, sizeof(sBuffer), 6));
  return sBuffer;
}

// Takes one listen link, a client and the accepted server side through a whole life: listen,
// connect, accept, socket options, info keys, a block split across writes, a block sent back, and
// shutdown.
TEST(CmnTcp, ListenAcceptTransferAndInfo) {
  LinkHolder sListen, sClient, sServer;
  ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sListen.mLink, CMN_LINK_TYPE_LISTEN, CMN_LINK_IMPL_TCP));
  cmnLinkListenArg sArg = {};
  // Port 0 lets the kernel choose a port; sLocalPort reads it back further down.
  sArg.mTCP.mPort = 0;
  sArg.mTCP.mMaxListen = 4;
  ASSERT_EQ(ACI_SUCCESS, sListenOf(sListen.mLink)->mListenOp->mListen(sListenOf(sListen.mLink), &sArg));
  // A second listen on the same link must fail with the already-opened error, so a listen link
  // holds one socket at a time.
  EXPECT_EQ(ACI_FAILURE, sListenOf(sListen.mLink)->mListenOp->mListen(sListenOf(sListen.mLink), &sArg));
  EXPECT_EQ(cmERR_SOCKET_ALREADY_OPENED, aciGetErrorCode());
  acp_sock_t* sListenSock = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sListen.mLink->mOp->mGetSock(sListen.mLink, &sListenSock));
  int sReuse = 0;
  socklen_t sLen = sizeof(sReuse);
  // The listen link is expected to have set SO_REUSEADDR on its socket.
  getsockopt(sListenSock->mHandle, SOL_SOCKET, SO_REUSEADDR, &sReuse, &sLen);
  EXPECT_EQ(1, sReuse);
  const acp_uint16_t sPort = sLocalPort(sListenSock->mHandle);

  ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sClient.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
  EXPECT_EQ(0u, sClient.mLink->mFeature);
  ASSERT_EQ(ACI_SUCCESS, sConnect(sClient.mLink, "127.0.0.1", sPort));
  cmnLinkPeer* sAccepted = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sListenOf(sListen.mLink)->mListenOp->mAccept(sListenOf(sListen.mLink), &sAccepted));
  // Giving the accepted link to a holder makes its destructor free it. The holders are destroyed
  // in reverse order of declaration, so the server and client links go before the listen link.
  sServer.mLink = &sAccepted->mLink;
  // The accepted link carries feature 2 and the server type, while the freshly allocated client
  // had feature 0.
  EXPECT_EQ(2u, sServer.mLink->mFeature);
  EXPECT_EQ(CMN_LINK_TYPE_PEER_SERVER, sServer.mLink->mType);

  // Options of a connected client with option 13.
  acp_sock_t* sSock = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sClient.mLink->mOp->mGetSock(sClient.mLink, &sSock));
  int sValue = 0;
  sLen = sizeof(sValue);
  // After a connect with option 13, the client socket is expected to have TCP_NODELAY and
  // SO_KEEPALIVE on and a zero-second linger. With that linger, close aborts the connection
  // instead of doing a graceful shutdown.
  getsockopt(sSock->mHandle, IPPROTO_TCP, TCP_NODELAY, &sValue, &sLen);
  EXPECT_EQ(1, sValue);
  getsockopt(sSock->mHandle, SOL_SOCKET, SO_KEEPALIVE, &sValue, &sLen);
  EXPECT_EQ(1, sValue);
  linger sLinger = {};
  sLen = sizeof(sLinger);
  getsockopt(sSock->mHandle, SOL_SOCKET, SO_LINGER, &sLinger, &sLen);
  EXPECT_EQ(1, sLinger.l_onoff);
  EXPECT_EQ(0, sLinger.l_linger);

  // Link information, keys 0 to 8.
  const std::string sPortText = std::to_string(sPort);
  struct {
    acp_uint32_t mKey;
    std::string mText;
  } sCases[] = {{0, "TCP 127.0.0.1:" + sPortText}, {1, "TCP"}, {3, "127.0.0.1"},
                {5, "127.0.0.1:" + sPortText},     {6, "127.0.0.1"}, {7, sPortText}};
  for (const auto& c : sCases) {
    char sBuffer[64] = {};
    ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 64, c.mKey));
    EXPECT_EQ(c.mText, sBuffer) << c.mKey;
  }
  char sBuffer[128] = {};
  // Key 2 ends in a port the test cannot predict, so only its prefix is compared.
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 64, 2));
  EXPECT_EQ(0, strncmp(sBuffer, "127.0.0.1:", 10));
  // Key 8 fills the buffer with a raw sockaddr_in rather than text. It carries the listener's
  // port, and an 8-byte buffer is too small for it, so that call fails as truncated.
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 128, 8));
  EXPECT_EQ(AF_INET, reinterpret_cast<sockaddr_in*>(sBuffer)->sin_family);
  EXPECT_EQ(sPort, ntohs(reinterpret_cast<sockaddr_in*>(sBuffer)->sin_port));
  EXPECT_EQ(ACI_FAILURE, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 8, 8));
  EXPECT_EQ(cmERR_STRING_TRUNCATED, aciGetErrorCode());
  // The truncation rule counts the terminating NUL: "TCP" fails in 3 bytes and fits exactly in 4.
  EXPECT_EQ(ACI_FAILURE, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 3, 1));
  EXPECT_EQ(cmERR_STRING_TRUNCATED, aciGetErrorCode());
  EXPECT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 4, 1));
  EXPECT_STREQ("TCP", sBuffer);
  // A key past the table is refused with its own error code rather than treated as a truncation.
  EXPECT_EQ(ACI_FAILURE, sPeer(sClient.mLink)->mPeerOp->mGetInfo(sPeer(sClient.mLink), sBuffer, 64, 9));
  EXPECT_EQ(cmERR_UNSUPPORTED_LINK_INFO_KEY, aciGetErrorCode());

  // One and a half blocks from the server: the half waits as read-ahead.
  acp_sock_t* sServerSock = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sServer.mLink->mOp->mGetSock(sServer.mLink, &sServerSock));
  // Two blocks of 16 + 20000 = 20016 bytes each. The wire holds the whole first block plus 10000
  // bytes of the second, 30016 bytes in all. The second sequence number 0x80000001 checks that all
  // 32 bits survive the trip.
  const std::vector<acp_uint8_t> sFirst = sBlockBytes(sPayload(20000, 1), 0);
  const std::vector<acp_uint8_t> sSecond = sBlockBytes(sPayload(20000, 2), 0x80000001);
  std::vector<acp_uint8_t> sWire = sFirst;
  sWire.insert(sWire.end(), sSecond.begin(), sSecond.begin() + 10000);
  ASSERT_TRUE(sWriteAll(sServerSock->mHandle, sWire.data(), sWire.size()));
  // Returns once the client's kernel has acknowledged everything the server wrote.
  sWaitDrained(sServerSock->mHandle);
  cmbBlock* sBlock = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mAllocBlock(sPeer(sClient.mLink), &sBlock));
  cmpHeader sHeader;
  // Wait until the whole first write is readable, so the link reads past it.
  int sAvailable = 0;
  // Spins until all 30016 bytes sit in the client's receive queue. Otherwise the link could find
  // only part of the first block and never read ahead into the second.
  while (ioctl(sSock->mHandle, FIONREAD, &sAvailable) == 0 && sAvailable < static_cast<int>(sWire.size())) {
    std::this_thread::yield();
  }
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mRecv(sPeer(sClient.mLink), &sBlock, &sHeader, 1000000));
  EXPECT_EQ(20000, sHeader.mPayloadLength);
  EXPECT_EQ(0, memcmp(sBlock->mData, sFirst.data(), sFirst.size()));
  // The link reports a pending request because the 10000 bytes of the second block now wait inside
  // it, not in the socket.
  EXPECT_EQ(ACP_TRUE, sPeer(sClient.mLink)->mPeerOp->mHasPendingRequest(sPeer(sClient.mLink)));
  // Sends the remaining 20016 - 10000 = 10016 bytes of the second block.
  ASSERT_TRUE(sWriteAll(sServerSock->mHandle, sSecond.data() + 10000, sSecond.size() - 10000));
  // This receive joins the 10000 read-ahead bytes with the 10016 new ones. The block is passed by
  // address, so the link may hand back a different block.
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mRecv(sPeer(sClient.mLink), &sBlock, &sHeader, 1000000));
  EXPECT_EQ(0x80000001u, sHeader.mSequenceNo);
  EXPECT_EQ(0, memcmp(sBlock->mData, sSecond.data(), sSecond.size()));
  // Nothing is left ahead once the second block's 20016 bytes are consumed.
  EXPECT_EQ(ACP_FALSE, sPeer(sClient.mLink)->mPeerOp->mHasPendingRequest(sPeer(sClient.mLink)));

  // Client to server through the server-side link.
  sBlock->mCursor = 0;
  sBlock->mDataSize = static_cast<acp_uint16_t>(sFirst.size());
  memcpy(sBlock->mData, sFirst.data(), sFirst.size());
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mSend(sPeer(sClient.mLink), sBlock));
  cmbBlock* sServerBlock = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sPeer(sServer.mLink)->mPeerOp->mAllocBlock(sPeer(sServer.mLink), &sServerBlock));
  // The server side receives through its own link and its own block from the same pool calls.
  ASSERT_EQ(ACI_SUCCESS,
            sPeer(sServer.mLink)->mPeerOp->mRecv(sPeer(sServer.mLink), &sServerBlock, &sHeader, 1000000));
  EXPECT_EQ(0, memcmp(sServerBlock->mData, sFirst.data(), sFirst.size()));
  EXPECT_EQ(ACI_SUCCESS, sPeer(sServer.mLink)->mPeerOp->mFreeBlock(sPeer(sServer.mLink), sServerBlock));
  EXPECT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mFreeBlock(sPeer(sClient.mLink), sBlock));

  // Shutdown, then the peer sees the close.
  EXPECT_EQ(ACI_SUCCESS, sPeer(sServer.mLink)->mPeerOp->mShutdown(sPeer(sServer.mLink), CMN_DIRECTION_RDWR));
  acp_bool_t sClosed = ACP_FALSE;
  ASSERT_EQ(ACI_SUCCESS, cmnDispatcherWaitLink(sClient.mLink, CMN_DIRECTION_RD, 1000000));
  EXPECT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mCheck(sPeer(sClient.mLink), &sClosed));
  EXPECT_EQ(ACP_TRUE, sClosed);
}

// Opens a socket into the link's descriptor without connecting it. Shutdown must still succeed,
// and the holder then frees the link with that socket in it.
TEST(CmnTcp, ShutdownOfAnUnconnectedSocketSucceeds) {
  LinkHolder sLink;
  ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
  cmnLinkPeerTCP* sTcp = reinterpret_cast<cmnLinkPeerTCP*>(sLink.mLink);
  ASSERT_EQ(0, acpSockOpen(&sTcp->mDesc.mSock, AF_INET, SOCK_STREAM, 0));
  EXPECT_EQ(ACI_SUCCESS, sPeer(sLink.mLink)->mPeerOp->mShutdown(sPeer(sLink.mLink), CMN_DIRECTION_RDWR));
}

// Connects to IPv4 and IPv6 literals, then checks a refused port and a connect that times out
// against a full accept queue.
TEST(CmnTcp, LiteralAddressesRefusalAndTimeOut) {
  const int sV4 = sRawListener(AF_INET, "127.0.0.1", 4);
  ASSERT_GE(sV4, 0);
  const acp_uint16_t sPort = sLocalPort(sV4);
  {
    LinkHolder sLink;
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
    ASSERT_EQ(ACI_SUCCESS, sConnect(sLink.mLink, "127.0.0.1", sPort));
    EXPECT_EQ("127.0.0.1", sRemoteHost(sLink.mLink));
  }
  // The IPv6 half runs only where ::1 can be bound.
  if (sHaveIPv6Loopback()) {
    const int sV6 = sRawListener(AF_INET6, "::1", 4);
    LinkHolder sLink;
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
    ASSERT_EQ(ACI_SUCCESS, sConnect(sLink.mLink, "::1", sLocalPort(sV6)));
    EXPECT_EQ("::1", sRemoteHost(sLink.mLink));
    close(sV6);
  }
  close(sV4);
  {
    // The port of the closed listener refuses: 0x71017017, socket closed.
    LinkHolder sLink;
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
    EXPECT_EQ(ACI_FAILURE, sConnect(sLink.mLink, "127.0.0.1", sPort));
    EXPECT_EQ(cmERR_CONNECT_FAIL, aciGetErrorCode());
    // After the refusal the link's handle is back to -1, so the failed attempt keeps no socket in
    // the link.
    EXPECT_EQ(-1, reinterpret_cast<cmnLinkPeerTCP*>(sLink.mLink)->mDesc.mSock.mHandle);
  }
  {
    // A listener with backlog 0 whose queue is full lets a connect time out.
    const int sFull = sRawListener(AF_INET, "127.0.0.1", 0);
    const acp_uint16_t sFullPort = sLocalPort(sFull);
    std::vector<int> sFillers;
    // Three non-blocking connects are started against a listener that never accepts. Each returns
    // at once, its result is ignored, and the sockets stay open only to occupy the queue until the
    // test ends.
    for (int i = 0; i < 3; i++) {
      const int sFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in sAddr = {};
      sAddr.sin_family = AF_INET;
      sAddr.sin_port = htons(sFullPort);
      inet_pton(AF_INET, "127.0.0.1", &sAddr.sin_addr);
      (void)::connect(sFd, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr));
      sFillers.push_back(sFd);
    }
    LinkHolder sLink;
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
    // With the queue full the handshake cannot finish within 50000. The link reports connect
    // failure, and the saved system errno is ETIMEDOUT.
    EXPECT_EQ(ACI_FAILURE, sConnect(sLink.mLink, "127.0.0.1", sFullPort, 50000));
    EXPECT_EQ(cmERR_CONNECT_FAIL, aciGetErrorCode());
    EXPECT_EQ(ETIMEDOUT, aciGetSystemErrno());
    for (int sFd : sFillers) close(sFd);
    close(sFull);
  }
}

// The resolver seam: a list built by the test in place of getaddrinfo.
struct FakeResolver {
  // Parallel lists: entry i of sLens is the length given for entry i of sAddrs.
  static std::vector<sockaddr_storage> sAddrs;
  static std::vector<socklen_t> sLens;
  // When non-zero, resolve returns this code as is and builds no list.
  static acp_rc_t sError;
  // Ignores the host, service and hint arguments and builds an addrinfo chain from the stored
  // entries.
  static acp_rc_t resolve(acp_inet_addr_info_t** aList, const acp_char_t*, const acp_char_t*, acp_sint32_t,
                          acp_sint32_t, acp_sint32_t) {
    if (sError != 0) return sError;
    addrinfo* sHead = nullptr;
    // Walks the entries backward and pushes each node on the front, so the finished chain keeps
    // the order of the add calls.
    for (size_t i = sAddrs.size(); i-- > 0;) {
      // Allocated like getaddrinfo's nodes, so freeaddrinfo releases them.
      addrinfo* n = static_cast<addrinfo*>(calloc(1, sizeof(addrinfo) + sizeof(sockaddr_storage)));
      n->ai_family = sAddrs[i].ss_family;
      n->ai_socktype = SOCK_STREAM;
      // ai_addr points just past the node inside the same allocation, so one free per node
      // releases both.
      n->ai_addr = reinterpret_cast<sockaddr*>(n + 1);
      memcpy(n->ai_addr, &sAddrs[i], sizeof(sockaddr_storage));
      // The length comes from sLens rather than from the family, which lets a test hand the link a
      // malformed length.
      n->ai_addrlen = sLens[i];
      n->ai_next = sHead;
      sHead = n;
    }
    *aList = sHead;
    return 0;
  }
  // An aLen of 0 means the family's own structure size; any other value is stored as given.
  static void add(int aFamily, const char* aAddress, acp_uint16_t aPort, socklen_t aLen = 0) {
    sockaddr_storage s = {};
    if (aFamily == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&s);
      a->sin_family = AF_INET;
      a->sin_port = htons(aPort);
      inet_pton(AF_INET, aAddress, &a->sin_addr);
      sLens.push_back(aLen != 0 ? aLen : sizeof(sockaddr_in));
    } else {
      auto* a = reinterpret_cast<sockaddr_in6*>(&s);
      a->sin6_family = AF_INET6;
      a->sin6_port = htons(aPort);
      inet_pton(AF_INET6, aAddress, &a->sin6_addr);
      sLens.push_back(aLen != 0 ? aLen : sizeof(sockaddr_in6));
    }
    sAddrs.push_back(s);
  }
};
std::vector<sockaddr_storage> FakeResolver::sAddrs;
std::vector<socklen_t> FakeResolver::sLens;
acp_rc_t FakeResolver::sError = 0;

// Points the link's resolver at FakeResolver for each test and restores acpInetGetAddrInfo
// afterwards. The client link is freed by its holder when the fixture is destroyed, which happens
// after TearDown.
struct ResolverSeam : ::testing::Test {
  void SetUp() override {
    FakeResolver::sAddrs.clear();
    FakeResolver::sLens.clear();
    FakeResolver::sError = 0;
    // Every connect in these tests resolves through this process-wide global, so the host name
    // "db.example" is never looked up.
    gCmnLinkPeerResolveTCP = FakeResolver::resolve;
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mLink.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
  }
  // Restoring the global matters because other tests in the same executable connect through the
  // real resolver.
  void TearDown() override { gCmnLinkPeerResolveTCP = acpInetGetAddrInfo; }
  LinkHolder mLink;
};

TEST_F(ResolverSeam, RefusedAddressIsFollowedByTheListeningOne) {
  const int sListener = sRawListener(AF_INET, "127.0.0.1", 4);
  const acp_uint16_t sPort = sLocalPort(sListener);
  FakeResolver::add(AF_INET, "127.0.0.2", sPort);  // nobody listens on 127.0.0.2
  // The refused first entry does not end the attempt; the link goes on to this second entry.
  FakeResolver::add(AF_INET, "127.0.0.1", sPort);
  ASSERT_EQ(ACI_SUCCESS, sConnect(mLink.mLink, "db.example", sPort));
  EXPECT_EQ("127.0.0.1", sRemoteHost(mLink.mLink));
  close(sListener);
}

TEST_F(ResolverSeam, IPv4FirstUnlessIPv6IsPreferred) {
  if (!sHaveIPv6Loopback()) GTEST_SKIP() << "no ::1";
  const int sV4 = sRawListener(AF_INET, "127.0.0.1", 4);
  const int sV6 = sRawListener(AF_INET6, "::1", 4);
  // The three IPv6 entries come first in the list, yet with preference 0 the link connects over
  // IPv4, and with preference 1 over ::1. Port 1 passed to sConnect has no effect, because the
  // ports inside the list are the ones used.
  for (int i = 0; i < 3; i++) FakeResolver::add(AF_INET6, "::1", sLocalPort(sV6));
  for (int i = 0; i < 2; i++) FakeResolver::add(AF_INET, "127.0.0.1", sLocalPort(sV4));
  ASSERT_EQ(ACI_SUCCESS, sConnect(mLink.mLink, "db.example", 1, 2000000, 0));
  EXPECT_EQ("127.0.0.1", sRemoteHost(mLink.mLink));
  // Closing the link lets the same link be connected again.
  ASSERT_EQ(ACI_SUCCESS, mLink.mLink->mOp->mClose(mLink.mLink));
  ASSERT_EQ(ACI_SUCCESS, sConnect(mLink.mLink, "db.example", 1, 2000000, 1));
  EXPECT_EQ("::1", sRemoteHost(mLink.mLink));
  close(sV4);
  close(sV6);
}

TEST_F(ResolverSeam, AtMostTenAddressesAreTried) {
  const int sListener = sRawListener(AF_INET, "127.0.0.1", 4);
  const acp_uint16_t sPort = sLocalPort(sListener);
  // Ten refused entries use up every attempt, so the connect fails even though a listener exists
  // further down the list.
  for (int i = 0; i < 10; i++) FakeResolver::add(AF_INET, "127.0.0.2", sPort);
  FakeResolver::add(AF_INET, "127.0.0.1", sPort);  // the eleventh is never tried
  EXPECT_EQ(ACI_FAILURE, sConnect(mLink.mLink, "db.example", sPort));
  EXPECT_EQ(cmERR_CONNECT_FAIL, aciGetErrorCode());
  close(sListener);
}

TEST_F(ResolverSeam, LastErrorAndResolverFailures) {
  // A malformed address length makes connect fail with 22.
  FakeResolver::add(AF_INET, "127.0.0.1", 1, 3);
  EXPECT_EQ(ACI_FAILURE, sConnect(mLink.mLink, "db.example", 1));
  EXPECT_EQ(cmERR_CONNECT_INVALID_ARGUMENT, aciGetErrorCode());
  // No address of either family: 0x71017017.
  FakeResolver::sAddrs.clear();
  FakeResolver::sLens.clear();
  sockaddr_storage sUnix = {};
  sUnix.ss_family = AF_UNIX;
  // The only entry is AF_UNIX, which the link skips, so no socket is tried.
  FakeResolver::sAddrs.push_back(sUnix);
  FakeResolver::sLens.push_back(sizeof(sockaddr_un));
  EXPECT_EQ(ACI_FAILURE, sConnect(mLink.mLink, "db.example", 1));
  EXPECT_EQ(cmERR_CONNECT_FAIL, aciGetErrorCode());
  // A resolver error carries its text.
  FakeResolver::sError = EAI_NONAME;
  EXPECT_EQ(ACI_FAILURE, sConnect(mLink.mLink, "db.example", 1));
  EXPECT_EQ(cmERR_GETADDRINFO_FAIL, aciGetErrorCode());
  EXPECT_NE(nullptr, strstr(aciGetErrorMsg(aciGetErrorCode()), gai_strerror(EAI_NONAME)))
      << aciGetErrorMsg(aciGetErrorCode());
  // An empty list is a failure too.
  FakeResolver::sError = 0;
  // resolve returns 0 with a null list here, and the link still reports a getaddrinfo failure.
  FakeResolver::sAddrs.clear();
  FakeResolver::sLens.clear();
  EXPECT_EQ(ACI_FAILURE, sConnect(mLink.mLink, "db.example", 1));
  EXPECT_EQ(cmERR_GETADDRINFO_FAIL, aciGetErrorCode());
}

// Each test gets a fresh directory under /tmp named with the pid, plus a UNIX listen link that is
// allocated but not yet listening.
struct UnixListen : ::testing::Test {
  std::string mDir;
  LinkHolder mListen;
  void SetUp() override {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/cmn_listen_%d_XXXXXX", getpid());
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mListen.mLink, CMN_LINK_TYPE_LISTEN, CMN_LINK_IMPL_UNIX));
  }
  // Freeing the link here and nulling it keeps the holder's destructor from freeing it a second
  // time. The rm -rf then removes whatever files the test left in the directory.
  void TearDown() override {
    if (mListen.mLink != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mListen.mLink));
      mListen.mLink = nullptr;
    }
    std::string sCommand = "rm -rf " + mDir;
    EXPECT_EQ(0, system(sCommand.c_str()));
  }
  // Only aPath's c_str pointer goes into the argument, so the string must outlive the call; here
  // it does.
  ACI_RC listenAt(const std::string& aPath) {
    cmnLinkListenArg sArg = {};
    sArg.mUNIX.mFilePath = aPath.c_str();
    sArg.mUNIX.mMaxListen = 4;
    return sListenOf(mListen.mLink)->mListenOp->mListen(sListenOf(mListen.mLink), &sArg);
  }
  // A path of exactly aLength characters inside the test directory.
  std::string pathOf(size_t aLength) { return mDir + "/" + std::string(aLength - mDir.size() - 1, 's'); }
};

TEST_F(UnixListen, PathLengthsStaleSocketsAndForeignFiles) {
  // A 108-character path needs 109 bytes with its NUL, one more than Linux's 108-byte sun_path, so
  // listen refuses it as truncated. 107 characters is the longest that fits.
  EXPECT_EQ(ACI_FAILURE, listenAt(pathOf(108)));
  EXPECT_EQ(cmERR_UNIX_PATH_TRUNCATED, aciGetErrorCode());

  // A 107-character path: a stale socket file there is replaced.
  const std::string sPath = pathOf(107);
  // Binding and then closing a socket leaves its file on disk with no listener behind it.
  const int sStale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un sAddr = {};
  sAddr.sun_family = AF_UNIX;
  memcpy(sAddr.sun_path, sPath.c_str(), sPath.size());
  ASSERT_EQ(0, bind(sStale, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr)));
  close(sStale);
  ASSERT_EQ(ACI_SUCCESS, listenAt(sPath));

  LinkHolder sClient;
  ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sClient.mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_UNIX));
  cmnLinkConnectArg sArg = {};
  sArg.mTarget = sPath.c_str();
  // A UNIX connect takes only the path as target; the time-out is 1000000 and the option 0.
  ASSERT_EQ(ACI_SUCCESS, sPeer(sClient.mLink)->mPeerOp->mConnect(sPeer(sClient.mLink), &sArg, 1000000, 0));
  cmnLinkPeer* sAccepted = nullptr;
  ASSERT_EQ(ACI_SUCCESS, sListenOf(mListen.mLink)->mListenOp->mAccept(sListenOf(mListen.mLink), &sAccepted));
  // An accepted UNIX link also has feature 2, like the accepted TCP link.
  EXPECT_EQ(2u, sAccepted->mLink.mFeature);
  EXPECT_EQ(CMN_LINK_IMPL_UNIX, sAccepted->mLink.mImpl);
  // No holder owns the accepted link, so it is freed directly.
  EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(&sAccepted->mLink));

  // A regular file at the path is kept and the bind refuses it.
  ASSERT_EQ(ACI_SUCCESS, mListen.mLink->mOp->mClose(mListen.mLink));
  const std::string sFile = mDir + "/data";
  FILE* sOut = fopen(sFile.c_str(), "w");
  ASSERT_NE(nullptr, sOut);
  fputs("keep me", sOut);
  fclose(sOut);
  // The path already holds a regular file, so the bind fails. The stat afterwards shows the link
  // left the file in place with its 7 bytes of content.
  EXPECT_EQ(ACI_FAILURE, listenAt(sFile));
  EXPECT_EQ(cmERR_SOCKET_BIND_ERROR, aciGetErrorCode());
  struct stat sStat;
  ASSERT_EQ(0, stat(sFile.c_str(), &sStat));
  EXPECT_TRUE(S_ISREG(sStat.st_mode));
  EXPECT_EQ(7, sStat.st_size);
}

// Every type below CMN_LINK_TYPE_MAX must allocate for both implementations. Each new link starts
// with header kind 255, and only server peers get feature 2.
TEST(CmnLinkRows, EveryTcpAndUnixRowExists) {
  for (acp_uint32_t sImpl : {CMN_LINK_IMPL_TCP, CMN_LINK_IMPL_UNIX}) {
    for (acp_uint32_t sType = 0; sType < CMN_LINK_TYPE_MAX; sType++) {
      cmnLink* sLink = nullptr;
      ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink, sType, sImpl)) << sImpl << " " << sType;
      EXPECT_EQ(255u, sLink->mHeaderKind);
      EXPECT_EQ(sType == CMN_LINK_TYPE_PEER_SERVER ? 2u : 0u, sLink->mFeature);
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(sLink));
    }
  }
}

}  // namespace
