// Records of the configuration segment, byte for byte as every process of the
// platform maps them. Each is a plain trivially copyable struct; its size and
// the offset of every field are pinned below because processes built
// separately read the same bytes. Texts are NUL-terminated character arrays of
// the stated size; padding bytes carry no meaning.
#ifndef CFGSHMREC_H
#define CFGSHMREC_H

#include <sys/types.h>

#include <cstddef>
#include <type_traits>

#include "BkType.h"
#include "ScfgId.h"

// ---------------------------------------------------------------------------
// Capacities of the embedded id lists and of the text fields.
constexpr xui32 SCFG_NAME_LEN = 64;
constexpr xui32 SCFG_MAX_BLK_ID_LIST = 256;
constexpr xui32 SCFG_MAX_SUBSYS_ID_LIST = 32;
constexpr xui32 SCFG_MAX_IPC_ID_LIST = 4096;
constexpr xui32 SCFG_MAX_LINKSET_ID_LIST = 512;
constexpr xui32 SCFG_MAX_VSERV_ID_LIST = 2;
constexpr xui32 SCFG_MAX_LINK_STR = 12;
constexpr xui32 SCFG_HOST_IP_LEN = 47;
constexpr xui32 SCFG_BII_ARG_LEN = 1024;
constexpr xui32 SCFG_EXEC_CMD_LEN = 1088;
constexpr xui32 SCFG_MAX_BLK_PORT = 256;

// ---------------------------------------------------------------------------
// Enumerations (4 bytes each; any stored value is representable).
enum SCFG_BLK_PRIO : xi32 {
  BLK_PRIO_ONES = 0,
  BLK_PRIO_NORM = 1,
  BLK_PRIO_MAJ = 2,
  BLK_PRIO_CRI = 3,
  BLK_PRIO_END = 4
};

enum SCFG_BLK_LOADED : xi32 {
  BLK_LOADED_BY_MANUAL = 0,
  BLK_LOADED_BY_PLSM = 1,
  BLK_LOADED_END = 2
};

enum SCFG_BLK_STS : xi32 {
  BLK_NONE_STS = 0,
  BLK_FAIL_STS = 1,
  BLK_WAIT_STS = 2,
  BLK_ALVE_STS = 3,
  BLK_NORM_STS = 4,
  BLK_STS_END = 5
};

enum SCFG_BLK_RWHO : xi32 {
  BLK_RWHO_NONE = 0,
  BLK_RWHO_MMC = 1,
  BLK_RWHO_PLSM = 2,
  BLK_RWHO_MAX = 3
};

enum SCFG_BLK_DRSN : xi32 {
  BLK_DRSN_NONE = 0,
  BLK_DRSN_MMC = 1,
  BLK_DRSN_FAULT = 2,
  BLK_DRSN_FEXEC = 3,
  BLK_DRSN_TOUT = 4,
  BLK_DRSN_NOCOMP = 5,
  BLK_DRSN_SYSDOWN = 6,
  BLK_DRSN_MAX = 7
};

enum SCFG_HOST_STS : xi32 {
  HOST_STS_UNKNOWN = 0,
  HOST_STS_DOWN = 1,
  HOST_STS_NORM = 2
};

enum SCFG_BFP_TYPE : xi32 {
  BFP_DONT_CARE = 0,
  BFP_SWITCH_OVER = 1,
  BFP_SYSTEM_DOWN = 2,
  BFP_SYSTEM_RESTART = 3,
  BFP_HOST_RESTART = 4,
  BFP_SWITCH_RESTART = 5,
  BFP_TYPE_MAX = 6
};

// Record lists of the segment, by kind.
enum CFGSHM_DATA_TYPE : xi32 {
  CFGSHM_UNKOWN_TYPE = 0,
  CFGSHM_BLK_INFO = 1,
  CFGSHM_BII = 2,
  CFGSHM_BFP = 3,
  CFGSHM_SUB_INFO = 4,
  CFGSHM_HOST_INFO = 5,
  CFGSHM_SHMKEY_INFO = 6,
  CFGSHM_SEMKEY_INFO = 7,
  CFGSHM_VCLUST_INFO = 8,
  CFGSHM_VSERV_INFO = 9,
  CFGSHM_VCLUTIP = 10,
  CFGSHM_LINKSET = 11,
  CFGSHM_BLKARG = 12,
  CFGSHM_SYSPARAM = 13,
  CFGSHM_BLK_STS = 14,
  CFGSHM_TYPE_MAX = 15
};

static_assert(sizeof(BkIPvMode) == 4, "BkIPvMode fields are 4 bytes");

