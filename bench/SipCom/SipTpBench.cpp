// Relay-mode receive road: sipTpPushMsg of a REGISTER and an INVITE (decode,
// Via check, `received` written into the top Via, hand-over to a receive
// function that only deletes the message) against sipMsgDecode followed by
// sipMsgDelete of the same text, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipTpEntity.h"

namespace {

const std::string kRegister =
    "REGISTER sip:ims.example.net SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKreg1;rport\r\n"
    "Max-Forwards: 70\r\n"
    "Path: <sip:term@pcscf.example.net;lr>\r\n"
    "Supported: path, gruu\r\n"
    "From: <sip:user@example.net>;tag=4fa3\r\n"
    "To: <sip:user@example.net>\r\n"
    "Call-ID: reg-1@ue\r\n"
    "CSeq: 2 REGISTER\r\n"
    "Expires: 600000\r\n"
    "Contact: <sip:user@10.1.1.1:5060>;expires=600000\r\n"
    "Content-Length: 0\r\n"
    "\r\n";
// The INVITE text used for any non-zero argument. The body "v=0\n" is exactly four bytes, which
// matches Content-Length: 4.
const std::string kInvite =
    "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bK776asdhds\r\n"
    "Max-Forwards: 70\r\n"
    "To: Bob <sip:bob@biloxi.example.com>\r\n"
    "From: Alice <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Contact: <sip:alice@10.1.1.1>\r\n"
    "Supported: 100rel, timer\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\n";

// Argument 0 selects the REGISTER and any other value selects the INVITE. Both benchmarks register
// only 0 and 1.
const std::string& sText(int64_t i) { return i == 0 ? kRegister : kInvite; }

void sRelay(SipEntity*, SipTpId, SipTpInfo, char*, xui32) {}
// Each decoded message is released inside the same push call, so every iteration ends with no
// message left over from the one before.
void sDeleteOnly(SipEntity*, SipMsgId msgId, SipTpInfo, char*, xui32) { sipMsgDelete(msgId); }
void sNoEvent(SipEntity*, SipTpId, SipTpState, SipTpInfo) {}
void sNoRecv(SipEntity*, SipTrsId, SipMsgId, SipTpInfo, char*, xui32, void*) {}
void sNoTrsEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

// A relay-mode stack of the real parts, made once.
SipEntity* sStack() {
  // Cached for every benchmark in the file. A failed build returns nullptr without setting it, so
  // the next call tries the whole build again.
  static SipEntity* sEntity = nullptr;
  if (sEntity != nullptr) return sEntity;
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  // These are static because bkWorldInit is handed argv, and the pointers must stay valid after
  // this function returns.
  static char arg0[] = "sip_tp_bench";
  static char* argv[] = {arg0, nullptr};
  BkWorld* world = nullptr;
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &world) != bkRtn_SUCCESS) return nullptr;
  SipCapaInfo capa;
  // Zeroed so that every capacity field not set below is zero.
  memset(&capa, 0, sizeof(capa));
  capa.mInitTpNum = 16;
  capa.mInitTrsNum = 64;
  SipEntity* e = nullptr;
  if (sipInit(world, sNoRecv, sNoTrsEvent, &capa, nullptr, &e) != sipRtn_OK) return nullptr;
  // The transport side alone: received messages go to a function that only
  // deletes them.
  e->mTpEntity->mTpRecvFn = sDeleteOnly;
  // These are set after sipInit, so they replace whatever receive and event functions sipInit
  // installed on the transport entity.
  e->mTpEntity->mTpEventFn = sNoEvent;
  SipTpId relay = 0;
  // Relay mode needs both calls. If either fails, the stack is not cached.
  if (sipSetRelay(e, sRelay, 1) != sipRtn_OK || sipMakeRelayTp(e, &relay) != sipRtn_OK) return nullptr;
  sEntity = e;
  return e;
}

SipTpInfo sInfo() {
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = sipProtocol_udp;
  t.mLocalAddr.mHost.mType = sipHostType_IPv4;
  strcpy(t.mLocalAddr.mHost.mValue, "198.51.100.1");
  t.mLocalAddr.mPort = 5060;
  t.mRemoteAddr.mHost.mType = sipHostType_IPv4;
  strcpy(t.mRemoteAddr.mHost.mValue, "10.1.1.1");
  t.mRemoteAddr.mPort = 5060;
  t.mClusterId = 1;
  return t;
}

void BM_PushMsg(benchmark::State& st) {
  SipEntity* e = sStack();
  if (e == nullptr) {
    st.SkipWithError("stack not made");
    return;
  }
  // Copied into a mutable buffer because sipTpPushMsg takes a char pointer. The copy is made once
  // and reused by every iteration.
  std::vector<char> text(sText(st.range(0)).begin(), sText(st.range(0)).end());
  SipTpInfo info = sInfo();
  for (auto _ : st) {
    // The first failed push marks the run as an error and stops the loop.
    if (sipTpPushMsg(e, info, text.data(), static_cast<xui32>(text.size())) != sipRtn_OK) {
      st.SkipWithError("push failed");
      break;
    }
  }
  st.SetLabel(st.range(0) == 0 ? "REGISTER" : "INVITE");
}
BENCHMARK(BM_PushMsg)->Arg(0)->Arg(1);

// sStack is called only so that both benchmarks run with the same stack in place; its result is
// not otherwise used.
void BM_DecodeDelete(benchmark::State& st) {
  if (sStack() == nullptr) {
    st.SkipWithError("stack not made");
    return;
  }
  std::vector<char> text(sText(st.range(0)).begin(), sText(st.range(0)).end());
  for (auto _ : st) {
    SipMsgId id = 0;
    // Each iteration decodes the same unchanged text and deletes the result, so no message
    // outlives its iteration.
    if (sipMsgDecode(&id, text.data(), static_cast<xui32>(text.size())) != sipRtn_OK) {
      st.SkipWithError("decode failed");
      break;
    }
    sipMsgDelete(id);
  }
  st.SetLabel(st.range(0) == 0 ? "REGISTER" : "INVITE");
}
BENCHMARK(BM_DecodeDelete)->Arg(0)->Arg(1);

}  // namespace
