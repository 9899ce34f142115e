// Typed header access through the conversion layer, each beside the grammar
// work it adds to, in the same run:
//   - a typed read (decode the raw value, convert the tree into the flat
//     record) of a Via and of a From, and of the two values every message
//     is read for (its start line and its CSeq), against the decode alone;
//   - a typed write (lay the record over the tree of the old value, encode
//     it) of the same values, against the encode alone.
// The write restores the arena head before each round, so every round
// merges into the same old tree with the same free space.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApGlb.h"
#include "GenSList.h"
#include "SipMsgCnvt.h"

namespace {

const std::string kVia =
    "SIP/2.0/UDP pcscf.example.com:5060;branch=z9hG4bK776asdhds;received=192.0.2.101;rport=5062";
const std::string kFrom = "\"Alice\" <sip:alice@atlanta.example.com;user=phone>;tag=1928301774";

struct Kind {
  SipMsgPDU mKind;
  xui16 mPdu;
  const std::string* mText;
};
const Kind kViaKind = {sipMsgPDU_Via, FS_ViaValue_PDU, &kVia};
const Kind kFromKind = {sipMsgPDU_From, FS_FromTo_PDU, &kFrom};
const std::string kReqLine = "INVITE sip:bob@biloxi.example.com;user=phone SIP/2.0";
const std::string kCSeq = "314159 INVITE";
const Kind kReqLineKind = {sipMsgPDU_StartLine, FS_StartLineValue_PDU, &kReqLine};
const Kind kCSeqKind = {sipMsgPDU_CSeq, FS_CSeqValue_PDU, &kCSeq};

class Codec {
 public:
  explicit Codec(const Kind& k) : mKind(k), mArena(0x20000), mIn(k.mText->begin(), k.mText->end()) {
    mGlb = apGlbInit(SipMsgParser);
    genSlistInit(mArena.data(), static_cast<xui32>(mArena.size()), 128);
  }
  ~Codec() { apGlbClose(mGlb); }
  void* mDecode() {
    genSlistClean(mArena.data());
    void* out = nullptr;
    apGlbDecode(mGlb, mKind.mPdu, mIn.data(), static_cast<xui16>(mIn.size()), mArena.data(), &out);
    return out;
  }
  xui16 mEncode(void* tree) {
    char* p = mEnc;
    xui16 used = 0;
    apGlbEncode(mGlb, mKind.mPdu, tree, &p, &used, sizeof(mEnc));
    return used;
  }
  const Kind& mKind;
  ApGlb* mGlb;
  std::vector<char> mArena;
  std::vector<char> mIn;
  char mEnc[1024];
};

void sDecode(benchmark::State& st, const Kind& k) {
  Codec c(k);
  for (auto _ : st) benchmark::DoNotOptimize(c.mDecode());
}

void sTypedRead(benchmark::State& st, const Kind& k) {
  Codec c(k);
  alignas(8) char rec[1024];
  xui32 size = sipMsgUtilValueSize(k.mKind);
  for (auto _ : st) {
    SipRtn rc = sipMsgFS_Value2SipValue(k.mKind, c.mDecode(), rec, size);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(rec);
  }
}

void sEncode(benchmark::State& st, const Kind& k) {
  Codec c(k);
  void* tree = c.mDecode();
  for (auto _ : st) benchmark::DoNotOptimize(c.mEncode(tree));
}

void sTypedWrite(benchmark::State& st, const Kind& k) {
  Codec c(k);
  alignas(8) char rec[1024];
  xui32 size = sipMsgUtilValueSize(k.mKind);
  void* tree = c.mDecode();
  sipMsgFS_Value2SipValue(k.mKind, tree, rec, size);
  std::vector<char> head(genSlistGetHdrSize(c.mArena.data()));
  memcpy(head.data(), c.mArena.data(), head.size());
  for (auto _ : st) {
    memcpy(c.mArena.data(), head.data(), head.size());
    void* t = tree;
    SipRtn rc = sipMsgSipValue2FS_Value(k.mKind, rec, size, c.mArena.data(), &t);
    benchmark::DoNotOptimize(rc);
    benchmark::DoNotOptimize(c.mEncode(t));
  }
}

void BM_ViaDecode(benchmark::State& st) { sDecode(st, kViaKind); }
void BM_ViaTypedRead(benchmark::State& st) { sTypedRead(st, kViaKind); }
void BM_FromDecode(benchmark::State& st) { sDecode(st, kFromKind); }
void BM_FromTypedRead(benchmark::State& st) { sTypedRead(st, kFromKind); }
void BM_StartLineDecode(benchmark::State& st) { sDecode(st, kReqLineKind); }
void BM_StartLineTypedRead(benchmark::State& st) { sTypedRead(st, kReqLineKind); }
void BM_CSeqDecode(benchmark::State& st) { sDecode(st, kCSeqKind); }
void BM_CSeqTypedRead(benchmark::State& st) { sTypedRead(st, kCSeqKind); }
void BM_ViaEncode(benchmark::State& st) { sEncode(st, kViaKind); }
void BM_ViaTypedWrite(benchmark::State& st) { sTypedWrite(st, kViaKind); }
void BM_FromEncode(benchmark::State& st) { sEncode(st, kFromKind); }
void BM_FromTypedWrite(benchmark::State& st) { sTypedWrite(st, kFromKind); }

BENCHMARK(BM_ViaDecode);
BENCHMARK(BM_ViaTypedRead);
BENCHMARK(BM_FromDecode);
BENCHMARK(BM_FromTypedRead);
BENCHMARK(BM_StartLineDecode);
BENCHMARK(BM_StartLineTypedRead);
BENCHMARK(BM_CSeqDecode);
BENCHMARK(BM_CSeqTypedRead);
BENCHMARK(BM_ViaEncode);
BENCHMARK(BM_ViaTypedWrite);
BENCHMARK(BM_FromEncode);
BENCHMARK(BM_FromTypedWrite);

}  // namespace
