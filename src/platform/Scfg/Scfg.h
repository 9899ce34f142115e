// The read interface of the configuration store: the scfg functions through
// which every component of the process reaches the configuration segment.
//
// The open state is process-wide and not counted: every component calls
// scfgOpen before it reads (a second open succeeds and does nothing), and one
// scfgClose from any component closes the store for the whole process.
//
// Every function that returns ScfgRtn answers scfgRtnSucc on success and
// writes its outputs only then (where a function says otherwise, it says so).
// Text results live in process-wide buffers that the next call of the same
// function overwrites.
#ifndef SCFG_H
#define SCFG_H

#include <sys/types.h>

#include <cstddef>

#include "BkType.h"
#include "CfgSHMMng.h"
#include "CfgShmRec.h"
#include "ScfgId.h"
#include "UText.h"
#include "UType.h"

class BkWorld;

enum ScfgRtn : xi32 {
  scfgRtnSucc = 0,
  scfgRtnFail = 1,
  scfgRtnNotOpen = 2,
  scfgRtnBadArg = 3,
  scfgRtnBadVal = 4,
  scfgRtnNotExist = 5,
  scfgRtnBadState = 6,
  scfgRtnEND = 7
};

// ---------------------------------------------------------------------------
// Answers.
constexpr xui32 SCFG_MAX_HOST_ID_LIST = 128;

struct HostIDList {
  xui32 mCnt;
  xHostID mList[SCFG_MAX_HOST_ID_LIST];
};

// A host: its record's id, name and lists, plus the link sets that name it.
struct ScfgHostInfo {
  xHostID mID;
  char mName[SCFG_NAME_LEN];
  SubsysIDList mSubIDList;
  BlkIDList mBlkIDList;
  IpcIDList mIpcIDList;
  LinkSetIDList mLinkSetIDList;
};

// A block.
struct ScfgBlkInfo {
  xBlockID mID;
  char mName[SCFG_NAME_LEN];
  Boolean mIsZuber;
  xuc8 mMaxInst;  // low 8 bits of the record's instance limit
  SCFG_BLK_PRIO mPrio;
  char mPrioStr[SCFG_NAME_LEN];
};

// One block instance, from its status record.
struct ScfgBlkInstInfo {
  IpcID mIpcID;
  char mName[SCFG_NAME_LEN];
  pid_t mPid;
  xui16 mPort;
  SCFG_BLK_STS mSts;
  SCFG_BLK_DRSN mDRsn;
  SCFG_BLK_RWHO mRWho;
  char mStsStr[SCFG_NAME_LEN];
  char mDRsnStr[SCFG_NAME_LEN];
  char mRWhoStr[SCFG_NAME_LEN];
};

// ---------------------------------------------------------------------------
// Results, open and close, library information.

// Text of a result: copied into buf and returned, or the table's own text
// when buf is NULL; NULL for a value outside 0 to 6 (buf untouched).
using ScfgRtnText = UText<64>;
char* scfgRtn2Str(ScfgRtn rtn, ScfgRtnText* buf);
ScfgRtn scfgOpen();
Boolean scfgIsOpen();
ScfgRtn scfgClose();
// Texts of the segment's stamp; buf (64 bytes) or a static buffer; NULL on failure.
char* scfgGetLibCrtTime(char* buf);
char* scfgGetLibVersion(char* buf);
ScfgRtn scfgGetSignature(xui64* pSignature);
ScfgRtn scfgGetLoadingStatus(Boolean* isComplete);

// ---------------------------------------------------------------------------
// Hosts, blocks and subsystems.
ScfgRtn scfgGetHostIDList(HostIDList* hIDList);
ScfgRtn scfgGetBlkIDList(BlkIDList* bidList);
ScfgRtn scfgGetBlkInstIDList(IpcIDList* idList);
ScfgRtn scfgGetSubsysIDList(SubsysIDList* idList);

ScfgRtn scfgGetMyHostID(xHostID* hid);
ScfgRtn scfgGetHostID(const char* hostname, xHostID* hid);
ScfgRtn scfgGetHostName(xHostID hostid, char* name);
ScfgRtn scfgGetHostName(xHostID hostid, char* name, size_t size);
ScfgRtn scfgGetMyHostInfo(ScfgHostInfo* hInfo);
ScfgRtn scfgGetHostInfo(const char* name, ScfgHostInfo* hInfo);
ScfgRtn scfgGetHostInfo(xHostID hid, ScfgHostInfo* hInfo);
ScfgRtn scfgGetHostBlkIDList(xHostID hostid, BlkIDList* idList);
ScfgRtn scfgGetHostBlkIpcIDList(xHostID hostid, IpcIDList* idList);
ScfgRtn scfgGetHostSubsysIDList(xHostID hID, SubsysIDList* idList);
ScfgRtn scfgGetSubsysIDList(xHostID hid, SubsysIDList* idList);

ScfgRtn scfgGetBlkID(const char* name, xBlockID* blkID);
ScfgRtn scfgGetBlkName(xBlockID blkID, char* name);
ScfgRtn scfgGetBlkName(xBlockID blkID, char* name, size_t size);
ScfgRtn scfgGetBlkInfo(xBlockID id, ScfgBlkInfo* bInfo);
ScfgRtn scfgGetBlkInfo(const char* name, ScfgBlkInfo* bInfo);
ScfgRtn scfgGetBlkMaxInstNum(xBlockID blkID, xui8* maxInstNum);
ScfgRtn scfgGetBlkMaxStamp(xBlockID blkID, xui32* maxStamp);
ScfgRtn scfgGetBlkHostIDList(xBlockID blkID, HostIDList* idList);
ScfgRtn scfgGetHostBlkName(xHostID hostid, const char* bName);

