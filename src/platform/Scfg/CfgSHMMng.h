// The configuration segment: one 16 MiB System V segment that the platform
// manager creates, formats and fills, and that every process of the platform
// maps and reads in place. CfgSHMMng creates, formats, attaches, checks and
// closes it in one of three access modes, and stores and reads every record
// kind through the thirteen record lists laid out in it.
//
// There is one manager per process, gShmMng. Opens are not counted: a second
// open in any mode is a successful no-op and one close ends the open for every
// user in the process.
#ifndef CFGSHMMNG_H
#define CFGSHMMNG_H

#include <sys/types.h>

#include <cstddef>

#include "CfgShmRec.h"
#include "GenShmArray.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Access modes.
enum CFGDA_ACCESS_MODE : xi32 {
  CFGDA_UNKOWN_MODE = 0,  // not open
  CFGDA_PLSM_MODE = 1,    // platform manager: create, zero, format, stamp
  CFGDA_APP_MODE = 2,     // application: attach and check the stamp
  CFGDA_TOOL_MODE = 3,    // tool: create or reuse the second key, zero, format
  CFGDA_MODE_MAX = 4
};

// Segment keys and size.
constexpr key_t CFGSHM_PLSM_KEY = 20481;  // 0x5001
constexpr key_t CFGSHM_TOOL_KEY = 20482;  // 0x5002
constexpr xui64 CFGSHM_SIZE = 16777216;   // 16 MiB

// Compiled-in identity of the layout library.
constexpr xui32 CFGSHM_LIB_VERSION = 3;
constexpr const char* CFGSHM_LIB_VERSION_STR = "0.0.3";

// Capacities of the lists.
constexpr xui32 CFGSHM_HOST_NUM = 128;
constexpr xui32 CFGSHM_SHMKEY_NUM = 64;
constexpr xui32 CFGSHM_SEMKEY_NUM = 64;
constexpr xui32 CFGSHM_SUBSYS_NUM = 256;
constexpr xui32 CFGSHM_BLK_NUM = 256;
constexpr xui32 CFGSHM_BFP_NUM = 256;
constexpr xui32 CFGSHM_BII_NUM = 256;
constexpr xui32 CFGSHM_VCLUS_NUM = 512;
constexpr xui32 CFGSHM_VCLUSIP_NUM = 1024;
constexpr xui32 CFGSHM_LINKSET_NUM = 512;
constexpr xui32 CFGSHM_SYSPARAM_NUM = 512;
constexpr xui32 CFGSHM_VSERV_NUM = 1024;
constexpr xui32 CFGSHM_BLKSTS_NUM = 4096;

// ---------------------------------------------------------------------------
// The thirteen list instances, each with its element class.
#define CFGSHM_LIST(List, Rec) GEN_SHM_ARRAY_DECLARE(List, Rec)

CFGSHM_LIST(HostInfoList, HostInfo);
CFGSHM_LIST(ShmKeyList, ShmKeyInfo);
CFGSHM_LIST(SemKeyList, SemKeyInfo);
CFGSHM_LIST(SubsysInfoList, SubsysInfo);
CFGSHM_LIST(BlkInfoList, BlkInfo);
CFGSHM_LIST(BFPList, BFProc);
CFGSHM_LIST(BIIList, BIInfo);
CFGSHM_LIST(VClusInfoList, VClusInfo);
CFGSHM_LIST(VClusIPList, VClusIP);
CFGSHM_LIST(LinkSetList, LinkSet);
CFGSHM_LIST(SysParamShmHash, SysParam);
CFGSHM_LIST(VServInfoList, VServInfo);
CFGSHM_LIST(BlkStsList, BlkSts);
#undef CFGSHM_LIST

// ---------------------------------------------------------------------------
// Layout of the segment: each item starts at the next 1024-byte boundary
// above the end of the one before (one kilobyte further when the end falls
// exactly on a boundary).
constexpr xui64 cfgShmNextPage(xui64 offset, xui64 bytes) { return (offset + bytes + 1024) & ~1023ULL; }

