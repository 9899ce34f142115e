// A byte stream through the TCP engine's receive path with each framing the
// system uses: TPKT (the OAM and HA links), the 24-byte heads of the IPC
// link, the load-distributor link and the replication link (each with its
// own head callback and read limit), and the raw stream of the SIP
// transport. The input's first byte picks the framing (modulo 5), the cut
// rule follows (FuzzStream.h), the rest is the stream, cut at the rule's
// points (one byte at a time included) and fed through a socket to the
// engine's read handler.
//
// What the engine delivers is checked against the framing itself: every
// whole frame of the stream, in order, byte for byte (a TPKT length in host
// order), nothing of a frame cut by the end; a head the framing refuses
// (a length below the head's or above the read limit) ends the connection
// with ABORT and nothing after it is delivered; otherwise the peer's close
// ends it with CLOSE. A raw stream is delivered read by read, all of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzStream.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "GssMsg.h"
#include "IpcConnTcp.h"
#include "IpcMsg.h"
#include "SldMsg.h"

namespace {

enum Kind { kindTpkt, kindIpc, kindSld, kindGss, kindRaw, kindCount };

struct Framing {
  BkCTCPEntity* mEntity = nullptr;
  xui32 mHeadLen = 0;
  BkCTCPHandleHead mHead = nullptr;  // custom heads
  xui32 mMax = 0;                    // the entity's read limit
  std::vector<std::string> mFrames;
  std::vector<BkCTCPState> mEvents;
};

void sRead(BkCTCPEntity* e, BkCTCPConn*, char* buff, unsigned int len) {
  void* user = nullptr;
  bkCTCPGetUserPtr(e, &user);
  static_cast<Framing*>(user)->mFrames.emplace_back(buff, len);
}

void sEvent(BkCTCPEntity* e, BkCTCPConn*, BkCTCPState state) {
  void* user = nullptr;
  bkCTCPGetUserPtr(e, &user);
  static_cast<Framing*>(user)->mEvents.push_back(state);
}

void sMake(Framing* f, BkCTCPEntityType type, xui32 headLen, BkCTCPHandleHead head, xui32 max) {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  opt.mHeadLen = headLen;
  opt.mHandleHead = head;
  if (max != 0) opt.mMaxReadHandleBufSize = max;
  if (bkCTCPInit(fuzzWorld(), type, sRead, sEvent, f, &opt, &f->mEntity) != bkRtn_SUCCESS) {
    fprintf(stderr, "ctcp_stream: no engine entity\n");
    abort();
  }
  f->mHeadLen = type == bkCTCPEntityTPKT ? 4 : headLen;
  f->mHead = head;
  f->mMax = opt.mMaxReadHandleBufSize;
}

Framing* sFramings() {
  static Framing* s = nullptr;
  if (s != nullptr) return s;
  s = new Framing[kindCount];
  sMake(&s[kindTpkt], bkCTCPEntityTPKT, 0, nullptr, 0);
  sMake(&s[kindIpc], bkCTCPEntityHead, IPC_MSG_HEAD_LEN, ipcConnCTCPHandleHead, IPC_MSG_TCP_MAX);
  sMake(&s[kindSld], bkCTCPEntityHead, SLD_HEAD_LEN, sldcTCPHeadHandle, SLD_MAX_BODY_LEN);
  sMake(&s[kindGss], bkCTCPEntityHead, GSS_MSG_HEAD_LEN, gssMsgHeadHandle, 0);
  sMake(&s[kindRaw], bkCTCPEntityNoHead, 0, nullptr, 0);
  return s;
}

// The frames the framing makes of the stream; *refused when a head ends it.
std::vector<std::string> sExpected(const Framing& f, const uint8_t* p, size_t n, bool* refused) {
  std::vector<std::string> out;
  *refused = false;
  size_t off = 0;
  while (n - off >= f.mHeadLen) {
    std::string head(reinterpret_cast<const char*>(p + off), f.mHeadLen);
    long long body;
    if (f.mHead == nullptr) {
      const xui16 total = static_cast<xui16>((p[off + 2] << 8) | p[off + 3]);
      body = static_cast<long long>(total) - 4;
      memcpy(&head[2], &total, sizeof(total));  // handed over in host order
    } else {
      body = static_cast<xi32>(f.mHead(&head[0]));
    }
    if (body < 0 || body > static_cast<long long>(f.mMax)) {
      *refused = true;
      break;
    }
    if (n - off - f.mHeadLen < static_cast<size_t>(body)) break;  // cut by the end
    out.push_back(head + std::string(reinterpret_cast<const char*>(p + off + f.mHeadLen), static_cast<size_t>(body)));
    off += f.mHeadLen + static_cast<size_t>(body);
  }
  return out;
}

void sFail(const char* what, int kind) {
  fprintf(stderr, "ctcp_stream: framing %d: %s\n", kind, what);
  abort();
}

}  // namespace

int fuzzOne_ctcp_stream(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % kindCount;
  ++data;
  --size;
  FuzzStreamCuts cuts;
  if (!fuzzStreamCuts(&data, &size, &cuts)) return 0;
  Framing& f = sFramings()[kind];
  f.mFrames.clear();
  f.mEvents.clear();
  const bool endedEarly = fuzzStreamFeed(f.mEntity, bkCTCPChoiceGClient, data, size, cuts);

  if (f.mEvents.size() != 2 || f.mEvents[0] != bkCTCPStateCONNECTED) sFail("not CONNECTED and one end", kind);
  if (kind == kindRaw) {
    std::string all;
    for (const std::string& fr : f.mFrames) {
      if (fr.empty()) sFail("an empty read delivered", kind);
      all += fr;
    }
    if (all != std::string(reinterpret_cast<const char*>(data), size)) sFail("the stream was not delivered whole", kind);
    if (endedEarly || f.mEvents[1] != bkCTCPStateCLOSE) sFail("a raw stream did not end with its peer", kind);
    return 0;
  }
  bool refused = false;
  const std::vector<std::string> want = sExpected(f, data, size, &refused);
  if (f.mFrames != want) sFail("the frames differ from the stream's", kind);
  if (refused != (f.mEvents[1] == bkCTCPStateABORT) || refused != endedEarly)
    sFail(refused ? "a refused head did not end the connection" : "the connection ended without a refused head", kind);
  if (!refused && f.mEvents[1] != bkCTCPStateCLOSE) sFail("the peer's close was not CLOSE", kind);
  return 0;
}
