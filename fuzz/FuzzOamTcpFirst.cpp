// A byte stream on a connection the OAM TCP link accepted: the link's own
// engine entity (TPKT framing, its read limit) cuts the stream, and the
// link judges the first frames of the unregistered peer (an IfRegister
// pack registers it under the pack's source address) and hands every later
// frame to the manager. The cut rule comes first (FuzzStream.h), the rest
// is the stream.
//
// The manager's calls are checked against the frames of the stream: a
// frame of less than 32 payload bytes or whose first message is no
// IfRegister leaves the peer unregistered and reaches nobody; the first
// IfRegister gives Init, then Connected, for its source address; every
// frame after it reaches the manager whole with that id; the end of the
// connection gives Disconnected (id 0 when never registered) and the peer
// is gone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BkTTm.h"
#include "FuzzStream.h"
#include "FuzzTargets.h"
#include "FuzzWorld.h"
#include "OaIfTcp.h"

namespace {

struct Call {
  xui32 mId;
  int mEvent;         // an OaIfEvent, or -1 for a received pack
  std::string mPack;  // received packs
  bool operator==(const Call& o) const { return mId == o.mId && mEvent == o.mEvent && mPack == o.mPack; }
};

std::vector<Call> g_calls;

OaRtn sEvent(OaIfType type, OaConnId* id, OaIfEvent event, void*) {
  if (type != oaIfTypeTcp || id == nullptr) abort();
  g_calls.push_back({id->mValue, static_cast<int>(event), ""});
  return oaRtnSuccess;
}

OaRtn sRecv(OaIfType type, OaConnId* id, xui32 msgId, uint8_t* buff, xui32 len, void*) {
  if (type != oaIfTypeTcp || id == nullptr || msgId != OA_IF_NO_MSG_ID || (len > 0 && buff == nullptr)) abort();
  g_calls.push_back({id->mValue, -1, std::string(reinterpret_cast<const char*>(buff), len)});
  return oaRtnSuccess;
}

OaIfTcp* sLink() {
  static OaIfTcp* s = nullptr;
  if (s != nullptr) return s;
  BkWorld* w = fuzzWorld();
  bkTTmInit(w, TTM_100Msec);  // the registration timer's wheel, never driven
  OaIfMgrCbInfo cb{sEvent, sRecv, nullptr};
  OaRtn rtn = oaRtnFail;
  s = new OaIfTcp(w, &cb, &rtn);
  OaIfBlkInfo blk;
  memset(&blk, 0, sizeof(blk));
  strcpy(blk.mName, "TORQ");
  OaIfConnList none{0, nullptr, nullptr};
  OaIfTcpInfo tcp;
  memset(&tcp, 0, sizeof(tcp));
  tcp.mIsListen = uFalse;
  if (rtn != oaRtnSuccess || s->mInit(&blk, &none, &tcp) != oaRtnSuccess || s->mTcpEntity == nullptr) {
    fprintf(stderr, "oam_tcp_first: no link\n");
    abort();
  }
  return s;
}

xui32 sWord(const uint8_t* p) {
  xui32 v;
  memcpy(&v, p, sizeof(v));
  return v;
}

// The manager's calls the stream must give (a TPKT length below its head
// ends the connection there).
std::vector<Call> sExpected(const uint8_t* p, size_t n) {
  std::vector<Call> out;
  bool registered = false;
  xui32 id = 0;
  size_t off = 0;
  while (n - off >= 4) {
    const size_t total = (static_cast<size_t>(p[off + 2]) << 8) | p[off + 3];
    if (total < 4) break;                   // refused: the connection ends
    if (n - off < total) break;             // cut by the end
    const uint8_t* pack = p + off + 4;
    const size_t len = total - 4;
    if (registered) {
      out.push_back({id, -1, std::string(reinterpret_cast<const char*>(pack), len)});
    } else if (len >= 32 && sWord(pack + 16) == static_cast<xui32>(oaMsgTypeIfRegister)) {
      registered = true;
      id = sWord(pack + 28);
      out.push_back({id, static_cast<int>(oaIfEventInit), ""});
      out.push_back({id, static_cast<int>(oaIfEventConnected), ""});
    }
    off += total;
  }
  out.push_back({id, static_cast<int>(oaIfEventDisconnected), ""});
  return out;
}

}  // namespace

int fuzzOne_oam_tcp_first(const uint8_t* data, size_t size) {
  FuzzStreamCuts cuts;
  if (!fuzzStreamCuts(&data, &size, &cuts)) return 0;
  OaIfTcp* link = sLink();
  g_calls.clear();
  (void)fuzzStreamFeed(link->mTcpEntity, bkCTCPChoiceGClient, data, size, cuts);
  if (link->mEntityList->length != 0) {
    fprintf(stderr, "oam_tcp_first: %d peers left after their connection ended\n", link->mEntityList->length);
    abort();
  }
  if (g_calls != sExpected(data, size)) {
    fprintf(stderr, "oam_tcp_first: the manager's calls differ from the stream's frames\n");
    abort();
  }
  return 0;
}
