// mgfm: the media gateway controller stand-in, one instance of block "MGFM"
// on the IPC library (README.md). It anchors each call's media: a
// control-termination request gets the call's SDP back with its media
// addresses moved to the anchor address and ports of this gateway, a
// subtract request removes the call's gateway context. It sends the
// gateway's own Audit, AuditCapa and Notify requests on command, checks the
// head and body of everything the P-CSCF sends and records every message
// decoded and in hex. Bodies are read and written by byte offset with its
// own table (MgfmBody.h), never with the process's records.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Ipc.h"
#include "MgfmBody.h"
#include "Standin.h"
#include "StandinPeer.h"

namespace {

// Every message of the set: id, name, whether the P-CSCF sends it.
struct MgMsg {
  uint32_t mId;
  const char* mName;
  bool mFromProxy;
};
const MgMsg kMsgs[] = {
    {kMgRqCtrlTerm, "CSCF_rqMgco_CtrlTerm", true},   {kMgRqSubTerm, "CSCF_rqMgco_SubTerm", true},
    {kMgRqAudit, "CSCF_rqMgco_Audit", false},        {kMgRqAuditCapa, "CSCF_rqMgco_AuditCapa", false},
    {kMgRqNotify, "CSCF_rqMgco_Notify", false},      {kMgRsCtrlTerm, "CSCF_rsMgco_CtrlTerm", false},
    {kMgRsSubTerm, "CSCF_rsMgco_SubTerm", false},    {kMgRsAudit, "CSCF_rsMgco_Audit", false},
    {kMgRsAuditCapa, "CSCF_rsMgco_AuditCapa", false}, {kMgRsNotify, "CSCF_rsMgco_Notify", false},
};
const MgMsg* msgOf(uint32_t id) {
  for (const MgMsg& m : kMsgs)
    if (m.mId == id) return &m;
  return nullptr;
}

IpcEntity* g_ipc = nullptr;
std::string g_recordPath, g_rulesPath;
unsigned long long g_recordCap = StandinRecord::kDefaultCap;
unsigned long g_count = 0;  // messages received

// "ctrlterm" shapes the control-termination answer, "subterm" the subtract
// answer; both answer the same record.
StandinPeer g_peer("mgfm", {{"ctrlterm", &kMgCtrl, &kMgCtrl}, {"subterm", &kMgCtrl, &kMgCtrl}});

// The anchor: the address every connection line gets, and the first of the
// ports the media lines get (two per stream: RTP and RTCP).
std::string g_anchor = "127.0.0.50";
bool g_anchorV6 = false;
uint32_t g_portBase = 40000;
uint32_t g_nextPort = 0;  // 0: the base

// The gateway context of a call: its id, and the anchor ports of the media
// lines of each side's SDP by index (offer 0, answer 1), so that a new
// offer of the same streams keeps its ports.
struct Ctx {
  uint64_t mCtxId = 0;
  std::vector<uint16_t> mPorts[2];
};
std::map<uint64_t, Ctx> g_ctxs;  // by the P-CSCF's call id
uint64_t g_lastCtx = 0;

// The last request number of each P-CSCF process (its address without the
// relay field): the process numbers this interface from one counter.
std::map<uint32_t, uint32_t> g_lastSeq;

std::string termId(uint64_t ctx, char side) {
  return "mgfm" + std::to_string(g_ipc->mMyPhID.mInstID) + "/" + std::to_string(ctx) + "/" + side;
}

// The next anchor port pair; after the last even port below 65535 it starts
// again at the base.
uint16_t takePort(uint32_t* next) {
  if (*next == 0 || *next > 65534) *next = g_portBase;
  const uint32_t p = *next;
  *next += 2;
  return static_cast<uint16_t>(p);
}

// Rewrites the media addresses of one side's SDP to the anchor: every
// connection line's address, the port of every media line that is not 0 (0
// is a refused stream and stays), and the port and address of the rtcp
// attribute of a media line (RTP port plus one). Lines keep their endings;
// other lines stay as they are. ports holds the side's anchor ports by
// media line and grows from *next.
std::string anchorSdp(const std::string& sdp, std::vector<uint16_t>* ports, uint32_t* next) {
  const std::string conn = std::string(g_anchorV6 ? "IN IP6 " : "IN IP4 ") + g_anchor;
  std::string out;
  int media = -1;    // index of the current media line
  uint32_t rtp = 0;  // its anchor port, 0 for a refused stream
  for (size_t at = 0; at < sdp.size();) {
    size_t nl = sdp.find('\n', at);
    const size_t end = nl == std::string::npos ? sdp.size() : nl + 1;
    size_t textEnd = nl == std::string::npos ? sdp.size() : nl;
    if (textEnd > at && sdp[textEnd - 1] == '\r') --textEnd;
    std::string line = sdp.substr(at, textEnd - at);
    const std::string ending = sdp.substr(textEnd, end - textEnd);
    at = end;
    if (line.rfind("c=", 0) == 0) {
      line = "c=" + conn;
    } else if (line.rfind("m=", 0) == 0) {
      ++media;
      rtp = 0;
      // m=MEDIA PORT[/N] PROTO FMT...
      const size_t sp = line.find(' ');
      const size_t portEnd = sp == std::string::npos ? sp : line.find_first_of(" /", sp + 1);
      if (sp != std::string::npos && portEnd != std::string::npos) {
        const std::string port = line.substr(sp + 1, portEnd - sp - 1);
        uint32_t p = 0;
        if (standinU32(port, &p) && p != 0) {
          while (ports->size() <= static_cast<size_t>(media)) ports->push_back(0);
          if ((*ports)[media] == 0) (*ports)[media] = takePort(next);
          rtp = (*ports)[media];
          line = line.substr(0, sp + 1) + std::to_string(rtp) + line.substr(portEnd);
        }
      }
    } else if (line.rfind("a=rtcp:", 0) == 0 && rtp != 0) {
      // a=rtcp:PORT [IN IP4 ADDRESS]
      const bool withAddr = line.find(' ') != std::string::npos;
      line = "a=rtcp:" + std::to_string(rtp + 1) + (withAddr ? " " + conn : "");
    }
    out += line + ending;
  }
  return out;
}

// The head and body checks of a message from the P-CSCF: "ok" or the
// failed ones joined by commas: id (not one the P-CSCF sends), len (not
// 2,304 bytes), src (not a virtual-cluster address), user (a user word
// that is not 0), seq (a number that does not go up from the same
// process's last), kind (control termination of neither offer nor answer,
// subtract of another kind), sdp (control termination without SDP,
// subtract with one), nul (a text without its NUL), zero (a byte the
// P-CSCF leaves clear is not: every field but the call id, the kind and
// the SDP, and the SDP's bytes after its end).
std::string checkMsg(const IpcMsg* m, const MgMsg* q) {
  const IpcMsgHead& h = m->mHead;
  const uint8_t* b = m->mBody;
  std::string bad;
  auto fail = [&](const char* what) { bad += (bad.empty() ? "" : ",") + std::string(what); };
  const bool fromProxy = q != nullptr && q->mFromProxy;
  if (!fromProxy) {
    fail("id");
  } else if (h.mBodyLen != kMgCtrl.mSize) {
    fail("len");
  }
  if (h.mSrcID.mChoice != IpcAddrChoice_VirClustAct) fail("src");
  if (h.mUserParm != 0) fail("user");
  if (fromProxy) {
    const uint32_t from = h.mSrcID.value & 0xF0FFFFFFu;
    auto last = g_lastSeq.find(from);
    if (last != g_lastSeq.end() && static_cast<int32_t>(h.mSeqNum - last->second) <= 0) fail("seq");
    g_lastSeq[from] = h.mSeqNum;
  }
  if (!fromProxy || h.mBodyLen != kMgCtrl.mSize) return bad.empty() ? "ok" : bad;
  const bool sub = h.mMsgID == kMgRqSubTerm;
  const uint64_t kind = standinNum(kMgCtrl, b, h.mBodyLen, "mB_bcsmAlgSdp");
  if (sub ? kind != kSdpSubtract : kind != kSdpOffer && kind != kSdpAnswer) fail("kind");
  const bool hasSdp = b[100] != 0;
  if (sub == hasSdp) fail("sdp");
  bool nul = true, zero = true;
  for (uint32_t i = 0; i < kMgCtrl.mNum; ++i) {
    const StandinField& f = kMgCtrl.mFields[i];
    const uint8_t* p = b + f.mOffset;
    const char* name = f.mName;
    if (f.mKind == standinKind_Text) nul = nul && memchr(p, 0, f.mSize) != nullptr;
    if (strcmp(name, "mCallID") == 0 || strcmp(name, "mB_bcsmAlgSdp") == 0) continue;
    size_t from = 0;
    if (strcmp(name, "mSDP") == 0) {
      const void* end = memchr(p, 0, f.mSize);
      from = end == nullptr ? f.mSize : static_cast<const uint8_t*>(end) - p;
    }
    for (size_t k = from; k < f.mSize; ++k) zero = zero && p[k] == 0;
  }
  if (!nul) fail("nul");
  if (!zero) fail("zero");
  return bad.empty() ? "ok" : bad;
}

// The answer goes back to the request's source from this instance, with the
// request's sequence number and user word.
void answerHead(IpcMsg* out, uint32_t id, const IpcMsgHead& rq, uint32_t len) {
  out->mHead.mMsgID = id;
  out->mHead.mSrcID = g_peer.mAnswerSrc(rq.mDestID);
  out->mHead.mDestID = rq.mSrcID;
  out->mHead.mSeqNum = rq.mSeqNum;
  out->mHead.mUserParm = rq.mUserParm;
  out->mHead.mBodyLen = len;
}

// What every answer repeats of its request, and the gateway's own fields of
// a context (none: ids and terminations empty).
void answerDefaults(uint8_t* a, const uint8_t* rq, size_t rqLen, const Ctx* ctx, IpcAddrID src) {
  memset(a, 0, kMgCtrl.mSize);
  for (const char* f : {"mCallID", "mB_bcsmAlgSdp", "mBcsmDir", "mTrcJob"}) standinCopy(kMgCtrl, rq, rqLen, f, kMgCtrl, a, f);
  standinSet(kMgCtrl, a, "pDestAddr", std::to_string(src.value));
  if (ctx != nullptr) {
    standinSet(kMgCtrl, a, "mCtxID", std::to_string(ctx->mCtxId));
    standinSet(kMgCtrl, a, "mOTermID", termId(ctx->mCtxId, 'o'));
    standinSet(kMgCtrl, a, "mTTermID", termId(ctx->mCtxId, 't'));
  }
}

void answerCtrlTerm(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const uint64_t callId = standinNum(kMgCtrl, b, len, "mCallID");
  const uint64_t kind = standinNum(kMgCtrl, b, len, "mB_bcsmAlgSdp");
  const StandinShape s = g_peer.mShape("ctrlterm", b, len);
  if (g_peer.mSilenced() || s.mSilent) {
    standinSay("rq ctrlterm callid=%016llX kind=%llu answer=silent", static_cast<unsigned long long>(callId),
               static_cast<unsigned long long>(kind));
    return;
  }
  // The call's context, or a new one: kept only when the answer succeeds.
  auto known = g_ctxs.find(callId);
  Ctx ctx = known != g_ctxs.end() ? known->second : Ctx{};
  if (known == g_ctxs.end()) ctx.mCtxId = g_lastCtx + 1;
  uint32_t next = g_nextPort;
  const std::string sdp = anchorSdp(standinText(kMgCtrl, b, len, "mSDP"), &ctx.mPorts[kind == kSdpOffer ? 0 : 1], &next);

  static IpcMsg out;
  uint8_t* a = out.mBody;
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : kMgCtrl.mSize;
  memset(a, 0, bodyLen > kMgCtrl.mSize ? bodyLen : kMgCtrl.mSize);
  const IpcAddrID src = g_peer.mAnswerSrc(m->mHead.mDestID);
  answerDefaults(a, b, len, &ctx, src);
  standinSet(kMgCtrl, a, "mSDP", "hex:" + standinHex(reinterpret_cast<const uint8_t*>(sdp.data()),
                                                        sdp.size() < 2047 ? sdp.size() : 2047));
  standinApplyShape(kMgCtrl, a, s);
  const uint64_t fail = standinNum(kMgCtrl, a, kMgCtrl.mSize, "mFailCode");
  if (fail != kMgFcNone) {
    // A refused request changes no context and returns no SDP: only what
    // the rules set stands.
    answerDefaults(a, b, len, known != g_ctxs.end() ? &known->second : nullptr, src);
    standinApplyShape(kMgCtrl, a, s);
  } else {
    g_ctxs[callId] = ctx;
    g_nextPort = next;
    if (ctx.mCtxId > g_lastCtx) g_lastCtx = ctx.mCtxId;
  }
  answerHead(&out, kMgRsCtrlTerm, m->mHead, bodyLen);
  standinSay("rq ctrlterm callid=%016llX kind=%llu answer=%s ctx=%016llX fail=%llu sdplen=%zu",
             static_cast<unsigned long long>(callId), static_cast<unsigned long long>(kind),
             fail == kMgFcNone ? "ok" : "fail",
             static_cast<unsigned long long>(standinNum(kMgCtrl, a, kMgCtrl.mSize, "mCtxID")),
             static_cast<unsigned long long>(fail), standinText(kMgCtrl, a, kMgCtrl.mSize, "mSDP").size());
  g_peer.mSend("CSCF_rsMgco_CtrlTerm", &kMgCtrl, out, s.mDelayMs);
}

void answerSubTerm(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const uint64_t callId = standinNum(kMgCtrl, b, len, "mCallID");
  const StandinShape s = g_peer.mShape("subterm", b, len);
  if (g_peer.mSilenced() || s.mSilent) {
    standinSay("rq subterm callid=%016llX answer=silent", static_cast<unsigned long long>(callId));
    return;
  }
  auto known = g_ctxs.find(callId);
  static IpcMsg out;
  uint8_t* a = out.mBody;
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : kMgCtrl.mSize;
  memset(a, 0, bodyLen > kMgCtrl.mSize ? bodyLen : kMgCtrl.mSize);
  answerDefaults(a, b, len, known != g_ctxs.end() ? &known->second : nullptr, g_peer.mAnswerSrc(m->mHead.mDestID));
  if (known == g_ctxs.end()) {
    standinSet(kMgCtrl, a, "mFailCode", std::to_string(kMgFcInvalidCtx));
    standinSet(kMgCtrl, a, "mFailStr", "no context for the call");
  }
  standinApplyShape(kMgCtrl, a, s);
  const uint64_t fail = standinNum(kMgCtrl, a, kMgCtrl.mSize, "mFailCode");
  if (fail == kMgFcNone && known != g_ctxs.end()) g_ctxs.erase(known);
  answerHead(&out, kMgRsSubTerm, m->mHead, bodyLen);
  standinSay("rq subterm callid=%016llX answer=%s ctx=%016llX fail=%llu", static_cast<unsigned long long>(callId),
             fail == kMgFcNone ? "ok" : "fail",
             static_cast<unsigned long long>(standinNum(kMgCtrl, a, kMgCtrl.mSize, "mCtxID")),
             static_cast<unsigned long long>(fail));
  g_peer.mSend("CSCF_rsMgco_SubTerm", &kMgCtrl, out, s.mDelayMs);
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  ++g_count;
  g_peer.mHeard(h);
  const MgMsg* q = msgOf(h.mMsgID);
  const std::string check = checkMsg(m, q);
  g_peer.mRecordMsg("in", q != nullptr ? q->mName : "msg", h, check,
                    q != nullptr ? &kMgCtrl : nullptr, m->mBody);
  uint64_t callId = 0;
  if (h.mBodyLen >= 8) memcpy(&callId, m->mBody, 8);
  standinSay("got %s seq=%u len=%u check=%s callid=%016llX", q != nullptr ? q->mName : "msg", h.mSeqNum, h.mBodyLen,
             check.c_str(), static_cast<unsigned long long>(callId));
  if (q == nullptr || !q->mFromProxy) return;
  if (h.mBodyLen != kMgCtrl.mSize) {
    standinSay("drop %s len=%u", q->mName, h.mBodyLen);
    return;
  }
  if (h.mMsgID == kMgRqCtrlTerm) {
    answerCtrlTerm(m);
  } else {
    answerSubTerm(m);
  }
}

// The gateway's own requests: audit|auditcapa|notify CALLID [FIELD=VALUE
// ...] [len=N], to the target. The P-CSCF answers none of them.
std::string request(const std::vector<std::string>& w) {
  const uint32_t id = w[0] == "audit" ? kMgRqAudit : w[0] == "auditcapa" ? kMgRqAuditCapa : kMgRqNotify;
  uint64_t callId = 0;
  if (w.size() < 2 || !standinU64(w[1], &callId)) return "err usage: " + w[0] + " CALLID [FIELD=VALUE ...] [len=N]";
  if (!g_peer.mHasTarget()) return "err no target";
  static IpcMsg out;
  memset(out.mBody, 0, IPC_MSG_TCP_BODY_MAX);
  uint8_t* b = out.mBody;
  standinSet(kMgCtrl, b, "mCallID", w[1]);
  auto known = g_ctxs.find(callId);
  if (known != g_ctxs.end()) {
    standinSet(kMgCtrl, b, "mCtxID", std::to_string(known->second.mCtxId));
    standinSet(kMgCtrl, b, "mOTermID", termId(known->second.mCtxId, 'o'));
    standinSet(kMgCtrl, b, "mTTermID", termId(known->second.mCtxId, 't'));
  }
  standinSet(kMgCtrl, b, "pDestAddr", std::to_string(g_peer.mOwnSrc().value));
  long len = kMgCtrl.mSize;
  const std::string why = standinApplySets(kMgCtrl, b, w, 2, &len);
  if (!why.empty()) return "err " + why;
  out.mHead.mMsgID = id;
  out.mHead.mSrcID = g_peer.mOwnSrc();
  out.mHead.mDestID = g_peer.mTarget();
  out.mHead.mSeqNum = g_peer.mNextSeq();
  out.mHead.mUserParm = 0;
  out.mHead.mBodyLen = static_cast<xui32>(len);
  return g_peer.mSend(msgOf(id)->mName, &kMgCtrl, out, 0);
}

std::string command(const std::vector<std::string>& w) {
  std::string answer;
  if (g_peer.mCommand(w, &answer)) return answer;
  if (w[0] == "count" && w.size() == 1) return "ok " + std::to_string(g_count);
  if (w[0] == "ctxs" && w.size() == 1) {
    std::string out = "ok " + std::to_string(g_ctxs.size());
    char one[40];
    for (const auto& c : g_ctxs) {
      snprintf(one, sizeof(one), " %016llX:%016llX", static_cast<unsigned long long>(c.first),
               static_cast<unsigned long long>(c.second.mCtxId));
      out += one;
    }
    return out;
  }
  if (w[0] == "audit" || w[0] == "auditcapa" || w[0] == "notify") return request(w);
  return "err unknown command";
}

// -a: an IPv4 or IPv6 address; -p: an even port that leaves room for a few
// streams.
bool takeOpt(int opt, const char* arg) {
  switch (opt) {
    case 'r': g_recordPath = arg; return true;
    case 'm': return standinParseCap(arg, &g_recordCap);
    case 'f': g_rulesPath = arg; return true;
    case 'a': {
      unsigned char buf[16];
      g_anchor = arg;
      g_anchorV6 = g_anchor.find(':') != std::string::npos;
      return inet_pton(g_anchorV6 ? AF_INET6 : AF_INET, arg, buf) == 1;
    }
    case 'p': return standinU32(arg, &g_portBase) && g_portBase >= 1024 && g_portBase <= 60000 && g_portBase % 2 == 0;
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  StandinBlock b;
  b.mName = "mgfm";
  b.mDefaultBlk = "MGFM";
  b.mMoreOpts = "rfapm";
  b.mMoreUsage =
      " [-r <record file>] [-m <record cap>] [-f <rules file>] [-a <anchor address>] [-p <anchor port base>]";
  b.mOnOpt = takeOpt;
  // A rules file that does not read is a bad option: its line, then usage.
  b.mOptsDone = [] { return g_rulesPath.empty() || g_peer.mLoadRules(g_rulesPath); };
  b.mOnMsg = onMsg;
  b.mOnStart = [](IpcEntity* e) {
    g_peer.mStart(e);
    return g_recordPath.empty() || g_peer.mOpenRecord(g_recordPath, g_recordCap);
  };
  b.mCommand = command;
  return standinBlockMain(argc, argv, b, &g_ipc);
}
