// Transaction layer on a relay-mode stack made by sipInit.
//
// 1. Matching with 10,000 live server INVITE transactions: the key build
//    from a decoded request plus the SipTrsPID lookup (SipTrsEntity::mFindTrs
//    as the receive road calls it), the SipTrsPID lookup alone on the built
//    keys, and std::unordered_map<std::string, uint32_t> on the same keys.
// 2. Matching as the live set grows, on a stack sized for 100,000
//    transactions (BM_TrsFind/<live>: key build from a decoded request,
//    table lookup and transaction lookup, probes spread over the live set),
//    the table lookup alone on the probes' keys (BM_TrsPIDFind/<live>) and
//    std::unordered_map<std::string, SipTrsId> holding every live key
//    (BM_TrsMapFind/<live>).
// 3. The REGISTER -> 200 -> sipTermTrs cycle (push of the REGISTER, server
//    transaction, built 200 sent through the relay function, forced
//    deletion) against decoding and encoding the same two messages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipTpEntity.h"
#include "SipTrsEntity.h"

namespace {

// kLive is both the number of live server INVITE transactions in the matching world and the
// transaction capacity passed to sMakeStack. kProbe is how many decoded requests are kept as
// probes.
constexpr int kLive = 10000;
constexpr int kProbe = 1000;

std::string sInvite(int i) {
  return "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKlive" +
         std::to_string(i) +
         "\r\n"
         "Max-Forwards: 70\r\n"
         "To: Bob <sip:bob@biloxi.example.com>\r\n"
         "From: Alice <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
         "Call-ID: live-" +
         std::to_string(i) +
         "@pc33.atlanta.example.com\r\n"
         "CSeq: 314159 INVITE\r\n"
         "Contact: <sip:alice@10.1.1.1>\r\n"
         "Content-Length: 0\r\n"
         "\r\n";
}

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
// Only decoded and encoded, never pushed. It has no Content-Length header.
const std::string kRegister200 =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP 10.1.1.1:5060;branch=z9hG4bKreg1;rport=5060;received=10.1.1.1\r\n"
    "Path: <sip:term@pcscf.example.net;lr>\r\n"
    "From: <sip:user@example.net>;tag=4fa3\r\n"
    "To: <sip:user@example.net>;tag=reg200\r\n"
    "Call-ID: reg-1@ue\r\n"
    "CSeq: 2 REGISTER\r\n"
    "Contact: <sip:user@10.1.1.1:5060>;expires=600000\r\n"
    "\r\n";

// sRecv sets this for every request delivered to the user. Callers zero it before a push and read
// a value still zero afterwards as "no transaction delivered".
SipTrsId g_lastTrs = 0;
// The total bytes handed to the relay function across all stacks. Nothing in this file reads it.
size_t g_relayed = 0;

void sRelay(SipEntity*, SipTpId, SipTpInfo, char*, xui32 len) { g_relayed += len; }
void sRecv(SipEntity*, SipTrsId trsId, SipMsgId, SipTpInfo, char*, xui32, void*) { g_lastTrs = trsId; }
void sEvent(SipEntity*, SipTrsId, SipTpInfo, SipTrsEvent, SipTrsState, void*) {}

// One world is shared by every stack made here. A failed init leaves it null, so a later call
// tries again.
BkWorld* sWorld() {
  static BkWorld* sW = nullptr;
  if (sW != nullptr) return sW;
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  static char arg0[] = "sip_trs_bench";
  static char* argv[] = {arg0, nullptr};
  if (bkWorldInit(bkWorld_Select, 1, argv, opt, &sW) != bkRtn_SUCCESS) sW = nullptr;
  return sW;
}

// Each call makes a new relay-mode entity on the shared world, with room for trsNum transactions.
// Any failed step returns nullptr.
SipEntity* sMakeStack(xui32 trsNum) {
  BkWorld* w = sWorld();
  if (w == nullptr) return nullptr;
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  capa.mInitTpNum = 16;
  capa.mInitTrsNum = trsNum;
  SipEntity* e = nullptr;
  if (sipInit(w, sRecv, sEvent, &capa, nullptr, &e) != sipRtn_OK) return nullptr;
  SipTpId relay = 0;
  if (sipSetRelay(e, sRelay, 1) != sipRtn_OK || sipMakeRelayTp(e, &relay) != sipRtn_OK) return nullptr;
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

// The matching world: 10,000 live server INVITE transactions, decoded
// probes of the first 1,000 of their requests, every built key, and the
// std::unordered_map of the same keys.
struct Live {
  SipEntity* mEntity = nullptr;
  std::vector<std::vector<char>> mTexts;  // decoded probes point into them
  // Decoded copies of requests 0 to kProbe-1, kept alive for the lookup benchmarks.
  std::vector<SipMsgId> mProbes;
  // The key built for every live transaction; entry i belongs to request i.
  std::vector<std::string> mKeys;
  std::unordered_map<std::string, uint32_t> mMap;
};

// Built once. For each request, the function pushes a private copy to create the server
// transaction, then decodes the kept copy and runs mFindTrs on it. The lookup must find the very
// transaction the push reported. A failure returns nullptr without caching, so the next call
// starts over with a new stack.
Live* sLive() {
  static Live* sL = nullptr;
  if (sL != nullptr) return sL;
  Live* l = new Live;
  l->mEntity = sMakeStack(kLive);
  if (l->mEntity == nullptr) return nullptr;
  SipTrsEntity* te = l->mEntity->mTrsEntity;
  SipTpInfo info = sInfo();
  l->mTexts.reserve(kLive);
  for (int i = 0; i < kLive; ++i) {
    std::string s = sInvite(i);
    l->mTexts.emplace_back(s.begin(), s.end());
    // The push gets its own copy, so the text kept in mTexts is decoded exactly as sInvite built
    // it.
    std::vector<char> push(s.begin(), s.end());
    g_lastTrs = 0;
    // Either a failed push or a request that never reached sRecv aborts the whole build.
    if (sipTpPushMsg(l->mEntity, info, push.data(), static_cast<xui32>(push.size())) != sipRtn_OK || g_lastTrs == 0)
      return nullptr;
    SipMsgId m = 0;
    std::vector<char>& t = l->mTexts.back();
    if (sipMsgDecode(&m, t.data(), static_cast<xui32>(t.size())) != sipRtn_OK) return nullptr;
    SipTrsId found = 0;
    // The flags are the ones the receive path uses, as the header comment says. The found id must
    // equal the one sRecv recorded for this push.
    if (te->mFindTrs(m, &found, uFalse, uFalse) != sipRtn_OK || found != g_lastTrs) return nullptr;
    // mFindTrs leaves the key it built in te->mTrsKey. The key is copied as mKeySize raw bytes
    // before the next lookup overwrites it.
    std::string key(reinterpret_cast<const char*>(te->mTrsKey.mKey), te->mTrsKey.mKeySize);
    l->mKeys.push_back(key);
    l->mMap.emplace(key, static_cast<uint32_t>(found));
    // Only the first kProbe decoded requests are kept; every other one is deleted straight away.
    if (i < kProbe)
      l->mProbes.push_back(m);
    else
      sipMsgDelete(m);
  }
  sL = l;
  return l;
}

// Cycles over the 1,000 probes. Each iteration builds the key from the decoded request and looks
// it up in the table.
void BM_TrsKeyBuildAndPIDLookup(benchmark::State& st) {
  Live* l = sLive();
  if (l == nullptr) {
    st.SkipWithError("live transactions not made");
    return;
  }
  SipTrsEntity* te = l->mEntity->mTrsEntity;
  size_t i = 0;
  for (auto _ : st) {
    SipTrsId id = 0;
    if (te->mFindTrs(l->mProbes[i], &id, uFalse, uFalse) != sipRtn_OK) {
      st.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(id);
    if (++i == l->mProbes.size()) i = 0;
  }
}
BENCHMARK(BM_TrsKeyBuildAndPIDLookup);

void BM_TrsPIDLookupOnly(benchmark::State& st) {
  Live* l = sLive();
  if (l == nullptr) {
    st.SkipWithError("live transactions not made");
    return;
  }
  // Looks up the 10,000 prebuilt keys directly, cycling over all of them, so no key building is
  // timed.
  SipTrsPID* pid = l->mEntity->mTrsEntity->mTrsPID;
  size_t i = 0;
  for (auto _ : st) {
    SipTrsId* stored = nullptr;
    const std::string& k = l->mKeys[i];
    // The key length is narrowed to the xui16 that mFind takes.
    if (pid->mFind(k.data(), static_cast<xui16>(k.size()), &stored) != uTrue) {
      st.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(stored);
    if (++i == l->mKeys.size()) i = 0;
  }
}
BENCHMARK(BM_TrsPIDLookupOnly);

void BM_UnorderedMapLookup(benchmark::State& st) {
  Live* l = sLive();
  if (l == nullptr) {
    st.SkipWithError("live transactions not made");
    return;
  }
  size_t i = 0;
  for (auto _ : st) {
    // The same 10,000 keys, in the same order, looked up in the std::unordered_map.
    auto it = l->mMap.find(l->mKeys[i]);
    if (it == l->mMap.end()) {
      st.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(it->second);
    if (++i == l->mKeys.size()) i = 0;
  }
}
BENCHMARK(BM_UnorderedMapLookup);

// The growing world: one stack sized for 100,000 transactions whose live
// set only grows from one benchmark argument to the next.
struct Grown {
  SipEntity* mEntity = nullptr;
  // The number of requests pushed onto this stack so far. It only rises.
  int mLive = 0;
  std::vector<std::vector<char>> mTexts;  // decoded probes point into them
  std::vector<SipMsgId> mProbes;
  std::vector<std::string> mKeys;  // the probes' keys
  // Filled by walking the transaction table, so it holds every live key, not just the probes'
  // keys.
  std::unordered_map<std::string, SipTrsId> mMap;
};

// The stack with room for 100,000 transactions is made once. Each call pushes new requests until
// mLive reaches live, then rebuilds the probes, their keys and the map for that size. A smaller
// live than already made returns nullptr, since transactions are never removed.
Grown* sGrown(int live) {
  static Grown* sG = nullptr;
  if (sG == nullptr) {
    sG = new Grown;
    sG->mEntity = sMakeStack(100000);
  }
  Grown* g = sG;
  if (g->mEntity == nullptr || g->mLive > live) return nullptr;
  SipTpInfo info = sInfo();
  for (; g->mLive < live; ++g->mLive) {
    // Requests here are numbered from 1000000. For example, the first one has branch
    // z9hG4bKlive1000000.
    std::string s = sInvite(1000000 + g->mLive);
    std::vector<char> push(s.begin(), s.end());
    g_lastTrs = 0;
    if (sipTpPushMsg(g->mEntity, info, push.data(), static_cast<xui32>(push.size())) != sipRtn_OK || g_lastTrs == 0)
      return nullptr;
  }
  SipTrsEntity* te = g->mEntity->mTrsEntity;
  // The probes of the previous size are deleted before this size builds its own.
  for (SipMsgId m : g->mProbes) sipMsgDelete(m);
  g->mProbes.clear();
  g->mTexts.clear();
  g->mKeys.clear();
  // probes = min(kProbe, live).
  const int probes = kProbe < live ? kProbe : live;
  g->mTexts.reserve(static_cast<size_t>(probes));
  for (int j = 0; j < probes; ++j) {
    // Probe j takes request j*live/probes, spreading the probes evenly over the live set. The
    // multiplication is done in long. With live = 10000 and probes = 1000, j = 3 gives request 30,
    // named 1000030; with live = 1000, every request is a probe.
    std::string s = sInvite(1000000 + static_cast<int>(static_cast<long>(j) * live / probes));
    g->mTexts.emplace_back(s.begin(), s.end());
    SipMsgId m = 0;
    SipTrsId found = 0;
    std::vector<char>& t = g->mTexts.back();
    if (sipMsgDecode(&m, t.data(), static_cast<xui32>(t.size())) != sipRtn_OK ||
        te->mFindTrs(m, &found, uFalse, uFalse) != sipRtn_OK)
      return nullptr;
    g->mProbes.push_back(m);
    // The key mFindTrs just built for this probe.
    g->mKeys.emplace_back(reinterpret_cast<const char*>(te->mTrsKey.mKey), te->mTrsKey.mKeySize);
  }
  g->mMap.clear();
  SipTrsPID* pid = te->mTrsPID;
  // mRewind restarts the walk, and mNext then yields each stored id and entry until it stops
  // returning uTrue.
  pid->mRewind();
  SipTrsId* v = nullptr;
  SipTrsPIDEntry* e = nullptr;
  while (pid->mNext(&v, &e) == uTrue) g->mMap.emplace(std::string(e->mKey, e->mKeySize), *v);
  // Every pushed transaction is still live, so the table must hold exactly live keys.
  if (g->mMap.size() != static_cast<size_t>(live)) return nullptr;
  return g;
}

// The same probe cycle as BM_TrsKeyBuildAndPIDLookup, on the grown stack at the size given by the
// argument.
void BM_TrsFind(benchmark::State& st) {
  Grown* g = sGrown(static_cast<int>(st.range(0)));
  if (g == nullptr) {
    st.SkipWithError("live transactions not made");
    return;
  }
  SipTrsEntity* te = g->mEntity->mTrsEntity;
  size_t i = 0;
  for (auto _ : st) {
    SipTrsId id = 0;
    if (te->mFindTrs(g->mProbes[i], &id, uFalse, uFalse) != sipRtn_OK) {
      st.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(id);
    if (++i == g->mProbes.size()) i = 0;
  }
}

void BM_TrsPIDFind(benchmark::State& st) {
  Grown* g = sGrown(static_cast<int>(st.range(0)));
  if (g == nullptr) {
    st.SkipWithError("live transactions not made");
    return;
  }
  SipTrsPID* pid = g->mEntity->mTrsEntity->mTrsPID;
  size_t i = 0;
  for (auto _ : st) {
    SipTrsId* stored = nullptr;
    const std::string& k = g->mKeys[i];
    if (pid->mFind(k.data(), static_cast<xui16>(k.size()), &stored) != uTrue) {
      st.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(stored);
    if (++i == g->mKeys.size()) i = 0;
  }
}

void BM_TrsMapFind(benchmark::State& st) {
  Grown* g = sGrown(static_cast<int>(st.range(0)));
  if (g == nullptr) {
    st.SkipWithError("live transactions not made");
    return;
  }
  size_t i = 0;
  for (auto _ : st) {
    auto it = g->mMap.find(g->mKeys[i]);
    if (it == g->mMap.end()) {
      st.SkipWithError("not found");
      break;
    }
    benchmark::DoNotOptimize(it->second);
    if (++i == g->mKeys.size()) i = 0;
  }
}

// The live set only grows: every benchmark of one size runs before the next
// size is made.
BENCHMARK(BM_TrsFind)->Arg(1000);
BENCHMARK(BM_TrsPIDFind)->Arg(1000);
BENCHMARK(BM_TrsMapFind)->Arg(1000);
BENCHMARK(BM_TrsFind)->Arg(10000);
BENCHMARK(BM_TrsPIDFind)->Arg(10000);
BENCHMARK(BM_TrsMapFind)->Arg(10000);
BENCHMARK(BM_TrsFind)->Arg(60000);
BENCHMARK(BM_TrsPIDFind)->Arg(60000);
BENCHMARK(BM_TrsMapFind)->Arg(60000);

// A separate 64-transaction stack, made once and shared by both cycle benchmarks. A failed build
// returns nullptr and is tried again on the next call.
SipEntity* sCycleStack() {
  static SipEntity* sE = nullptr;
  if (sE == nullptr) sE = sMakeStack(64);
  return sE;
}

// Each iteration pushes the identical REGISTER. sRecv records the new server transaction, a 200 is
// built and sent through the relay function, and sipTermTrs with uTrue ends the transaction before
// the next push.
void BM_RegisterCycle(benchmark::State& st) {
  SipEntity* e = sCycleStack();
  if (e == nullptr) {
    st.SkipWithError("stack not made");
    return;
  }
  std::vector<char> text(kRegister.begin(), kRegister.end());
  SipTpInfo info = sInfo();
  for (auto _ : st) {
    g_lastTrs = 0;
    // A zero g_lastTrs after the push means no server transaction reached the user.
    if (sipTpPushMsg(e, info, text.data(), static_cast<xui32>(text.size())) != sipRtn_OK || g_lastTrs == 0) {
      st.SkipWithError("push failed");
      break;
    }
    SipMsgId rsp = 0;
    if (sipTrsMakeResponse(e, 200, g_lastTrs, &rsp, nullptr) != sipRtn_OK ||
        sipTrsSend(e, g_lastTrs, rsp, nullptr, nullptr, nullptr) != sipRtn_OK ||
        sipTermTrs(e, g_lastTrs, uTrue) != sipRtn_OK) {
      st.SkipWithError("cycle failed");
      break;
    }
  }
}
BENCHMARK(BM_RegisterCycle);

// Decodes, encodes and deletes the REGISTER and its 200 in every iteration. This is the
// message-only cost to set beside BM_RegisterCycle.
void BM_DecodeEncodeRegisterAnd200(benchmark::State& st) {
  if (sCycleStack() == nullptr) {
    st.SkipWithError("stack not made");
    return;
  }
  std::vector<char> reg(kRegister.begin(), kRegister.end());
  std::vector<char> ok(kRegister200.begin(), kRegister200.end());
  // Both encoded messages must fit here; otherwise sipMsgEncode's result marks the run as failed.
  char buf[4096];
  for (auto _ : st) {
    for (std::vector<char>* t : {&reg, &ok}) {
      SipMsgId m = 0;
      xui32 n = 0;
      if (sipMsgDecode(&m, t->data(), static_cast<xui32>(t->size())) != sipRtn_OK ||
          sipMsgEncode(m, buf, sizeof(buf), &n) != sipRtn_OK) {
        st.SkipWithError("decode or encode failed");
        // This break leaves only the inner loop. The outer loop then ends at its next check,
        // because the run is marked skipped.
        break;
      }
      benchmark::DoNotOptimize(n);
      sipMsgDelete(m);
    }
  }
}
BENCHMARK(BM_DecodeEncodeRegisterAnd200);

}  // namespace
