// The configuration segment manager: open in the three access modes, layout
// build and stamp check, close, and the typed access to every record kind.
#include "CfgSHMMng.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "GenErr.h"
#include "UShm.h"

// Library-level lines go to the LIBNCFG category; CFG_APPLOG sends a few open and flag messages to
// the APP category instead.
#define CFG_LOG(lev, ...) ULOG(lev, LIBNCFG, "CfgSHMMng", __VA_ARGS__)
#define CFG_APPLOG(lev, ...) ULOG(lev, APP, "CfgSHMMng", __VA_ARGS__)

namespace {

// Open flag of the manager, tested by every accessor and mGetLibInfo. It is
// the manager's own flag; the client keeps a separate one.
Boolean gIsOpen = uFalse;
// Keys of the creating/application modes and of the tool mode.
key_t gPlsmKey = CFGSHM_PLSM_KEY;
// mOpenSHM reads both keys at open time, so sSetShmKeys must be called before an open to take
// effect.
key_t gToolKey = CFGSHM_TOOL_KEY;
// Key of the segment of the current mode.
key_t gShmKey = CFGSHM_PLSM_KEY;
// uTrue while this process holds a segment id in sShmID (a System V id may
// be 0, so the id alone cannot tell).
Boolean gHaveSeg = uFalse;

// This build stamp is copied into the segment by the creating process and printed beside the
// segment's stamp when an application attaches.
const char gBuildTime[] = __DATE__ " " __TIME__;

constexpr const char* NOT_INITED = "[%s]cfg manager is not inited!!!";
constexpr const char* NULL_PTR = "[ERR][%s]PTR IS NULL!! (ptr addr: %8p)";
constexpr const char* EMPTY_NAME = "[ERR][%s]INPUT STRING IS INVAILD (null or len is 0)";
constexpr const char* BAD_IDX = "[ERR][%s]INVAILD IDX: %d (MAX: %d)";

// Length of a stored text, bounded by its field.
inline size_t fieldLen(const char* field, size_t size) { return strnlen(field, size); }

// uTrue when the stored text (bounded by its field) equals `name` exactly.
bool nameEq(const char* field, size_t size, const char* name) {
  // The stored length stops at the field's size, so an unterminated field is never read past its
  // end.
  size_t n = fieldLen(field, size);
  // The name is scanned up to one byte past the field. A name longer than the field then gets a
  // larger length and fails, instead of matching on a prefix; "abcd" against a stored "abc" gives
  // 4 != 3.
  size_t ln = strnlen(name, size + 1);
  return ln == n && memcmp(field, name, n) == 0;
}

// Copies slot `slot` of a list into *out; uFalse (reason in errorData) when
// the slot is outside the list or free.
template <typename L, typename T>
bool readSlot(L* list, xui32 slot, T* out) {
  // The record is copied out of shared memory, so later changes to the slot do not alter the
  // caller's copy.
  T* p = nullptr;
  if (list == nullptr) {
    genErrSet("list is not built");
    return false;
  }
  // When mFind does not return uTrue, the slot is outside the list or free, and nothing is copied.
  if (list->mFind(slot, &p, nullptr) != uTrue) return false;
  memcpy(static_cast<void*>(out), p, sizeof(T));
  return true;
}

// Upper bound of a walk: the list's high-water mark, never past its capacity.
template <typename L>
xui32 walkEnd(L* list) {
  // A list that was never placed yields an empty walk.
  if (list == nullptr) return 0;
  // The walk takes the smaller of the high-water mark and the capacity. A head claiming mMaxEleId
  // 300 on a list of 256 walks only 256 slots.
  return list->mMaxEleId < list->mMaxEleNum ? list->mMaxEleId : list->mMaxEleNum;
}

// First used slot from `from` on whose record satisfies `match`; copies it
// into *out. Free slots are skipped (their text stays in errorData).
template <typename L, typename T, typename M>
bool walkFind(L* list, xui32 from, T* out, M match, xui32* slotOut = nullptr) {
  xui32 end = walkEnd(list);
  // The scan is linear from `from`, and the first match wins. Where two records share a key, the
  // lower slot is always the one returned.
  for (xui32 i = from; i < end; ++i) {
    T* p = nullptr;
    if (list->mFind(i, &p, nullptr) != uTrue) continue;
    if (match(*p)) {
      memcpy(static_cast<void*>(out), p, sizeof(T));
      if (slotOut != nullptr) *slotOut = i;
      return true;
    }
  }
  return false;
}

// There is no null check: callers reach this only after the open flag is set, which happens only
// once every list has been placed.
template <typename L>
void listCounters(L* list, xui32* maxEleId, xui32* holdNum) {
  if (maxEleId != nullptr) *maxEleId = list->mMaxEleId;
  if (holdNum != nullptr) *holdNum = list->mHoldNum;
}

// Checks that a list head attached from another process has the geometry this
// library computes for it, so that no access can leave the list's area.
template <typename L>
bool headMatches(L* list, xui32 capacity) {
  // Checks capacity, record size, the array starting right after the head, and the objects after 8
  // bytes of array per element. For capacity 10, mObjOffset must be sHeadSize + 80.
  return list->mMaxEleNum == capacity && list->mSizeOfGenBase == sizeof(typename L::Ele::ObjType) &&
         list->mArrayOffset == static_cast<xi64>(L::sHeadSize) &&
         list->mObjOffset == static_cast<xi64>(L::sHeadSize + 8ULL * capacity);
}

}  // namespace

// The process's one manager, built before main and closed by its destructor
// at normal exit.
CfgSHMMng gShmMng;

// ---------------------------------------------------------------------------
// Module functions.

void* plsmGetNextShmPage(void* base, size_t bytes) {
  // Without a base there is no address to advance from.
  if (base == nullptr) {
    CFG_LOG(L_CRIT, "[ERR][%s]basePtr is null!!!", "plsmGetNextShmPage");
    return nullptr;
  }
  // Adding 1024 and masking down gives the first 1 KiB boundary strictly past base + bytes. Base
  // 0x1000 with 0x300 bytes gives 0x1400; with 0x400 bytes it gives 0x1800, so the gap is 1 to
  // 1024 bytes.
  uintptr_t a = reinterpret_cast<uintptr_t>(base) + bytes + 1024;
  return reinterpret_cast<void*>(a & ~static_cast<uintptr_t>(1023));
}

// The pointer is to a static text that stays valid for the whole process.
const char* cfgShmLibBuildTime() { return gBuildTime; }

void CfgSHMMng::sSetShmKeys(key_t plsmKey, key_t toolKey) {
  gPlsmKey = plsmKey;
  gToolKey = toolKey;
  // The current key returns to the creating/application key until the next open picks the mode's
  // key.
  gShmKey = plsmKey;
}

key_t CfgSHMMng::sGetShmKey() { return gShmKey; }

// ---------------------------------------------------------------------------
// Construction, open, build, close.

CfgSHMMng::CfgSHMMng()
    : sShmID(0),
      sIsShmOpen(uFalse),
      sShmMode(CFGDA_UNKOWN_MODE),
      sBSPtr(nullptr),
      sLibInfo(nullptr),
      mPlsmInfo(nullptr),
      sDefBFP(),
      mBIList(nullptr),
      mBIIList(nullptr),
      mBFPList(nullptr),
      mSIList(nullptr),
      mHIList(nullptr),
      mVCList(nullptr),
      mVSList(nullptr),
      mShmKeyList(nullptr),
      mSemKeyList(nullptr),
      mBSList(nullptr),
      mVCIPList(nullptr),
      mLSList(nullptr),
      mSPList(nullptr) {
  // The manager starts closed, so every accessor refuses until mOpenSHM succeeds.
  gIsOpen = uFalse;
  mSetDefBFP();
}

CfgSHMMng::~CfgSHMMng() {
  // In the creating and tool modes, closing also deletes the segment, so a normal exit of that
  // process removes it.
  if (sIsShmOpen == uTrue) mCloseSHM();
}

void CfgSHMMng::mSetDefBFP() {
  // Zeroing first leaves every field not set below at 0; the record's id stays 0.
  memset(&sDefBFP, 0, sizeof(sDefBFP));
  sDefBFP.mID = 0;
  sDefBFP.mAct = BFP_SWITCH_OVER;
  sDefBFP.mStby = BFP_SYSTEM_DOWN;
  sDefBFP.mActAlone = BFP_SYSTEM_RESTART;
  sDefBFP.mStbyAlone = BFP_SYSTEM_DOWN;
}

