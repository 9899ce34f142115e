// The SSL peer link and its run-time OpenSSL loader: the loaded table, the
// loader's failures (in a child with its own library search path), the
// link's operations before any connection, and the TLS set-up failures
// against a plain TCP listener on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../Cmb/CmTestEnv.h"
#include "CmnTestUtil.h"
#include "cmnLinkPeerSSL.h"
#include "cmnSock.h"
#include "cmpHeader.h"

namespace {

cmnLinkPeer* sPeer(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeer*>(aLink); }

struct SslLink {
  cmnLink* mLink = nullptr;
  SslLink() { EXPECT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_SSL)); }
  ~SslLink() {
    if (mLink != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mLink));
    }
  }
  cmnLinkPeer* peer() const { return sPeer(mLink); }
  cmnLinkPeerSSL* ssl() const { return reinterpret_cast<cmnLinkPeerSSL*>(mLink); }
};

// A temporary directory, removed with its files.
struct TempDir {
  std::string mPath;
  TempDir() {
    char sTemplate[] = "/tmp/cmnssl.XXXXXX";
    mPath = mkdtemp(sTemplate);
  }
  ~TempDir() { (void)system(("rm -rf '" + mPath + "'").c_str()); }
  std::string file(const std::string& aName) const { return mPath + "/" + aName; }
};

// Runs the probe with aLibraryPath as the library search path and returns
// its report line.
std::string sProbe(const std::string& aLibraryPath) {
  const std::string sCommand = "LD_LIBRARY_PATH='" + aLibraryPath + "' '" CMN_SSL_PROBE "'";
  FILE* sPipe = popen(sCommand.c_str(), "r");
  if (sPipe == nullptr) return "";
  std::string sOut;
  char sBuffer[512];
  while (fgets(sBuffer, sizeof(sBuffer), sPipe) != nullptr) sOut += sBuffer;
  EXPECT_EQ(0, pclose(sPipe));
  return sOut;
}

// A plain TCP listener on 127.0.0.1 (ephemeral port).
struct PlainListener {
  int mFd = -1;
  acp_uint16_t mPort = 0;
  PlainListener() {
    mFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sAddr = {};
    sAddr.sin_family = AF_INET;
    sAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(mFd, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr)));
    EXPECT_EQ(0, listen(mFd, 8));
    socklen_t sLen = sizeof(sAddr);
    getsockname(mFd, reinterpret_cast<sockaddr*>(&sAddr), &sLen);
    mPort = ntohs(sAddr.sin_port);
  }
  ~PlainListener() { close(mFd); }
};

cmnLinkConnectArg sArgTo(acp_uint16_t aPort) {
  cmnLinkConnectArg sArg = {};
  sArg.mTarget = "127.0.0.1";
  sArg.mPort = aPort;
  return sArg;
}

TEST(CmnSslLoader, FillsEverySlotWithOpenssl3NamesAndLoadsOnce) {
  ASSERT_EQ(ACI_SUCCESS, cmnOpensslInitialize(&gOpenssl));
  EXPECT_NE(nullptr, gSslHandle.mHandle);
  EXPECT_NE(nullptr, gCryptoHandle.mHandle);
  void* sSlots[sizeof(cmnOpensslFunctions) / sizeof(void*)];
  static_assert(sizeof(sSlots) == sizeof(cmnOpensslFunctions), "the table holds pointers only");
  memcpy(sSlots, &gOpenssl, sizeof(sSlots));
  for (size_t i = 0; i < sizeof(sSlots) / sizeof(void*); i++) {
    if (i == 3) continue;  // the one slot nothing fills
    EXPECT_NE(nullptr, sSlots[i]) << "slot " << i;
  }
  // A second initialisation finds the table loaded and leaves it alone.
  int sMarker = 0;
  gOpenssl.mUnused3 = &sMarker;
  EXPECT_EQ(ACI_SUCCESS, cmnOpensslInitialize(&gOpenssl));
  EXPECT_EQ(&sMarker, gOpenssl.mUnused3);
  gOpenssl.mUnused3 = nullptr;

  // The adapters and the version-flexible method work, and an OpenSSL
  // failure reads back as OpenSSL's own text of the oldest error.
  EXPECT_EQ(1, gOpenssl.mSSL_library_init());
  gOpenssl.mOPENSSL_add_all_algorithms_noconf();
  gOpenssl.mSSL_load_error_strings();
  cmnSslCtx* sCtx = gOpenssl.mSSL_CTX_new(gOpenssl.mTLSv1_client_method());
  ASSERT_NE(nullptr, sCtx);
  EXPECT_EQ(0, gOpenssl.mSSL_CTX_use_certificate_file(sCtx, "/nonexistent/cert.pem", 1));
  const std::string sText = cmnOpensslErrorMessage(&gOpenssl);
  EXPECT_EQ(0u, sText.find("error:")) << sText;
  EXPECT_NE(std::string::npos, sText.find("No such file")) << sText;
  gOpenssl.mSSL_CTX_free(sCtx);
}

