// The message model against a naive baseline that splits the text into an
// std::unordered_map of header lines:
//   - per message (INVITE, REGISTER, 200): decode, typed reads of the start
//     line, To, From, Via and CSeq, encode, delete;
//   - the baseline: split lines into the map, look the same five headers
//     up, join the map back into text;
//   - create/delete churn with 2,000 live messages;
//   - a 1.3 KB IMS INVITE with SDP (the codec corpus's ims_invite.sip):
//     decode, typed read of every kind present at every index, raw read of
//     every value of the other headers, encode, delete; beside it a memchr
//     scan of the same text for every CRLF, the floor of looking at it once.
//     The counter ArenaBytes is the message arena's use after the reads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "GenSList.h"
#include "SipMsgApi.h"

namespace {

// Content-Length is 4 to match the body "v=0\n".
const std::string kInvite =
    "INVITE sip:bob@biloxi.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.example.com:5060;branch=z9hG4bK776asdhds\r\n"
    "Max-Forwards: 70\r\n"
    "To: Bob <sip:bob@biloxi.example.com>\r\n"
    "From: Alice <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Contact: <sip:alice@pc33.atlanta.example.com>\r\n"
    "Supported: 100rel, timer\r\n"
    "Content-Type: application/sdp\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\n";
const std::string kRegister =
    "REGISTER sip:ims.example.net SIP/2.0\r\n"
    "Via: SIP/2.0/UDP ue.example.net:5060;branch=z9hG4bKreg1\r\n"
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
const std::string k200 =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP pc33.atlanta.example.com:5060;branch=z9hG4bK776asdhds\r\n"
    "Record-Route: <sip:p1.example.com;lr>, <sip:p2.example.com;lr>\r\n"
    "To: Bob <sip:bob@biloxi.example.com>;tag=a6c85cf\r\n"
    "From: Alice <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\n"
    "CSeq: 314159 INVITE\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

// Argument 0 selects the INVITE, 1 the REGISTER, and any other value the 200.
const std::string* sText(int i) { return i == 0 ? &kInvite : i == 1 ? &kRegister : &k200; }

void BM_Model(benchmark::State& state) {
  // The text is copied because sipMsgDecode takes a writable char pointer.
  std::string text = *sText(static_cast<int>(state.range(0)));
  std::vector<char> out(8192);
  SipStartLineValue sl;
  SipToValue to;
  SipFromValue from;
  SipViaValue via;
  SipCSeqValue cseq;
  for (auto _ : state) {
    SipMsgId id = 0;
    if (sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())) != sipRtn_OK) state.SkipWithError("decode");
    // Each typed read takes index 0, which is the first value of its header.
    sipMsgGetValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
    sipMsgGetValue(id, sipMsgPDU_To, &to, sizeof(to), 0);
    sipMsgGetValue(id, sipMsgPDU_From, &from, sizeof(from), 0);
    sipMsgGetValue(id, sipMsgPDU_Via, &via, sizeof(via), 0);
    sipMsgGetValue(id, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0);
    xui32 len = 0;
    sipMsgEncode(id, out.data(), static_cast<xui32>(out.size()), &len);
    benchmark::DoNotOptimize(len);
    // The message is deleted every round, so the number of live messages does not grow.
    sipMsgDelete(id);
  }
}
BENCHMARK(BM_Model)->Arg(0)->Arg(1)->Arg(2);

void BM_Baseline(benchmark::State& state) {
  const std::string& text = *sText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<std::string, std::vector<std::string>> hdrs;
    // The start line is everything up to the first CRLF.
    size_t pos = text.find("\r\n");
    std::string start = text.substr(0, pos);
    pos += 2;
    std::vector<std::string> order;
    while (true) {
      size_t end = text.find("\r\n", pos);
      // An empty line (end == pos) ends the headers.
      if (end == pos || end == std::string::npos) break;
      // The name is the text before the first colon from pos, and the value starts after any
      // spaces. "CSeq: 314159 INVITE" gives "CSeq" and "314159 INVITE".
      size_t colon = text.find(':', pos);
      std::string name = text.substr(pos, colon - pos);
      size_t v = text.find_first_not_of(' ', colon + 1);
      // order records each name at its first appearance, so the join keeps the header order and
      // groups repeats, such as two Via lines, under their first position.
      if (hdrs.find(name) == hdrs.end()) order.push_back(name);
      hdrs[name].push_back(text.substr(v, end - v));
      pos = end + 2;
    }
    // At this point pos sits on the empty line, so +2 skips its CRLF to reach the body.
    std::string body = text.substr(pos + 2);
    // Four lookups are made, because the start line is already split off.
    for (const char* n : {"To", "From", "Via", "CSeq"}) benchmark::DoNotOptimize(hdrs[n]);
    std::string enc = start + "\r\n";
    for (const std::string& n : order)
      for (const std::string& v : hdrs[n]) enc += n + ": " + v + "\r\n";
    enc += "\r\n" + body;
    benchmark::DoNotOptimize(enc);
  }
}
BENCHMARK(BM_Baseline)->Arg(0)->Arg(1)->Arg(2);