// The size is the compile-time CFGSHM_DATA_SIZE, not a sum of the lists. mBuildCfgShm checks that
// the placed layout spans exactly this much.
Boolean CfgSHMMng::mCalcCfgSize(size_t* size) {
  if (size == nullptr) {
    CFG_LOG(L_CRIT, NULL_PTR, __func__, static_cast<void*>(size));
    return uFalse;
  }
  *size = static_cast<size_t>(CFGSHM_DATA_SIZE);
  CFG_LOG(L_CRIT, "[SETUP][%s]SHM CALC SIZE: 0x%08x", __func__, static_cast<unsigned>(*size));
  return uTrue;
}

Boolean CfgSHMMng::mSetLibInfo() {
  size_t size = 0;
  if (mCalcCfgSize(&size) != uTrue) return uFalse;
  // These writes go into the shared segment; only the creating mode runs this.
  sLibInfo->mVersion = CFGSHM_LIB_VERSION;
  // The version text is copied with its terminator.
  memcpy(sLibInfo->mVersionStr, CFGSHM_LIB_VERSION_STR, strlen(CFGSHM_LIB_VERSION_STR) + 1);
  memcpy(sLibInfo->mCrtTimeStr, gBuildTime, sizeof(gBuildTime));
  // The data size is written last: an application that sees it sees a
  // completely formatted and stamped segment.
  __atomic_store_n(&sLibInfo->mRSize, static_cast<xui32>(size), __ATOMIC_RELEASE);
  CFG_LOG(L_CRIT, "[SETUP][%s]SCFG LIB VERSION: %s", __func__, CFGSHM_LIB_VERSION_STR);
  CFG_LOG(L_CRIT, "[SETUP][%s]SCFG LIB DATA SIZE: 0x%08x", __func__, static_cast<unsigned>(size));
  CFG_LOG(L_CRIT, "[SETUP][%s]SCFG LIB CREATED DATE: %s", __func__, gBuildTime);
  return uTrue;
}

Boolean CfgSHMMng::mIsRightScfgLib() {
  size_t own = 0;
  if (mCalcCfgSize(&own) != uTrue) return uFalse;
  // The acquire load pairs with the release store in mSetLibInfo, so the version and time read
  // below are the ones stored before the size.
  xui32 segSize = __atomic_load_n(&sLibInfo->mRSize, __ATOMIC_ACQUIRE);
  const char* segVer = sLibInfo->mVersionStr;
  const char* segTime = sLibInfo->mCrtTimeStr;
  // Both lengths are bounded by the field, so a damaged or unterminated stamp is printed only up
  // to its field.
  int verLen = static_cast<int>(fieldLen(segVer, SCFG_NAME_LEN));
  int timeLen = static_cast<int>(fieldLen(segTime, SCFG_NAME_LEN));
  // Only the data size decides acceptance. A segment of another size is refused, and both sides'
  // stamps are logged for comparison.
  if (static_cast<xui64>(segSize) != static_cast<xui64>(own)) {
    CFG_LOG(L_CRIT, "[ERR][%s][DIFF DATA SIZE][PLSM SCFG DATA SIZE: 0x%08x][APP SCFG DATA SIZE: 0x%08x]", __func__,
            segSize, static_cast<unsigned>(own));
    CFG_LOG(L_CRIT, "[ERR][%s][PLSM SCFG VERSION: %.*s][APP SCFG VERSION: %s]", __func__, verLen, segVer,
            CFGSHM_LIB_VERSION_STR);
    CFG_LOG(L_CRIT, "[ERR][%s][PLSM SCFG CREATE TIME: %.*s][APP SCFG CREATE TIME: %s]", __func__, timeLen, segTime,
            gBuildTime);
    return uFalse;
  }
  CFG_LOG(L_CRIT, "[SETUP][%s][SCFG LIB VERIOSN OK]", __func__);
  CFG_LOG(L_CRIT, "[SETUP][%s][PLSM SCFG VERSION: %.*s][APP SCFG VERSION: %s]", __func__, verLen, segVer,
          CFGSHM_LIB_VERSION_STR);
  CFG_LOG(L_CRIT, "[SETUP][%s][PLSM SCFG CREATE TIME: %.*s][APP SCFG CREATE TIME: %s]", __func__, timeLen, segTime,
          gBuildTime);
  // A different version number with the same data size is only warned about; the segment is still
  // accepted.
  if (sLibInfo->mVersion != CFGSHM_LIB_VERSION) {
    CFG_LOG(L_CRIT, "[SETUP][%s][WARN][DIFF VERISON][PLSM VERSION: %.*s][SCFG VERSION: %s]", __func__, verLen,
            segVer, CFGSHM_LIB_VERSION_STR);
    CFG_LOG(L_CRIT, "[SETUP][%s][PLSM SCFG CREATE TIME: %.*s][APP SCFG CREATE TIME: %s]", __func__, timeLen,
            segTime, gBuildTime);
  }
  return uTrue;
}

namespace {
// Places one list after `prev` (an item of `prevBytes` bytes) and, in the
// creating modes, formats it with its mutex. NULL on failure (logged).
template <typename L>
L* placeList(CFGDA_ACCESS_MODE mode, void* prev, size_t prevBytes, xui32 capacity, L** slot) {
  // The list goes on the first 1 KiB boundary after the previous item. Every mode runs the same
  // placement, so every process computes the same addresses inside the segment.
  L* list = static_cast<L*>(plsmGetNextShmPage(prev, prevBytes));
  *slot = list;
  // This is the byte span of a list of this capacity. The next call of this helper receives it as
  // prevBytes to place the following list.
  xui64 required = L::mGetRequiredSize(capacity);
  CFG_LOG(L_DEB2, "[DUMP][%s]PTR: %p SIZE: 0x%08x", "mBuildCfgShm", static_cast<void*>(list),
          static_cast<unsigned>(required));
  // Only the creating and tool modes format the list. Applications use the heads already in the
  // segment, which mCheckLists then verifies.
  if (mode == CFGDA_PLSM_MODE || mode == CFGDA_TOOL_MODE) {
    if (list->mInit(required, capacity, static_cast<xui32>(gShmKey), nullptr) != uTrue) {
      CFG_LOG(L_CRIT, "[ERR][%s]fail to init shm array!!", "mBuildCfgShm");
      return nullptr;
    }
  }
  return list;
}
}  // namespace

