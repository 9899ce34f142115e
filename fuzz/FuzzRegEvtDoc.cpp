// A reginfo document as a NOTIFY of the registration event package carries
// it, through GetRegEvt into a contact list shorter than some documents'
// contact count (the cut-off is part of the road).
#include <cstring>
#include <memory>

#include "FuzzTargets.h"
#include "RegEvtApi.h"

int fuzzOne_regevt_doc(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x40000) return 0;
  constexpr xi32 kMax = 4;
  static RegEvtContact* sList = new RegEvtContact[kMax];
  // The body in a block of exactly its size, without terminator.
  std::unique_ptr<xc8[]> body(new xc8[size]);
  memcpy(body.get(), data, size);
  xi32 count = 0;
  (void)GetRegEvt(body.get(), static_cast<xi32>(size), sList, &count, kMax);
  return 0;
}
