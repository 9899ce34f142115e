// The local form of a global number by the home numbering plans.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipMsg.h"
#include "CcSysParaShm.h"

namespace {

const char* const kSrc = "BcmSipMsgLocalNum";

// Plans are read from index 1 up to this one; the segment's rows end below
// it, so a lookup there gives no row.
constexpr xui32 kLastPlanIdx = 10;

}  // namespace

Boolean bcmSipMsgLocalNum(const CscfURI* pPUID, char* buff, xui32 buffLen) {
  static const char* const kFn = "bcmSipMsgLocalNum";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, pPUID, "pPUID") != uTrue || bcmChkNull(kSrc, buff, "buff") != uTrue) {
    return uFalse;
  }
  CscfURI num;
  snprintf(num, sizeof(num), "%.*s", static_cast<int>(strnlen(*pPUID, sizeof(*pPUID))), *pPUID);
  BCM_LOG(L_MIN, kSrc, "<%s> GlobalNum(%s)", kFn, num);
  for (xui32 idx = 1; idx <= kLastPlanIdx; ++idx) {
    const R_CSCF_NUM_PLAN* plan = cscfDHGetNumPlan(idx);
    if (plan == nullptr) break;
    if (plan->C_REQURI_NUM_TYPE != numPlanType_localNum) continue;
    char prefix[sizeof(plan->C_COUNTRY_CODE) + 2];
    snprintf(prefix, sizeof(prefix), "+%.*s",
             static_cast<int>(strnlen(plan->C_COUNTRY_CODE, sizeof(plan->C_COUNTRY_CODE))),
             plan->C_COUNTRY_CODE);
    const char* at = strstr(num, prefix);
    if (at == nullptr) continue;
    char toll[sizeof(plan->C_TOLL_ACCESS_CODE) + 1];
    snprintf(toll, sizeof(toll), "%.*s",
             static_cast<int>(strnlen(plan->C_TOLL_ACCESS_CODE, sizeof(plan->C_TOLL_ACCESS_CODE))),
             plan->C_TOLL_ACCESS_CODE);
    int n = snprintf(buff, buffLen, "%.*s%s%s", static_cast<int>(at - num), num, toll,
                     at + strlen(prefix));
    if (n < 0 || static_cast<xui32>(n) >= buffLen) {
      // A number cut short would route elsewhere: no local form then.
      BCM_LOG(L_MIN, kSrc, "<%s> LocalNum of %d characters does not fit buffLen(%u)", kFn, n,
              buffLen);
      if (buffLen > 0) buff[0] = '\0';
      return uFalse;
    }
    BCM_LOG(L_MIN, kSrc, "<%s> GlobalNum(%s) LocalNum(%s) (%s->%s)", kFn, num, buff, prefix, toll);
    BCM_END(kSrc, kFn);
    return uTrue;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> No Match Data(%s)", kFn, num);
  return uFalse;
}