Boolean CfgSHMMng::mBuildCfgShm(void* base) {
  // mOpenSHM sets sShmMode before calling here; placeList reads the mode to decide whether to
  // format.
  if (sShmMode == CFGDA_UNKOWN_MODE) {
    CFG_LOG(L_CRIT, "[ERR][%s]NOT SUPPORTED MODE (%d)", __func__, 0);
    return uFalse;
  }
  CFG_LOG(L_CRIT, "[SETUP][%s]SCFG SHM START ADDR: %p", __func__, base);
  CFG_LOG(L_CRIT, "[SETUP][%s]TOTAL ALLOCATED SHM SIZE: 0x%08x", __func__, static_cast<unsigned>(CFGSHM_SIZE));
  // The library stamp sits at the very start of the segment.
  sLibInfo = static_cast<LibInfo*>(base);
  // In the creating modes the segment was just zeroed, so this line shows an empty version and
  // size 0.
  CFG_LOG(L_DEB2, "[DUMP][%s]PLSM LIB VER: %.*s SIZE: 0x%08x", __func__,
          static_cast<int>(fieldLen(sLibInfo->mVersionStr, SCFG_NAME_LEN)), sLibInfo->mVersionStr,
          sLibInfo->mRSize);
  // The platform manager's flags take the first 1 KiB boundary after the stamp.
  mPlsmInfo = static_cast<PlsmInfo*>(plsmGetNextShmPage(base, sizeof(LibInfo)));

  CFGDA_ACCESS_MODE m = sShmMode;
  // Lists are chained in a fixed order: host, shm key, sem key, subsystem, block, BFP, BII,
  // cluster, cluster IP, link set, parameters, server, block status. Reordering or resizing any of
  // them moves every later list for all processes.
  if (placeList(m, mPlsmInfo, sizeof(PlsmInfo), CFGSHM_HOST_NUM, &mHIList) == nullptr) return uFalse;
  if (placeList(m, mHIList, HostInfoList::mGetRequiredSize(CFGSHM_HOST_NUM), CFGSHM_SHMKEY_NUM, &mShmKeyList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mShmKeyList, ShmKeyList::mGetRequiredSize(CFGSHM_SHMKEY_NUM), CFGSHM_SEMKEY_NUM,
                &mSemKeyList) == nullptr)
    return uFalse;
  if (placeList(m, mSemKeyList, SemKeyList::mGetRequiredSize(CFGSHM_SEMKEY_NUM), CFGSHM_SUBSYS_NUM, &mSIList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mSIList, SubsysInfoList::mGetRequiredSize(CFGSHM_SUBSYS_NUM), CFGSHM_BLK_NUM, &mBIList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mBIList, BlkInfoList::mGetRequiredSize(CFGSHM_BLK_NUM), CFGSHM_BFP_NUM, &mBFPList) == nullptr)
    return uFalse;
  if (placeList(m, mBFPList, BFPList::mGetRequiredSize(CFGSHM_BFP_NUM), CFGSHM_BII_NUM, &mBIIList) == nullptr)
    return uFalse;
  if (placeList(m, mBIIList, BIIList::mGetRequiredSize(CFGSHM_BII_NUM), CFGSHM_VCLUS_NUM, &mVCList) == nullptr)
    return uFalse;
  if (placeList(m, mVCList, VClusInfoList::mGetRequiredSize(CFGSHM_VCLUS_NUM), CFGSHM_VCLUSIP_NUM, &mVCIPList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mVCIPList, VClusIPList::mGetRequiredSize(CFGSHM_VCLUSIP_NUM), CFGSHM_LINKSET_NUM, &mLSList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mLSList, LinkSetList::mGetRequiredSize(CFGSHM_LINKSET_NUM), CFGSHM_SYSPARAM_NUM, &mSPList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mSPList, SysParamShmHash::mGetRequiredSize(CFGSHM_SYSPARAM_NUM), CFGSHM_VSERV_NUM, &mVSList) ==
      nullptr)
    return uFalse;
  if (placeList(m, mVSList, VServInfoList::mGetRequiredSize(CFGSHM_VSERV_NUM), CFGSHM_BLKSTS_NUM, &mBSList) ==
      nullptr)
    return uFalse;

  // The expected total comes from the same constant the stamp carries.
  size_t calc = 0;
  if (mCalcCfgSize(&calc) != uTrue) {
    CFG_LOG(L_CRIT, "[ERR][%s]fail mCalcCfgSize", __func__);
    return uFalse;
  }
  char* end = static_cast<char*>(plsmGetNextShmPage(mBSList, BlkStsList::mGetRequiredSize(CFGSHM_BLKSTS_NUM)));
  // The span used runs from the base to the boundary after the last list, the block-status list.
  size_t used = static_cast<size_t>(end - static_cast<char*>(base));
  // Any difference between that span and CFGSHM_DATA_SIZE fails the build, so a changed capacity
  // must come with a matching data size.
  if (used != calc) {
    CFG_APPLOG(L_CRIT, "<%s> : UsedLen(%u) != CalcLen(%u)", __func__, static_cast<unsigned>(used),
               static_cast<unsigned>(calc));
    return uFalse;
  }
  return uTrue;
}

// An attached segment whose data size matches may still carry list heads that
// do not describe this layout (overwritten memory); such a segment is refused
// before any list is used.
Boolean CfgSHMMng::mCheckLists() {
  struct Check {
    const char* name;
    bool ok;
  } checks[] = {
      {"HostInfoList", headMatches(mHIList, CFGSHM_HOST_NUM)},
      {"ShmKeyList", headMatches(mShmKeyList, CFGSHM_SHMKEY_NUM)},
      {"SemKeyList", headMatches(mSemKeyList, CFGSHM_SEMKEY_NUM)},
      {"SubsysInfoList", headMatches(mSIList, CFGSHM_SUBSYS_NUM)},
      {"BlkInfoList", headMatches(mBIList, CFGSHM_BLK_NUM)},
      {"BFPList", headMatches(mBFPList, CFGSHM_BFP_NUM)},
      {"BIIList", headMatches(mBIIList, CFGSHM_BII_NUM)},
      {"VClusInfoList", headMatches(mVCList, CFGSHM_VCLUS_NUM)},
      {"VClusIPList", headMatches(mVCIPList, CFGSHM_VCLUSIP_NUM)},
      {"LinkSetList", headMatches(mLSList, CFGSHM_LINKSET_NUM)},
      {"SysParamShmHash", headMatches(mSPList, CFGSHM_SYSPARAM_NUM)},
      {"VServInfoList", headMatches(mVSList, CFGSHM_VSERV_NUM)},
      {"BlkStsList", headMatches(mBSList, CFGSHM_BLKSTS_NUM)},
  };
  // The first mismatched list is named in the log and the segment is refused; later lists are not
  // reported.
  for (const Check& c : checks) {
    if (!c.ok) {
      CFG_LOG(L_CRIT, "[ERR][%s]list head of %s does not match this layout", "mOpenSHM", c.name);
      return uFalse;
    }
  }
  return uTrue;
}

// Close of the mode being opened, after a failed step of mOpenSHM.
void CfgSHMMng::mFailCleanup() {
  // In the creating and tool modes this detaches and deletes the segment just made; in application
  // mode it only detaches.
  mCloseSHM();
  sShmMode = CFGDA_UNKOWN_MODE;
  sIsShmOpen = uFalse;
  sShmID = 0;
}

Boolean CfgSHMMng::mOpenSHM(CFGDA_ACCESS_MODE mode) {
  // Any other mode is refused before any state changes.
  if (mode != CFGDA_PLSM_MODE && mode != CFGDA_APP_MODE && mode != CFGDA_TOOL_MODE) {
    CFG_LOG(L_CRIT, "[ERR][%s]invailed scfg access mode (%d)", __func__, static_cast<int>(mode));
    return uFalse;
  }
  // A second open in any mode reports success and keeps the first mode. An application-mode
  // manager asked for PLSM mode stays in application mode.
  if (sShmMode != CFGDA_UNKOWN_MODE) {
    CFG_APPLOG(L_MIN, "mOpenSHM : already opened shared memory(%p) mode(%u)", static_cast<void*>(this),
               static_cast<unsigned>(sShmMode));
    return uTrue;
  }
  CFG_LOG(L_CRIT, "[SETUP][%s]START OPEN SHM WITH MODE %d", __func__, static_cast<int>(mode));
  // The mode is set before the build, which reads it to choose between formatting and attaching.
  sShmMode = mode;
  gHaveSeg = uFalse;

  if (mode == CFGDA_PLSM_MODE) {
    gShmKey = gPlsmKey;
    // In PLSM mode a failed create ends the open; the tool mode below goes on to attach.
    int id = uShmCreate(gShmKey, CFGSHM_SIZE);
    if (id < 0) {
      CFG_LOG(L_CRIT, "[ERR][%s]cfg uShmCreate() fail\n", __func__);
      sShmMode = CFGDA_UNKOWN_MODE;
      sIsShmOpen = uFalse;
      sShmID = 0;
      return uFalse;
    }
    sShmID = id;
    gHaveSeg = uTrue;
    CFG_LOG(L_CRIT, "[SETUP][%s]OK CFGDA_PLSM_MODE SHM CREATRE: id (%d)", __func__, id);
  } else if (mode == CFGDA_TOOL_MODE) {
    gShmKey = gToolKey;
    int id = uShmCreate(gShmKey, CFGSHM_SIZE);
    // In tool mode a failed create is only logged; the attach that follows may still find a
    // segment under the tool key.
    if (id < 0) {
      CFG_LOG(L_CRIT, "[ERR][%s]cfg uShmCreate() fail\n", __func__);
    } else {
      sShmID = id;
      gHaveSeg = uTrue;
      CFG_LOG(L_CRIT, "[SETUP][%s]OK CFGDA_TOOL_MODE SHM CREATRE: id (%d)", __func__, id);
    }
  } else {
    // Applications never create; they attach to the creating process's key.
    gShmKey = gPlsmKey;
  }

  void* addr = nullptr;
  // The id returned by the attach replaces any id from the create. Close deletes by this id.
  int id = uShmAttach(gShmKey, CFGSHM_SIZE, &addr);
  if (id < 0 || addr == nullptr) {
    CFG_LOG(L_CRIT, "[ERR][%s]fail uShmAttach() \n", __func__);
    mFailCleanup();
    return uFalse;
  }
  sShmID = id;
  // From here on, a close in the creating modes deletes the segment.
  gHaveSeg = uTrue;
  // The creating modes clear the whole segment before formatting. mRSize therefore reads 0 until
  // mSetLibInfo stamps it, so an application attaching in between is refused.
  if (mode == CFGDA_PLSM_MODE || mode == CFGDA_TOOL_MODE) memset(addr, 0, CFGSHM_SIZE);
  sBSPtr = addr;

  if (mBuildCfgShm(addr) != uTrue) {
    CFG_LOG(L_CRIT, "[ERR][%s]FAIL BUILD SHM MEMORY !!!!", __func__);
    mFailCleanup();
    return uFalse;
  }
  CFG_LOG(L_CRIT, "[SETUP][%s]OK BUILD SHM LAYOUT", __func__);

  // Only PLSM mode stamps the segment; the tool mode never writes a stamp. Application mode checks
  // the stamp first and then the list heads. The return value of mSetLibInfo is not checked.
  if (mode == CFGDA_PLSM_MODE) {
    mSetLibInfo();
  } else if (mode == CFGDA_APP_MODE) {
    if (mIsRightScfgLib() != uTrue) {
      CFG_LOG(L_CRIT, "[ERR][%s]This Scfg Lib is not supported version(%s) by the running PLSM!!!!", __func__,
              CFGSHM_LIB_VERSION_STR);
      mFailCleanup();
      return uFalse;
    }
    if (mCheckLists() != uTrue) {
      mFailCleanup();
      return uFalse;
    }
  }

  CFG_LOG(L_CRIT, "[SETUP][%s]Success Open Cfg Shm Manager", __func__);
  // The default fault procedure is restored on every successful open.
  mSetDefBFP();
  sIsShmOpen = uTrue;
  // The open flag is set last, so no accessor runs on a partly built layout.
  gIsOpen = uTrue;
  return uTrue;
}

