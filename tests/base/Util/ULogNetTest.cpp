// Network log sink over real UDP sockets on 127.0.0.1: session markers,
// datagram layout, raw and network-only records, send failures, lookups.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "LogTestUtil.h"
#include "ULog.h"
#include "ULogNet.h"

using namespace logtest;

namespace {

class ULogNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(g_destFile, sizeof(g_destFile), "%s", mLogPath.c_str());
    m_destFd = -1;
    m_msgFd = -1;
    m_netFd = 0;
    m_tag[0] = '\0';
    m_defTag[0] = '\0';
    snprintf(g_blkName, sizeof(g_blkName), "%s", "BLK");
    g_instId = 3;
    g_logLev = 0;

    mServer = uLogNetEstablishUdpServer(0);
    ASSERT_GT(mServer, 0) << "collector socket could not be opened";
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    ASSERT_EQ(0, getsockname(mServer, reinterpret_cast<struct sockaddr*>(&sa), &len));
    mPort = ntohs(sa.sin_port);
    mClient = uLogNetEstablishClient("127.0.0.1", mPort, g_blkName, 3);
    ASSERT_GT(mClient, 0);
    m_netFd = mClient;
  }

  void TearDown() override {
    if (mServer > 0) close(mServer);
    // The guard closes m_netFd when the test left one open.
  }

  // Next datagram at the collector, or "<none>" after a short wait.
  std::string mRecv(int timeoutMs = 2000) {
    struct pollfd p = {mServer, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return "<none>";
    std::string buf(70000, '\0');
    // Receiving stores the sender as the collector address; the collector
    // normally lives in another process, so keep the writer's target intact.
    struct sockaddr_in target = m_serverUdpAddr;
    int n = uLogNetReadMsg(mServer, &buf[0], static_cast<int>(buf.size()));
    struct sockaddr_in sender = m_serverUdpAddr;
    m_serverUdpAddr = target;
    if (n >= 0) {
      EXPECT_EQ(htonl(INADDR_LOOPBACK), sender.sin_addr.s_addr);
    }
    if (n < 0) return "<error>";
    buf.resize(static_cast<size_t>(n));
    return buf;
  }

  static std::string sPrefix(const std::string& dgram) { return std::string(dgram.c_str()); }
  static std::string sText(const std::string& dgram) { return dgram.size() > 80 ? dgram.substr(80) : ""; }

  LogStateGuard mGuard;
  TempDir mDir;
  std::string mLogPath = mDir.mFile("net.log");
  int mServer = -1;
  int mClient = -1;
  int mPort = 0;
};

TEST_F(ULogNetTest, SessionOpensWritesAndCloses) {
  g_logLev = L_FILE | L_NET;
  uLogGen(L_INFO, "Net.cpp", 10, "one");
  uLogGen(L_WARN, "Net.cpp", 11, "two");
  uLogGen(L_MIN, "Net.cpp", 12, "three");
  EXPECT_FALSE(fileExists(mLogPath)) << "records of a session stay off the file";

  std::string d1 = mRecv(), d2 = mRecv(), d3 = mRecv();
  EXPECT_EQ("BLK_3 O", sPrefix(d1));
  EXPECT_EQ("BLK_3 W", sPrefix(d2));
  EXPECT_EQ("BLK_3 W", sPrefix(d3));
  EXPECT_TRUE(reMatch(sText(d1), "[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{4} 3 \\(Net[.]cpp {7}, {3}10\\) INF NET one\n"))
      << sText(d1);
  EXPECT_NE(std::string::npos, sText(d3).find(") MIN NET three\n"));
  EXPECT_EQ(std::string::npos, sText(d3).find('\0'));

  g_logLev = L_FILE;
  uLogGen(L_INFO, "Net.cpp", 13, "after");
  std::string close = mRecv();
  EXPECT_EQ(80u, close.size());
  EXPECT_EQ("BLK_3 C", sPrefix(close));
  EXPECT_EQ("<none>", mRecv(100));
  std::string text = readFile(mLogPath);
  EXPECT_EQ(1u, splitLines(text).size());
  EXPECT_NE(std::string::npos, text.find(") INF after\n"));

  // A record with NET set again opens a new session.
  g_logLev = L_NET;
  uLogGen(L_INFO, "Net.cpp", 14, "again");
  EXPECT_EQ("BLK_3 O", sPrefix(mRecv()));
}