// ---------------------------------------------------------------------------
// Id lists embedded in records: a count, then a fixed array of which only the
// first mCnt entries mean something.
struct BlkIDList {
  xui32 mCnt;
  xBlockID mList[SCFG_MAX_BLK_ID_LIST];
};
struct SubsysIDList {
  xui32 mCnt;
  xSubID mList[SCFG_MAX_SUBSYS_ID_LIST];
};
struct IpcIDList {
  xui32 mCnt;
  IpcID mList[SCFG_MAX_IPC_ID_LIST];
};
struct LinkSetIDList {
  xui32 mCnt;
  xLinkSetID mList[SCFG_MAX_LINKSET_ID_LIST];
};
struct VServIDList {
  xui32 mCnt;
  xVServerID mList[SCFG_MAX_VSERV_ID_LIST];
  xuc8 mPad[2];
};
struct LinkStrList {
  xuc8 mCnt;
  xc8 mList[SCFG_MAX_LINK_STR][SCFG_NAME_LEN];
};

// ---------------------------------------------------------------------------
// Records.

// A block (process type).
struct BlkInfo {
  xBlockID mID;
  xc8 mName[SCFG_NAME_LEN];
  xuc8 mPad1[3];
  Boolean mIsZuber;
  xui32 mMaxInst;   // highest instance number
  xui32 mMaxStamp;  // limit of the instances' liveness stamp
  xuc8 mOrder;
  xuc8 mPad2[3];
  SCFG_BLK_PRIO mPrio;
  SCFG_BLK_LOADED mLoading;
  xc8 mFileName[SCFG_NAME_LEN];
  xui16 mPort[SCFG_MAX_BLK_PORT];  // port of each instance number
};

// Arguments of one block instance.
struct BIInfo {
  xui16 mID;  // record key, not a slot
  xBlockID mBlkID;
  xInstID mInstID;
  xc8 mArg[SCFG_BII_ARG_LEN];
};

// Fault procedure of a block for each HA state of its server.
struct BFProc {
  xBlockID mID;
  xuc8 mPad[3];
  SCFG_BFP_TYPE mAct;
  SCFG_BFP_TYPE mStby;
  SCFG_BFP_TYPE mActAlone;
  SCFG_BFP_TYPE mStbyAlone;
};

struct SubsysInfo {
  xSubID mID;
  xc8 mName[SCFG_NAME_LEN];
  xuc8 mPad[3];
  BlkIDList mBlkIDList;
};

struct HostInfo {
  xHostID mID;  // below 128
  xc8 mName[SCFG_NAME_LEN];
  xuc8 mPad[3];
  SubsysIDList mSubsysIDList;
  BlkIDList mBlkIDList;
  IpcIDList mIpcIDList;
  SCFG_HOST_STS mSts;
};

// Named System V shared-memory key.
struct ShmKeyInfo {
  xui32 mKey;
  xc8 mName[SCFG_NAME_LEN];
};

// Named System V semaphore key.
struct SemKeyInfo {
  xui32 mKey;
  xc8 mName[SCFG_NAME_LEN];
};

// A virtual cluster: a pair of virtual servers.
struct VClusInfo {
  xVClustID mID;
  xc8 mName[SCFG_NAME_LEN];
  xc8 mType[SCFG_NAME_LEN];
  xuc8 mPad[3];
  VServIDList mVServIDList;
};

struct VServInfo {
  xVServerID mID;
  xc8 mName[SCFG_NAME_LEN];
  xHostID mHostID;
  xuc8 mPad[2];
  SubsysIDList mSubsysIDList;
};

// A virtual IP address of a virtual cluster.
struct VClusIP {
  xVClustIPID mID;  // below 1024
  xc8 mName[SCFG_NAME_LEN];
  xVClustID mVClusID;
  xc8 mVCIPAddr[SCFG_NAME_LEN];
  xc8 mVCIPMask[SCFG_NAME_LEN];
  xuc8 mPad;
  BkIPvMode mIPvMode;
  LinkSetIDList mLinkSetIDList;
};

// Link-set roles (bits of LinkSet::mType).
constexpr xui32 SCFG_LINKSET_TYPE_MCLOC = 0x2;
constexpr xui32 SCFG_LINKSET_TYPE_IPC = 0x4;

// A set of network links of one host.
struct LinkSet {
  xLinkSetID mID;  // below 512
  xc8 mName[SCFG_NAME_LEN];
  xuc8 mPad1[2];
  xui32 mType;
  xHostID mHostID;
  xuc8 mPad2[3];
  BkIPvMode mIPvMode;
  xc8 mHostIP[SCFG_HOST_IP_LEN];
  xc8 mHostIPMask[SCFG_HOST_IP_LEN];
  LinkStrList mLinkList;
  xuc8 mPad3;
};