Boolean CfgSHMMng::mCloseSHM() {
  Boolean rtn = uTrue;
  // The creating modes detach before deleting, so the process keeps no mapping of a segment marked
  // for removal.
  if (sShmMode == CFGDA_PLSM_MODE || sShmMode == CFGDA_TOOL_MODE) {
    // The mapping goes with the segment: a process that closes keeps no view
    // of a segment it has marked for removal.
    if (sBSPtr != nullptr && uShmClose(sBSPtr) < 0) rtn = uFalse;
    // Deletion is attempted only when this process obtained a segment id, since an id of 0 is
    // valid.
    if (gHaveSeg == uTrue && uShmDelete(sShmID) < 0) {
      CFG_LOG(L_CRIT, "[ERR][%s]cfg uShmDelete() fail\n", __func__);
      rtn = uFalse;
    }
    CFG_LOG(L_CRIT, "[SETUP][%s]DELETE SHM MEMORY !!!!!!!!!!!!!!", __func__);
  } else if (sShmMode == CFGDA_APP_MODE) {
    // An application only detaches; the segment stays for the creating process.
    if (sBSPtr != nullptr && uShmClose(sBSPtr) < 0) {
      CFG_LOG(L_CRIT, "cfg uShmClose() fail\n");
      rtn = uFalse;
    }
    CFG_LOG(L_CRIT, "[SETUP][%s]CLOSE SHM MEMORY !!!!!!!!!!!!!!", __func__);
  } else {
    // Closing a manager that is not open is logged and reported as a failure, but the fields below
    // are still reset.
    CFG_LOG(L_CRIT, "[ERR][%s]invailed scfg access mode (%d)", __func__, static_cast<int>(sShmMode));
    rtn = uFalse;
  }
  // Every field is reset whatever happened above, so a later mOpenSHM starts from the closed
  // state.
  sShmMode = CFGDA_UNKOWN_MODE;
  sIsShmOpen = uFalse;
  sShmID = 0;
  sBSPtr = nullptr;
  gHaveSeg = uFalse;
  gIsOpen = uFalse;
  return rtn;
}

Boolean CfgSHMMng::mGetLibInfo(LibInfo* libInfo) {
  // This checks the module's open flag rather than sIsShmOpen.
  if (gIsOpen != uTrue) {
    CFG_LOG(L_MIN, NOT_INITED, __func__);
    return uFalse;
  }
  if (libInfo == nullptr) {
    CFG_LOG(L_CRIT, NULL_PTR, __func__, static_cast<void*>(libInfo));
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s]LIB VER: %.*s, DATA SIZE: 0x%08X (%d)", __func__,
          static_cast<int>(fieldLen(sLibInfo->mVersionStr, SCFG_NAME_LEN)), sLibInfo->mVersionStr,
          sLibInfo->mRSize, static_cast<int>(sLibInfo->mRSize));
  CFG_LOG(L_DEB2, "[DUMP][%s]LIB CREATED TIME: %.*s", __func__,
          static_cast<int>(fieldLen(sLibInfo->mCrtTimeStr, SCFG_NAME_LEN)), sLibInfo->mCrtTimeStr);
  // The whole stamp is copied, including the data size the creating process wrote.
  memcpy(libInfo, sLibInfo, sizeof(LibInfo));
  return uTrue;
}

// ---------------------------------------------------------------------------
// Typed access.

#define CFG_OPEN_CHECK()                    \
  do {                                      \
    if (gIsOpen != uTrue) {                 \
      CFG_LOG(L_MIN, NOT_INITED, __func__); \
      return uFalse;                        \
    }                                       \
  } while (0)

// A null pointer is logged with its value and the method returns uFalse.
#define CFG_PTR_CHECK(p)                                                \
  do {                                                                  \
    if ((p) == nullptr) {                                               \
      CFG_LOG(L_CRIT, NULL_PTR, __func__, static_cast<const void*>(p)); \
      return uFalse;                                                    \
    }                                                                   \
  } while (0)

// A null or empty name is refused, so an empty text never goes on to a name search.
#define CFG_NAME_CHECK(n)                       \
  do {                                          \
    if ((n) == nullptr || (n)[0] == '\0') {     \
      CFG_LOG(L_CRIT, EMPTY_NAME, __func__);    \
      return uFalse;                            \
    }                                           \
  } while (0)

// The comparison is unsigned, so a negative value becomes huge and is refused: -1 turns into
// 0xFFFFFFFF, which is never below the maximum.
#define CFG_IDX_CHECK(v, max)                                               \
  do {                                                                      \
    if (static_cast<xui32>(v) >= static_cast<xui32>(max)) {                 \
      CFG_LOG(L_CRIT, BAD_IDX, __func__, static_cast<int>(v), static_cast<int>(max)); \
      return uFalse;                                                        \
    }                                                                       \
  } while (0)

// This is the list's high-water mark as its head holds it; it is not bounded by capacity here.
Boolean CfgSHMMng::mGetMaxEleID(CFGSHM_DATA_TYPE type, xui32* maxEleID) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(maxEleID);
  xui32 v = 0;
  switch (type) {
    case CFGSHM_BLK_INFO: listCounters(mBIList, &v, nullptr); break;
    case CFGSHM_BII: listCounters(mBIIList, &v, nullptr); break;
    case CFGSHM_BFP: listCounters(mBFPList, &v, nullptr); break;
    case CFGSHM_SUB_INFO: listCounters(mSIList, &v, nullptr); break;
    case CFGSHM_HOST_INFO: listCounters(mHIList, &v, nullptr); break;
    case CFGSHM_SHMKEY_INFO: listCounters(mShmKeyList, &v, nullptr); break;
    case CFGSHM_SEMKEY_INFO: listCounters(mSemKeyList, &v, nullptr); break;
    case CFGSHM_VCLUST_INFO: listCounters(mVCList, &v, nullptr); break;
    case CFGSHM_VSERV_INFO: listCounters(mVSList, &v, nullptr); break;
    case CFGSHM_VCLUTIP: listCounters(mVCIPList, &v, nullptr); break;
    case CFGSHM_LINKSET: listCounters(mLSList, &v, nullptr); break;
    case CFGSHM_SYSPARAM: listCounters(mSPList, &v, nullptr); break;
    case CFGSHM_BLK_STS: listCounters(mBSList, &v, nullptr); break;
    default:
      CFG_LOG(L_WARN, "[WARN][%s]UNKOWN DATA TYPE: %d", __func__, static_cast<int>(type));
      return uFalse;
  }
  *maxEleID = v;
  CFG_LOG(L_DEB2, "[DUMP][%s]TYPE: %d, maxEleID: %d", __func__, static_cast<int>(type), static_cast<int>(v));
  return uTrue;
}