void BM_Churn(benchmark::State& state) {
  // Two thousand messages stay live. Each round deletes one and recreates it, walking the vector
  // round-robin, so the live count never changes.
  std::vector<SipMsgId> live(2000);
  for (SipMsgId& id : live) sipMsgCreate(&id);
  size_t i = 0;
  for (auto _ : state) {
    sipMsgDelete(live[i]);
    sipMsgCreate(&live[i]);
    i = (i + 1) % live.size();
  }
  // The 2,000 messages are deleted after the loop, outside the timing.
  for (SipMsgId id : live) sipMsgDelete(id);
}
BENCHMARK(BM_Churn);

const std::string& sImsInvite() {
  // The file is read once and cached. A missing file yields an empty string, which
  // BM_ImsInviteFull skips on.
  static const std::string sText = [] {
    std::ifstream f(std::string(SIPCOM_DATA_DIR) + "/ims_invite.sip", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }();
  return sText;
}

// Headers of the IMS INVITE that no kind covers, read raw.
const char* const kImsRaw[] = {"Max-Forwards",      "P-Asserted-Identity", "P-Access-Network-Info", "Supported",
                               "Require",           "Security-Verify",     "P-Charging-Vector"};

// Kinds present in the IMS INVITE with their value counts.
struct ImsKind {
  SipMsgPDU mPdu;
  xui32 mCount;
};
// These counts must match the file, since a read past the last index fails and marks the run with
// "typed read".
const ImsKind kImsKinds[] = {{sipMsgPDU_StartLine, 1}, {sipMsgPDU_To, 1},         {sipMsgPDU_From, 1},
                             {sipMsgPDU_Via, 2},       {sipMsgPDU_CSeq, 1},       {sipMsgPDU_CallId, 1},
                             {sipMsgPDU_Contact, 1},   {sipMsgPDU_Route, 2},      {sipMsgPDU_ContLength, 1},
                             {sipMsgPDU_ContType, 1}};

void BM_ImsInviteFull(benchmark::State& state) {
  std::string text = sImsInvite();
  if (text.empty()) {
    state.SkipWithError("ims_invite.sip not read");
    return;
  }
  std::vector<char> out(8192);
  // A single 64 KB buffer serves every kind, and each read passes that kind's own record size.
  std::vector<char> rec(65536);
  xui32 arena = 0;
  for (auto _ : state) {
    SipMsgId id = 0;
    if (sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())) != sipRtn_OK) {
      state.SkipWithError("decode");
      break;
    }
    for (const ImsKind& k : kImsKinds)
      for (xui32 i = 0; i < k.mCount; ++i)
        if (sipMsgGetValue(id, k.mPdu, rec.data(), sipMsgUtilValueSize(k.mPdu), i) != sipRtn_OK)
          state.SkipWithError("typed read");
    for (const char* h : kImsRaw) {
      xui32 n = 0;
      // The count is read first, then every index of that header.
      sipMsgGetHdrValueCount(id, h, &n);
      for (xui32 i = 0; i < n; ++i) {
        SipMsgHdrValue v = {};
        if (sipMsgGetHdrValue(id, h, &v, i) != sipRtn_OK) state.SkipWithError("raw read");
        benchmark::DoNotOptimize(v.mValue);
      }
    }
    SipMsgBody body = {};
    sipMsgGetBody(id, &body);
    benchmark::DoNotOptimize(body.mValue);
    SipMsg* m = nullptr;
    // Arena use is read after the reads and before the encode, through the factory's message. The
    // last round's value is what gets reported.
    if (SipMsgFactory::sGetInstance()->mFindMsg(id, &m) == sipRtn_OK) arena = genSlistGetUsedSize(m->mSList);
    xui32 len = 0;
    if (sipMsgEncode(id, out.data(), static_cast<xui32>(out.size()), &len) != sipRtn_OK)
      state.SkipWithError("encode");
    benchmark::DoNotOptimize(len);
    sipMsgDelete(id);
  }
  state.counters["ArenaBytes"] = arena;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImsInviteFull);

void BM_MemchrImsInvite(benchmark::State& state) {
  const std::string& text = sImsInvite();
  std::vector<xui32> cuts(text.size() + 1);
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    xui32 n = 0;
    while (p < end) {
      // Only a CR followed by LF is recorded. A lone CR is passed by moving one byte past it.
      const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
      if (cr == nullptr) break;
      // A CRLF at offset 40 records 40.
      if (cr + 1 < end && cr[1] == '\n') cuts[n++] = static_cast<xui32>(cr - text.data());
      p = cr + 1;
    }
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(cuts.data());
  }
  // With an empty file the loop finds nothing, but throughput is still counted per text byte.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrImsInvite);

}  // namespace

