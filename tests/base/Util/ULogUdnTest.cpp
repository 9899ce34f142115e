// Unix-domain variant of the network log sink. The collector path is fixed
// machine-wide, so this executable runs under a CTest resource lock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LogTestUtil.h"
#include "ULog.h"
#include "ULogNet.h"

namespace {

TEST(ULogUdnTest, ClientAndCollectorExchangeThroughTheirSocketFiles) {
  logtest::LogStateGuard guard;
  g_logLev = 0;
  const std::string blk = "UTILTEST" + std::to_string(getpid());
  const std::string clientPath = "/tmp/netl_" + blk + "_4.udm";

  // A stale file in the way is replaced.
  logtest::writeFile(ULOGNET_UDN_SERVER_PATH, "stale");
  int server = uLogNetEstablishUdnServer();
  int client = uLogNetEstablishUdnClient(nullptr, 0, blk.c_str(), 4);
  struct stat st;
  bool serverSock = stat(ULOGNET_UDN_SERVER_PATH, &st) == 0 && S_ISSOCK(st.st_mode);
  bool clientSock = stat(clientPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  std::string target = m_serverUdnAddr.sun_path;

  const char msg[] = "udn datagram";
  ssize_t sent = -1;
  char buf[64] = {0};
  ssize_t got = -1;
  if (server > 0 && client > 0) {
    sent = sendto(client, msg, sizeof(msg), 0, reinterpret_cast<struct sockaddr*>(&m_serverUdnAddr),
                  sizeof(m_serverUdnAddr));
    got = recv(server, buf, sizeof(buf), 0);
  }
  if (client > 0) close(client);
  if (server > 0) close(server);
  unlink(clientPath.c_str());
  unlink(ULOGNET_UDN_SERVER_PATH);

  ASSERT_GT(server, 0);
  ASSERT_GT(client, 0);
  EXPECT_TRUE(serverSock);
  EXPECT_TRUE(clientSock);
  EXPECT_EQ(ULOGNET_UDN_SERVER_PATH, target);
  EXPECT_EQ(static_cast<ssize_t>(sizeof(msg)), sent);
  EXPECT_EQ(static_cast<ssize_t>(sizeof(msg)), got);
  EXPECT_STREQ(msg, buf);
}

TEST(ULogUdnTest, BindFailureIsReported) {
  logtest::LogStateGuard guard;
  logtest::TempDir dir;
  snprintf(g_destFile, sizeof(g_destFile), "%s", dir.mFile("udn.log").c_str());
  g_logLev = L_FILE;
  // A block name with a directory part that does not exist cannot be bound.
  int fd = uLogNetEstablishUdnClient(nullptr, 0, "no/such/dir", 1);
  EXPECT_EQ(-1, fd);
  EXPECT_NE(std::string::npos, logtest::readFile(dir.mFile("udn.log")).find("CRI ERROR bind : "));
}

}  // namespace
