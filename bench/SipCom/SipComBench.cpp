// The SIP message split (PDU 0) on a 1 KB INVITE, a REGISTER and a 200, and
// the URI rule (PDU 1) decode plus encode, each beside a memchr splitter that
// finds every line end and every header colon of the same bytes: the floor
// that any split must pay to look at the text once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "GenSList.h"
#include "SipMsgParser.h"

namespace {

std::string sInvite() {
  // The SDP is built first, so that Content-Length is computed from its real size.
  std::string sdp =
      "v=0\r\no=alice 2890844526 2890844526 IN IP4 192.0.2.101\r\ns=-\r\n"
      "c=IN IP4 192.0.2.101\r\nt=0 0\r\nm=audio 49172 RTP/AVP 0 8 97\r\n"
      "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:97 AMR/8000\r\n";
  std::string m =
      "INVITE sip:bob@biloxi.example.com;user=phone SIP/2.0\r\n"
      "Via: SIP/2.0/UDP pcscf.example.com:5060;branch=z9hG4bK776asdhds;rport\r\n"
      "Via: SIP/2.0/UDP 192.0.2.101:5060;received=192.0.2.101;branch=z9hG4bKnashds8\r\n"
      "Max-Forwards: 69\r\n"
      "Route: <sip:scscf.example.com;lr>, <sip:orig@scscf2.example.com;lr>\r\n"
      "Record-Route: <sip:pcscf.example.com;lr>\r\n"
      "To: \"Bob\" <sip:bob@biloxi.example.com>\r\n"
      "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
      "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\n"
      "CSeq: 314159 INVITE\r\n"
      "Contact: <sip:alice@192.0.2.101:5060;transport=udp>;+g.3gpp.icsi-ref=\"urn%3Aurn-7\"\r\n"
      "P-Asserted-Identity: <sip:alice@atlanta.example.com>\r\n"
      "P-Charging-Vector: icid-value=1234bc9876e;icid-generated-at=192.0.2.10\r\n"
      "Allow: INVITE, ACK, CANCEL, BYE, PRACK, UPDATE, REFER, NOTIFY, MESSAGE, OPTIONS\r\n"
      "Supported: 100rel, timer, precondition\r\nSession-Expires: 1800\r\n"
      "Content-Type: application/sdp\r\n";
  return m + "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

const std::string kRegister =
    "REGISTER sip:ims.example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP [2001:db8::9]:5060;branch=z9hG4bKnashds7\r\n"
    "Max-Forwards: 70\r\nFrom: <sip:user@ims.example.com>;tag=4fa3\r\n"
    "To: <sip:user@ims.example.com>\r\nCall-ID: apb03a0s09dkjdfglkj49111\r\n"
    "CSeq: 2 REGISTER\r\nContact: <sip:[2001:db8::9]:5060>;expires=600000\r\n"
    "Authorization: Digest username=\"user@ims.example.com\", realm=\"ims.example.com\", "
    "nonce=\"A34Cm+Fva37UYWpGNB34JP\", algorithm=AKAv1-MD5, uri=\"sip:ims.example.com\", "
    "response=\"6629fae49393a05397450978507c4ef1\"\r\n"
    "Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=23456789; spi-s=12345678\r\n"
    "Require: sec-agree\r\nProxy-Require: sec-agree\r\nContent-Length: 0\r\n\r\n";

const std::string kOk =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/UDP pcscf.example.com:5060;branch=z9hG4bK776asdhds\r\n"
    "Via: SIP/2.0/UDP 192.0.2.101:5060;received=192.0.2.101;branch=z9hG4bKnashds8\r\n"
    "Record-Route: <sip:scscf.example.com;lr>, <sip:pcscf.example.com;lr>\r\n"
    "To: \"Bob\" <sip:bob@biloxi.example.com>;tag=a6c85cf\r\n"
    "From: \"Alice\" <sip:alice@atlanta.example.com>;tag=1928301774\r\n"
    "Call-ID: a84b4c76e66710@pc33.atlanta.example.com\r\nCSeq: 314159 INVITE\r\n"
    "Contact: <sip:bob@192.0.2.4>\r\nContent-Length: 0\r\n\r\n";

// This single URI exercises a display name, sips, a password, an IPv6 host, a port, several
// parameters and headers.
const std::string kUri =
    "\"Alice\" <sips:alice:pw@[2001:db8::1]:5061;transport=tcp;user=phone;lr;maddr=10.0.0.1;"
    "x-param=value?subject=hi&priority=urgent>";

// Line and header-colon offsets of a message, found with memchr.
xui32 sMemchrSplit(const std::string& s, xui32* cuts) {
  const char* p = s.data();
  const char* end = p + s.size();
  xui32 n = 0;
  // Each line gives one cut: the offset of its first colon, or of its line end if it has none. On
  // the start line the cut falls on the "sip:" colon. A line "CSeq: ..." at offset 100 gives 104.
  while (p < end) {
    const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* line_end = lf != nullptr ? lf : end;
    const char* colon = static_cast<const char*>(memchr(p, ':', static_cast<size_t>(line_end - p)));
    cuts[n++] = static_cast<xui32>((colon != nullptr ? colon : line_end) - s.data());
    // The scan stops at the end of the text, or after an empty line ("\n" or "\r\n"). The body is
    // therefore never scanned.
    if (lf == nullptr || lf == p || (lf == p + 1 && *p == '\r')) break;
    p = lf + 1;
  }
  return n;
}

class Codec {
 public:
  Codec() : mArena(0x20000) {
    mGlb = apGlbInit(SipMsgParser);
    genSlistInit(mArena.data(), static_cast<xui32>(mArena.size()), 128);
  }
  ~Codec() { apGlbClose(mGlb); }
  ApGlb* mGlb;
  std::vector<char> mArena;
};

void sSplit(benchmark::State& st, const std::string& msg) {
  Codec c;
  std::vector<char> in(msg.begin(), msg.end());
  void* out = nullptr;
  for (auto _ : st) {
    // The arena is emptied every round, so decoded trees do not pile up.
    genSlistClean(c.mArena.data());
    // The length is cast to xui16, so a message must be shorter than 65536 bytes. These messages
    // are about 1 KB.
    Boolean ok = apGlbDecode(c.mGlb, FS_SipMessage_PDU, in.data(), static_cast<xui16>(in.size()),
                             c.mArena.data(), &out);
    benchmark::DoNotOptimize(ok);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * msg.size()));
}

void sMemchr(benchmark::State& st, const std::string& msg) {
  // Each line gives at most one cut and no line is shorter than one byte, so size + 1 slots cannot
  // be exceeded.
  std::vector<xui32> cuts(msg.size() + 1);
  for (auto _ : st) {
    xui32 n = sMemchrSplit(msg, cuts.data());
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(cuts.data());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * msg.size()));
}