TEST(CmnSslLoader, FailuresCloseBothLibraries) {
  TempDir sGarbage;
  for (const char* sName : {"libssl.so", "libssl.so.3"}) {
    std::ofstream(sGarbage.file(sName)) << "not a shared object\n";
  }
  struct Case {
    const char* mName;
    std::string mPath;
    const char* mReport;   // start of the report line
    const char* mMessage;  // start of the message
    const char* mDetail;   // part of the loader's text
  } sCases[] = {
      {"system libraries", "", "code=00000000 ssl=1 crypto=1 msg=", "", ""},
      {"garbage under both names", sGarbage.mPath, "code=710AC06A ssl=0 crypto=0 msg=",
       "Failed to open the ssl library. Error: ", "libssl.so.3"},
      {"libssl lacking functions", CMN_SSL_STUB_DIR, "code=710AD06B ssl=0 crypto=0 msg=",
       "Failed to load functions from the ssl library. Error: ", "SSL_CTX_new"},
  };
  for (const Case& c : sCases) {
    SCOPED_TRACE(c.mName);
    const std::string sReport = sProbe(c.mPath);
    ASSERT_EQ(0u, sReport.find(c.mReport)) << sReport;
    const std::string sMessage = sReport.substr(strlen(c.mReport));
    EXPECT_EQ(0u, sMessage.find(c.mMessage)) << sMessage;
    EXPECT_NE(std::string::npos, sMessage.find(c.mDetail)) << sMessage;
  }
}

TEST(CmnSslLink, OperationsBeforeAConnection) {
  const int sDescriptors = sOpenDescriptors();
  {
    SslLink s;
    ASSERT_NE(nullptr, s.mLink);
    EXPECT_STREQ("SSL-PEER", s.mLink->mOp->mName);
    EXPECT_EQ(0u, s.mLink->mFeature);
    EXPECT_EQ(nullptr, s.ssl()->mSsl);
    EXPECT_EQ(nullptr, s.ssl()->mSslCtx);
    acp_sock_t* sSock = nullptr;
    ASSERT_EQ(ACI_SUCCESS, s.mLink->mOp->mGetSock(s.mLink, &sSock));
    EXPECT_EQ(-1, sSock->mHandle);
    void* sDesc = nullptr;
    ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mGetDesc(s.peer(), &sDesc));
    EXPECT_EQ(static_cast<void*>(sSock), sDesc);
    char sInfo[16] = {};
    ASSERT_EQ(ACI_SUCCESS, s.peer()->mPeerOp->mGetInfo(s.peer(), sInfo, sizeof(sInfo), 1));
    EXPECT_STREQ("SSL", sInfo);
    EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mGetInfo(s.peer(), sInfo, sizeof(sInfo), 9));
    EXPECT_EQ(cmERR_UNSUPPORTED_LINK_INFO_KEY, aciGetErrorCode());
    EXPECT_EQ(ACP_FALSE, s.peer()->mPeerOp->mHasPendingRequest(s.peer()));

    // Without a TLS connection nothing reaches OpenSSL.
    BlockSet sBlocks;
    cmbBlock* sBlock = sBlocks.take();
    cmpHeader sHeader;
    EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mRecv(s.peer(), &sBlock, &sHeader, 1000));
    EXPECT_EQ(cmERR_SSL_ERROR, aciGetErrorCode());
    EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mSend(s.peer(), sBlock));
    EXPECT_EQ(cmERR_SSL_ERROR, aciGetErrorCode());
    EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mShutdown(s.peer(), CMN_DIRECTION_RDWR));
    EXPECT_EQ(cmERR_SSL_ERROR, aciGetErrorCode());
    EXPECT_EQ(ACI_SUCCESS, s.mLink->mOp->mClose(s.mLink));
  }
  EXPECT_EQ(sDescriptors, sOpenDescriptors());
}