TEST_F(ULogNetTest, DatagramIsPrefixAndTextWithoutNul) {
  g_logLev = L_NET | L_TTY;
  StdoutCapture cap;
  uLogGen(L_INFO, "Size.cpp", 1, "%s", std::string(500, 'q').c_str());
  std::string tty = cap.mStop();
  std::string d = mRecv();
  // The terminal gets the same record text that follows the 80-byte field.
  EXPECT_EQ(tty, sText(d));
  EXPECT_NE(std::string::npos, tty.find(") INF NET qqq"));
  EXPECT_EQ('\n', d.back());

  // A raw text of 1,000 bytes is one datagram of 1,080 bytes, sent whether
  // NET is set or not.
  g_logLev = 0;
  uLogRaw("rawsender", "%s", std::string(1000, 'r').c_str());
  std::string raw = mRecv();
  EXPECT_EQ(1080u, raw.size());
  EXPECT_EQ("rawsender", sPrefix(raw));
  EXPECT_EQ(std::string(1000, 'r'), sText(raw));
}

TEST_F(ULogNetTest, LongPrefixIsCutAt79) {
  std::string longName(150, 'n');
  uLogRaw(longName.c_str(), "x");
  std::string d = mRecv();
  ASSERT_EQ(81u, d.size());
  EXPECT_EQ(longName.substr(0, 79), sPrefix(d));

  snprintf(g_blkName, sizeof(g_blkName), "%s", std::string(200, 'b').c_str());
  g_logLev = L_NET;
  uLogGen(L_INFO, "F", 1, "y");
  EXPECT_EQ(79u, sPrefix(mRecv()).size());
}

TEST_F(ULogNetTest, NetworkOnlyRecordsCountThemselves) {
  g_logLev = L_FILE;
  uLogNet("netonly", "value %d", 5);
  uLogNet("netonly", "value %d", 6);
  EXPECT_FALSE(fileExists(mLogPath));
  std::string a = mRecv(), b = mRecv();
  EXPECT_EQ("netonly", sPrefix(a));
  const std::string form = "\\[([0-9]+)\\] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{4} BLK 3 value ";
  EXPECT_TRUE(reMatch(sText(a), form + "5\n")) << sText(a);
  EXPECT_TRUE(reMatch(sText(b), form + "6\n")) << sText(b);
  EXPECT_EQ(atoi(sText(a).c_str() + 1) + 1, atoi(sText(b).c_str() + 1));
}

TEST_F(ULogNetTest, NetworkOnlyRecordOpensTheSinkWhenMissing) {
  m_netFd = 0;
  close(mClient);
  snprintf(g_destAddr, sizeof(g_destAddr), "%s", "127.0.0.1");
  m_portNum = mPort;
  uLogNet("late", "opened on demand");
  EXPECT_GT(m_netFd, 0);
  EXPECT_NE(std::string::npos, mRecv().find("opened on demand\n"));
}