// This is the count of records held, as kept by the list's head.
Boolean CfgSHMMng::mGetMaxHoldNum(CFGSHM_DATA_TYPE type, xui32* holdNum) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(holdNum);
  xui32 v = 0;
  switch (type) {
    case CFGSHM_BLK_INFO: listCounters(mBIList, nullptr, &v); break;
    case CFGSHM_BII: listCounters(mBIIList, nullptr, &v); break;
    case CFGSHM_BFP: listCounters(mBFPList, nullptr, &v); break;
    case CFGSHM_SUB_INFO: listCounters(mSIList, nullptr, &v); break;
    case CFGSHM_HOST_INFO: listCounters(mHIList, nullptr, &v); break;
    case CFGSHM_SHMKEY_INFO: listCounters(mShmKeyList, nullptr, &v); break;
    case CFGSHM_SEMKEY_INFO: listCounters(mSemKeyList, nullptr, &v); break;
    case CFGSHM_VCLUST_INFO: listCounters(mVCList, nullptr, &v); break;
    case CFGSHM_VSERV_INFO: listCounters(mVSList, nullptr, &v); break;
    case CFGSHM_VCLUTIP: listCounters(mVCIPList, nullptr, &v); break;
    case CFGSHM_LINKSET: listCounters(mLSList, nullptr, &v); break;
    case CFGSHM_SYSPARAM: listCounters(mSPList, nullptr, &v); break;
    case CFGSHM_BLK_STS: listCounters(mBSList, nullptr, &v); break;
    default:
      CFG_LOG(L_WARN, "[WARN][%s]UNKOWN DATA TYPE: %d", __func__, static_cast<int>(type));
      return uFalse;
  }
  *holdNum = v;
  CFG_LOG(L_DEB2, "[DUMP][%s]TYPE: %d, holdNum: %d", __func__, static_cast<int>(type), static_cast<int>(v));
  return uTrue;
}

// ---- stores: slot = id ----

#define CFG_SET_BY_ID(list, rec, id, forced, label)                                                       \
  do {                                                                                                    \
    if ((list)->mISet(&(rec), static_cast<xui32>(id), nullptr, (forced)) == nullptr) {                    \
      CFG_LOG(L_WARN, "[WARN][%s]>> %s", __func__, errorData.string);                                     \
      CFG_LOG(L_WARN, "[WARN][%s][FAIL][ID %d(0x%08x) " label " SET]", __func__, static_cast<int>(id),    \
              static_cast<unsigned>(id));                                                                 \
      return uFalse;                                                                                      \
    }                                                                                                     \
    CFG_LOG(L_DEB2, "[DUMP][%s][OK][ID %d(0x%08x) " label " SET]", __func__, static_cast<int>(id),        \
            static_cast<unsigned>(id));                                                                   \
    return uTrue;                                                                                         \
  } while (0)

// The record is stored in the slot equal to its own id. Whether the id is in range and whether an
// occupied slot is replaced is left to mISet, with isForced passed on.
Boolean CfgSHMMng::mSetBlkInfo(BlkInfo blkInfo, Boolean isForced) {
  CFG_OPEN_CHECK();
  CFG_SET_BY_ID(mBIList, blkInfo, blkInfo.mID, isForced, "BLK INFO");
}

Boolean CfgSHMMng::mSetSubsysInfo(SubsysInfo subInfo, Boolean isForced) {
  CFG_OPEN_CHECK();
  CFG_SET_BY_ID(mSIList, subInfo, subInfo.mID, isForced, "SUBSYS INFO");
}

Boolean CfgSHMMng::mSetHostInfo(HostInfo hostInfo, Boolean isForced) {
  CFG_OPEN_CHECK();
  // Host ids are bounded by the host capacity before the store.
  CFG_IDX_CHECK(hostInfo.mID, CFGSHM_HOST_NUM);
  CFG_LOG(L_DEB2, "[DUMP][%s]ID: %d, %.*s", __func__, static_cast<int>(hostInfo.mID),
          static_cast<int>(fieldLen(hostInfo.mName, SCFG_NAME_LEN)), hostInfo.mName);
  CFG_SET_BY_ID(mHIList, hostInfo, hostInfo.mID, isForced, "HOST INFO");
}

Boolean CfgSHMMng::mSetVClusInfo(VClusInfo vClusInfo, Boolean isForced) {
  CFG_OPEN_CHECK();
  CFG_SET_BY_ID(mVCList, vClusInfo, vClusInfo.mID, isForced, "VCLUSTER INFO");
}

Boolean CfgSHMMng::mSetVServInfo(VServInfo vsInfo, Boolean isForced) {
  CFG_OPEN_CHECK();
  CFG_SET_BY_ID(mVSList, vsInfo, vsInfo.mID, isForced, "VSERVER INFO");
}

Boolean CfgSHMMng::mSetVClusIP(VClusIP vcip, Boolean isForced) {
  CFG_OPEN_CHECK();
  // The cluster-IP id is bounded by that list's capacity before the store.
  CFG_IDX_CHECK(vcip.mID, CFGSHM_VCLUSIP_NUM);
  CFG_SET_BY_ID(mVCIPList, vcip, vcip.mID, isForced, "VCLUSTER IP");
}

Boolean CfgSHMMng::mSetLinkSet(LinkSet linkSet, Boolean isForced) {
  CFG_OPEN_CHECK();
  // The link-set id is bounded by that list's capacity before the store.
  CFG_IDX_CHECK(linkSet.mID, CFGSHM_LINKSET_NUM);
  CFG_SET_BY_ID(mLSList, linkSet, linkSet.mID, isForced, "LinkSet");
}

// ---- stores: replace by key or append ----

Boolean CfgSHMMng::mSetBII(BIInfo bii, Boolean isForced) {
  // A record with the same mID is replaced in its slot; otherwise the record is appended at a slot
  // mSet chooses.
  CFG_OPEN_CHECK();
  BIInfo cur;
  xui32 slot = 0;
  BIInfo* stored = nullptr;
  if (walkFind(mBIIList, 0, &cur, [&](const BIInfo& r) { return r.mID == bii.mID; }, &slot))
    stored = mBIIList->mISet(&bii, slot, nullptr, isForced);
  else
    stored = mBIIList->mSet(&bii, nullptr, nullptr);
  if (stored == nullptr) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][SET][BII]", __func__);
    return uFalse;
  }
  return uTrue;
}

Boolean CfgSHMMng::mSetBlkSts(BlkSts blkSts, Boolean isForced) {
  CFG_OPEN_CHECK();
  // If the high-water mark already exceeds the capacity, the list is treated as overflowed and
  // nothing is stored.
  if (mBSList->mMaxEleId > CFGSHM_BLKSTS_NUM) {
    CFG_LOG(L_CRIT, "[ERR][%s]OVERFLOW MAX BLOCK INSTANCE NUMBER", __func__);
    return uFalse;
  }
  BlkSts cur;
  xui32 slot = 0;
  BlkSts* stored = nullptr;
  // The key is the whole IPC id taken as one integer, so records differ whenever any part of the
  // id differs.
  xIpcID key = blkSts.mIpcID.ipcid_i;
  if (walkFind(mBSList, 0, &cur, [&](const BlkSts& r) { return r.mIpcID.ipcid_i == key; }, &slot))
    stored = mBSList->mISet(&blkSts, slot, nullptr, isForced);
  else
    stored = mBSList->mSet(&blkSts, nullptr, nullptr);
  if (stored == nullptr) {
    CFG_LOG(L_CRIT, "[ERR][%s][FAIL][ID 0x%08x SET]", __func__, key);
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][ID 0x%08x SET]", __func__, key);
  return uTrue;
}

// ---- stores: append ----

Boolean CfgSHMMng::mSetShmKeyInfo(ShmKeyInfo keyInfo, Boolean /*isForced*/) {
  // Key records are only appended, with no duplicate check. Storing the same name twice keeps
  // both, and the name lookup returns the lower slot.
  CFG_OPEN_CHECK();
  CFG_LOG(L_DEB2, "[DUMP][%s]SHM KEY: %.*s, %x", __func__, static_cast<int>(fieldLen(keyInfo.mName, SCFG_NAME_LEN)),
          keyInfo.mName, keyInfo.mKey);
  if (mShmKeyList->mSet(&keyInfo, nullptr, nullptr) == nullptr) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][SET][%s]", __func__, "SHM KEY INFO");
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][SET][%s]", __func__, "SHM KEY INFO");
  return uTrue;
}

Boolean CfgSHMMng::mSetSemKeyInfo(SemKeyInfo keyInfo, Boolean /*isForced*/) {
  CFG_OPEN_CHECK();
  CFG_LOG(L_DEB2, "[DUMP][%s]SHM KEY: %.*s, %x", __func__, static_cast<int>(fieldLen(keyInfo.mName, SCFG_NAME_LEN)),
          keyInfo.mName, keyInfo.mKey);
  if (mSemKeyList->mSet(&keyInfo, nullptr, nullptr) == nullptr) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][SET][%s]", __func__, "SEM KEY INFO");
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][SET][%s]", __func__, "SEM KEY INFO");
  return uTrue;
}

// Fault procedures are appended without a key check; mGetBFP returns the first record with a given
// id.
Boolean CfgSHMMng::mSetBFP(BFProc bfp, Boolean /*isForced*/) {
  CFG_OPEN_CHECK();
  if (mBFPList->mSet(&bfp, nullptr, nullptr) == nullptr) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][SET][%s]", __func__, "Block Fault Proc.");
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][SET][%s]", __func__, "Block Fault Proc.");
  return uTrue;
}

