// qmim: the policy block stand-in, one instance of block "QMIM" on the IPC
// library (README.md). It answers the P-CSCF's authorization and session
// termination requests as its rules say, sends the policy block's own
// requests and notices on command (malformed ones too), checks the head of
// everything it receives and records every message decoded and in hex.
// Bodies are read and written by byte offset with its own tables
// (QmimBody.h), never with the process's records.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Ipc.h"
#include "QmimBody.h"
#include "Standin.h"
#include "StandinPeer.h"

namespace {

// Every message of the interface: id, name, body layout (null: no body),
// the body length it travels with, and whether the P-CSCF sends it.
struct QmMsg {
  uint32_t mId;
  const char* mName;
  const StandinLayout* mLayout;
  uint32_t mLen;
  bool mFromProxy;
};
const QmMsg kMsgs[] = {
    {0x01950E48, "CSCF_rqRxAuth", &kRqAuth, 14536, true},
    {0x02950E48, "CSCF_rsRxAuth", &kRsAuth, 21344, false},
    {0x01950E49, "CSCF_rqRxSessionTermination", &kRqSessTerm, 432, true},
    {0x02950E49, "CSCF_rsRxSessionTermination", &kRsSessTerm, 760, false},
    {0x01950FA3, "CSCF_rqSbiSessionTermination", &kRqSbiSessTerm, 416, true},
    {0x02950FA3, "CSCF_rsSbiSessionTermination", &kRsSbiSessTerm, 160, false},
    {0x01950E4A, "CSCF_rqRxAbortSession", &kRqAbort, 176, false},
    {0x02950E4A, "CSCF_rsRxAbortSession", &kRsAbort, 232, true},
    {0x01950E4B, "CSCF_rqRxReleaseSession", &kRqRelease, 21056, false},
    {0x02950E4B, "CSCF_rsRxReleaseSession", &kRsRelease, 232, true},
    {0x01950E4C, "CSCF_rqRxGetSessionInfo", &kRqGetInfo, 21096, false},
    {0x02950E4C, "CSCF_rsRxGetSessionInfo", &kRsGetInfo, 8576, true},
    {0x03950F5E, "CSCF_nfHttpNotifyEvent", &kNfEvent, 952, false},
    {0x02950F5E, "CSCF_rsHttpNotifyEvent", nullptr, 0, true},
    {0x03950F5F, "CSCF_nfHttpNotifyTerminate", &kNfTerminate, 160, false},
    {0x02950F5F, "CSCF_rsHttpNotifyTerminate", nullptr, 0, true},
};
constexpr uint32_t kIdRqAuth = 0x01950E48, kIdRqSessTerm = 0x01950E49;
constexpr uint32_t kIdRsAbort = 0x02950E4A, kIdRsRelease = 0x02950E4B, kIdRsGetInfo = 0x02950E4C;
constexpr uint32_t kIdRsNotifyEvent = 0x02950F5E, kIdRsNotifyTerminate = 0x02950F5F;
constexpr uint32_t kResultSuccess = 2001, kUeMsgRegister = 1;

const QmMsg* msgOf(uint32_t id) {
  for (const QmMsg& m : kMsgs)
    if (m.mId == id) return &m;
  return nullptr;
}
bool isAnswer(uint32_t id) { return (id >> 24) == 2; }

// The answers rules shape, with the request each one answers.
StandinPeer g_peer("qmim", {{"rsauth", &kRsAuth, &kRqAuth},
                            {"rssessterm", &kRsSessTerm, &kRqSessTerm},
                            {"rssbisessterm", &kRsSbiSessTerm, &kRqSbiSessTerm}});
IpcEntity* g_ipc = nullptr;
std::string g_recordPath, g_rulesPath;
unsigned long long g_recordCap = StandinRecord::kDefaultCap;
unsigned long g_count = 0;    // messages received
unsigned long g_sessions = 0;  // session ids handed out

// Session ids by the call or binding id they were given to.
std::map<uint64_t, std::string> g_sessionOf;
// The last request number of each P-CSCF process (its address without the
// relay field): its requests share one counter.
std::map<uint32_t, uint32_t> g_lastSeq;
// This block's requests waiting for their answer, by sequence number: the
// answer ids that may come and the id they are about.
struct Pending {
  std::vector<uint32_t> mAnswers;
  uint64_t mCallId;
};
std::map<uint32_t, Pending> g_pending;

// The head checks of a message from the P-CSCF; "ok" or the failed ones
// joined by commas: id (not one the P-CSCF sends), len (not its length),
// src (not a cluster address), seq (a request number that does not go up,
// an answer number of no request of ours that expects it), callid (an
// answer about another id than its request).
std::string checkHead(const IpcMsg* m, const QmMsg* q) {
  const IpcMsgHead& h = m->mHead;
  std::string bad;
  auto fail = [&](const char* what) { bad += (bad.empty() ? "" : ",") + std::string(what); };
  if (q == nullptr || !q->mFromProxy) {
    fail("id");
  } else if (h.mBodyLen != q->mLen) {
    fail("len");
  }
  if (h.mSrcID.mChoice != IpcAddrChoice_VirClustAct) fail("src");
  if (q != nullptr && q->mFromProxy && !isAnswer(h.mMsgID)) {
    const uint32_t from = h.mSrcID.value & 0xF0FFFFFFu;
    auto last = g_lastSeq.find(from);
    if (last != g_lastSeq.end() && static_cast<int32_t>(h.mSeqNum - last->second) <= 0) fail("seq");
    g_lastSeq[from] = h.mSeqNum;
  } else if (q != nullptr && q->mFromProxy) {
    auto p = g_pending.find(h.mSeqNum);
    bool known = false;
    if (p != g_pending.end())
      for (uint32_t id : p->second.mAnswers) known = known || id == h.mMsgID;
    if (!known) {
      fail("seq");
    } else {
      uint64_t callId = 0;
      if (h.mBodyLen >= 8) memcpy(&callId, m->mBody, 8);
      if (h.mBodyLen >= 8 && callId != p->second.mCallId) fail("callid");
      g_pending.erase(p);
    }
  }
  return bad.empty() ? "ok" : bad;
}

void answerHead(IpcMsg* out, uint32_t id, const IpcMsgHead& rq, uint32_t len) {
  out->mHead.mMsgID = id;
  out->mHead.mSrcID = g_peer.mAnswerSrc(rq.mDestID);
  out->mHead.mDestID = rq.mSrcID;
  out->mHead.mSeqNum = rq.mSeqNum;
  out->mHead.mUserParm = rq.mUserParm;
  out->mHead.mBodyLen = len;
}

// Answers a request from the P-CSCF: the answer's defaults, then the rules.
void answer(const IpcMsg* m, const QmMsg* rq) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const char* key = rq->mId == kIdRqAuth ? "rsauth" : rq->mId == kIdRqSessTerm ? "rssessterm" : "rssbisessterm";
  const QmMsg* rs = msgOf(rq->mId + 0x01000000u);
  const uint64_t callId = standinNum(*rq->mLayout, b, len, "mCallId");
  const StandinShape s = g_peer.mShape(key, b, len);
  if (g_peer.mSilenced() || s.mSilent) {
    standinSay("rq %s callid=%016llX answer=silent", rq->mName, static_cast<unsigned long long>(callId));
    return;
  }
  static IpcMsg out;
  const StandinLayout& l = *rs->mLayout;
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : rs->mLen;
  uint8_t* a = out.mBody;
  memset(a, 0, bodyLen > l.mSize ? bodyLen : l.mSize);
  standinCopy(*rq->mLayout, b, len, "mCallId", l, a, "mCallId");
  standinCopy(*rq->mLayout, b, len, "mTrcJob", l, a, "mTrcJob");
  standinSet(l, a, "mResultCode", std::to_string(kResultSuccess));
  if (rq->mId == kIdRqAuth) {
    standinCopy(kRqAuth, b, len, "mUeMsgType", l, a, "mUeMsgType");
    standinSet(l, a, "mIsFinal", "1");
    // An update keeps its session; a first request gets a fresh one.
    std::string session = standinText(kRqAuth, b, len, "mSessionId");
    if ((standinNum(kRqAuth, b, len, "bit_mask") & 1) == 0 || session.empty())
      session = "qmim" + std::to_string(g_ipc->mMyPhID.mInstID) + ";" + std::to_string(++g_sessions);
    standinSet(l, a, "mSessionId", session);
  } else {
    standinCopy(*rq->mLayout, b, len, "mSessionId", l, a, "mSessionId");
    if (rq->mId == kIdRqSessTerm) standinCopy(kRqSessTerm, b, len, "mUeMsgType", l, a, "mUeMsgType");
  }
  standinApplyShape(l, a, s);
  if (rq->mId == kIdRqAuth) g_sessionOf[callId] = standinText(l, a, l.mSize, "mSessionId");
  answerHead(&out, rs->mId, m->mHead, bodyLen);
  standinSay("rq %s callid=%016llX answer=%llu", rq->mName, static_cast<unsigned long long>(callId),
             static_cast<unsigned long long>(standinNum(l, a, bodyLen, "mResultCode")));
  g_peer.mSend(rs->mName, &l, out, s.mDelayMs);
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  ++g_count;
  g_peer.mHeard(h);
  const QmMsg* q = msgOf(h.mMsgID);
  const std::string check = checkHead(m, q);
  g_peer.mRecordMsg("in", q != nullptr ? q->mName : "msg", h, check,
                    q != nullptr ? q->mLayout : nullptr, m->mBody);
  uint64_t callId = 0;
  if (h.mBodyLen >= 8) memcpy(&callId, m->mBody, 8);
  std::string result;
  if (q != nullptr && q->mLayout != nullptr && isAnswer(h.mMsgID) && h.mBodyLen >= 140)
    result = " result=" + std::to_string(standinNum(*q->mLayout, m->mBody, h.mBodyLen, "mResultCode"));
  standinSay("got %s seq=%u len=%u check=%s callid=%016llX%s", q != nullptr ? q->mName : "msg", h.mSeqNum,
             h.mBodyLen, check.c_str(), static_cast<unsigned long long>(callId), result.c_str());
  if (q == nullptr || !q->mFromProxy || isAnswer(h.mMsgID)) return;
  if (h.mBodyLen != q->mLen) {
    standinSay("drop %s len=%u", q->mName, h.mBodyLen);
    return;
  }
  answer(m, q);
}

