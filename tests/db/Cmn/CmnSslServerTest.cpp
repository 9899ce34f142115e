// The SSL link against the server stand-in in TLS mode, a real process on
// 127.0.0.1, with certificates made by the openssl command line at run
// time: a CA, a server certificate for IP 127.0.0.1, a client pair, a key
// that belongs to no certificate and a self-signed (untrusted) server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "../Cmi/CmiTestUtil.h"
#include "CmnTestUtil.h"
#include "cmnLinkPeerSSL.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

// The link pointer is used directly as the peer, so the peer operation table is reached without a
// lookup.
cmnLinkPeer* sPeer(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeer*>(aLink); }

// Makes every key and certificate in a fresh temporary directory with one shell command; mMade is
// true only if every step of the && chain succeeded, and each test asserts it before starting a
// server.
struct Certificates {
  std::string mDir;
  bool mMade = false;
  Certificates() {
    char sTemplate[] = "/tmp/cmnsslcert.XXXXXX";
    mDir = mkdtemp(sTemplate);
    // An EC P-256 key made next to each request; -nodes leaves it unencrypted so the server and
    // client load it without a passphrase.
    const std::string sKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string sQuiet = " >/dev/null 2>&1";
    const std::string sScript =
        "cd '" + mDir + "' && printf 'subjectAltName=IP:127.0.0.1\\n' > san.cnf" +
        " && openssl req -x509 " + sKey + " -keyout ca.key -out ca.pem -days 2 -subj /CN=TestCA" + sQuiet +
        " && openssl req " + sKey + " -keyout srv.key -out srv.csr -subj /CN=127.0.0.1" + sQuiet +
        " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2"
        " -extfile san.cnf" + sQuiet +
        " && openssl req " + sKey + " -keyout cli.key -out cli.csr -subj /CN=client" + sQuiet +
        " && openssl x509 -req -in cli.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out cli.pem -days 2" + sQuiet +
        " && openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out other.key" + sQuiet +
        " && openssl req -x509 " + sKey + " -keyout self.key -out self.pem -days 2 -subj /CN=127.0.0.1" + sQuiet;
    // system() returns 0 only when the whole chain exits with success, because && stops at the
    // first failing command.
    mMade = system(sScript.c_str()) == 0;
  }
  // Runs at program exit, since the only instance is the function-local static in sCerts().
  ~Certificates() { (void)system(("rm -rf '" + mDir + "'").c_str()); }
  // Full path of a made file, e.g. sCerts()("ca.pem") gives the directory followed by "/ca.pem".
  std::string operator()(const char* aName) const { return mDir + "/" + aName; }
};

// Built on first use and shared by every test in the run, so openssl runs once per process.
const Certificates& sCerts() {
  static Certificates sOnce;
  return sOnce;
}

// Client SSL link whose CA, certificate and key are given as strings; an empty string is passed to
// connect as nullptr, meaning none.
struct SslClient {
  cmnLink* mLink = nullptr;
  cmnLinkConnectArg mArg = {};
  std::string mCa, mCert, mKey;
  SslClient() {
    EXPECT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_SSL));
    // The address matches the IP in the server certificate's subjectAltName, which the verifying
    // cases rely on.
    mArg.mTarget = "127.0.0.1";
  }
  ~SslClient() {
    if (mLink != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mLink));
    }
  }
  cmnLinkPeer* peer() const { return sPeer(mLink); }
  ACI_RC connect(int aPort) {
    mArg.mPort = static_cast<acp_uint16_t>(aPort);
    mArg.mSslCa = mCa.empty() ? nullptr : mCa.c_str();
    mArg.mSslCert = mCert.empty() ? nullptr : mCert.c_str();
    mArg.mSslKey = mKey.empty() ? nullptr : mKey.c_str();
    return peer()->mPeerOp->mConnect(peer(), &mArg, 5000000, 13);
  }
  // Puts aBytes into aBlock and sends them.
  ACI_RC send(cmbBlock* aBlock, const std::vector<acp_uint8_t>& aBytes) {
    memcpy(aBlock->mData, aBytes.data(), aBytes.size());
    aBlock->mDataSize = static_cast<acp_uint16_t>(aBytes.size());
    aBlock->mCursor = 0;
    return peer()->mPeerOp->mSend(peer(), aBlock);
  }
};

// The server always gets ca.pem, which is what it checks a client certificate against once
// --verify-client is given.
std::vector<std::string> sTlsArgs(const char* aCert, const char* aKey) {
  return {"--tls", "--cert", sCerts()(aCert), "--key", sCerts()(aKey), "--ca", sCerts()("ca.pem")};
}

// The TLS server with the CA-signed certificate and scripted aFault.
bool sStartWithFault(DbsrvProcess* aServer, const char* aFault) {
  std::vector<std::string> sArgs = sTlsArgs("srv.pem", "srv.key");
  sArgs.insert(sArgs.end(), {"-F", aFault});
  return aServer->start(sArgs);
}

