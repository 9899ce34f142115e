// Helpers of the CSCF common library tests: a site (plsm with a topology of
// the test's own, hamgr, the HA client open) that carries blocks GCDH and
// LCDH and the system-parameter segment's key, a builder child that plays
// the configuration-data process through the cdh loader, and the clean-up
// of a reader's segment object.
#ifndef CSCFCOMTESTUTIL_H
#define CSCFCOMTESTUTIL_H

#include <sys/ipc.h>
#include <sys/shm.h>

#include <string>
#include <vector>

#include "CcSysParaShm.h"
#include "CdhLoad.h"
#include "HaTestUtil.h"
#include "ShmTestUtil.h"

namespace cctest {

// This host (1) runs GCDH (block 5), LCDH (6), TORQ (7) and JURV (8); host
// 2 is a peer. Servers 1, 3, 4 stand here, 2 on the peer. `clusters`
// selects the clusters of LCDH here: "one" (cluster 1 = servers 1 and 2),
// "two" (cluster 1 as before and cluster 2 = server 3 alone), "pair"
// (cluster 1 = servers 3 and 4, both here: listed twice).
inline std::string siteTopo(const std::string& clusters, key_t sysParaKey, const std::string& extra = "") {
  std::string t =
      "host 1 @local subsys=1\n"
      "host 2 peer subsys=1\n"
      "subsys 1 CSCF blocks=5,6,7,8\n"
      "block 5 GCDH\n"
      "block 6 LCDH\n"
      "block 7 TORQ\n"
      "block 8 JURV\n"
      "inst 1 5 0\n"
      "inst 1 6 0\n"
      "inst 1 7 0\n"
      "inst 1 8 0\n"
      "inst 2 6 0\n"
      "vserver 1 vs-a 1 subsys=1\n"
      "vserver 2 vs-b 2 subsys=1\n"
      "vserver 3 vs-c 1 subsys=1\n"
      "vserver 4 vs-d 1 subsys=1\n";
  if (clusters == "one") {
    t += "vcluster 1 vc-a type=ACT_STBY vservers=1,2\n";
  } else if (clusters == "two") {
    t += "vcluster 1 vc-a type=ACT_STBY vservers=1,2\n";
    t += "vcluster 2 vc-b type=ACT_STBY vservers=3\n";
  } else {  // "pair"
    t += "vcluster 1 vc-a type=ACT_STBY vservers=3,4\n";
  }
  t += "shmkey CSCF_SYS_PARAM_SHMKEY " + std::to_string(sysParaKey) + "\n";
  return t + extra;
}

// The store lines of the failure-code and overload segments' keys.
inline std::string segKeys(key_t failKey, key_t ovldKey) {
  return "shmkey CSCF_FAIL_CODE_SHMKEY " + std::to_string(failKey) + "\nshmkey CSCF_OVLD " + std::to_string(ovldKey) +
         "\n";
}

// plsm + hamgr + the HA client, with keys of our own for the three
// segments.
class CcSite {
 public:
  CcSite() : mSysKey(mKeys.mNew()), mFailKey(mKeys.mNew()), mOvldKey(mKeys.mNew()) {}
  ~CcSite() { mSite.stop(); }
  bool start(const std::string& clusters, const std::string& extra = "") {
    if (!mSite.start(siteTopo(clusters, mSysKey, segKeys(mFailKey, mOvldKey) + extra))) return false;
    if (!mSite.startHamgr()) return false;
    return haOpen() == haRtn_SUCCESS;
  }
  shmtest::KeyGuard mKeys;
  key_t mSysKey, mFailKey, mOvldKey;
  hatest::Site mSite;
};

// What the builder child reports: its result and where it mapped the user
// area.
struct BuildReport {
  char mOk;
  char* mShmPtr;
};

// Forks a child that builds and fills the segment through the cdh loader,
// runs `after` on it (to damage or hold it), reports on `up` and keeps the
// segment until a byte comes on `down` (or the parent goes), then removes
// it and ends.
template <class After>
pid_t forkBuilder(shmtest::Children* kids, shmtest::Pipe* up, shmtest::Pipe* down, const std::vector<CdhRow>& rows,
                  After after) {
  return kids->mFork([&]() {
    T_SysParaShm* shm = nullptr;
    std::string err;
    BuildReport rep = {0, nullptr};
    if (cdhBuild(true, rows, &shm, &err)) {
      after(shm);
      rep.mOk = 1;
      rep.mShmPtr = shm->shmPtr;
    } else {
      fprintf(stderr, "builder: %s\n", err.c_str());
    }
    up->mSend(&rep, sizeof(rep));
    down->mRecvByte();
    if (shm != nullptr) cdhRemove(shm);
    return rep.mOk == 1 ? 0 : 1;
  });
}

// The same for the failure-code segment.
template <class After>
pid_t forkFailBuilder(shmtest::Children* kids, shmtest::Pipe* up, shmtest::Pipe* down, const std::vector<CdhRow>& rows,
                      After after) {
  return kids->mFork([&]() {
    T_FailCodeShm* shm = nullptr;
    std::string err;
    BuildReport rep = {0, nullptr};
    if (cdhBuildFailCode(true, rows, &shm, &err)) {
      after(shm);
      rep.mOk = 1;
      rep.mShmPtr = shm->shmPtr;
    } else {
      fprintf(stderr, "builder: %s\n", err.c_str());
    }
    up->mSend(&rep, sizeof(rep));
    down->mRecvByte();
    if (shm != nullptr) cdhRemoveFailCode(shm);
    return rep.mOk == 1 ? 0 : 1;
  });
}

// The reader's segment object and its tables go (the segment stays).
inline void dropReader() {
  if (gSysParaShm != nullptr) cdhRemove(gSysParaShm);
  gSysParaShm = nullptr;
  if (gFailCodeShm != nullptr) cdhRemoveFailCode(gFailCodeShm);
  gFailCodeShm = nullptr;
}

// A second mapping of the segment while the reader attaches, so that the
// reader's lands at another address than the builder's.
class Decoy {
 public:
  explicit Decoy(key_t key) {
    const int id = shmget(key, 0, 0);
    if (id >= 0) mAddr = shmat(id, nullptr, 0);
    if (mAddr == reinterpret_cast<void*>(-1)) mAddr = nullptr;
  }
  ~Decoy() {
    if (mAddr != nullptr) shmdt(mAddr);
  }
  char* user() const { return mAddr != nullptr ? static_cast<char*>(mAddr) + 32 : nullptr; }
  void* mAddr = nullptr;
};

}  // namespace cctest

#endif  // CSCFCOMTESTUTIL_H