Boolean CfgSHMMng::mSetSysParam(SysParam param, Boolean /*isForced*/) {
  CFG_OPEN_CHECK();
  // An empty name is refused because the name lookups never search for an empty name.
  if (param.mName[0] == '\0') {
    CFG_LOG(L_CRIT, EMPTY_NAME, __func__);
    return uFalse;
  }
  if (mSPList->mSet(&param, nullptr, nullptr) == nullptr) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][SET][%s]", __func__, "SYSPARAM");
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][SET][%s]", __func__, "SYSPARAM");
  return uTrue;
}

// ---- reads by id and by slot ----

#define CFG_GET_SLOT(list, id, out, label)                                                              \
  do {                                                                                                  \
    if (!readSlot((list), static_cast<xui32>(id), (out))) {                                             \
      CFG_LOG(L_WARN, "[WARN][%s][FAIL][ID %d(0x%08x) " label " GET]", __func__, static_cast<int>(id),  \
              static_cast<unsigned>(id));                                                               \
      return uFalse;                                                                                    \
    }                                                                                                   \
    CFG_LOG(L_DEB2, "[DUMP][%s][OK][ID %d(0x%08x) " label " GET]", __func__, static_cast<int>(id),      \
            static_cast<unsigned>(id));                                                                 \
  } while (0)

// Reads by id use the id as the slot number, matching the stores above.
Boolean CfgSHMMng::mGetBlkInfo(xBlockID id, BlkInfo* blkInfo) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(blkInfo);
  CFG_GET_SLOT(mBIList, id, blkInfo, "BLK INFO");
  return uTrue;
}

Boolean CfgSHMMng::mGetSubsysInfo(xSubID id, SubsysInfo* subInfo) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(subInfo);
  CFG_GET_SLOT(mSIList, id, subInfo, "SUBSYS INFO");
  return uTrue;
}

Boolean CfgSHMMng::mGetHostInfo(xHostID id, HostInfo* hostInfo) {
  CFG_OPEN_CHECK();
  // The id is range-checked before the output pointer, so a bad id is reported even when the
  // pointer is null.
  CFG_IDX_CHECK(id, CFGSHM_HOST_NUM);
  CFG_PTR_CHECK(hostInfo);
  CFG_GET_SLOT(mHIList, id, hostInfo, "HOST INFO");
  return uTrue;
}

Boolean CfgSHMMng::mGetVClusInfo(xVClustID id, VClusInfo* vClusInfo) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(vClusInfo);
  CFG_GET_SLOT(mVCList, id, vClusInfo, "VCLUSTER INFO");
  return uTrue;
}

Boolean CfgSHMMng::mGetVServInfo(xVServerID id, VServInfo* vsInfo) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(vsInfo);
  CFG_GET_SLOT(mVSList, id, vsInfo, "VSERVER INFO");
  // The copied record is logged to confirm what was read.
  CFG_LOG(L_DEB2, "[DUMP][%s][GET CHECK][VID; %d HID: %d NAME: %.*s]", __func__, static_cast<int>(vsInfo->mID),
          static_cast<int>(vsInfo->mHostID), static_cast<int>(fieldLen(vsInfo->mName, SCFG_NAME_LEN)),
          vsInfo->mName);
  return uTrue;
}

Boolean CfgSHMMng::mGetVClusIP(xVClustIPID id, VClusIP* vClusIP) {
  CFG_OPEN_CHECK();
  CFG_IDX_CHECK(id, CFGSHM_VCLUSIP_NUM);
  CFG_PTR_CHECK(vClusIP);
  CFG_GET_SLOT(mVCIPList, id, vClusIP, "VCLUSTER IP");
  return uTrue;
}

Boolean CfgSHMMng::mGetLinkSet(xLinkSetID id, LinkSet* linkSet) {
  CFG_OPEN_CHECK();
  CFG_IDX_CHECK(id, CFGSHM_LINKSET_NUM);
  CFG_PTR_CHECK(linkSet);
  CFG_GET_SLOT(mLSList, id, linkSet, "LINKSET");
  return uTrue;
}

Boolean CfgSHMMng::mGetShmKeyInfo(xui32 id, ShmKeyInfo* pShmKeyInfo) {
  CFG_OPEN_CHECK();
  CFG_IDX_CHECK(id, CFGSHM_SHMKEY_NUM);
  CFG_PTR_CHECK(pShmKeyInfo);
  CFG_GET_SLOT(mShmKeyList, id, pShmKeyInfo, "SHM KEY INFO");
  return uTrue;
}

Boolean CfgSHMMng::mGetSemKeyInfo(xui32 id, SemKeyInfo* pSemKeyInfo) {
  CFG_OPEN_CHECK();
  CFG_IDX_CHECK(id, CFGSHM_SEMKEY_NUM);
  CFG_PTR_CHECK(pSemKeyInfo);
  CFG_GET_SLOT(mSemKeyList, id, pSemKeyInfo, "SEM KEY INFO");
  return uTrue;
}

Boolean CfgSHMMng::mGetSysParam(xui32 idx, SysParam* oparam) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(oparam);
  // The index is bounded by the parameter capacity.
  CFG_IDX_CHECK(idx, CFGSHM_SYSPARAM_NUM);
  CFG_GET_SLOT(mSPList, idx, oparam, "SYSPARAM");
  CFG_LOG(L_DEB2, "[DUMP][%s][name:%.*s][value:%.*s]", __func__,
          static_cast<int>(fieldLen(oparam->mName, SCFG_NAME_LEN)), oparam->mName,
          static_cast<int>(fieldLen(oparam->mValue, SCFG_NAME_LEN)), oparam->mValue);
  return uTrue;
}

// This reads by slot number, not by the record's mID; mGetBII searches by mID.
Boolean CfgSHMMng::mGetBIIIDX(xui32 idx, BIInfo* bii) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(bii);
  CFG_GET_SLOT(mBIIList, idx, bii, "Block Instance Info.");
  return uTrue;
}

// This reads by slot number; mGetBFP searches by the block id.
Boolean CfgSHMMng::mGetBFPIDX(xui32 idx, BFProc* bfp) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(bfp);
  CFG_GET_SLOT(mBFPList, idx, bfp, "Block Fault Proc.");
  CFG_LOG(L_DEB2, "[DUMP][%s]BFP ID: 0x%08x", __func__, static_cast<unsigned>(bfp->mID));
  return uTrue;
}

#define CFG_STS_LINE(s)                                                                                     \
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][IPC ID: 0x%08x GET][PID: %d][COMP: %d][ST: %d]", __func__,                \
          (s)->mIpcID.ipcid_i, static_cast<int>((s)->mPid), static_cast<int>((s)->mComp),                   \
          static_cast<int>((s)->mBlkSts))

Boolean CfgSHMMng::mGetBlkSts(xui32 idx, BlkSts* blkSts) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(blkSts);
  xui32 maxId = mBSList->mMaxEleId;
  // The slot is bounded by the high-water mark rather than the capacity, so slots above the
  // highest one used are refused.
  if (idx >= maxId) {
    CFG_LOG(L_CRIT, "[ERR][%s]array idx(%d) is invailed (max:%d)", __func__, static_cast<int>(idx),
            static_cast<int>(maxId));
    return uFalse;
  }
  if (!readSlot(mBSList, idx, blkSts)) {
    CFG_LOG(L_CRIT, "[ERR][%s][IDX: %d][ DON'T FIND]", __func__, static_cast<int>(idx));
    return uFalse;
  }
  CFG_STS_LINE(blkSts);
  return uTrue;
}

// ---- reads by key ----

Boolean CfgSHMMng::mGetBII(xui16 blkInstID, BIInfo* bii) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(bii);
  BIInfo rec;
  // The search is linear over used slots; the first record whose mID matches is returned.
  if (!walkFind(mBIIList, 0, &rec, [&](const BIInfo& r) { return r.mID == blkInstID; })) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][%s][%d is not exsit!!]", __func__, "Block Instance Info.",
            static_cast<int>(blkInstID));
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][GET][%s][%d:0x%08x]", __func__, "Block Instance Info.",
          static_cast<int>(blkInstID), static_cast<unsigned>(blkInstID));
  *bii = rec;
  return uTrue;
}

