// Binary search.
#include "acpSearch.h"

// Keeps a half-open window [sLow, sHigh). aCount 0 skips the loop and gives ENOENT with *aResult
// null. With equal keys, any matching element may be returned, not necessarily the first.
acp_rc_t acpSearchBinary(const void* aKey, const void* aBase, acp_size_t aCount,
                         acp_size_t aElementSize, acp_search_compare_t aCompare, void** aResult) {
  const acp_char_t* sBase = static_cast<const acp_char_t*>(aBase);
  acp_size_t sLow = 0;
  acp_size_t sHigh = aCount;
  while (sLow < sHigh) {
    // The midpoint is found without adding the two bounds, so it cannot overflow: low 3 and high 8
    // give 5.
    const acp_size_t sMid = sLow + (sHigh - sLow) / 2;
    const void* sElement = sBase + sMid * aElementSize;
    const acp_sint32_t sOrder = aCompare(aKey, sElement);
    if (sOrder == 0) {
      *aResult = const_cast<void*>(sElement);
      return ACP_RC_SUCCESS;
    }
    if (sOrder < 0) {
      sHigh = sMid;
    } else {
      sLow = sMid + 1;
    }
  }
  *aResult = nullptr;
  return ACP_RC_ENOENT;
}
