// isdh: the IPsec manager stand-in, one instance of block "ISDH" on the IPC
// library (README.md). It answers the P-CSCF's create and delete requests
// for a UE's security-association pair as its rules say, keeps the pairs it
// handed out (it installs nothing in the kernel), checks every request's
// head and fields, and records every message decoded and in hex. Bodies are
// read and written by byte offset with its own tables (IsdhBody.h), never
// with the process's records.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Ipc.h"
#include "IsdhBody.h"
#include "Standin.h"
#include "StandinPeer.h"

namespace {

IpcEntity* g_ipc = nullptr;
std::string g_recordPath, g_rulesPath;
unsigned long long g_recordCap = StandinRecord::kDefaultCap;
unsigned long g_count = 0;  // requests received

// "create" shapes the create answer, "delete" the delete answer.
StandinPeer g_peer("isdh", {{"create", &kCreateRs, &kCreateRq}, {"delete", &kDeleteRs, &kDeleteRq}});

// The pairs handed out, by index. Indexes start at 1 and are never reused;
// pair N gets the SPIs 10000 + 2N (proxy client) and 10001 + 2N (proxy
// server).
struct Pair {
  int32_t mSpiPC, mSpiPS;
  std::string mPri, mRemote;
  uint64_t mUser;
};
std::map<int32_t, Pair> g_pairs;
int32_t g_lastIdx = 0;
constexpr int32_t kSpiBase = 10000;

// The last request number of each sender (its address without the relay
// field): one process numbers its requests from one counter.
std::map<uint32_t, uint32_t> g_lastSeq;

// The checks of a request whose length and type are sound: "ok" or the
// failed ones joined by commas: src (not a physical address), seq (a
// number that does not go up), hlen (the header's length is not the
// record's), nul (a text without its NUL), resv (a reserved byte not
// zero).
std::string checkRequest(const IpcMsg* m, const StandinLayout& l) {
  const IpcMsgHead& h = m->mHead;
  const uint8_t* b = m->mBody;
  std::string bad;
  auto fail = [&](const char* what) { bad += (bad.empty() ? "" : ",") + std::string(what); };
  if (h.mSrcID.mChoice != IpcAddrChoice_Physical) fail("src");
  const uint32_t from = h.mSrcID.value & 0xF0FFFFFFu;
  auto last = g_lastSeq.find(from);
  if (last != g_lastSeq.end() && static_cast<int32_t>(h.mSeqNum - last->second) <= 0) fail("seq");
  g_lastSeq[from] = h.mSeqNum;
  if (standinNum(l, b, h.mBodyLen, "mBodyLen") != l.mSize - 8) fail("hlen");
  bool nul = true, zero = true;
  for (uint32_t i = 0; i < l.mNum; ++i) {
    const StandinField& f = l.mFields[i];
    if (f.mKind == standinKind_Text) nul = nul && memchr(b + f.mOffset, 0, f.mSize) != nullptr;
    if (strncmp(f.mName, "mReserved", 9) == 0)
      for (uint32_t k = 0; k < f.mSize * f.mRepeat; ++k) zero = zero && b[f.mOffset + k] == 0;
  }
  if (!nul) fail("nul");
  if (!zero) fail("resv");
  return bad.empty() ? "ok" : bad;
}

// The answer goes back to the request's source from this instance, with
// the request's sequence number and user word.
void answerHead(IpcMsg* out, const IpcMsgHead& rq, uint32_t len) {
  out->mHead.mMsgID = kIsdhRsCtrlSa;
  out->mHead.mSrcID = g_peer.mAnswerSrc(rq.mDestID);
  out->mHead.mDestID = rq.mSrcID;
  out->mHead.mSeqNum = rq.mSeqNum;
  out->mHead.mUserParm = rq.mUserParm;
  out->mHead.mBodyLen = len;
}

// The create answer's defaults: the next index and its SPIs, or, for a
// failure, index and SPIs 0.
void createDefaults(uint8_t* a, const uint8_t* rq, size_t rqLen, int32_t idx) {
  memset(a, 0, kCreateRs.mSize);
  standinSet(kCreateRs, a, "mType", std::to_string(kTypeCreateRes));
  standinSet(kCreateRs, a, "mBodyLen", std::to_string(kCreateRs.mSize - 8));
  standinSet(kCreateRs, a, "mSaIdx", std::to_string(idx));
  standinSet(kCreateRs, a, "mSpiPC", std::to_string(idx > 0 ? kSpiBase + 2 * idx : 0));
  standinSet(kCreateRs, a, "mSpiPS", std::to_string(idx > 0 ? kSpiBase + 1 + 2 * idx : 0));
  standinSet(kCreateRs, a, "mFailCode", std::to_string(kFailOk));
  standinCopy(kCreateRq, rq, rqLen, "mUser", kCreateRs, a, "mUser");
}

void answerCreate(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const uint64_t user = standinNum(kCreateRq, b, len, "mUser");
  const std::string pri = standinText(kCreateRq, b, len, "mPRI");
  const StandinShape s = g_peer.mShape("create", b, len);
  if (g_peer.mSilenced() || s.mSilent) {
    standinSay("rq create user=%016llX pri=%s answer=silent", static_cast<unsigned long long>(user),
               standinQuoted(reinterpret_cast<const uint8_t*>(pri.data()), pri.size()).c_str());
    return;
  }
  static IpcMsg out;
  uint8_t* a = out.mBody;
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : kCreateRs.mSize;
  memset(a, 0, bodyLen > kCreateRs.mSize ? bodyLen : kCreateRs.mSize);
  createDefaults(a, b, len, g_lastIdx + 1);
  standinApplyShape(kCreateRs, a, s);
  const int64_t fail = static_cast<int64_t>(standinNum(kCreateRs, a, kCreateRs.mSize, "mFailCode"));
  if (fail != kFailOk) {
    // A refused pair takes no index: only what the rules set stands.
    createDefaults(a, b, len, 0);
    standinApplyShape(kCreateRs, a, s);
  }
  const int32_t idx = static_cast<int32_t>(standinNum(kCreateRs, a, kCreateRs.mSize, "mSaIdx"));
  const int32_t spiPC = static_cast<int32_t>(standinNum(kCreateRs, a, kCreateRs.mSize, "mSpiPC"));
  const int32_t spiPS = static_cast<int32_t>(standinNum(kCreateRs, a, kCreateRs.mSize, "mSpiPS"));
  if (fail == kFailOk && idx > 0) {
    g_pairs[idx] = Pair{spiPC, spiPS, pri, standinText(kCreateRq, b, len, "mRemoteIP"), user};
    if (idx > g_lastIdx) g_lastIdx = idx;
  }
  answerHead(&out, m->mHead, bodyLen);
  standinSay("rq create user=%016llX pri=%s answer=%s idx=%d spipc=%d spips=%d fail=%lld",
             static_cast<unsigned long long>(user),
             standinQuoted(reinterpret_cast<const uint8_t*>(pri.data()), pri.size()).c_str(),
             fail == kFailOk ? "ok" : "fail", idx, spiPC, spiPS, static_cast<long long>(fail));
  g_peer.mSend("CSCF_rsCtrlSa", &kCreateRs, out, s.mDelayMs);
}

void answerDelete(const IpcMsg* m) {
  const uint8_t* b = m->mBody;
  const size_t len = m->mHead.mBodyLen;
  const uint64_t user = standinNum(kDeleteRq, b, len, "mUser");
  const int32_t idx = static_cast<int32_t>(standinNum(kDeleteRq, b, len, "mSaIdx"));
  const StandinShape s = g_peer.mShape("delete", b, len);
  if (g_peer.mSilenced() || s.mSilent) {
    standinSay("rq delete user=%016llX idx=%d answer=silent", static_cast<unsigned long long>(user), idx);
    return;
  }
  static IpcMsg out;
  uint8_t* a = out.mBody;
  const uint32_t bodyLen = s.mLen >= 0 ? static_cast<uint32_t>(s.mLen) : kDeleteRs.mSize;
  memset(a, 0, bodyLen > kDeleteRs.mSize ? bodyLen : kDeleteRs.mSize);
  const bool known = g_pairs.count(idx) != 0;
  standinSet(kDeleteRs, a, "mType", std::to_string(kTypeDeleteRes));
  standinSet(kDeleteRs, a, "mBodyLen", std::to_string(kDeleteRs.mSize - 8));
  standinSet(kDeleteRs, a, "mFailCode", std::to_string(known ? kFailOk : kFailNotExist));
  standinCopy(kDeleteRq, b, len, "mUser", kDeleteRs, a, "mUser");
  standinApplyShape(kDeleteRs, a, s);
  const int64_t fail = static_cast<int64_t>(standinNum(kDeleteRs, a, kDeleteRs.mSize, "mFailCode"));
  if (fail == kFailOk) g_pairs.erase(idx);
  answerHead(&out, m->mHead, bodyLen);
  standinSay("rq delete user=%016llX idx=%d answer=%s fail=%lld", static_cast<unsigned long long>(user), idx,
             fail == kFailOk ? "ok" : "fail", static_cast<long long>(fail));
  g_peer.mSend("CSCF_rsCtrlSa", &kDeleteRs, out, s.mDelayMs);
}

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  g_peer.mHeard(h);
  if (h.mMsgID != kIsdhRqCtrlSa) {
    g_peer.mRecordMsg("in", "msg", h, "id", nullptr, m->mBody);
    return;
  }
  ++g_count;
  uint32_t type = 0;
  if (h.mBodyLen >= 4) memcpy(&type, m->mBody, 4);
  const StandinLayout* l = type == kTypeCreate ? &kCreateRq : type == kTypeDelete ? &kDeleteRq : nullptr;
  const char* check = h.mBodyLen < 8 || (l != nullptr && h.mBodyLen != l->mSize) ? "len" : l == nullptr ? "type" : nullptr;
  const std::string checked = check != nullptr ? check : checkRequest(m, *l);
  g_peer.mRecordMsg("in", "CSCF_rqCtrlSa", h, checked, l, m->mBody);
  if (check != nullptr) {
    standinSay("drop CSCF_rqCtrlSa len=%u type=%u", h.mBodyLen, type);
    return;
  }
  if (type == kTypeCreate) {
    answerCreate(m);
  } else {
    answerDelete(m);
  }
}

std::string command(const std::vector<std::string>& a) {
  std::string answer;
  if (g_peer.mCommand(a, &answer)) return answer;
  if (a[0] == "count" && a.size() == 1) return "ok " + std::to_string(g_count);
  if (a[0] == "pairs" && a.size() == 1) {
    std::string out = "ok " + std::to_string(g_pairs.size());
    for (const auto& p : g_pairs)
      out += " " + std::to_string(p.first) + ":" + std::to_string(p.second.mSpiPC) + ":" +
             std::to_string(p.second.mSpiPS) + ":" + p.second.mRemote;
    return out;
  }
  return "err unknown command";
}

}  // namespace

int main(int argc, char** argv) {
  StandinBlock b;
  b.mName = "isdh";
  b.mDefaultBlk = "ISDH";
  b.mMoreOpts = "rfm";
  b.mMoreUsage = " [-r <record file>] [-m <record cap>] [-f <rules file>]";
  b.mOnOpt = [](int opt, const char* arg) {
    if (opt == 'm') return standinParseCap(arg, &g_recordCap);
    (opt == 'r' ? g_recordPath : g_rulesPath) = arg;
    return opt == 'r' || opt == 'f';
  };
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
