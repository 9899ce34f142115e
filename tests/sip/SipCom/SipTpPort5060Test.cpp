// A UDP send to a record without port goes to the SIP port 5060 (a fixed
// port of the machine: the test runs in a network namespace of its own).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BkCTCPTestUtil.h"
#include "SipApi.h"
#include "SipHarness.h"
#include "SipTpEntity.h"

namespace {

TEST(SipTpPort5060, PortZeroSendsTo5060) {
  bkt::Fd sink(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  int on = 1;
  setsockopt(sink.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_storage ss;
  socklen_t len;
  bkt::fillLoopback(AF_INET, 5060, &ss, &len);
  ASSERT_EQ(bind(sink.fd, reinterpret_cast<sockaddr*>(&ss), len), 0) << "127.0.0.1:5060 is taken";
  SipHarnessStack stack(uFalse);
  const xui16 port = bkt::freePort();  // the stack's own socket
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = sipProtocol_udp;
  t.mLocalAddr.mHost.mType = sipHostType_IPv4;
  strcpy(t.mLocalAddr.mHost.mValue, "127.0.0.1");
  t.mLocalAddr.mPort = port;
  SipTpId id = 0;
  ASSERT_EQ(sipMakeTp(stack.mEntity, t, &id, uFalse), sipRtn_OK);
  t.mRemoteAddr = t.mLocalAddr;
  t.mRemoteAddr.mPort = 0;
  std::string text = "SIP/2.0 100 Trying\r\n\r\n";
  ASSERT_EQ(sipTpSend(stack.mEntity, t, &text[0], static_cast<xui32>(text.size()), nullptr), sipRtn_OK);
  pollfd p{sink.fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  char buf[256];
  ssize_t n = recv(sink.fd, buf, sizeof(buf), 0);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), text);
  // A host given by name is refused for UDP.
  t.mRemoteAddr.mHost.mType = sipHostType_Domain;
  EXPECT_EQ(stack.mEntity->mTpEntity->mFindTp(id)->mSendEncMsg(&text[0], static_cast<xui32>(text.size()), &t),
            sipRtn_BadArg);
}

}  // namespace
