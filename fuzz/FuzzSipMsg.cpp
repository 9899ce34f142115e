// SIP text through the message model as the transport hands it over: the
// decode, every typed read of every kind (first values, each written back
// where the kind allows), extension parameters, raw reads, body, start
// line and Request-URI, copy and buffer form with a cut recovery, and
// encoding into a roomy and a tight buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzTargets.h"
#include "SipMsgApi.h"

namespace {

// Values read per header and kind: enough to reach list handling, few
// enough to keep thousands of inputs a second.
constexpr xui32 kValuesPerKind = 4;

const char* const kRawNames[] = {"Via", "Max-Forwards", "Require", "Proxy-Require", "Supported", "Allow",
                                 "Content-Encoding", "Content-Language", "Accept", "P-Asserted-Identity",
                                 "Security-Verify", "Path", "Service-Route", "Session-Expires", "RSeq"};

void sReadTyped(SipMsgId id) {
  alignas(8) static char rec[16384];
  for (xui32 k = sipMsgPDU_StartLine; k < sipMsgPDU_Max; ++k) {
    const SipMsgPDU pdu = static_cast<SipMsgPDU>(k);
    const xui32 size = sipMsgUtilValueSize(pdu);
    if (size == 0 || size > sizeof(rec)) abort();  // a kind without its record: the table is broken
    xui32 n = 0;
    if (sipMsgGetValueCount(id, pdu, &n) != sipRtn_OK) continue;
    for (xui32 i = 0; i < n && i < kValuesPerKind; ++i) {
      memset(rec, 0xA5, size);
      if (sipMsgGetValue(id, pdu, rec, size, i) != sipRtn_OK) continue;
      // A record the read gave must build text again (kinds read without
      // grammar are left to their raw form).
      if (k != sipMsgPDU_RAck && k != sipMsgPDU_CallId && k != sipMsgPDU_Expires && k != sipMsgPDU_ContLength)
        (void)sipMsgChgValue(id, pdu, rec, size, i);
      const char* v = nullptr;
      xui32 vl = 0;
      (void)sipMsgGetExtParm(id, pdu, "tag", &v, &vl, i);
      (void)sipMsgGetExtParm(id, pdu, "branch", &v, &vl, i);
    }
  }
}

void sReadRaw(SipMsgId id) {
  for (const char* name : kRawNames) {
    xui32 n = 0;
    if (sipMsgGetHdrValueCount(id, name, &n) != sipRtn_OK) continue;
    for (xui32 i = 0; i < n && i < kValuesPerKind; ++i) {
      SipMsgHdrValue v;
      (void)sipMsgGetHdrValue(id, name, &v, i);
    }
  }
  SipMsgBody body;
  (void)sipMsgGetBody(id, &body);
}

void sStartLine(SipMsgId id) {
  SipMethod m;
  SipRspCls cls;
  xui16 code = 0;
  (void)sipMsgGetType(id, &m, &cls, &code);
  SipMsgType t;
  (void)sipMsgGetMsgType(id, &t);
  char uri[160];
  xui32 used = 0;
  if (sipMsgGetReqLine(id, &m, uri, sizeof(uri), &used) == sipRtn_OK) {
    SipUri u;
    if (sipMsgDecode2SipUri(uri, used, &u) == sipRtn_OK) {
      char out[512];
      xui32 len = 0;
      (void)sipMsgEncodeSipUri(&u, out, sizeof(out), &len);
      (void)sipMsgEncodeSipUri2ReqUri(&u, out, sizeof(out), &len);
      (void)sipMsgEncodeSipUri2Canonical(&u, out, sizeof(out), &len, uTrue);
    }
  }
}

void sCopies(SipMsgId id) {
  static std::vector<char> buf(1 << 17);
  xui32 used = 0;
  if (sipMsgCopy2Buff(id, buf.data(), static_cast<xui32>(buf.size()), &used) == sipRtn_OK && used > 0) {
    // The whole form, then the form cut short by one byte: a recovery must
    // refuse the cut one without leaving a message.
    for (xui32 len : {used, used - 1}) {
      if (len == 0) continue;
      std::vector<char> exact(buf.begin(), buf.begin() + len);
      SipMsgId back = 0;
      if (sipMsgRecover2Msg(&back, exact.data(), len) == sipRtn_OK) (void)sipMsgDelete(back);
    }
  }
  SipMsgId copy = 0;
  if (sipMsgCopy(id, &copy) == sipRtn_OK) (void)sipMsgDelete(copy);
}

void sEncode(SipMsgId id, size_t inputSize) {
  static std::vector<char> big(1 << 18);
  xui32 len = 0;
  (void)sipMsgEncode(id, big.data(), static_cast<xui32>(big.size()), &len);
  // A buffer of about the input's size: the text may just fit or not.
  std::vector<char> tight(inputSize + 1);
  (void)sipMsgEncode(id, tight.data(), static_cast<xui32>(tight.size()), &len);
}

}  // namespace

int fuzzOne_sip_msg(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x20000) return 0;
  xui32 before = 0;
  if (sipMsgGetHoldNum(&before, nullptr) != sipRtn_OK) abort();
  // The text in a block of exactly its size: a read past it is reported.
  std::vector<char> text(data, data + size);
  SipMsgId id = 0;
  if (sipMsgDecode(&id, text.data(), static_cast<xui32>(size)) == sipRtn_OK) {
    sStartLine(id);
    sReadTyped(id);
    sReadRaw(id);
    sCopies(id);
    sEncode(id, size);
    if (sipMsgDelete(id) != sipRtn_OK) abort();
  }
  xui32 after = 0;
  if (sipMsgGetHoldNum(&after, nullptr) != sipRtn_OK || after != before) {
    fprintf(stderr, "sip_msg: %u messages held after the input, %u before\n", after, before);
    abort();
  }
  return 0;
}