// A named system parameter; both texts have at most 63 characters.
struct SysParam {
  xc8 mName[SCFG_NAME_LEN];
  xc8 mValue[SCFG_NAME_LEN];
};

// Status of one block instance, shared with the platform manager.
struct BlkSts {
  IpcID mIpcID;  // the key of the record
  xc8 mName[SCFG_NAME_LEN];
  Boolean mIsZuber;
  xui32 mMaxStamp;
  xuc8 mOrder;
  xuc8 mPad1[3];
  SCFG_BLK_PRIO mPrio;
  xui16 mPort;
  xuc8 mPad2[2];
  SCFG_BLK_LOADED mLoading;
  xc8 mExecCmd[SCFG_EXEC_CMD_LEN];
  xui32 mTmID;
  xTimeStamp mLoadTime;
  xui32 mStamp;  // liveness stamp: the instance puts it back to 0
  Boolean mComp;  // start-up complete
  pid_t mPid;
  xuc8 mActCnt;
  xuc8 mPad3[3];
  SCFG_BLK_STS mBlkSts;
  SCFG_BLK_RWHO mRWho;
  SCFG_BLK_DRSN mDRsn;
  xui16 mDownCnt;
  xuc8 mPad4[2];
  xui32 mLogLevel;
  xui32 mLogMask;
  xc8 mVersion[SCFG_NAME_LEN];
  xc8 mCompileTime[SCFG_NAME_LEN];
};

// Layout stamp at offset 0 of the segment.
struct LibInfo {
  xui32 mVersion;
  xc8 mVersionStr[SCFG_NAME_LEN];
  xui32 mRSize;
  xc8 mCrtTimeStr[SCFG_NAME_LEN];
};

// Platform manager's flags at offset 1024 of the segment.
struct PlsmInfo {
  Boolean mLoadingComplete;
  xuc8 mPad[4];
  xui64 mSignature;
};

// ---------------------------------------------------------------------------
// The layout pinned.
#define SCFG_REC_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")

static_assert(sizeof(BlkIDList) == 260, "BlkIDList size");
static_assert(sizeof(SubsysIDList) == 36, "SubsysIDList size");
static_assert(sizeof(IpcIDList) == 16388, "IpcIDList size");
static_assert(sizeof(LinkSetIDList) == 1028, "LinkSetIDList size");
static_assert(sizeof(VServIDList) == 8, "VServIDList size");
static_assert(sizeof(LinkStrList) == 769, "LinkStrList size");
SCFG_REC_AT(IpcIDList, mList, 4);
SCFG_REC_AT(LinkSetIDList, mList, 4);
SCFG_REC_AT(LinkStrList, mList, 1);

static_assert(sizeof(BlkInfo) == 668, "BlkInfo size");
SCFG_REC_AT(BlkInfo, mName, 1);
SCFG_REC_AT(BlkInfo, mIsZuber, 68);
SCFG_REC_AT(BlkInfo, mMaxInst, 72);
SCFG_REC_AT(BlkInfo, mMaxStamp, 76);
SCFG_REC_AT(BlkInfo, mOrder, 80);
SCFG_REC_AT(BlkInfo, mPrio, 84);
SCFG_REC_AT(BlkInfo, mLoading, 88);
SCFG_REC_AT(BlkInfo, mFileName, 92);
SCFG_REC_AT(BlkInfo, mPort, 156);

static_assert(sizeof(BIInfo) == 1028, "BIInfo size");
SCFG_REC_AT(BIInfo, mBlkID, 2);
SCFG_REC_AT(BIInfo, mInstID, 3);
SCFG_REC_AT(BIInfo, mArg, 4);

static_assert(sizeof(BFProc) == 20, "BFProc size");
SCFG_REC_AT(BFProc, mAct, 4);
SCFG_REC_AT(BFProc, mStby, 8);
SCFG_REC_AT(BFProc, mActAlone, 12);
SCFG_REC_AT(BFProc, mStbyAlone, 16);

static_assert(sizeof(SubsysInfo) == 328, "SubsysInfo size");
SCFG_REC_AT(SubsysInfo, mName, 1);
SCFG_REC_AT(SubsysInfo, mBlkIDList, 68);

static_assert(sizeof(HostInfo) == 16756, "HostInfo size");
SCFG_REC_AT(HostInfo, mName, 1);
SCFG_REC_AT(HostInfo, mSubsysIDList, 68);
SCFG_REC_AT(HostInfo, mBlkIDList, 104);
SCFG_REC_AT(HostInfo, mIpcIDList, 364);
SCFG_REC_AT(HostInfo, mSts, 16752);