TEST_F(ULogNetTest, FailedSendClosesSessionAndLogsToFile) {
  g_logLev = L_FILE | L_NET;
  uLogGen(L_INFO, "F", 1, "opening");
  EXPECT_EQ("BLK_3 O", sPrefix(mRecv()));

  // The socket disappears underneath the logger.
  close(mClient);
  EXPECT_EQ(1, uLogGen(L_INFO, "F", 2, "lost"));
  EXPECT_TRUE(g_logLev & L_NET) << "NET stays selected";
  std::string text = readFile(mLogPath);
  // One error for the record, one for its close datagram; nothing else.
  auto lines = splitLines(text);
  ASSERT_EQ(2u, lines.size()) << text;
  for (const auto& l : lines) EXPECT_NE(std::string::npos, l.find("MIN ERROR uLogNetWriteMsg sendto(")) << l;
  EXPECT_EQ(std::string::npos, text.find("lost"));

  // With a working socket again the next record starts a new session.
  mClient = uLogNetEstablishClient("127.0.0.1", mPort, g_blkName, 3);
  ASSERT_GT(mClient, 0);
  m_netFd = mClient;
  uLogGen(L_INFO, "F", 3, "back");
  std::string d = mRecv();
  EXPECT_EQ("BLK_3 O", sPrefix(d));
  EXPECT_NE(std::string::npos, d.find("back\n"));
}

TEST_F(ULogNetTest, TooLargeRecordFailsItsSendOnly) {
  g_logLev = L_FILE | L_NET;
  uLogGen(L_INFO, "F", 1, "%s", std::string(70000, 'z').c_str());  // beyond one UDP datagram
  std::string text = readFile(mLogPath);
  EXPECT_NE(std::string::npos, text.find("ERROR uLogNetWriteMsg sendto(" + std::to_string(EMSGSIZE) + ":"));
  // The error record closed the session; the next record opens a new one.
  EXPECT_EQ("BLK_3 C", sPrefix(mRecv()));
  uLogGen(L_INFO, "F", 2, "small");
  EXPECT_EQ("BLK_3 O", sPrefix(mRecv()));
}

TEST_F(ULogNetTest, NetWithoutSocketWritesToFile) {
  m_netFd = -1;
  close(mClient);
  g_logLev = L_FILE | L_NET;
  uLogGen(L_INFO, "F", 1, "kept");
  uLogGen(L_INFO, "F", 2, "kept too");
  auto lines = splitLines(readFile(mLogPath));
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find(") INF kept"));
  EXPECT_EQ(std::string::npos, lines[0].find("NET"));
}

TEST_F(ULogNetTest, LookupFailuresRefuseTheClient) {
  g_logLev = L_FILE;
  // TEST-NET-1 has no reverse entry: a dotted address must be confirmed.
  EXPECT_EQ(-1, uLogNetEstablishClient("192.0.2.1", mPort, g_blkName, 3));
  EXPECT_EQ(-1, uLogNetEstablishUdpClient("no-such-host.invalid", mPort));
  std::string text = readFile(mLogPath);
  EXPECT_NE(std::string::npos, text.find("CRI ERROR [192.0.2.1] gethostbyaddr : ["));
  EXPECT_NE(std::string::npos, text.find("CRI ERROR uLogNetEstablishUdpClient"));
  EXPECT_NE(std::string::npos, text.find("CRI ERROR [no-such-host.invalid] gethostbyname : ["));

  // A name resolves through the host-name lookup.
  int fd = uLogNetEstablishUdpClient("localhost", mPort);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(htonl(INADDR_LOOPBACK), m_serverUdpAddr.sin_addr.s_addr);
  EXPECT_EQ(htons(static_cast<uint16_t>(mPort)), m_serverUdpAddr.sin_port);
  close(fd);
}

TEST_F(ULogNetTest, SocketsAreNonBlockingAndReadFailsCleanly) {
  EXPECT_TRUE(fcntl(mClient, F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(fcntl(mServer, F_GETFL) & O_NONBLOCK);
  int on = 0;
  socklen_t len = sizeof(on);
  ASSERT_EQ(0, getsockopt(mServer, SOL_SOCKET, SO_REUSEADDR, &on, &len));
  EXPECT_EQ(1, on);
  char buf[16];
  EXPECT_EQ(-1, uLogNetReadMsg(mServer, buf, sizeof(buf)));  // nothing queued
}

}  // namespace
