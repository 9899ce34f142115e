// The body fill of the call's flow-port authorization request against a
// bare fill of the same fields: a memset of the body and bounded copies to
// the same offsets, written here. A call with three 2 KB SDPs and every
// optional text set.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "BcmEvt.h"
#include "TorqQmIf.h"

namespace {

// Builds one zeroed call context with every text field set that the fill reads, so both benchmarks
// copy the same data. The memset makes every unset field an empty string and NUL-pads every fixed
// array.
std::unique_ptr<BcmPCallCTX_> richCall() {
  std::unique_ptr<BcmPCallCTX_> c(new BcmPCallCTX_());
  memset(c.get(), 0, sizeof(*c));
  c->mBcsm.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 1, 9, 1700000000);
  c->mBcsm.mBcsmDir = BCSM_DIR_originate;
  const std::string sdp(2048, 's');
  // Each SDP is 2048 copies of 's' with no terminator written here. The copies in bare are bounded
  // by strnlen against the field's size, so they stop at 2048 or at the field's end.
  memcpy(c->mLocalSdp, sdp.data(), sdp.size());
  memcpy(c->mRemoteSdp, sdp.data(), sdp.size());
  memcpy(c->mAnswerSdp, sdp.data(), sdp.size());
  c->mFlags.mIsPrecondition = 1;
  c->mFlags.mReqPrecondition = 1;
  c->mFlags.mFlowHeader = 1;
  c->mFlags.mIsTrc = 1;
  // snprintf with "%s" cuts a text that is too long at the field size minus one and still writes a
  // terminator, so no text runs past its field.
  snprintf(c->mICID, sizeof(c->mICID), "%s", "icid-0123456789abcdef");
  snprintf(c->mAssertedUser, sizeof(c->mAssertedUser), "%s", "sip:+821012345678@ims.example.com");
  snprintf(c->mRxSessId, sizeof(c->mRxSessId), "%s", "qmim0;1234567890");
  snprintf(c->mIndAscUri, sizeof(c->mIndAscUri), "%s", "http://qmim.example.com/notify/1234567890");
  snprintf(c->mPPreferredSVC, sizeof(c->mPPreferredSVC), "%s", "urn:urn-7:3gpp-service.ims.icsi.mmtel");
  snprintf(c->mResoursePriority, sizeof(c->mResoursePriority), "%s", "wps.1");
  snprintf(c->mPAccessNetworkInfo, sizeof(c->mPAccessNetworkInfo), "%s", "3GPP-E-UTRAN-FDD;utran-cell-id-3gpp=4500");
  snprintf(c->mPPreferredId, sizeof(c->mPPreferredId), "%s", "sip:+821012345678@ims.example.com");
  snprintf(c->mCallerPAssertId, sizeof(c->mCallerPAssertId), "%s", "sip:+821012345678@ims.example.com");
  snprintf(c->mCalleePAssertId, sizeof(c->mCalleePAssertId), "%s", "sip:+821087654321@ims.example.com");
  snprintf(c->mReqURI, sizeof(c->mReqURI), "%s", "sip:+821087654321@ims.example.com;user=phone");
  c->mLoLocalAudioPort = 4000;
  c->mLoRmtAudioPort = 5000;
  return c;
}

// Fills the request body into one struct that is allocated once and reused, so the loop times only
// the fill. ClobberMemory makes the stores count as observed, so the fill can't be dropped.
void BM_QmRqAuthFill(benchmark::State& st) {
  std::unique_ptr<BcmPCallCTX_> c = richCall();
  std::unique_ptr<CSCF_rqSbiAuthStruct> b(new CSCF_rqSbiAuthStruct());
  for (auto _ : st) {
    benchmark::DoNotOptimize(torqQmFillRqSbiAuth(b.get(), c.get(), "10.0.0.1", "10.9.9.9", 1, uFalse, uTrue));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_QmRqAuthFill);

// Copies at most width - 1 bytes of a text bounded by srcWidth to offset off. A 2048-byte SDP into
// a 4096 slot copies 2048 bytes; a 100-byte text into a 64 slot copies 63. No terminator is
// written, so the slot's last byte stays as the memset left it.
void bare(unsigned char* b, size_t off, size_t width, const char* src, size_t srcWidth) {
  size_t n = strnlen(src, srcWidth);
  if (n > width - 1) n = width - 1;
  memcpy(b + off, src, n);
}

void BM_BareRqAuthFill(benchmark::State& st) {
  std::unique_ptr<BcmPCallCTX_> c = richCall();
  // Allocated once outside the loop. The last slot, 13524 + 64 = 13588 bytes, ends within the
  // 14536.
  std::unique_ptr<unsigned char[]> b(new unsigned char[14536]);
  for (auto _ : st) {
    unsigned char* p = b.get();
    // Zeroing the whole body each round is what gives every text copied by bare its terminator.
    memset(p, 0, 14536);
    // The 8-byte context id goes to offset 0 as raw bytes, not as text.
    memcpy(p, &c->mBcsm.mCtxId, 8);
    bare(p, 16, 64, "10.0.0.1", 64);
    bare(p, 92, 4096, c->mLocalSdp, sizeof(c->mLocalSdp));
    bare(p, 4188, 64, "10.9.9.9", 64);
    bare(p, 4264, 4096, c->mRemoteSdp, sizeof(c->mRemoteSdp));
    bare(p, 8360, 4096, c->mAnswerSdp, sizeof(c->mAnswerSdp));
    bare(p, 12460, 64, c->mICID, sizeof(c->mICID));
    bare(p, 12528, 64, c->mAssertedUser, sizeof(c->mAssertedUser));
    bare(p, 12600, 128, c->mRxSessId, sizeof(c->mRxSessId));
    bare(p, 12792, 64, c->mPPreferredSVC, sizeof(c->mPPreferredSVC));
    bare(p, 12856, 64, c->mResoursePriority, sizeof(c->mResoursePriority));
    bare(p, 12920, 256, c->mIndAscUri, sizeof(c->mIndAscUri));
    bare(p, 13176, 64, c->mPPreferredId, sizeof(c->mPPreferredId));
    bare(p, 13240, 64, c->mCallerPAssertId, sizeof(c->mCallerPAssertId));
    bare(p, 13304, 64, c->mCalleePAssertId, sizeof(c->mCalleePAssertId));
    bare(p, 13368, 128, c->mReqURI, sizeof(c->mReqURI));
    // mTrcJobs is copied as 16 raw bytes, not through the bounded text copy.
    memcpy(p + 13504, &c->mTrcJobs, 16);
    bare(p, 13524, 64, c->mPAccessNetworkInfo, sizeof(c->mPAccessNetworkInfo));
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareRqAuthFill);

}  // namespace
