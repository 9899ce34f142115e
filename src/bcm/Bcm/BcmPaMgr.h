// The announcement context table: the record of one announcement
// (BcmPaCTX) and its fixed-capacity table in a shared-memory segment of its
// own, one part per served virtual cluster, each element at the uid of the
// call it serves.
//
// The table is one instance of the shared-memory id-table family
// (GenShmUId.h: layout, locks, texts): first uid 1, the process's call
// capacity per cluster, table id -1 in the table info and every part, no
// change notification and no replication. Every instance of the host opens
// the same key: instance 0 creates and formats a segment that does not
// exist, the others (and instance 0 over a segment left by an earlier run,
// whose contexts stay) attach once the format is complete.
//
// World thread only; the parts are shared with the other instances of the
// host and changed under their process-shared mutexes.
#ifndef BCMPAMGR_H
#define BCMPAMGR_H

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "GenShmUId.h"
#include "SipCallTypes.h"
#include "UType.h"

class BcmMain;
class UShmHandler;

// One announcement (the element of the table).
struct BcmPaCTX {
  BcsmCtx mBcsm;  // always BCSM_DIR_originate; the one timer is the routing timer
  BcmRelCauseInd mRelCauseInd;
  union {
    xui32 value;
    struct {
      xui32 mIsTrc : 1;
      xui32 mReserved : 31;
    };
  } mFlags;
  BcmBcsmId mCallID;  // the served call
  SipCallId mIvrLeg;  // the media-server leg; 0 while none
  AS_TRC_CALL_ID mTrcJobs;
  B_failCode mFC;
};

static_assert(std::is_trivially_copyable<BcmPaCTX>::value && offsetof(BcmPaCTX, mRelCauseInd) == 24 &&
                  offsetof(BcmPaCTX, mFlags) == 48 && offsetof(BcmPaCTX, mCallID) == 56 &&
                  offsetof(BcmPaCTX, mIvrLeg) == 64 && offsetof(BcmPaCTX, mTrcJobs) == 72 &&
                  offsetof(BcmPaCTX, mFC) == 88 && sizeof(BcmPaCTX) == 96,
              "BcmPaCTX layout");

// The announcement context table: one instance of the shared-memory id
// table family over BcmPaCTX (texts labelled "name2(BcmPaMgr,_2_)"), first
// uid 1, the process's call capacity per cluster, table id -1, no
// notification, locked by the process-shared mutex of each cluster part.
struct BcmPaMgr_Name {
  static constexpr const char* sInst = "BcmPaMgr";
  static constexpr const char* sElem = "BcmPaCTX";
};
class BcmPaMgr : public GenShmUId<BcmPaCTX, BcmPaMgr_Name> {
 public:
  BcmPaMgr(char* shmAddr, key_t semKey) : GenShmUId<BcmPaCTX, BcmPaMgr_Name>(shmAddr, semKey) {}
};
typedef GenShmUIdVC<BcmPaCTX, BcmPaMgr_Name> BcmPaMgr_2_;
typedef GenShmUIdEle<BcmPaCTX, BcmPaMgr_Name> BcmPaMgr_2_Ele;

// The segment handler bcmPaInit opened (kept open for the life of the
// process); NULL before.
extern UShmHandler* g_bcmPaShm;

// Wait limit of a process that attaches to a table another instance
// formats: 0 keeps the segment handler's own count (60 one-second waits);
// any other value replaces it. Read by bcmPaInit only.
extern xui32 g_bcmPaShmMaxRetryCnt;

// Opens the segment of "CSCF_BCM_PA_CONTEXT_SHMKEY" sized for the frame's
// clusters and call capacity, makes the table object (BcmMain::mPaMgr) and
// formats the table (creating process) or waits for the creator's format
// and attaches (any other). uFalse with a MIN line (logged as bcmPaInit's)
// when the handler cannot be made or opened, the format fails, the wait
// runs out or the attachment is refused; mPaMgr may then already be set.
Boolean bcmPaMgrOpen(BcmMain* f);

#endif  // BCMPAMGR_H
