// An IMS header value through the header grammar as the header getters run
// it: the first input byte picks the PDU (its value modulo 8), the rest is
// the raw header value. A decoded tree is encoded and printed in value
// notation, once with room to spare and once into a buffer one byte short
// of the text, where both must fail cleanly.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ApGlb.h"
#include "BcmSipAbnf.h"
#include "BcmSipHdrCom.h"
#include "FuzzTargets.h"
#include "GenSList.h"

namespace {

constexpr xui16 kPduCount = 8;

struct Ctx {
  ApGlb* mGlb = apGlbInit(BcmSipAbnf);
  std::vector<char> mArena = std::vector<char>(BCM_SLIST_LEN);
};

void sEncodeAndTrace(ApGlb* g, xui16 pdu, void* tree) {
  static char big[0xFFFF];
  char* p = big;
  xui16 used = 0;
  if (apGlbEncode(g, pdu, tree, &p, &used, sizeof(big)) == uTrue && used > 0) {
    std::unique_ptr<char[]> tight(new char[used]);
    char* t = tight.get();
    xui16 u2 = 0;
    if (apGlbEncode(g, pdu, tree, &t, &u2, used) == uTrue) abort();  // the text and its NUL cannot fit
  }
  if (apGlbTrace(g, pdu, tree, big, sizeof(big), uTrue) == uTrue) {
    const size_t n = strlen(big);
    if (n > 0) {
      std::unique_ptr<char[]> tight(new char[n]);
      if (apGlbTrace(g, pdu, tree, tight.get(), static_cast<xui16>(n), uTrue) == uTrue)
        abort();  // the same print and its NUL cannot fit one byte less
    }
  }
}

}  // namespace

int fuzzOne_bcm_abnf(const uint8_t* data, size_t size) {
  if (size == 0 || size - 1 > 0xFFFF) return 0;
  static Ctx* sCtx = new Ctx();
  if (sCtx->mGlb == nullptr || genSlistInit(sCtx->mArena.data(), BCM_SLIST_LEN, 0) != uTrue) abort();
  const xui16 pdu = static_cast<xui16>(data[0] % kPduCount);
  const xui16 len = static_cast<xui16>(size - 1);
  // The value in a block of exactly its length; the grammar never needs a NUL.
  std::unique_ptr<char[]> value(new char[len > 0 ? len : 1]);
  memcpy(value.get(), data + 1, len);
  void* out = nullptr;
  if (apGlbDecode(sCtx->mGlb, pdu, value.get(), len, sCtx->mArena.data(), &out) == uTrue && out != nullptr)
    sEncodeAndTrace(sCtx->mGlb, pdu, out);
  return 0;
}