// Sends one of this block's own requests or notices to the target.
// words: KIND [call|reg] ID [FIELD=VALUE ...] [len=N].
std::string request(const std::vector<std::string>& w) {
  struct Kind {
    const char* mWord;
    uint32_t mId;
    bool mLevel;  // takes call or reg
    const char* mUeField;
    std::vector<uint32_t> mAnswers;
  };
  static const Kind kinds[] = {
      {"abort", 0x01950E4A, true, "mUeMsgType", {kIdRsAbort}},
      {"release", 0x01950E4B, true, "mUeMsgType", {kIdRsRelease}},
      {"getinfo", 0x01950E4C, true, "mUeMsgType", {kIdRsGetInfo}},
      {"notify", 0x03950F5E, false, nullptr, {kIdRsNotifyEvent}},
      {"terminate", 0x03950F5F, false, nullptr, {kIdRsAbort, kIdRsNotifyTerminate}},
  };
  const Kind* k = nullptr;
  for (const Kind& c : kinds)
    if (w[0] == c.mWord) k = &c;
  const size_t at = k != nullptr && k->mLevel ? 2 : 1;
  uint64_t callId = 0;
  if (k == nullptr || w.size() <= at || (k->mLevel && w[1] != "call" && w[1] != "reg") || !standinU64(w[at], &callId))
    return std::string("err usage: ") + (k != nullptr && !k->mLevel ? w[0] + " ID" : w[0] + " call|reg ID") +
           " [FIELD=VALUE ...] [len=N]";
  if (!g_peer.mHasTarget()) return "err no target";
  const QmMsg* q = msgOf(k->mId);
  const StandinLayout& l = *q->mLayout;
  static IpcMsg out;
  memset(out.mBody, 0, IPC_MSG_TCP_BODY_MAX);
  standinSet(l, out.mBody, "mCallId", w[at]);
  auto s = g_sessionOf.find(callId);
  if (s != g_sessionOf.end()) standinSet(l, out.mBody, "mSessionId", s->second);
  if (k->mLevel && w[1] == "reg") standinSet(l, out.mBody, k->mUeField, std::to_string(kUeMsgRegister));
  long len = q->mLen;
  const std::string why = standinApplySets(l, out.mBody, w, at + 1, &len);
  if (!why.empty()) return "err " + why;
  out.mHead.mMsgID = q->mId;
  out.mHead.mSrcID = g_peer.mOwnSrc();
  out.mHead.mDestID = g_peer.mTarget();
  out.mHead.mSeqNum = g_peer.mNextSeq();
  out.mHead.mUserParm = 0;
  out.mHead.mBodyLen = static_cast<xui32>(len);
  const xui32 seq = out.mHead.mSeqNum;
  const std::string answer = g_peer.mSend(q->mName, &l, out, 0);
  if (answer.rfind("ok", 0) == 0) g_pending[seq] = Pending{k->mAnswers, callId};
  return answer;
}

