// Helpers of the call-trace tests: the agent's singleton made the way set-up
// leaves it (without the IPC part), removed again with the object; trace
// jobs and call conditions.
#ifndef ATRCTESTUTIL_H
#define ATRCTESTUTIL_H

#include <cstdio>
#include <cstring>

#include "ATrcEntity.h"

namespace trctest {

class Agent {
 public:
  explicit Agent(int num = 80000, uint8_t blkId = 0, uint8_t hostId = 0, xi32 trcIndex = 0) {
    g_aTrcEntity = new ATrcEntity;
    g_aTrcEntity->mInit(num);
    g_aTrcEntity->mBlkId = blkId;
    g_aTrcEntity->mHostId = hostId;
    g_aTrcEntity->mTrcIndex = trcIndex;
    g_trcIsSetup = uTrue;
  }
  ~Agent() {
    delete g_aTrcEntity;
    g_aTrcEntity = nullptr;
    g_trcIsSetup = uFalse;
  }
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;
  ATrcEntity& operator*() const { return *g_aTrcEntity; }
  ATrcEntity* operator->() const { return g_aTrcEntity; }
};

// A job record: job id (as sent), party prefix, protocol bits, jobIdx value.
inline ATrcData job(xui32 jobId, const char* pttId, xi32 protocol, xi32 jobIdx) {
  ATrcData d;
  memset(&d, 0, sizeof(d));
  d.mIdx = jobId;
  d.mData.jobIdx = jobIdx;
  d.mData.method = METHOD_COUNT;
  d.mData.value = 10;
  snprintf(d.mData.pttId, sizeof(d.mData.pttId), "%s", pttId);
  d.mData.protocol = protocol;
  return d;
}

inline AS_TRC_COND cond(const char* pttId, xi32 protocol) {
  AS_TRC_COND c;
  memset(&c, 0, sizeof(c));
  snprintf(c.pttId, sizeof(c.pttId), "%s", pttId);
  c.protocol = protocol;
  return c;
}

}  // namespace trctest

#endif  // ATRCTESTUTIL_H