void BM_SplitInvite(benchmark::State& st) { sSplit(st, sInvite()); }
void BM_MemchrInvite(benchmark::State& st) { sMemchr(st, sInvite()); }
void BM_SplitRegister(benchmark::State& st) { sSplit(st, kRegister); }
void BM_MemchrRegister(benchmark::State& st) { sMemchr(st, kRegister); }
void BM_Split200(benchmark::State& st) { sSplit(st, kOk); }
void BM_Memchr200(benchmark::State& st) { sMemchr(st, kOk); }

// This benchmark decodes the URI and re-encodes it into a 512-byte buffer, counting throughput in
// URI bytes.
void BM_UriDecodeEncode(benchmark::State& st) {
  Codec c;
  std::vector<char> in(kUri.begin(), kUri.end());
  std::vector<char> enc(512);
  void* out = nullptr;
  for (auto _ : st) {
    genSlistClean(c.mArena.data());
    apGlbDecode(c.mGlb, FS_Uri_PDU, in.data(), static_cast<xui16>(in.size()), c.mArena.data(), &out);
    char* p = enc.data();
    xui16 used = 0;
    apGlbEncode(c.mGlb, FS_Uri_PDU, out, &p, &used, static_cast<xui16>(enc.size()));
    benchmark::DoNotOptimize(used);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kUri.size()));
}
// The URI has no LF, so the split makes one cut, at the "sips:" colon, and stops.
void BM_MemchrUri(benchmark::State& st) { sMemchr(st, kUri); }

// Each codec entry is registered just before its memchr floor on the same text.
BENCHMARK(BM_SplitInvite);
BENCHMARK(BM_MemchrInvite);
BENCHMARK(BM_SplitRegister);
BENCHMARK(BM_MemchrRegister);
BENCHMARK(BM_Split200);
BENCHMARK(BM_Memchr200);
BENCHMARK(BM_UriDecodeEncode);
BENCHMARK(BM_MemchrUri);

}  // namespace
