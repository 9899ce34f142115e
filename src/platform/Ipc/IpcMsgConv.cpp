// Host/network byte order of IPC messages: the head words and the fields of
// the library's control bodies, by a table of field positions per control
// id. A field is converted only when it lies wholly inside mBodyLen, and the
// counts of a trace-route request are bounded by its arrays, so a short or
// lying message never makes the conversion touch bytes beyond its body.
#include <arpa/inet.h>

#include <cstring>

#include "IpcMsg.h"

namespace {

constexpr const char* SRC = "IpcMsgConv";

enum FieldKind {
  kWord,     // u32
  kHalf,     // u16
  kState16,  // a 32-bit value that travels as a big-endian u16, then two zero bytes
  kTime64,   // a 64-bit value that travels as its big-endian low 32 bits, then four zero bytes
};

struct Field {
  xui32 mOff;
  FieldKind mKind;
};

xui32 widthOf(FieldKind k) {
  switch (k) {
    case kHalf: return 2;
    case kTime64: return 8;
    default: return 4;
  }
}

// Big-endian on the wire; either direction is the same swap on this
// little-endian host (ScfgId.h asserts it).
inline xui16 wire(xui16 v) { return htons(v); }
inline xui32 wire(xui32 v) { return htonl(v); }

template <class T>
void swapField(unsigned char* p) {
  T v;
  memcpy(&v, p, sizeof(v));
  v = wire(v);
  memcpy(p, &v, sizeof(v));
}

// A Full-wide host value that travels as its low Wire-wide part, big-endian,
// followed by zero bytes; the way back restores that value.
template <class Full, class Wire>
void narrowField(unsigned char* p, bool toNet) {
  if (toNet) {
    Full v;
    memcpy(&v, p, sizeof(v));
    const Wire w = wire(static_cast<Wire>(v));
    memset(p, 0, sizeof(Full));
    memcpy(p, &w, sizeof(w));
  } else {
    Wire w;
    memcpy(&w, p, sizeof(w));
    const Full v = wire(w);
    memcpy(p, &v, sizeof(v));
  }
}

void convField(unsigned char* body, xui32 bodyLen, xui32 off, FieldKind kind, bool toNet) {
  const xui32 width = widthOf(kind);
  if (off > bodyLen || width > bodyLen - off) return;
  unsigned char* p = body + off;
  switch (kind) {
    case kWord: swapField<xui32>(p); break;
    case kHalf: swapField<xui16>(p); break;
    case kState16: narrowField<xui32, xui16>(p, toNet); break;
    case kTime64: narrowField<xui64, xui32>(p, toNet); break;
  }
}

void convFields(unsigned char* body, xui32 bodyLen, const Field* fields, size_t n, xui32 base, bool toNet) {
  for (size_t i = 0; i < n; ++i) convField(body, bodyLen, base + fields[i].mOff, fields[i].mKind, toNet);
}

template <size_t N>
void convFields(unsigned char* body, xui32 bodyLen, const Field (&fields)[N], bool toNet) {
  convFields(body, bodyLen, fields, N, 0, toNet);
}

const Field kReqAuth[] = {{0, kWord}, {4, kWord}, {8, kHalf}, {12, kWord}};
const Field kResAuth[] = {{0, kWord}, {4, kWord}, {8, kWord}};
const Field kReqRdmChn[] = {{0, kWord}, {4, kHalf}, {8, kState16}, {12, kWord}};
const Field kResRdmChn[] = {{0, kHalf}, {2, kHalf}, {4, kWord}};
const Field kWordAt4[] = {{4, kWord}};
const Field kWordAt0[] = {{0, kWord}};
const Field kSixWords[] = {{0, kWord}, {4, kWord}, {8, kWord}, {12, kWord}, {16, kWord}, {20, kWord}};
const Field kHistory[] = {{0, kWord}, {8, kTime64}, {16, kTime64}, {24, kWord}};
const Field kTraceResult[] = {{0, kWord}, {8, kTime64}, {16, kTime64}, {24, kWord}, {32, kWord}};
const Field kTraceHead[] = {{0, kWord}, {12, kWord}, {2128, kWord}};

// A count byte of the body, 0 when it lies beyond the body, at most `max`.
xui32 countAt(const unsigned char* body, xui32 bodyLen, xui32 off, xui32 max) {
  if (off >= bodyLen) return 0;
  return body[off] < max ? body[off] : max;
}

void convTrace(unsigned char* body, xui32 bodyLen, bool toNet) {
  convFields(body, bodyLen, kTraceHead, toNet);
  const xui32 dests = countAt(body, bodyLen, offsetof(IpcInternalReqTraceRteType, mMaxDest), IPC_TRACE_DEST_MAX);
  for (xui32 i = 0; i < dests; ++i)
    convField(body, bodyLen, offsetof(IpcInternalReqTraceRteType, mDestList) + 4 * i, kWord, toNet);
  const xui32 hops =
      countAt(body, bodyLen, offsetof(IpcInternalReqTraceRteType, mNextHistory), IPC_TRACE_HISTORY_MAX);
  for (xui32 i = 0; i < hops; ++i)
    convFields(body, bodyLen, kHistory, 4, offsetof(IpcInternalReqTraceRteType, mHistory) + 32 * i, toNet);
}

void convBody(IpcMsgID id, unsigned char* body, xui32 bodyLen, bool toNet) {
  switch (static_cast<xi32>(id)) {
    case -2: convFields(body, bodyLen, kReqAuth, toNet); break;
    case -3: convFields(body, bodyLen, kResAuth, toNet); break;
    case -5:
      ULOG(L_WARN, LIBIPCA, SRC, "ipcConnHtoN : not defined structure _IPC_MSG_ID_NTF_RDM_CHN_");
      break;
    case -6: convFields(body, bodyLen, kReqRdmChn, toNet); break;
    case -7: convFields(body, bodyLen, kResRdmChn, toNet); break;
    case -9: convFields(body, bodyLen, kWordAt4, toNet); break;
    case -10: convTrace(body, bodyLen, toNet); break;
    case -11: convFields(body, bodyLen, kTraceResult, toNet); break;
    case -14:
    case -15:
    case -17: convFields(body, bodyLen, kWordAt0, toNet); break;
    case -16: convFields(body, bodyLen, kWordAt4, toNet); break;
    case -19:
    case -20: convFields(body, bodyLen, kSixWords, toNet); break;
    default: break;  // -8 is bytes; application bodies are never touched
  }
}

void convHead(IpcMsgHead* head, bool toNet) {
  xui32* w = reinterpret_cast<xui32*>(head);
  for (int i = 0; i < 6; ++i) w[i] = toNet ? htonl(w[i]) : ntohl(w[i]);
}

}  // namespace

void ipcConnHtoN(void* buff) {
  if (buff == nullptr) return;
  IpcMsgHead* head = static_cast<IpcMsgHead*>(buff);
  convBody(head->mMsgID, static_cast<unsigned char*>(buff) + IPC_MSG_HEAD_LEN, head->mBodyLen, true);
  convHead(head, true);
}

void ipcConnNtoH(void* buff) {
  if (buff == nullptr) return;
  IpcMsgHead* head = static_cast<IpcMsgHead*>(buff);
  convHead(head, false);
  convBody(head->mMsgID, static_cast<unsigned char*>(buff) + IPC_MSG_HEAD_LEN, head->mBodyLen, false);
}
