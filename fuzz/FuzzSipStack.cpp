/*
 * Gives the targets a stack whose receive callback answers each request through its own
 * transaction, plus the checks run around one input. A target reads fuzzSipHeld before pushing its
 * text, then passes that count to fuzzSipEndInput, which ends the cluster's transactions before it
 * reads the transaction and message counts. fuzzSipMust turns every failed set-up or query into an
 * abort, so a broken stack never passes as a clean input.
 */
#include "FuzzSipStack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzWorld.h"
#include "SipMsgApi.h"

namespace {

// The response is deleted here only when the send fails; after a successful send it is not touched
// again, and the encoded text left in enc is never read.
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
  // Only requests inside a transaction are answered: trsId 0, a message whose type cannot be read,
  // any response (cls other than none) and ACK all return with no answer.
  if (trsId == 0 || sipMsgGetType(msgId, &m, &cls, nullptr) != sipRtn_OK || cls != sipRspCls_none ||
      m == sipMethod_ACK)
    return;
  // An INVITE gets the provisional 180 before its final 200, so its transaction goes through both.
  if (m == sipMethod_INVITE) sSend(e, trsId, 180);
  sSend(e, trsId, 200);
}

void sEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

}  // namespace

void fuzzSipMust(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz: %s failed\n", what);
  abort();
}

xui32 fuzzSipHeld() {
  xui32 held = 0;
  fuzzSipMust(sipMsgGetHoldNum(&held, nullptr) == sipRtn_OK, "sipMsgGetHoldNum");
  return held;
}

void fuzzSipEndInput(SipEntity* e, uint8_t cluster, xui32 before, const char* target) {
  // Transactions are ended before counting, so the check reports only a transaction or message
  // that outlives a forced end.
  fuzzSipMust(sipTermTrsCID(e, cluster) == sipRtn_OK, "sipTermTrsCID");
  xui32 trs = 0, maxNum = 0;
  fuzzSipMust(sipTrsGetTrsNum(e, &maxNum, &trs, nullptr) == sipRtn_OK, "sipTrsGetTrsNum");
  const xui32 after = fuzzSipHeld();
  if (trs != 0 || after != before) {
    fprintf(stderr, "%s: %u transactions and %u messages held after the input (%u before)\n", target, trs, after,
            before);
    abort();
  }
}

SipEntity* fuzzSipStack(uint8_t cluster) {
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  capa.mInitTpNum = 10;
  capa.mInitTrsNum = 64;
  capa.mClustNum = 1;
  capa.mClustIDs[0] = cluster;
  SipEntity* e = nullptr;
  fuzzSipMust(sipInit(fuzzWorld(), sRecv, sEvent, &capa, nullptr, &e) == sipRtn_OK, "sipInit");
  fuzzSipMust(sipCheckContentLength(e, uTrue) == sipRtn_OK, "Content-Length check");
  fuzzSipMust(sipCheckMaxForwards(e, uTrue) == sipRtn_OK, "Max-Forwards check");
  fuzzSipMust(sipCheckURIScheme(e, uTrue) == sipRtn_OK, "URI scheme check");
  fuzzSipMust(
      sipCheckAllowMethod(e, "INVITE,ACK,BYE,CANCEL,OPTIONS,REGISTER,SUBSCRIBE,NOTIFY,PRACK,UPDATE,MESSAGE,INFO,REFER",
                          uTrue) == sipRtn_OK,
      "method check");
  fuzzSipMust(sipCheckRequire(e, "100rel,timer,path,gruu", uTrue) == sipRtn_OK, "Require check");
  fuzzSipMust(sipCheckProxyRequire(e, "sec-agree", uTrue) == sipRtn_OK, "Proxy-Require check");
  // The three entries are passed with count 3; a new type needs both a larger array and a larger
  // count.
  SipContTypeValue types[3];
  memset(types, 0, sizeof(types));
  strcpy(types[0].mType, "application");
  strcpy(types[0].mSubType, "sdp");
  strcpy(types[1].mType, "multipart");
  strcpy(types[1].mSubType, "mixed");
  strcpy(types[2].mType, "application");
  strcpy(types[2].mSubType, "reginfo+xml");
  fuzzSipMust(sipCheckContentType(e, types, 3, uTrue) == sipRtn_OK, "Content-Type check");
  fuzzSipMust(sipCheckContentLanguage(e, "en,fr", uTrue) == sipRtn_OK, "Content-Language check");
  fuzzSipMust(sipCheckContentEncoding(e, "gzip", uTrue) == sipRtn_OK, "Content-Encoding check");
  return e;
}