std::string command(const std::vector<std::string>& w) {
  std::string answer;
  if (g_peer.mCommand(w, &answer)) return answer;
  if (w[0] == "count" && w.size() == 1) return "ok " + std::to_string(g_count);
  if (w[0] == "abort" || w[0] == "release" || w[0] == "getinfo" || w[0] == "notify" || w[0] == "terminate")
    return request(w);
  return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  StandinBlock b;
  b.mName = "qmim";
  b.mDefaultBlk = "QMIM";
  b.mMoreOpts = "rfm";
  b.mMoreUsage = " -r <record file> [-m <record cap>] [-f <rules file>]";
  b.mOnOpt = [](int opt, const char* arg) {
    if (opt == 'm') return standinParseCap(arg, &g_recordCap);
    (opt == 'r' ? g_recordPath : g_rulesPath) = arg;
    return opt == 'r' || opt == 'f';
  };
  // A rules file that does not read is a bad option: its line, then usage.
  b.mOptsDone = [] { return !g_recordPath.empty() && (g_rulesPath.empty() || g_peer.mLoadRules(g_rulesPath)); };
  b.mOnMsg = onMsg;
  b.mOnStart = [](IpcEntity* e) {
    g_peer.mStart(e);
    return g_peer.mOpenRecord(g_recordPath, g_recordCap);
  };
  b.mCommand = command;
  return standinBlockMain(argc, argv, b, &g_ipc);
}