Boolean CfgSHMMng::mGetBFP(xBlockID id, BFProc* bfp) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(bfp);
  BFProc rec;
  if (!walkFind(mBFPList, 0, &rec, [&](const BFProc& r) { return r.mID == id; })) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][%s][%d is not exsit!!]", __func__, "Block Fault Info.", static_cast<int>(id));
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][GET][%s][%d:0x%08x]", __func__, "Block Fault Info.", static_cast<int>(id),
          static_cast<unsigned>(id));
  *bfp = rec;
  CFG_LOG(L_DEB2, "[DUMP][%s]BFP ID: 0x%08x", __func__, static_cast<unsigned>(bfp->mID));
  return uTrue;
}

Boolean CfgSHMMng::mGetBlkSts(IpcID ipcID, BlkSts* blkSts) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(blkSts);
  BlkSts rec;
  xIpcID key = ipcID.ipcid_i;
  // The whole IPC id must match, as in mSetBlkSts.
  if (!walkFind(mBSList, 0, &rec, [&](const BlkSts& r) { return r.mIpcID.ipcid_i == key; })) {
    CFG_LOG(L_WARN, "[WARN][%s][FAIL][%s][%d is not exsit!!]", __func__, "BLOCK STS", static_cast<int>(key));
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][GET][%s][%d:0x%08x]", __func__, "BLOCK STS", static_cast<int>(key), key);
  *blkSts = rec;
  CFG_STS_LINE(blkSts);
  return uTrue;
}

Boolean CfgSHMMng::mGetBlkSts(pid_t pid, BlkSts* blkSts) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(blkSts);
  // Pid 0 is refused before any lookup.
  if (pid == 0) {
    CFG_LOG(L_CRIT, "[ERR][%s]pid is 0 !!!!", __func__);
    return uFalse;
  }
  xHostID myHost = 0;
  // Pids repeat across hosts, so only records of this host count. Finding this host's id needs the
  // host name registered in the host list.
  if (mGetMyHostID(&myHost) != uTrue) {
    CFG_LOG(L_CRIT, "[ERR][%s]fail to get my hostid", __func__);
    return uFalse;
  }
  BlkSts rec;
  if (!walkFind(mBSList, 0, &rec,
                [&](const BlkSts& r) { return r.mIpcID.ipcid_s.mHostID == myHost && r.mPid == pid; })) {
    CFG_LOG(L_CRIT, "[ERR][%s][FAIL][IPC PID: %d IS NOT EXIST]", __func__, static_cast<int>(pid));
    return uFalse;
  }
  *blkSts = rec;
  CFG_STS_LINE(blkSts);
  return uTrue;
}

// ---- reads by name ----

#define CFG_GET_BY_NAME(list, T, name, out, label)                                                           \
  do {                                                                                                       \
    CFG_OPEN_CHECK();                                                                                        \
    CFG_NAME_CHECK(name);                                                                                    \
    CFG_PTR_CHECK(out);                                                                                      \
    T rec;                                                                                                   \
    if (!walkFind((list), 0, &rec, [&](const T& r) { return nameEq(r.mName, sizeof(r.mName), (name)); })) { \
      CFG_LOG(L_CRIT, "[ERR][%s]name %s " label " is not exsit!!!", __func__, (name));                      \
      return uFalse;                                                                                         \
    }                                                                                                        \
    CFG_LOG(L_DEB2, "[DUMP][%s][OK][NAME %s " label " GET]", __func__, (name));                              \
    *(out) = rec;                                                                                            \
    return uTrue;                                                                                            \
  } while (0)

Boolean CfgSHMMng::mGetBlkInfo(const xc8* name, BlkInfo* blkInfo) {
  // A by-name read checks open, name and pointer, then returns the first used slot whose name
  // equals the input exactly.
  CFG_GET_BY_NAME(mBIList, BlkInfo, name, blkInfo, "BLK INFO");
}

Boolean CfgSHMMng::mGetSubsysInfo(const xc8* name, SubsysInfo* subInfo) {
  CFG_GET_BY_NAME(mSIList, SubsysInfo, name, subInfo, "SUBSYS INFO");
}

Boolean CfgSHMMng::mGetHostInfo(const xc8* name, HostInfo* hostInfo) {
  CFG_GET_BY_NAME(mHIList, HostInfo, name, hostInfo, "HOST INFO");
}

Boolean CfgSHMMng::mGetVClusInfo(const xc8* name, VClusInfo* vClusInfo) {
  CFG_GET_BY_NAME(mVCList, VClusInfo, name, vClusInfo, "VCLUSTER INFO");
}

Boolean CfgSHMMng::mGetVServInfo(const xc8* name, VServInfo* vsInfo) {
  CFG_GET_BY_NAME(mVSList, VServInfo, name, vsInfo, "VSERVER INFO");
}

Boolean CfgSHMMng::mGetVClusIP(const xc8* name, VClusIP* vClusIP) {
  CFG_GET_BY_NAME(mVCIPList, VClusIP, name, vClusIP, "VCLUSTER IP");
}

Boolean CfgSHMMng::mGetLinkSet(const xc8* name, LinkSet* linkSet) {
  CFG_GET_BY_NAME(mLSList, LinkSet, name, linkSet, "LINKSET");
}

Boolean CfgSHMMng::mGetShmKeyInfo(const xc8* name, ShmKeyInfo* pShmKeyInfo) {
  CFG_GET_BY_NAME(mShmKeyList, ShmKeyInfo, name, pShmKeyInfo, "SHM KEY INFO");
}

Boolean CfgSHMMng::mGetSemKeyInfo(const xc8* name, SemKeyInfo* pSemKeyInfo) {
  CFG_GET_BY_NAME(mSemKeyList, SemKeyInfo, name, pSemKeyInfo, "SEM KEY INFO");
}

Boolean CfgSHMMng::mGetSysParam(const xc8* name, SysParam* oparam) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(oparam);
  CFG_NAME_CHECK(name);
  // The scan of the input is capped at 1 MiB. A name that cannot fit in the field with its
  // terminator is refused rather than searched for.
  size_t len = strnlen(name, 1u << 20);
  if (len >= SCFG_NAME_LEN) {
    CFG_LOG(L_CRIT, "[ERR][%s][%s][MAX: %d][LEN: %d]", __func__, "SYSPARAM NAME/VAULE LEN",
            static_cast<int>(SCFG_NAME_LEN), static_cast<int>(len));
    return uFalse;
  }
  SysParam rec;
  if (!walkFind(mSPList, 0, &rec, [&](const SysParam& r) { return nameEq(r.mName, sizeof(r.mName), name); })) {
    CFG_LOG(L_CRIT, "[ERR][%s]name %s SYSPARAM is not exsit!!!", __func__, name);
    return uFalse;
  }
  CFG_LOG(L_DEB2, "[DUMP][%s][OK][NAME %s SYSPARAM GET]", __func__, name);
  *oparam = rec;
  CFG_LOG(L_DEB2, "[DUMP][%s][name:%.*s][value:%.*s]", __func__,
          static_cast<int>(fieldLen(oparam->mName, SCFG_NAME_LEN)), oparam->mName,
          static_cast<int>(fieldLen(oparam->mValue, SCFG_NAME_LEN)), oparam->mValue);
  return uTrue;
}

// The value buffer must hold SCFG_NAME_LEN bytes, which is the most this copy writes.
Boolean CfgSHMMng::mGetSysParam(const xc8* name, xc8* value) {
  CFG_OPEN_CHECK();
  CFG_NAME_CHECK(name);
  CFG_PTR_CHECK(value);
  SysParam rec;
  // The by-record overload does the lookup, its length check and its logging.
  if (mGetSysParam(name, &rec) != uTrue) return uFalse;
  // At most 63 characters and the terminator, whatever the stored field holds.
  size_t n = fieldLen(rec.mValue, SCFG_NAME_LEN - 1);
  memcpy(value, rec.mValue, n);
  value[n] = '\0';
  return uTrue;
}

// ---- derived lookups ----

Boolean CfgSHMMng::mGetMyHostID(xHostID* hostID) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(hostID);
  char name[64];
  memset(name, 0, sizeof(name));
  // On failure the name is emptied; the empty-name check in mGetHostInfo then refuses it, so the
  // method reports uFalse.
  if (gethostname(name, sizeof(name)) != 0) {
    int err = errno;
    CFG_LOG(L_CRIT, "[ERR][%s][ERRNO: %d][Fail gethostname() syscall]", __func__, err);
    name[0] = '\0';
  }
  // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
  name[sizeof(name) - 1] = '\0';
  HostInfo rec;
  memset(&rec, 0, sizeof(rec));
  // The host id comes from the host record whose name equals this machine's host name exactly.
  if (mGetHostInfo(name, &rec) != uTrue) {
    CFG_LOG(L_CRIT, "[ERR][%s]Host(%s) is not registered in SCFG", __func__, name);
    return uFalse;
  }
  *hostID = rec.mID;
  CFG_LOG(L_DEB2, "[DUMP][%s]MY HOST ID: %d", __func__, static_cast<int>(rec.mID));
  return uTrue;
}

