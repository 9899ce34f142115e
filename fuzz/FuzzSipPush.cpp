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

#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "SipApi.h"
#include "SipMsgApi.h"

namespace {

constexpr uint8_t kCluster = 1;

void sSend(SipEntity* e, SipTrsId trsId, xui32 code) {
  SipMsgId rsp = 0;
  if (sipTrsMakeResponse(e, code, trsId, &rsp, nullptr) != sipRtn_OK) return;
  char* enc = nullptr;
  xui32 encLen = 0;
  if (sipTrsSend(e, trsId, rsp, &enc, &encLen, nullptr) != sipRtn_OK) (void)sipMsgDelete(rsp);
}

void sRecv(SipEntity* e, SipTrsId trsId, SipMsgId msgId, SipTpInfo, char*, xui32, void*) {
  SipMethod m;
  SipRspCls cls;
  if (trsId == 0 || sipMsgGetType(msgId, &m, &cls, nullptr) != sipRtn_OK || cls != sipRspCls_none ||
      m == sipMethod_ACK)
    return;
  if (m == sipMethod_INVITE) sSend(e, trsId, 180);
  sSend(e, trsId, 200);
}

void sEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}
void sRelay(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}
void sDecodeFail(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}

void sMust(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "sip_push: %s failed\n", what);
  abort();
}

SipEntity* sStack() {
  static SipEntity* sE = nullptr;
  if (sE != nullptr) return sE;
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  capa.mInitTpNum = 10;
  capa.mInitTrsNum = 64;
  capa.mClustNum = 1;
  capa.mClustIDs[0] = kCluster;
  sMust(sipInit(fuzzWorld(), sRecv, sEvent, &capa, nullptr, &sE) == sipRtn_OK, "sipInit");
  SipTpId relay = 0;
  sMust(sipSetRelay(sE, sRelay, 2) == sipRtn_OK, "sipSetRelay");
  sMust(sipMakeRelayTp(sE, &relay) == sipRtn_OK, "sipMakeRelayTp");
  sMust(sipTpRegCbForDF(sE, sDecodeFail) == sipRtn_OK, "sipTpRegCbForDF");
  sMust(sipCheckContentLength(sE, uTrue) == sipRtn_OK, "Content-Length check");
  sMust(sipCheckMaxForwards(sE, uTrue) == sipRtn_OK, "Max-Forwards check");
  sMust(sipCheckURIScheme(sE, uTrue) == sipRtn_OK, "URI scheme check");
  sMust(sipCheckAllowMethod(sE, "INVITE,ACK,BYE,CANCEL,OPTIONS,REGISTER,SUBSCRIBE,NOTIFY,PRACK,UPDATE,MESSAGE,INFO,REFER",
                            uTrue) == sipRtn_OK,
        "method check");
  sMust(sipCheckRequire(sE, "100rel,timer,path,gruu", uTrue) == sipRtn_OK, "Require check");
  sMust(sipCheckProxyRequire(sE, "sec-agree", uTrue) == sipRtn_OK, "Proxy-Require check");
  SipContTypeValue types[3];
  memset(types, 0, sizeof(types));
  strcpy(types[0].mType, "application");
  strcpy(types[0].mSubType, "sdp");
  strcpy(types[1].mType, "multipart");
  strcpy(types[1].mSubType, "mixed");
  strcpy(types[2].mType, "application");
  strcpy(types[2].mSubType, "reginfo+xml");
  sMust(sipCheckContentType(sE, types, 3, uTrue) == sipRtn_OK, "Content-Type check");
  sMust(sipCheckContentLanguage(sE, "en,fr", uTrue) == sipRtn_OK, "Content-Language check");
  sMust(sipCheckContentEncoding(sE, "gzip", uTrue) == sipRtn_OK, "Content-Encoding check");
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
  xui32 before = 0;
  sMust(sipMsgGetHoldNum(&before, nullptr) == sipRtn_OK, "sipMsgGetHoldNum");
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
  sMust(sipTermTrsCID(e, kCluster) == sipRtn_OK, "sipTermTrsCID");
  xui32 held = 0, maxNum = 0, after = 0;
  sMust(sipTrsGetTrsNum(e, &maxNum, &held, nullptr) == sipRtn_OK, "sipTrsGetTrsNum");
  sMust(sipMsgGetHoldNum(&after, nullptr) == sipRtn_OK, "sipMsgGetHoldNum");
  if (held != 0 || after != before) {
    fprintf(stderr, "sip_push: %u transactions and %u messages held after the input (%u before)\n", held, after,
            before);
    abort();
  }
  return 0;
}
