// SIP text pushed into the stack as the framework pushes what the load
// distributor delivers: relay mode, every request check switched on, the
// transaction layer and its automatic answers behind it. A request that
// reaches the application is answered (INVITE with 180 and 200, others with
// 200), so responses are built from the received headers too. After each
// input every transaction is ended by force: no message and no transaction
// may remain.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSipStack.h"
#include "FuzzTargets.h"
#include "SipMsgApi.h"

namespace {

constexpr uint8_t kCluster = 1;

void sRelay(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}
void sDecodeFail(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}

SipEntity* sStack() {
  static SipEntity* sE = nullptr;
  if (sE != nullptr) return sE;
  sE = fuzzSipStack(kCluster);
  SipTpId relay = 0;
  fuzzSipMust(sipSetRelay(sE, sRelay, 2) == sipRtn_OK, "sipSetRelay");
  fuzzSipMust(sipMakeRelayTp(sE, &relay) == sipRtn_OK, "sipMakeRelayTp");
  fuzzSipMust(sipTpRegCbForDF(sE, sDecodeFail) == sipRtn_OK, "sipTpRegCbForDF");
  return sE;
}

void sAddr(const char* ip, xui16 port, SipAddress* out) {
  memset(out, 0, sizeof(*out));
  out->mPort = port;
  strcpy(out->mHost.mValue, ip);
  out->mHost.mType = sipHostType_IPv4;
}

}  // namespace

int fuzzOne_sip_push(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x20000) return 0;
  SipEntity* e = sStack();
  const xui32 before = fuzzSipHeld();
  SipTpInfo info;
  memset(&info, 0, sizeof(info));
  info.mProtocol = sipProtocol_udp;
  sAddr("198.51.100.1", 5060, &info.mLocalAddr);
  sAddr("192.0.2.7", 5070, &info.mRemoteAddr);
  info.mClusterId = kCluster;
  // The framework's buffer: the text and a NUL after it.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  (void)sipTpPushMsg(e, info, text.data(), static_cast<xui32>(size));
  fuzzSipEndInput(e, kCluster, before, "sip_push");
  return 0;
}