ScfgRtn scfgGetSubsysID(const char* name, xSubID* sid);
ScfgRtn scfgGetSubsysName(xSubID sid, char* name);
ScfgRtn scfgGetSubsysName(xSubID sid, char* name, size_t size);
ScfgRtn scfgGetSubsysBlkIDList(xSubID sid, BlkIDList* idList);

// "block(%s:%u) prio(%s) maxInst(%u) zuber(%s)" in a static 1024-byte buffer;
// "" for NULL.
char* scfgBlkInfo2Str(ScfgBlkInfo* bInfo);

// ---------------------------------------------------------------------------
// IPC identities and ports.
ScfgRtn scfgGetBlkIpcID(xHostID hid, xBlockID blkID, xInstID instNum, IpcID* ipcID);
ScfgRtn scfgGetBlkIpcID(xHostID hid, const char* bName, xInstID instNum, IpcID* ipcID);
ScfgRtn scfgGetBlkIpcID(const char* name, xHostID hid, xInstID instNum, IpcID* ipcID);
ScfgRtn scfgGetMyIpcID(const char* bName, xInstID instID, IpcID* ipcID);
ScfgRtn scfgGetMyIpcID(xBlockID bID, xInstID instID, IpcID* ipcID);
ScfgRtn scfgGetBlkIpcID(xHostID hid, pid_t pid, IpcID* ipcID);
ScfgRtn scfgGetBlkInstPID(IpcID ipcID, pid_t* pid);
ScfgRtn scfgGetBlkInstPort(IpcID ipcID, xui16* port);
ScfgRtn scfgGetBlkInstPort(xBlockID blkID, xInstID instID, xui16* port);
ScfgRtn scfgGetBlkInstPort(const char* blkName, xInstID instID, xui16* port);

// ---------------------------------------------------------------------------
// Keys, system parameters, link sets and host addresses.
ScfgRtn scfgGetShmKey(const char* keyName, xui32* pKey);
ScfgRtn scfgGetSemKey(const char* keyName, xui32* pKey);
// `value` holds 64 bytes.
ScfgRtn scfgGetSysParamValue(const char* name, char* value);
ScfgRtn scfgGetSysParamValue(const char* name, char* value, size_t size);
ScfgRtn scfgGetHostLinkSetIDList(xHostID hostid, LinkSetIDList* lsIDList);
ScfgRtn scfgGetHostLinkSetIpAddr(xHostID hostID, BkIPvMode* ipmode, char* ipAddr, xi32 ipAddrLen, xui32 lcType);
ScfgRtn scfgGetHostIpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen);
ScfgRtn scfgGetHostMcLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen);
ScfgRtn scfgGetLinkSetID(const char* linkName, xLinkSetID* linkID);
ScfgRtn scfgGetLinkSet(xLinkSetID linkID, LinkSet* linkSet);
// "Link(%s:%u) hostID(%u) HostIP(%s:%s) linkNum(%u)" in a static 1024-byte
// buffer; "" for NULL.
char* scfgLinkSet2Str(LinkSet* linkSet);

// ---------------------------------------------------------------------------
// Block instance status, version report and liveness.
ScfgRtn scfgGetBlkInstInfo(IpcID ipcid, ScfgBlkInstInfo* biInfo);
ScfgRtn scfgGetBlkInstInfo(xHostID hid, xBlockID bid, xInstID instID, ScfgBlkInstInfo* biInfo);
ScfgRtn scfgGetBlkInstInfo(xHostID hid, const char* name, xInstID instID, ScfgBlkInstInfo* biInfo);
ScfgRtn scfgGetMyBlkInstInfo(xBlockID bid, xInstID instID, ScfgBlkInstInfo* biInfo);
ScfgRtn scfgGetMyBlkInstInfo(const char* name, xInstID instID, ScfgBlkInstInfo* biInfo);
ScfgRtn scfgGetMyBlkInstInfo(pid_t pid, ScfgBlkInstInfo* biInfo);
ScfgRtn scfgGetBlkInstSts(IpcID ipcID, SCFG_BLK_STS* blkSts);
// `blkStsStr` holds 5 bytes.
ScfgRtn scfgGetBlkInstStsStr(IpcID ipcID, char* blkStsStr);
ScfgRtn scfgGetBlkInstStsStr(IpcID ipcID, char* blkStsStr, size_t size);
// `pLogStr` (may be NULL) holds 241 bytes.
ScfgRtn scfgGetBlkLogInfo(xHostID hID, const char* bName, xInstID instNum, xui32* pLogLevel, xui32* pLogMask,
                          char* pLogStr);
ScfgRtn scfgPutVersion(IpcID ipcID, const char* version, const char* time);
ScfgRtn scfgSetBlkStartupComp(IpcID ipcID);
ScfgRtn scfgSetBlkTimestamp(IpcID ipcID, Boolean logCheck);
// Start-up completion, then a liveness timer of "PLSM_TIMESTAMP_INTV"
// seconds (default 1) on the 100 ms wheel of the world; never cancelled.
ScfgRtn scfgStartTimestamp(BkWorld* pWorld, IpcID ipcID);
ScfgRtn scfgSetBlkInfo(IpcID ipcID, pid_t pid, xTimeStamp loadTime);

char* scfgUtilBlkSts2Str(BlkSts* sts);
char* scfgUtilTimeStamp2Str(xTimeStamp time);
char* scfgBlkInstInfo2Str(ScfgBlkInstInfo* binst);

#endif  // SCFG_H