constexpr xui64 CFGSHM_OFF_LIBINFO = 0;
constexpr xui64 CFGSHM_OFF_PLSMINFO = cfgShmNextPage(CFGSHM_OFF_LIBINFO, sizeof(LibInfo));
constexpr xui64 CFGSHM_OFF_HOST = cfgShmNextPage(CFGSHM_OFF_PLSMINFO, sizeof(PlsmInfo));
constexpr xui64 CFGSHM_OFF_SHMKEY =
    cfgShmNextPage(CFGSHM_OFF_HOST, HostInfoList::mGetRequiredSize(CFGSHM_HOST_NUM));
constexpr xui64 CFGSHM_OFF_SEMKEY =
    cfgShmNextPage(CFGSHM_OFF_SHMKEY, ShmKeyList::mGetRequiredSize(CFGSHM_SHMKEY_NUM));
constexpr xui64 CFGSHM_OFF_SUBSYS =
    cfgShmNextPage(CFGSHM_OFF_SEMKEY, SemKeyList::mGetRequiredSize(CFGSHM_SEMKEY_NUM));
constexpr xui64 CFGSHM_OFF_BLK =
    cfgShmNextPage(CFGSHM_OFF_SUBSYS, SubsysInfoList::mGetRequiredSize(CFGSHM_SUBSYS_NUM));
constexpr xui64 CFGSHM_OFF_BFP = cfgShmNextPage(CFGSHM_OFF_BLK, BlkInfoList::mGetRequiredSize(CFGSHM_BLK_NUM));
constexpr xui64 CFGSHM_OFF_BII = cfgShmNextPage(CFGSHM_OFF_BFP, BFPList::mGetRequiredSize(CFGSHM_BFP_NUM));
constexpr xui64 CFGSHM_OFF_VCLUS = cfgShmNextPage(CFGSHM_OFF_BII, BIIList::mGetRequiredSize(CFGSHM_BII_NUM));
constexpr xui64 CFGSHM_OFF_VCLUSIP =
    cfgShmNextPage(CFGSHM_OFF_VCLUS, VClusInfoList::mGetRequiredSize(CFGSHM_VCLUS_NUM));
constexpr xui64 CFGSHM_OFF_LINKSET =
    cfgShmNextPage(CFGSHM_OFF_VCLUSIP, VClusIPList::mGetRequiredSize(CFGSHM_VCLUSIP_NUM));
constexpr xui64 CFGSHM_OFF_SYSPARAM =
    cfgShmNextPage(CFGSHM_OFF_LINKSET, LinkSetList::mGetRequiredSize(CFGSHM_LINKSET_NUM));
constexpr xui64 CFGSHM_OFF_VSERV =
    cfgShmNextPage(CFGSHM_OFF_SYSPARAM, SysParamShmHash::mGetRequiredSize(CFGSHM_SYSPARAM_NUM));
constexpr xui64 CFGSHM_OFF_BLKSTS =
    cfgShmNextPage(CFGSHM_OFF_VSERV, VServInfoList::mGetRequiredSize(CFGSHM_VSERV_NUM));
constexpr xui64 CFGSHM_OFF_END =
    cfgShmNextPage(CFGSHM_OFF_BLKSTS, BlkStsList::mGetRequiredSize(CFGSHM_BLKSTS_NUM));

// Data size of the layout: each item's bytes rounded down to a kilobyte plus
// one kilobyte, summed in the layout's order. It depends only on the compiled
// record sizes and capacities; the attach check compares it with the stamp.
constexpr xui64 cfgShmItemSize(xui64 bytes) { return (bytes & ~1023ULL) + 1024; }
constexpr xui64 CFGSHM_DATA_SIZE =
    cfgShmItemSize(sizeof(LibInfo)) + cfgShmItemSize(sizeof(PlsmInfo)) +
    cfgShmItemSize(HostInfoList::mGetRequiredSize(CFGSHM_HOST_NUM)) +
    cfgShmItemSize(ShmKeyList::mGetRequiredSize(CFGSHM_SHMKEY_NUM)) +
    cfgShmItemSize(SemKeyList::mGetRequiredSize(CFGSHM_SEMKEY_NUM)) +
    cfgShmItemSize(SubsysInfoList::mGetRequiredSize(CFGSHM_SUBSYS_NUM)) +
    cfgShmItemSize(BlkInfoList::mGetRequiredSize(CFGSHM_BLK_NUM)) +
    cfgShmItemSize(BFPList::mGetRequiredSize(CFGSHM_BFP_NUM)) +
    cfgShmItemSize(BIIList::mGetRequiredSize(CFGSHM_BII_NUM)) +
    cfgShmItemSize(VClusInfoList::mGetRequiredSize(CFGSHM_VCLUS_NUM)) +
    cfgShmItemSize(VClusIPList::mGetRequiredSize(CFGSHM_VCLUSIP_NUM)) +
    cfgShmItemSize(LinkSetList::mGetRequiredSize(CFGSHM_LINKSET_NUM)) +
    cfgShmItemSize(SysParamShmHash::mGetRequiredSize(CFGSHM_SYSPARAM_NUM)) +
    cfgShmItemSize(VServInfoList::mGetRequiredSize(CFGSHM_VSERV_NUM)) +
    cfgShmItemSize(BlkStsList::mGetRequiredSize(CFGSHM_BLKSTS_NUM));

