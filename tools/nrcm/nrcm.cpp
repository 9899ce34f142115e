// nrcm: the routing controller stand-in, one instance of block "NRCM" (or,
// with -b NRSH, the domain-status block) on the IPC library (README.md). It
// prints every application message it receives with the first word of its
// body, which is how the CSCF side spreads routing requests over the
// instances; it answers routing requests as its rules say, answers
// domain-status requests, sends them on command and prints every
// domain-status answer. Bodies are read and written by byte offset with its
// own tables (NrcmBody.h), never with the process's records.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Ipc.h"
#include "NrcmBody.h"
#include "Standin.h"
#include "StandinPeer.h"

namespace {

// Passed by address to standinBlockMain. onMsg reads this instance's number from it for every
// message it prints.
IpcEntity* g_ipc = nullptr;
// Counts every message onMsg receives, known or not, before any length check. The count command
// reports it.
unsigned g_count = 0;
std::string g_recordPath, g_rulesPath;

// What the rules shape: "tran" the routing answer, "domsts" the
// domain-status answer.
StandinPeer g_peer("nrcm", {{"tran", &kTranRs, &kTranRq}, {"domsts", &kDomStsRs, &kDomStsRq}});

// A routing rule's outcome words: route IP PORT [DOMAIN], allow, or fail
// FAILCODE SIPSTATUS [Q850].
std::string checkRule(const StandinRule& r) {
  // A rule without outcome words passes for any answer. A domsts rule with words is refused,
  // naming its first word, because answerDomSts never reads outcome words.
  if (r.mWords.empty()) return "";
  if (r.mAnswer != "tran") return "unknown word " + r.mWords[0];
  const std::vector<std::string>& w = r.mWords;
  uint32_t n = 0;
  if (w[0] == "route" && (w.size() == 3 || w.size() == 4) && w[1].size() < 64 && standinU32(w[2], &n) && n < 65536 &&
      (w.size() == 3 || w[3].size() < 64))
    return "";
  if (w[0] == "allow" && w.size() == 1) return "";
  if (w[0] == "fail" && (w.size() == 3 || w.size() == 4)) {
    bool ok = true;
    for (size_t i = 1; i < w.size(); ++i) ok = ok && standinU32(w[i], &n);
    if (ok) return "";
  }
  return "bad outcome: route IP PORT [DOMAIN] | allow | fail FAILCODE SIPSTATUS [Q850]";
}

// The answer goes back to the request's source from this instance, with
// the request's sequence number and user word.
void answerHead(IpcMsg* out, uint32_t id, const IpcMsgHead& rq, uint32_t len) {
  out->mHead.mMsgID = id;
  out->mHead.mSrcID = g_peer.mAnswerSrc(rq.mDestID);
  out->mHead.mDestID = rq.mSrcID;
  out->mHead.mSeqNum = rq.mSeqNum;
  out->mHead.mUserParm = rq.mUserParm;
  out->mHead.mBodyLen = len;
}

void answerTran(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const uint64_t callId = standinNum(kTranRq, b, len, "mCallID");
  const uint64_t req = standinNum(kTranRq, b, len, "mNrcReq");
  const StandinShape s = g_peer.mShape("tran", b, len);
  // A routing request with no matching outcome words gets no answer at all, logged as none, just
  // as a silenced one is logged as silent.
  const char* why = g_peer.mSilenced() || s.mSilent ? "silent" : s.mWords.empty() ? "none" : nullptr;
  if (why != nullptr) {
    standinSay("rq CSCF_rqTran callid=%016llX req=%llu answer=%s", static_cast<unsigned long long>(callId),
               static_cast<unsigned long long>(req), why);
    return;
  }
  static IpcMsg out;
  // A rule's length, when not negative, becomes the sent body length. The clear covers the larger
  // of that and the record, so a length of 100 still clears all 2,176 bytes the writes below
  // touch, and a longer length sends zeros past the record.
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : kTranRs.mSize;
  uint8_t* a = out.mBody;
  memset(a, 0, bodyLen > kTranRs.mSize ? bodyLen : kTranRs.mSize);
  // What the answer repeats of the question.
  const char* echo[][2] = {{"mCallID", "mCallID"}, {"mSubID", "mSubID"}, {"mSysType", "mSysType"},
                           {"mBcsmDir", "mBcsmDir"}, {"mNrcReq", "mNrcRequested"}, {"mCdAddr", "mCdAddr"},
                           {"mToAddr", "mToAddr"}, {"mCgAddr", "mCgAddr"}, {"mTrcJob", "mTrcJob"},
                           {"mIncAddr", "mIncAddr"}, {"mSCapaPriority", "mSCapaPriority"}};
  // Copies go by field name, so each value lands at its answer offset: mNrcReq at request offset
  // 20 becomes mNrcRequested at 20, while mCdAddr moves from 24 to 28.
  for (const auto& e : echo) standinCopy(kTranRq, b, len, e[0], kTranRs, a, e[1]);
  const std::vector<std::string>& w = s.mWords;
  // Any first word other than route or allow is handled as fail, reading w[1] and w[2] as fail
  // code and SIP status; checkRule admits only these three outcomes.
  if (w[0] == "route") {
    standinSet(kTranRs, a, "mTodoNrc", std::to_string(kTodoNrcRouteTo));
    standinSet(kTranRs, a, "mOgtAddr.mIP", w[1]);
    standinSet(kTranRs, a, "mOgtAddr.mPort", w[2]);
    standinSet(kTranRs, a, "mOgtAddr.mIPVer", std::to_string(w[1].find(':') != std::string::npos ? kIpVerV6 : kIpVerV4));
    standinSet(kTranRs, a, "mOgtAddr.mProto", std::to_string(kProtoUdp));
    if (w.size() == 4) standinSet(kTranRs, a, "mOgtAddr.mDomain", w[3]);
  } else if (w[0] == "allow") {
    standinSet(kTranRs, a, "mTodoNrc", std::to_string(kTodoNrcChkAllowed));
  } else {
    standinSet(kTranRs, a, "mTodoNrc", std::to_string(kTodoNrcFail));
    standinSet(kTranRs, a, "mFailCode", w[1]);
    standinSet(kTranRs, a, "mSipStatusCode", w[2]);
    if (w.size() == 4) standinSet(kTranRs, a, "mQ850Cause", w[3]);
  }
  // The shape is applied after the echo and outcome fields and before the head, so whatever it
  // writes in the body is what goes out.
  standinApplyShape(kTranRs, a, s);
  answerHead(&out, kNrcRsTran, m->mHead, bodyLen);
  standinSay("rq CSCF_rqTran callid=%016llX req=%llu answer=%s", static_cast<unsigned long long>(callId),
             static_cast<unsigned long long>(req), w[0].c_str());
  g_peer.mSend("CSCF_rsTran", &kTranRs, out, s.mDelayMs);
}

void answerDomSts(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const uint64_t idx = standinNum(kDomStsRq, b, len, "mTR_IDX");
  const StandinShape s = g_peer.mShape("domsts", b, len);
  if (g_peer.mSilenced() || s.mSilent) {
    standinSay("rq CSCF_rqDomSts tridx=%016llX answer=silent", static_cast<unsigned long long>(idx));
    return;
  }
  static IpcMsg out;
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : kDomStsRs.mSize;
  uint8_t* a = out.mBody;
  memset(a, 0, bodyLen > kDomStsRs.mSize ? bodyLen : kDomStsRs.mSize);
  for (const char* f : {"mTR_IDX", "mIPVer", "mIP", "mPort", "mSts"}) standinCopy(kDomStsRq, b, len, f, kDomStsRs, a, f);
  standinSet(kDomStsRs, a, "mResult", "1");
  // The head is built before mSysIpcAddr is set because that field takes the answer's source
  // address, which answerHead chooses through mAnswerSrc.
  answerHead(&out, kNrcRsDomSts, m->mHead, bodyLen);
  standinSet(kDomStsRs, a, "mSysIpcAddr", std::to_string(out.mHead.mSrcID.value));
  // Applied after mResult and mSysIpcAddr are written, so any field the shape sets overrides the
  // values above.
  standinApplyShape(kDomStsRs, a, s);
  standinSay("rq CSCF_rqDomSts tridx=%016llX answer=%llu", static_cast<unsigned long long>(idx),
             static_cast<unsigned long long>(standinNum(kDomStsRs, a, bodyLen, "mResult")));
  g_peer.mSend("CSCF_rsDomSts", &kDomStsRs, out, s.mDelayMs);
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  uint32_t word = 0;
  // At most the body length is copied: a 2-byte body fills only the low two bytes of the word on
  // this host order and leaves the rest 0.
  memcpy(&word, m->mBody, h.mBodyLen < 4 ? h.mBodyLen : 4);
  ++g_count;
  standinSay("msg inst=%u id=%08X word=%08X src=%08X dst=%08X seq=%u len=%u", g_ipc->mMyPhID.mInstID, h.mMsgID, word,
             h.mSrcID.value, h.mDestID.value, h.mSeqNum, h.mBodyLen);
  g_peer.mHeard(h);
  // Only these three ids have a layout. Any other id, the routing answer included, is recorded
  // with check id and then ignored.
  const StandinLayout* l = h.mMsgID == kNrcRqTran     ? &kTranRq
                           : h.mMsgID == kNrcRqDomSts ? &kDomStsRq
                           : h.mMsgID == kNrcRsDomSts ? &kDomStsRs
                                                      : nullptr;
  // The body length must equal the record size exactly. Shorter or longer bodies are recorded as
  // len and dropped unanswered.
  const bool whole = l != nullptr && h.mBodyLen == l->mSize;
  g_peer.mRecordMsg("in", l != nullptr ? l->mName : "msg", h, l == nullptr ? "id" : whole ? "ok" : "len", l,
                    m->mBody);
  if (l == nullptr) return;
  if (!whole) {
    standinSay("drop %s len=%u", l->mName, h.mBodyLen);
    return;
  }
  if (h.mMsgID == kNrcRqTran) {
    answerTran(m);
  } else if (h.mMsgID == kNrcRqDomSts) {
    answerDomSts(m);
  } else {
    // A domain-status answer is only printed, never answered. Its mIP is read at raw offset 12,
    // which is mIP's offset in kDomStsRs.
    const uint8_t* b = m->mBody;
    standinSay("rs CSCF_rsDomSts tridx=%016llX result=%llu ip=%s port=%llu sts=%llu sys=%08llX",
               static_cast<unsigned long long>(standinNum(kDomStsRs, b, h.mBodyLen, "mTR_IDX")),
               static_cast<unsigned long long>(standinNum(kDomStsRs, b, h.mBodyLen, "mResult")),
               standinQuoted(b + 12, 64).c_str(),
               static_cast<unsigned long long>(standinNum(kDomStsRs, b, h.mBodyLen, "mPort")),
               static_cast<unsigned long long>(standinNum(kDomStsRs, b, h.mBodyLen, "mSts")),
               static_cast<unsigned long long>(standinNum(kDomStsRs, b, h.mBodyLen, "mSysIpcAddr")));
  }
}

// domsts TRIDX IP PORT STS [FIELD=VALUE ...] [len=N]
std::string sendDomSts(const std::vector<std::string>& a) {
  uint64_t idx = 0;
  uint32_t port = 0, sts = 0;
  // The IP must be under 64 characters to fit mIP with its NUL, and the port must fit the 2-byte
  // mPort.
  if (a.size() < 5 || !standinU64(a[1], &idx) || a[2].size() >= 64 || !standinU32(a[3], &port) || port > 65535 ||
      !standinU32(a[4], &sts))
    return "err usage: domsts TRIDX IP PORT STS [FIELD=VALUE ...] [len=N]";
  if (!g_peer.mHasTarget()) return "err no target";
  static IpcMsg out;
  // The whole body buffer is cleared, not only the 88-byte record, so a len= larger than the
  // record sends zeros after it.
  memset(out.mBody, 0, IPC_MSG_TCP_BODY_MAX);
  uint8_t* b = out.mBody;
  standinSet(kDomStsRq, b, "mTR_IDX", a[1]);
  standinSet(kDomStsRq, b, "mIPVer", std::to_string(a[2].find(':') != std::string::npos ? kIpVerV6 : kIpVerV4));
  standinSet(kDomStsRq, b, "mIP", a[2]);
  standinSet(kDomStsRq, b, "mPort", a[3]);
  standinSet(kDomStsRq, b, "mSts", a[4]);
  standinSet(kDomStsRq, b, "mSysIpcAddr", std::to_string(g_peer.mOwnSrc().value));
  long len = kDomStsRq.mSize;
  const std::string why = standinApplySets(kDomStsRq, b, a, 5, &len);
  if (!why.empty()) return "err " + why;
  out.mHead.mMsgID = kNrcRqDomSts;
  out.mHead.mSrcID = g_peer.mOwnSrc();
  out.mHead.mDestID = g_peer.mTarget();
  // Requests sent on command take their sequence number from the peer and carry a user word of 0.
  out.mHead.mSeqNum = g_peer.mNextSeq();
  out.mHead.mUserParm = 0;
  out.mHead.mBodyLen = static_cast<xui32>(len);
  return g_peer.mSend("CSCF_rqDomSts", &kDomStsRq, out, 0);
}

std::string command(const std::vector<std::string>& a) {
  std::string answer;
  if (g_peer.mCommand(a, &answer)) return answer;
  if (a[0] == "count" && a.size() == 1) return "ok " + std::to_string(g_count);
  if (a[0] == "domsts") return sendDomSts(a);
  return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before standinBlockMain runs, so the check is in place when mOptsDone loads the
  // rules file.
  g_peer.mCheckRule = checkRule;
  StandinBlock b;
  b.mName = "nrcm";
  b.mDefaultBlk = "NRCM";
  b.mMoreOpts = "rf";
  b.mMoreUsage = " [-r <record file>] [-f <rules file>]";
  // -r sets the record path and every other letter sets the rules path, but only r and f return
  // true.
  b.mOnOpt = [](int opt, const char* arg) {
    (opt == 'r' ? g_recordPath : g_rulesPath) = arg;
    return opt == 'r' || opt == 'f';
  };
  // A rules file that does not read is a bad option: its line, then usage.
  b.mOptsDone = [] { return g_rulesPath.empty() || g_peer.mLoadRules(g_rulesPath); };
  b.mOnMsg = onMsg;
  // The peer is started before the record is opened. Start succeeds only when no record file is
  // asked for or the file opens.
  b.mOnStart = [](IpcEntity* e) {
    g_peer.mStart(e);
    return g_recordPath.empty() || g_peer.mOpenRecord(g_recordPath);
  };
  b.mCommand = command;
  return standinBlockMain(argc, argv, b, &g_ipc);
}
