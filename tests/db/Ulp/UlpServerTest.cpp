// The runtime over the real client against tools/dbsrv as a process: the
// connection statements as the server sees them.
#include "UlnServerUtil.h"
#include "UlpTestUtil.h"
#include "ulpLibConnection.h"

using ulptest::areaCode;
using ulptest::message;
using ulptest::sqlcode;
using ulptest::sqlstate;
using ulptest::Stmt;

namespace {

class UlpServer : public ::testing::Test {
 protected:
  int connect(const char* aName, const std::string& aOptions, const std::string& aOptions2 = "") {
    std::strcpy(mOpt, aOptions.c_str());
    std::strcpy(mOpt2, aOptions2.c_str());
    Stmt sStmt(ulpStmtType_CONNECT);
    sStmt.text(mUser, sizeof(mUser), 0).text(mPasswd, sizeof(mPasswd), 0);
    if (!aOptions.empty() || !aOptions2.empty()) {
      sStmt.text(mOpt, sizeof(mOpt), 0);
    }
    if (!aOptions2.empty()) {
      sStmt.text(mOpt2, sizeof(mOpt2), 0);
    }
    return sStmt.run(aName);
  }
  int disconnect(const char* aName) { return Stmt(ulpStmtType_DISCONNECT).run(aName); }
  static std::string options(const ulntest::SessionServer& aServer) {
    return "DSN=127.0.0.1;PORT_NO=" + aServer.portText() + ";TIMEOUT=5";
  }
  char mUser[16] = "SYS";
  char mPasswd[16] = "MANAGER";
  char mOpt[1200] = "";
  char mOpt2[1200] = "";
};

TEST_F(UlpServer, ConnectAndDisconnectCases) {
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  ASSERT_EQ(0, connect("CONN1", options(sServer))) << message();
  EXPECT_EQ(0, sqlcode());
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(1).front());

  // A second CONNECT of the name is refused and leaves the first alone.
  EXPECT_EQ(-1, connect("CONN1", options(sServer)));
  EXPECT_EQ(-589826, sqlcode());
  EXPECT_EQ(-1, areaCode());
  EXPECT_EQ("The connection already exists. (Name:CONN1)", message());
  EXPECT_EQ(0u, sServer.requestsOf(2).size()) << "no second login";

  std::string s51(51, 'N');
  EXPECT_EQ(-1, connect(s51.c_str(), options(sServer)));
  EXPECT_EQ(-589841, sqlcode());
  EXPECT_EQ("307L0", sqlstate());

  std::strcpy(mPasswd, "");
  EXPECT_EQ(-1, connect("CONN2", options(sServer)));
  EXPECT_EQ("Invalid password.", message());
  EXPECT_EQ(-1, sqlcode());
  EXPECT_EQ("", sqlstate());
  std::strcpy(mPasswd, "MANAGER");

  // A wrong password is the server's refusal, and nothing stays behind.
  std::strcpy(mPasswd, "WRONG");
  EXPECT_EQ(-1, connect("CONN2", options(sServer)));
  EXPECT_EQ("28000", sqlstate());
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN2"));
  std::strcpy(mPasswd, "MANAGER");

  EXPECT_EQ(0, disconnect("CONN1")) << message();
  EXPECT_EQ(0, sqlcode());
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN1"));
  std::vector<std::string> sRequests = sServer.requestsOf(1);
  EXPECT_EQ("Disconnect", sRequests.back().substr(0, 10));
  EXPECT_EQ(-1, disconnect("CONN1"));
  EXPECT_EQ(-2, sqlcode());
  sServer.stop();
}

TEST_F(UlpServer, RefusedFirstConnectIsRepeatedFromScratch) {
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start({"refuse=1"}));
  EXPECT_EQ(-1, connect("CONN3", options(sServer)));
  EXPECT_EQ(-266350, sqlcode());
  EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN3"));
  ASSERT_EQ(0, connect("CONN3", options(sServer))) << message();
  EXPECT_EQ(0, disconnect("CONN3"));
  sServer.stop();
}

TEST_F(UlpServer, SecondAttemptOnTheAlternativeOptions) {
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start({"refuse=1"}));
  // The first attempt is refused by the server, the second goes through.
  ASSERT_EQ(0, connect("CONN4", options(sServer), options(sServer) + ";CONNTYPE=1")) << message();
  EXPECT_EQ(1, areaCode());
  EXPECT_EQ(1, sqlcode());
  EXPECT_EQ("", sqlstate());
  EXPECT_EQ(0u, message().find("Failed first connection attempt."));
  EXPECT_GT(message().size(), std::strlen("Failed first connection attempt."));
  ASSERT_FALSE(sServer.requestsOf(2).empty());
  EXPECT_EQ(0u, sServer.requestsOf(1).front().find("ConnectEx"));
  EXPECT_EQ(0u, sServer.requestsOf(2).front().find("ConnectEx"));
  EXPECT_EQ(0, disconnect("CONN4"));
  sServer.stop();
}

TEST_F(UlpServer, DroppedServerStillFreesTheConnection) {
  {
    ulntest::SessionServer sServer;
    ASSERT_TRUE(sServer.start());
    ASSERT_EQ(0, connect("CONN5", options(sServer))) << message();
    sServer.kill();
    // Whatever the client reports for the lost link, the record goes.
    (void)disconnect("CONN5");
    EXPECT_EQ(nullptr, ulpLibConLookupConn("CONN5"));
  }
  ulntest::SessionServer sAgain;
  ASSERT_TRUE(sAgain.start());
  EXPECT_EQ(0, connect("CONN5", options(sAgain))) << message();
  EXPECT_EQ(0, disconnect("CONN5"));
  sAgain.stop();
}

TEST_F(UlpServer, DefaultOptionsAsTheServerSeesThem) {
  // Without options the client goes to 127.0.0.1 over TCP on the port of
  // its environment.
  ulntest::SessionServer sServer;
  ASSERT_TRUE(sServer.start());
  setenv("VUVUZURE_PORT_NO", sServer.portText().c_str(), 1);
  ASSERT_EQ(0, connect(nullptr, "")) << message();
  unsetenv("VUVUZURE_PORT_NO");
  ASSERT_FALSE(sServer.requestsOf(1).empty());
  EXPECT_EQ("ConnectEx db= user=SYS password=MANAGER mode=0", sServer.requestsOf(1).front());
  EXPECT_EQ(-1, connect(nullptr, ""));
  EXPECT_EQ("The connection already exists. (Name:default connection)", message());
  EXPECT_EQ(0, disconnect(nullptr));
  sServer.stop();
}

}  // namespace