// The list head and the slot layout shared with other processes.
static_assert(sizeof(GenShmMat) == 56 && sizeof(GenMutex) == 48 && sizeof(GenSem) == 12, "lock and allocator sizes");
static_assert(sizeof(BlkInfoList) == 168, "list head size");
static_assert(offsetof(BlkInfoList, mMutex) == 56 && offsetof(BlkInfoList, mSem) == 104 &&
                  offsetof(BlkInfoList, mSizeOfGenBase) == 116 && offsetof(BlkInfoList, mMaxEleNum) == 120 &&
                  offsetof(BlkInfoList, mMinEmptyId) == 124 && offsetof(BlkInfoList, mMaxEleId) == 128 &&
                  offsetof(BlkInfoList, mHoldNum) == 132 && offsetof(BlkInfoList, mIsValid) == 136 &&
                  offsetof(BlkInfoList, mArrayOffset) == 144 && offsetof(BlkInfoList, mObjOffset) == 152 &&
                  offsetof(BlkInfoList, mRewindIdx) == 160 && offsetof(BlkInfoList, mUserArg) == 164,
              "list head field offsets");
static_assert(sizeof(BlkStsList) == 168 && sizeof(HostInfoList) == 168, "list head size");

#define CFGSHM_ELE(List, size, stride, obj, uidx)                                              \
  static_assert(sizeof(List##Ele) == (size) && List::sEleStride == (stride) &&                 \
                    offsetof(List##Ele, mObj) == (obj) && offsetof(List##Ele, mUserIdx) == (uidx), \
                #List "Ele layout")
CFGSHM_ELE(HostInfoList, 16764, 16768, 4, 16760);
CFGSHM_ELE(ShmKeyList, 76, 80, 4, 72);
CFGSHM_ELE(SemKeyList, 76, 80, 4, 72);
CFGSHM_ELE(SubsysInfoList, 336, 336, 4, 332);
CFGSHM_ELE(BlkInfoList, 676, 680, 4, 672);
CFGSHM_ELE(BFPList, 28, 32, 4, 24);
CFGSHM_ELE(BIIList, 1036, 1040, 4, 1032);
CFGSHM_ELE(VClusInfoList, 148, 152, 4, 144);
CFGSHM_ELE(VClusIPList, 1236, 1240, 4, 1232);
CFGSHM_ELE(LinkSetList, 952, 952, 4, 948);
CFGSHM_ELE(SysParamShmHash, 136, 136, 4, 132);
CFGSHM_ELE(VServInfoList, 112, 112, 4, 108);
CFGSHM_ELE(BlkStsList, 1376, 1376, 8, 1368);
#undef CFGSHM_ELE

static_assert(CFGSHM_OFF_PLSMINFO == 1024 && CFGSHM_OFF_HOST == 2048 && CFGSHM_OFF_SHMKEY == 2150400 &&
                  CFGSHM_OFF_SEMKEY == 2156544 && CFGSHM_OFF_SUBSYS == 2162688 && CFGSHM_OFF_BLK == 2251776 &&
                  CFGSHM_OFF_BFP == 2428928 && CFGSHM_OFF_BII == 2440192 && CFGSHM_OFF_VCLUS == 2709504 &&
                  CFGSHM_OFF_VCLUSIP == 2792448 && CFGSHM_OFF_LINKSET == 4071424 &&
                  CFGSHM_OFF_SYSPARAM == 4563968 && CFGSHM_OFF_VSERV == 4638720 && CFGSHM_OFF_BLKSTS == 4762624,
              "segment layout");
static_assert(CFGSHM_OFF_END == 10432512 && CFGSHM_DATA_SIZE == 10432512, "data size of the layout");
static_assert(CFGSHM_OFF_END <= CFGSHM_SIZE, "layout fits the segment");

// ---------------------------------------------------------------------------
// The manager.
class CfgSHMMng {
 public:
  xi32 sShmID;
  Boolean sIsShmOpen;
  CFGDA_ACCESS_MODE sShmMode;
  void* sBSPtr;
  LibInfo* sLibInfo;
  PlsmInfo* mPlsmInfo;
  BFProc sDefBFP;
  BlkInfoList* mBIList;
  BIIList* mBIIList;
  BFPList* mBFPList;
  SubsysInfoList* mSIList;
  HostInfoList* mHIList;
  VClusInfoList* mVCList;
  VServInfoList* mVSList;
  ShmKeyList* mShmKeyList;
  SemKeyList* mSemKeyList;
  BlkStsList* mBSList;
  VClusIPList* mVCIPList;
  LinkSetList* mLSList;
  SysParamShmHash* mSPList;

  CfgSHMMng();
  ~CfgSHMMng();
  CfgSHMMng(const CfgSHMMng&) = delete;
  CfgSHMMng& operator=(const CfgSHMMng&) = delete;

  Boolean mOpenSHM(CFGDA_ACCESS_MODE mode);
  Boolean mCloseSHM();
  Boolean mIsOpen() { return sIsShmOpen; }
  Boolean mGetLibInfo(LibInfo* libInfo);

  // Keys of the segment in the creating/application modes and in the tool
  // mode. Test equipment may move them to keys of its own before the first
  // open; the defaults are 20481 and 20482.
  static void sSetShmKeys(key_t plsmKey, key_t toolKey);
  // Key of the segment of the current (or last) mode.
  static key_t sGetShmKey();

  // ---- list counters ----
  Boolean mGetMaxEleID(CFGSHM_DATA_TYPE type, xui32* maxEleID);
  Boolean mGetMaxHoldNum(CFGSHM_DATA_TYPE type, xui32* holdNum);

  // ---- stores: slot = id ----
  Boolean mSetBlkInfo(BlkInfo blkInfo, Boolean isForced);
  Boolean mSetSubsysInfo(SubsysInfo subInfo, Boolean isForced);
  Boolean mSetHostInfo(HostInfo hostInfo, Boolean isForced);
  Boolean mSetVClusInfo(VClusInfo vClusInfo, Boolean isForced);
  Boolean mSetVServInfo(VServInfo vsInfo, Boolean isForced);
  Boolean mSetVClusIP(VClusIP vcip, Boolean isForced);
  Boolean mSetLinkSet(LinkSet linkSet, Boolean isForced);
  // ---- stores: replace by key or append ----
  Boolean mSetBII(BIInfo bii, Boolean isForced);
  Boolean mSetBlkSts(BlkSts blkSts, Boolean isForced);
  // ---- stores: append ----
  Boolean mSetShmKeyInfo(ShmKeyInfo keyInfo, Boolean isForced);
  Boolean mSetSemKeyInfo(SemKeyInfo keyInfo, Boolean isForced);
  Boolean mSetBFP(BFProc bfp, Boolean isForced);
  Boolean mSetSysParam(SysParam param, Boolean isForced);

  // ---- reads by id (slot = id) ----
  Boolean mGetBlkInfo(xBlockID id, BlkInfo* blkInfo);
  Boolean mGetSubsysInfo(xSubID id, SubsysInfo* subInfo);
  Boolean mGetHostInfo(xHostID id, HostInfo* hostInfo);
  Boolean mGetVClusInfo(xVClustID id, VClusInfo* vClusInfo);
  Boolean mGetVServInfo(xVServerID id, VServInfo* vsInfo);
  Boolean mGetVClusIP(xVClustIPID id, VClusIP* vClusIP);
  Boolean mGetLinkSet(xLinkSetID id, LinkSet* linkSet);
  // ---- reads by slot ----
  Boolean mGetShmKeyInfo(xui32 id, ShmKeyInfo* pShmKeyInfo);
  Boolean mGetSemKeyInfo(xui32 id, SemKeyInfo* pSemKeyInfo);
  Boolean mGetSysParam(xui32 idx, SysParam* oparam);
  Boolean mGetBIIIDX(xui32 idx, BIInfo* bii);
  Boolean mGetBFPIDX(xui32 idx, BFProc* bfp);
  Boolean mGetBlkSts(xui32 idx, BlkSts* blkSts);
  // ---- reads by key ----
  Boolean mGetBII(xui16 blkInstID, BIInfo* bii);
  Boolean mGetBFP(xBlockID id, BFProc* bfp);
  Boolean mGetBlkSts(IpcID ipcID, BlkSts* blkSts);
  Boolean mGetBlkSts(pid_t pid, BlkSts* blkSts);
  // ---- reads by name ----
  Boolean mGetBlkInfo(const xc8* name, BlkInfo* blkInfo);
  Boolean mGetSubsysInfo(const xc8* name, SubsysInfo* subInfo);
  Boolean mGetHostInfo(const xc8* name, HostInfo* hostInfo);
  Boolean mGetVClusInfo(const xc8* name, VClusInfo* vClusInfo);
  Boolean mGetVServInfo(const xc8* name, VServInfo* vsInfo);
  Boolean mGetVClusIP(const xc8* name, VClusIP* vClusIP);
  Boolean mGetLinkSet(const xc8* name, LinkSet* linkSet);
  Boolean mGetShmKeyInfo(const xc8* name, ShmKeyInfo* pShmKeyInfo);
  Boolean mGetSemKeyInfo(const xc8* name, SemKeyInfo* pSemKeyInfo);
  Boolean mGetSysParam(const xc8* name, SysParam* oparam);
  // Copies the value (at most 63 characters and the NUL): `value` holds 64 bytes.
  Boolean mGetSysParam(const xc8* name, xc8* value);

  // ---- derived lookups ----
  Boolean mGetMyHostID(xHostID* hostID);
  Boolean mGetHostVservIDList(xHostID id, VServIDList* idList);
  Boolean mGetHostLinkSetIDList(xHostID id, LinkSetIDList* idList);
  Boolean mGetSubsysInfoByBlock(xBlockID blkID, SubsysInfo* subInfo);
  Boolean mGetDefBFP(BFProc* bfp);

  // ---- platform manager's flags ----
  Boolean mSetSignature(xui64 signature);
  Boolean mGetSignature(xui64* pSignature);
  Boolean mSetLoadingStatus(Boolean isComplete);
  Boolean mGetLoadingStatus(Boolean* isComplete);

  // Status record of `ipcID` changed in place while the status list's lock is
  // held: `fn` sees the live record and changes only the fields it owns, so
  // that what other processes write into the other fields meanwhile is kept.
  // Result: uTrue when the record was found and the lock taken and released;
  // *found tells a missing record (uFalse) from a lock failure.
  typedef void (*BlkStsUpdateFn)(BlkSts* sts, void* arg);
  Boolean mUpdateBlkSts(IpcID ipcID, BlkStsUpdateFn fn, void* arg, Boolean* found);

 private:
  Boolean mBuildCfgShm(void* base);
  Boolean mCalcCfgSize(size_t* size);
  Boolean mSetLibInfo();
  Boolean mIsRightScfgLib();
  Boolean mCheckLists();
  void mFailCleanup();
  void mSetDefBFP();
};

// The process's one manager.
extern CfgSHMMng gShmMng;

// Address of the 1024-byte page after an item of `bytes` bytes at `base`;
// NULL (logged) for a NULL base.
void* plsmGetNextShmPage(void* base, size_t bytes);

// Build date and time of this library, "Mmm dd yyyy hh:mm:ss".
const char* cfgShmLibBuildTime();

#endif  // CFGSHMMNG_H