TEST(CmnSslServer, EchoWithAndWithoutVerification) {
  ASSERT_TRUE(sCerts().mMade);
  struct Case {
    const char* mName;
    bool mVerify;
    bool mClientCert;
    bool mServerAsksForOne;
  } sCases[] = {
      {"no verification", false, false, false},
      {"server verified", true, false, false},
      {"both verified", true, true, true},
  };
  // Each case gets its own server process and client link, both ended at the end of the iteration.
  for (const Case& c : sCases) {
    SCOPED_TRACE(c.mName);
    DbsrvProcess sServer;
    std::vector<std::string> sArgs = sTlsArgs("srv.pem", "srv.key");
    // Only the "both verified" case makes the server demand a client certificate; the other cases
    // connect with no client pair.
    if (c.mServerAsksForOne) sArgs.push_back("--verify-client");
    ASSERT_TRUE(sServer.start(sArgs));
    SslClient s;
    s.mArg.mSslVerify = c.mVerify ? ACP_TRUE : ACP_FALSE;
    if (c.mVerify) s.mCa = sCerts()("ca.pem");
    if (c.mClientCert) {
      s.mCert = sCerts()("cli.pem");
      s.mKey = sCerts()("cli.key");
    }
    ASSERT_EQ(ACI_SUCCESS, s.connect(sServer.mPort)) << aciGetErrorMgr()->LastErrorMsg;
    char sInfo[64] = {};
    ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mGetInfo(s.peer(), sInfo, sizeof(sInfo), 0));
    EXPECT_EQ("SSL 127.0.0.1:" + std::to_string(sServer.mPort), std::string(sInfo));

    // One whole message of 20000 bytes out and back.
    const std::vector<acp_uint8_t> sOut = sBlockBytes(sPayload(20000, 3), 0x80000000);
    BlockSet sBlocks;
    cmbBlock* sBlock = sBlocks.take(0);
    ASSERT_EQ(ACI_SUCCESS, s.send(sBlock, sOut));
    // A successful send moves the cursor to the end of the data, so cursor equal to size means
    // nothing was left unsent.
    EXPECT_EQ(sOut.size(), sBlock->mCursor);
    cmpHeader sHeader;
    ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mRecv(s.peer(), &sBlock, &sHeader, 5000000))
        << aciGetErrorMgr()->LastErrorMsg;
    // The payload follows the 16-byte header, so both buffers are compared from offset 16 for the
    // 20000 payload bytes.
    EXPECT_EQ(20000, sHeader.mPayloadLength);
    EXPECT_EQ(0, memcmp(sBlock->mData + 16, sOut.data() + 16, 20000));
    EXPECT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mShutdown(s.peer(), CMN_DIRECTION_RDWR))
        << aciGetErrorMgr()->LastErrorMsg;
  }
}

TEST(CmnSslServer, KeyAndTrustFailures) {
  ASSERT_TRUE(sCerts().mMade);
  struct Case {
    const char* mName;
    const char* mServerCert;
    const char* mServerKey;
    const char* mClientCert;
    const char* mClientKey;
    acp_uint32_t mCode;
  } sCases[] = {
      {"key of another pair", "srv.pem", "srv.key", "cli.pem", "other.key", cmERR_SSL_PRIVATE_KEY_VERIFY_FAIL},
      {"untrusted server", "self.pem", "self.key", nullptr, nullptr, cmERR_SSL_CONNECT_FAIL},
  };
  // In both cases the client verifies against the CA; the failure code tells whether the local key
  // check or the server trust check ended the connect.
  for (const Case& c : sCases) {
    SCOPED_TRACE(c.mName);
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start(sTlsArgs(c.mServerCert, c.mServerKey)));
    SslClient s;
    s.mArg.mSslVerify = ACP_TRUE;
    s.mCa = sCerts()("ca.pem");
    if (c.mClientCert != nullptr) {
      s.mCert = sCerts()(c.mClientCert);
      s.mKey = sCerts()(c.mClientKey);
    }
    EXPECT_EQ(ACI_FAILURE, s.connect(sServer.mPort));
    EXPECT_EQ(c.mCode, aciGetErrorCode()) << aciGetErrorMgr()->LastErrorMsg;
  }
}

// A server that dies mid-message, without TLS close notification.
TEST(CmnSslServer, AbortWithoutCloseNotifyIsConnectionClosed) {
  ASSERT_TRUE(sCerts().mMade);
  DbsrvProcess sServer;
  ASSERT_TRUE(sStartWithFault(&sServer, "closemid"));
  SslClient s;
  ASSERT_EQ(ACI_SUCCESS, s.connect(sServer.mPort)) << aciGetErrorMgr()->LastErrorMsg;
  const std::vector<acp_uint8_t> sOut = sBlockBytes(sPayload(1000, 5), 0x80000000);
  BlockSet sBlocks;
  cmbBlock* sBlock = sBlocks.take(0);
  ASSERT_EQ(ACI_SUCCESS, s.send(sBlock, sOut));
  cmpHeader sHeader;
  // The server was scripted with "closemid", so the receive ends on a dropped connection rather
  // than on a time-out.
  EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mRecv(s.peer(), &sBlock, &sHeader, 5000000));
  EXPECT_EQ(cmERR_CONNECTION_CLOSED, aciGetErrorCode()) << aciGetErrorMgr()->LastErrorMsg;
  // The half block read before the end waits as read-ahead.
  EXPECT_EQ(ACP_TRUE, s.peer()->mPeerOp->mHasPendingRequest(s.peer()));
}