static_assert(sizeof(ShmKeyInfo) == 68 && sizeof(SemKeyInfo) == 68, "key record size");
SCFG_REC_AT(ShmKeyInfo, mName, 4);
SCFG_REC_AT(SemKeyInfo, mName, 4);

static_assert(sizeof(VClusInfo) == 140, "VClusInfo size");
SCFG_REC_AT(VClusInfo, mName, 1);
SCFG_REC_AT(VClusInfo, mType, 65);
SCFG_REC_AT(VClusInfo, mVServIDList, 132);

static_assert(sizeof(VServInfo) == 104, "VServInfo size");
SCFG_REC_AT(VServInfo, mName, 1);
SCFG_REC_AT(VServInfo, mHostID, 65);
SCFG_REC_AT(VServInfo, mSubsysIDList, 68);

static_assert(sizeof(VClusIP) == 1228, "VClusIP size");
SCFG_REC_AT(VClusIP, mName, 2);
SCFG_REC_AT(VClusIP, mVClusID, 66);
SCFG_REC_AT(VClusIP, mVCIPAddr, 67);
SCFG_REC_AT(VClusIP, mVCIPMask, 131);
SCFG_REC_AT(VClusIP, mIPvMode, 196);
SCFG_REC_AT(VClusIP, mLinkSetIDList, 200);

static_assert(sizeof(LinkSet) == 944, "LinkSet size");
SCFG_REC_AT(LinkSet, mName, 2);
SCFG_REC_AT(LinkSet, mType, 68);
SCFG_REC_AT(LinkSet, mHostID, 72);
SCFG_REC_AT(LinkSet, mIPvMode, 76);
SCFG_REC_AT(LinkSet, mHostIP, 80);
SCFG_REC_AT(LinkSet, mHostIPMask, 127);
SCFG_REC_AT(LinkSet, mLinkList, 174);

static_assert(sizeof(SysParam) == 128, "SysParam size");
SCFG_REC_AT(SysParam, mValue, 64);

static_assert(sizeof(BlkSts) == 1360 && alignof(BlkSts) == 8, "BlkSts size");
SCFG_REC_AT(BlkSts, mName, 4);
SCFG_REC_AT(BlkSts, mIsZuber, 68);
SCFG_REC_AT(BlkSts, mMaxStamp, 72);
SCFG_REC_AT(BlkSts, mOrder, 76);
SCFG_REC_AT(BlkSts, mPrio, 80);
SCFG_REC_AT(BlkSts, mPort, 84);
SCFG_REC_AT(BlkSts, mLoading, 88);
SCFG_REC_AT(BlkSts, mExecCmd, 92);
SCFG_REC_AT(BlkSts, mTmID, 1180);
SCFG_REC_AT(BlkSts, mLoadTime, 1184);
SCFG_REC_AT(BlkSts, mStamp, 1192);
SCFG_REC_AT(BlkSts, mComp, 1196);
SCFG_REC_AT(BlkSts, mPid, 1200);
SCFG_REC_AT(BlkSts, mActCnt, 1204);
SCFG_REC_AT(BlkSts, mBlkSts, 1208);
SCFG_REC_AT(BlkSts, mRWho, 1212);
SCFG_REC_AT(BlkSts, mDRsn, 1216);
SCFG_REC_AT(BlkSts, mDownCnt, 1220);
SCFG_REC_AT(BlkSts, mLogLevel, 1224);
SCFG_REC_AT(BlkSts, mLogMask, 1228);
SCFG_REC_AT(BlkSts, mVersion, 1232);
SCFG_REC_AT(BlkSts, mCompileTime, 1296);

static_assert(sizeof(LibInfo) == 136, "LibInfo size");
SCFG_REC_AT(LibInfo, mVersionStr, 4);
SCFG_REC_AT(LibInfo, mRSize, 68);
SCFG_REC_AT(LibInfo, mCrtTimeStr, 72);

static_assert(sizeof(PlsmInfo) == 16, "PlsmInfo size");
SCFG_REC_AT(PlsmInfo, mSignature, 8);

static_assert(std::is_trivially_copyable<HostInfo>::value && std::is_trivially_copyable<BlkSts>::value &&
                  std::is_trivially_copyable<LinkSet>::value && std::is_trivially_copyable<VClusIP>::value,
              "segment records are plain bytes");

#undef SCFG_REC_AT

#endif  // CFGSHMREC_H
