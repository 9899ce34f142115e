// The message model against a naive baseline that splits the text into an
// std::unordered_map of header lines:
//   - per message (INVITE, REGISTER, 200): decode, typed reads of the start
//     line, To, From, Via and CSeq, encode, delete;
//   - the baseline: split lines into the map, look the same five headers
//     up, join the map back into text;
//   - create/delete churn with 2,000 live messages.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "SipMsgApi.h"

namespace {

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

const std::string* sText(int i) { return i == 0 ? &kInvite : i == 1 ? &kRegister : &k200; }

void BM_Model(benchmark::State& state) {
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
    sipMsgGetValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
    sipMsgGetValue(id, sipMsgPDU_To, &to, sizeof(to), 0);
    sipMsgGetValue(id, sipMsgPDU_From, &from, sizeof(from), 0);
    sipMsgGetValue(id, sipMsgPDU_Via, &via, sizeof(via), 0);
    sipMsgGetValue(id, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0);
    xui32 len = 0;
    sipMsgEncode(id, out.data(), static_cast<xui32>(out.size()), &len);
    benchmark::DoNotOptimize(len);
    sipMsgDelete(id);
  }
}
BENCHMARK(BM_Model)->Arg(0)->Arg(1)->Arg(2);

void BM_Baseline(benchmark::State& state) {
  const std::string& text = *sText(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<std::string, std::vector<std::string>> hdrs;
    size_t pos = text.find("\r\n");
    std::string start = text.substr(0, pos);
    pos += 2;
    std::vector<std::string> order;
    while (true) {
      size_t end = text.find("\r\n", pos);
      if (end == pos || end == std::string::npos) break;
      size_t colon = text.find(':', pos);
      std::string name = text.substr(pos, colon - pos);
      size_t v = text.find_first_not_of(' ', colon + 1);
      if (hdrs.find(name) == hdrs.end()) order.push_back(name);
      hdrs[name].push_back(text.substr(v, end - v));
      pos = end + 2;
    }
    std::string body = text.substr(pos + 2);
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
  std::vector<SipMsgId> live(2000);
  for (SipMsgId& id : live) sipMsgCreate(&id);
  size_t i = 0;
  for (auto _ : state) {
    sipMsgDelete(live[i]);
    sipMsgCreate(&live[i]);
    i = (i + 1) % live.size();
  }
  for (SipMsgId id : live) sipMsgDelete(id);
}
BENCHMARK(BM_Churn);

}  // namespace