Boolean CfgSHMMng::mGetHostVservIDList(xHostID id, VServIDList* idList) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(idList);
  CFG_IDX_CHECK(id, CFGSHM_HOST_NUM);
  VServIDList out;
  memset(&out, 0, sizeof(out));
  // Every used server slot from 0 up to the walk bound is checked against the host.
  xui32 end = walkEnd(mVSList);
  for (xui32 i = 0; i < end; ++i) {
    VServInfo* p = nullptr;
    if (mVSList->mFind(i, &p, nullptr) != uTrue || p->mHostID != id) continue;
    if (out.mCnt >= SCFG_MAX_VSERV_ID_LIST) {
      // The list has room for two; a third server of the host is reported
      // and left out rather than written past the list.
      CFG_LOG(L_WARN, "[WARN][%s]host(%d) has more than %d virtual servers, vserver(%d) not listed", __func__,
              static_cast<int>(id), static_cast<int>(SCFG_MAX_VSERV_ID_LIST), static_cast<int>(p->mID));
      continue;
    }
    out.mList[out.mCnt++] = p->mID;
    CFG_LOG(L_DEB2, "[DUMP][%s][IDX: %d][HOSTID: %d][VSERVID: %d]", __func__, static_cast<int>(out.mCnt),
            static_cast<int>(id), static_cast<int>(p->mID));
  }
  *idList = out;
  return uTrue;
}

Boolean CfgSHMMng::mGetHostLinkSetIDList(xHostID id, LinkSetIDList* idList) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(idList);
  CFG_IDX_CHECK(id, CFGSHM_HOST_NUM);
  LinkSetIDList out;
  memset(&out, 0, sizeof(out));
  xui32 end = walkEnd(mLSList);
  // The walk starts at slot 1, so a link set in slot 0 is never listed. It stops quietly once the
  // list is full, unlike the server walk above.
  for (xui32 i = 1; i < end && out.mCnt < SCFG_MAX_LINKSET_ID_LIST; ++i) {
    LinkSet* p = nullptr;
    if (mLSList->mFind(i, &p, nullptr) != uTrue || p->mHostID != id) continue;
    out.mList[out.mCnt++] = p->mID;
    CFG_LOG(L_DEB2, "[DUMP][%s][IDX: %d][HOSTID: %d][LSID: %d]", __func__, static_cast<int>(out.mCnt),
            static_cast<int>(id), static_cast<int>(p->mID));
  }
  *idList = out;
  CFG_LOG(L_INFO, "[INFO][%s]ok mGetHostLinkSetIDList", __func__);
  return uTrue;
}

Boolean CfgSHMMng::mGetSubsysInfoByBlock(xBlockID blkID, SubsysInfo* subInfo) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(subInfo);
  // Block id 0 is refused before the search.
  if (blkID == 0) {
    CFG_LOG(L_CRIT, "[ERR][%s]blkID is 0 !!!!", __func__);
    return uFalse;
  }
  SubsysInfo rec;
  bool found = walkFind(mSIList, 0, &rec, [&](const SubsysInfo& r) {
    // The count is clamped to the list's size, so a stored count that is too large cannot read
    // past mList.
    xui32 cnt = r.mBlkIDList.mCnt < SCFG_MAX_BLK_ID_LIST ? r.mBlkIDList.mCnt : SCFG_MAX_BLK_ID_LIST;
    for (xui32 k = 0; k < cnt; ++k)
      if (r.mBlkIDList.mList[k] == blkID) return true;
    return false;
  });
  if (!found) {
    CFG_LOG(L_CRIT, "[ERR][%s]BlockID[%u] don't placed any subsystem", __func__, static_cast<unsigned>(blkID));
    return uFalse;
  }
  *subInfo = rec;
  return uTrue;
}

Boolean CfgSHMMng::mGetDefBFP(BFProc* bfp) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(bfp);
  *bfp = sDefBFP;
  return uTrue;
}

// ---- platform manager's flags ----

Boolean CfgSHMMng::mSetSignature(xui64 signature) {
  CFG_OPEN_CHECK();
  if (mPlsmInfo == nullptr) {
    CFG_APPLOG(L_MIN, "<%s> : mPlsmInfo is null", __func__);
    return uFalse;
  }
  CFG_APPLOG(L_DEB0, "<%s> : Signature(%llu) Set OK", __func__, static_cast<unsigned long long>(signature));
  // The release store pairs with the acquire load in mGetSignature.
  __atomic_store_n(&mPlsmInfo->mSignature, signature, __ATOMIC_RELEASE);
  return uTrue;
}

Boolean CfgSHMMng::mGetSignature(xui64* pSignature) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(pSignature);
  if (mPlsmInfo == nullptr) {
    CFG_APPLOG(L_MIN, "<%s> : mPlsmInfo is null", __func__);
    return uFalse;
  }
  // The acquire load sees the value last stored by any process attached to the segment.
  xui64 v = __atomic_load_n(&mPlsmInfo->mSignature, __ATOMIC_ACQUIRE);
  CFG_APPLOG(L_DEB0, "<%s> : Signature(%llu)", __func__, static_cast<unsigned long long>(v));
  *pSignature = v;
  return uTrue;
}

Boolean CfgSHMMng::mSetLoadingStatus(Boolean isComplete) {
  CFG_OPEN_CHECK();
  if (mPlsmInfo == nullptr) {
    CFG_APPLOG(L_MIN, "<%s> : mPlsmInfo is null", __func__);
    return uFalse;
  }
  CFG_APPLOG(L_DEB0, "<%s> : loadingComplete(%u) Set OK", __func__, static_cast<unsigned>(isComplete));
  // Stored with release and read with acquire, so a reader that sees the flag also sees the writes
  // made before it was set.
  __atomic_store_n(&mPlsmInfo->mLoadingComplete, isComplete, __ATOMIC_RELEASE);
  return uTrue;
}

Boolean CfgSHMMng::mGetLoadingStatus(Boolean* isComplete) {
  CFG_OPEN_CHECK();
  CFG_PTR_CHECK(isComplete);
  if (mPlsmInfo == nullptr) {
    CFG_APPLOG(L_MIN, "<%s> : mPlsmInfo is null", __func__);
    return uFalse;
  }
  *isComplete = __atomic_load_n(&mPlsmInfo->mLoadingComplete, __ATOMIC_ACQUIRE);
  return uTrue;
}

// ---- in-place update of a status record ----

Boolean CfgSHMMng::mUpdateBlkSts(IpcID ipcID, BlkStsUpdateFn fn, void* arg, Boolean* missing) {
  // The flag starts as "found", so the failures below that are not about the record leave it
  // uFalse.
  if (missing != nullptr) *missing = uFalse;
  if (gIsOpen != uTrue) {
    // A closed store has no record to change.
    CFG_LOG(L_MIN, NOT_INITED, __func__);
    // A closed store is reported as missing, the same as an absent record.
    if (missing != nullptr) *missing = uTrue;
    return uFalse;
  }
  // With no function there is nothing to run, and missing stays uFalse.
  if (fn == nullptr) {
    CFG_LOG(L_CRIT, NULL_PTR, __func__, reinterpret_cast<void*>(fn));
    return uFalse;
  }
  // The list's mutex is held across both the search and the update, so the record cannot be
  // changed or freed in between.
  if (mBSList->mLock() != uTrue) {
    CFG_LOG(L_WARN, "[WARN][%s]>> %s", __func__, errorData.string);
    return uFalse;
  }
  BlkSts* rec = nullptr;
  xui32 end = walkEnd(mBSList);
  for (xui32 i = 0; i < end; ++i) {
    BlkSts* p = nullptr;
    // The first used slot whose whole IPC id matches is the one updated.
    if (mBSList->mFind(i, &p, nullptr) == uTrue && p->mIpcID.ipcid_i == ipcID.ipcid_i) {
      rec = p;
      break;
    }
  }
  // fn changes the shared record in place while the lock is held.
  if (rec != nullptr) fn(rec, arg);
  // A failed unlock returns uFalse even though fn has already run, and missing stays uFalse.
  if (mBSList->mUnlock() != uTrue) {
    CFG_LOG(L_WARN, "[WARN][%s]>> %s", __func__, errorData.string);
    return uFalse;
  }
  // An absent record is the only case after locking that sets missing.
  if (rec == nullptr) {
    if (missing != nullptr) *missing = uTrue;
    return uFalse;
  }
  return uTrue;
}
