// Helpers of the call-trace tests: the agent's singleton made the way set-up
// leaves it (without the IPC part), removed again with the object; trace
// jobs and call conditions; the stand-in VASK library's record file.
#ifndef ATRCTESTUTIL_H
#define ATRCTESTUTIL_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ATrcEntity.h"
#include "VaskRecord.h"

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

// The stand-in library's record file (VASK_RECORD_FILE) for the life of the
// object.
class VaskFile {
 public:
  VaskFile() {
    char path[] = "/tmp/vaskrecXXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    mPath = path;
    setenv("VASK_RECORD_FILE", mPath.c_str(), 1);
  }
  ~VaskFile() {
    unsetenv("VASK_RECORD_FILE");
    unlink(mPath.c_str());
  }
  VaskFile(const VaskFile&) = delete;
  VaskFile& operator=(const VaskFile&) = delete;
  std::vector<vask::Record> records() const { return vask::readRecords(mPath); }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

}  // namespace trctest

#endif  // ATRCTESTUTIL_H