// TLS set-up failures after the TCP connect: each leaves the TCP
// connection open for the caller's close, and none keeps a context (the
// leak checker sees a context that set-up forgot).
TEST(CmnSslLink, TlsSetUpFailuresLeaveTheSocketToTheCaller) {
  PlainListener sListener;
  struct Case {
    const char* mName;
    const char* mCert;
    const char* mKey;
    const char* mCipher;
    const char* mCa;
    acp_uint32_t mCode;
  } sCases[] = {
      {"missing certificate", "/nonexistent/c.pem", nullptr, nullptr, nullptr, cmERR_SSL_CERTIFICATE_LOAD_FAIL},
      {"missing key", nullptr, "/nonexistent/k.pem", nullptr, nullptr, cmERR_SSL_CERTIFICATE_LOAD_FAIL},
      {"unknown cipher", nullptr, nullptr, "NO-SUCH-CIPHER", nullptr, cmERR_SSL_ERROR},
      {"missing CA file", nullptr, nullptr, nullptr, "/nonexistent/ca.pem", cmERR_SSL_TRUSTED_CERTIFICATES_FAIL},
  };
  for (const Case& c : sCases) {
    SCOPED_TRACE(c.mName);
    const int sDescriptors = sOpenDescriptors();
    {
      SslLink s;
      cmnLinkConnectArg sArg = sArgTo(sListener.mPort);
      sArg.mSslCert = c.mCert;
      sArg.mSslKey = c.mKey;
      sArg.mSslCipher = c.mCipher;
      sArg.mSslCa = c.mCa;
      ASSERT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mConnect(s.peer(), &sArg, 2000000, 13));
      EXPECT_EQ(c.mCode, aciGetErrorCode());
      EXPECT_NE(std::string::npos, std::string(aciGetErrorMgr()->LastErrorMsg).find("error:"))
          << aciGetErrorMgr()->LastErrorMsg;
      acp_sock_t* sSock = nullptr;
      ASSERT_EQ(ACI_SUCCESS, s.mLink->mOp->mGetSock(s.mLink, &sSock));
      EXPECT_NE(-1, sSock->mHandle);
      EXPECT_EQ(nullptr, s.ssl()->mSslCtx);
      const int sAccepted = accept(sListener.mFd, nullptr, nullptr);
      EXPECT_GE(sAccepted, 0);
      close(sAccepted);
    }
    EXPECT_EQ(sDescriptors, sOpenDescriptors());
  }
}

TEST(CmnSslLink, HandshakeWithAPlainPeerFails) {
  PlainListener sListener;
  std::thread sPeerThread([&] {
    const int sFd = accept(sListener.mFd, nullptr, nullptr);
    char sHello[64];
    (void)recv(sFd, sHello, sizeof(sHello), 0);  // the client hello, then not TLS
    (void)sWriteAll(sFd, "HTTP/1.0 400 Bad\r\n\r\n", 20);
    close(sFd);
  });
  {
    SslLink s;
    cmnLinkConnectArg sArg = sArgTo(sListener.mPort);
    EXPECT_EQ(ACI_FAILURE, s.peer()->mPeerOp->mConnect(s.peer(), &sArg, 2000000, 13));
    EXPECT_EQ(cmERR_SSL_CONNECT_FAIL, aciGetErrorCode());
    EXPECT_STREQ("SSL connect failed.", aciGetErrorMgr()->LastErrorMsg);
    // The context is the link's now; finalize frees it.
    EXPECT_NE(nullptr, s.ssl()->mSslCtx);
    EXPECT_NE(nullptr, s.ssl()->mSsl);
  }
  sPeerThread.join();
}

}  // namespace