// A receive that times out in the middle of a block keeps what it read;
// the next receive resumes from there.
TEST(CmnSslServer, MidBlockTimeOutResumesFromTheReadAhead) {
  ASSERT_TRUE(sCerts().mMade);
  DbsrvProcess sServer;
  ASSERT_TRUE(sStartWithFault(&sServer, "stallmid"));
  SslClient s;
  ASSERT_EQ(ACI_SUCCESS, s.connect(sServer.mPort)) << aciGetErrorMgr()->LastErrorMsg;
  const std::vector<acp_uint8_t> sOut = sBlockBytes(sPayload(3000, 9), 0x80000000);
  BlockSet sBlocks;
  cmbBlock* sBlock = sBlocks.take(0);
  ASSERT_EQ(ACI_SUCCESS, s.send(sBlock, sOut));
  cmpHeader sHeader;
  // The short wait ends while the server is stalled partway through the echoed block, leaving the
  // bytes read so far in the link.
  EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mRecv(s.peer(), &sBlock, &sHeader, 300000));
  EXPECT_EQ(cmERR_TIMED_OUT, aciGetErrorCode());
  EXPECT_EQ(ACP_TRUE, s.peer()->mPeerOp->mHasPendingRequest(s.peer()));
  // The server sends the rest only after resume(), so the next receive can complete only from the
  // kept read-ahead plus the new bytes.
  sServer.resume();
  ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mRecv(s.peer(), &sBlock, &sHeader, 5000000))
      << aciGetErrorMgr()->LastErrorMsg;
  EXPECT_EQ(3000, sHeader.mPayloadLength);
  EXPECT_EQ(0, memcmp(sBlock->mData + 16, sOut.data() + 16, 3000));
  // Once the whole block has been handed out, nothing is left pending.
  EXPECT_EQ(ACP_FALSE, s.peer()->mPeerOp->mHasPendingRequest(s.peer()));
}

// A non-blocking send to a server that stopped reading: TLS cannot go on,
// the retryable error comes back with the block's cursor where it was, and
// the same block goes out once the server reads again.
TEST(CmnSslServer, SendToANonReaderIsRetryable) {
  ASSERT_TRUE(sCerts().mMade);
  DbsrvProcess sServer;
  ASSERT_TRUE(sStartWithFault(&sServer, "stopread"));
  SslClient s;
  ASSERT_EQ(ACI_SUCCESS, s.connect(sServer.mPort)) << aciGetErrorMgr()->LastErrorMsg;
  // The handshake message, answered before the server stops reading.
  BlockSet sBlocks;
  cmbBlock* sBlock = sBlocks.take(0);
  // This exchange runs in blocking mode before the server's "stopread" fault takes effect; the
  // reply reuses the same block.
  ASSERT_EQ(ACI_SUCCESS, s.send(sBlock, sBlockBytes({72}, 0x80000000)));
  cmpHeader sHeader;
  ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mRecv(s.peer(), &sBlock, &sHeader, 5000000));
  // Non-blocking only from here, so a full send buffer yields an error instead of a hang.
  ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mSetBlockingMode(s.peer(), ACP_FALSE));

  acp_uint32_t sSequence = 1;
  bool sBlocked = false;
  // Up to 2000 payloads of 32000 bytes, each with a rising sequence number, are sent until the
  // socket buffers fill and a send is refused.
  for (int i = 0; i < 2000 && !sBlocked; i++) {
    if (s.send(sBlock, sBlockBytes(sPayload(32000, i), sSequence)) == ACI_SUCCESS) {
      sSequence++;
      continue;
    }
    sBlocked = true;
    EXPECT_EQ(cmERR_SOCKET_WOULD_BLOCK, aciGetErrorCode());
    EXPECT_EQ(0, sBlock->mCursor);  // a TLS write goes whole or not at all
  }
  ASSERT_TRUE(sBlocked);
  sServer.resume();
  ACI_RC sRC = ACI_FAILURE;
  // Waits for writability and resends the unchanged block; each refusal must be the same
  // would-block error, within 1000 tries.
  for (int i = 0; i < 1000 && sRC != ACI_SUCCESS; i++) {
    ASSERT_EQ(ACI_SUCCESS, cmnDispatcherWaitLink(s.mLink, CMN_DIRECTION_WR, 5000000));
    sRC = s.peer()->mPeerOp->mSend(s.peer(), sBlock);
    if (sRC != ACI_SUCCESS) {
      ASSERT_EQ(cmERR_SOCKET_WOULD_BLOCK, aciGetErrorCode());
    }
  }
  EXPECT_EQ(ACI_SUCCESS, sRC);
  // The retried block went out whole, so its cursor reached its data size.
  EXPECT_EQ(sBlock->mDataSize, sBlock->mCursor);
}

}  // namespace
