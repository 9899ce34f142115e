// Construction of the process frame and its run.
//
// The constructor brings up everything below the application in one fixed
// order; the first failing step logs its own line and the constructor's
// line naming the step, and leaves mIsValid uFalse with every earlier
// step's effects in place (nothing is undone, nothing retried). The
// application's main judges mIsValid and ends the process with -1.
//
//   1 clear, singleton, callback list      11 mInitCscfWare (CSCF segments)
//   2 block-name length                    12 mInitConfig (clusters, capacity,
//   3 block name, instance                    SIP parameters)
//   4 backup mode (shadow callback)        13 mInitSip
//   5 memory lock (a failure exits -1)     14 mInitSldc (load-distributor link)
//   6 real-time priority (logged only)     15 mInitMime
//   7 role from the block name             16 mInitContext (application store)
//   8 mInitWorld                           17 mInitOpt (OPTIONS service)
//   9 mInitComWare (store, HA, database,   18 mInitPA (announcement service)
//     IPC, replication, OAM, db monitor)   19 mInitEtc (addresses, settings)
//  10 SYSTEMID                             20 valid
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "BcmBcsm.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmOpt.h"
#include "BcmPa.h"
#include "BcmUtil.h"
#include "BcmUtilConv.h"
#include "BkUtil.h"
#include "BkWorld.h"
#include "CcFailCodeShm.h"
#include "CcOvlc.h"
#include "CcSysParaShm.h"
#include "CcUtil.h"
#include "CscfComENUM.h"
#include "Dbm.h"
#include "GssApp.h"
#include "Ha.h"
#include "HaText.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "Mime.h"
#include "Oal.h"
#include "Scfg.h"
#include "SipApi.h"
#include "SipUtil.h"
#include "SldcApp.h"
#include "USched.h"
#include "XdiConn.h"

namespace {

const char kSrc[] = "BcmMain";
// kCtor names the constructor in its own lines and in those of mInitRealTime, which runs inside
// it.
const char kCtor[] = "BcmMain";
// Release label that mRun hands to the configuration store next to the build time.
const char kVersion[] = "ORVEX_IMS_V1.3.0";
// One value serves as both the IPC connection queue length and the output buffer size set in
// mInitComWare.
constexpr xui32 kIpcQueue = 0x2000000;
// Equals the two slots of mClustInfo; mInitClustInfo refuses a longer cluster list so its copy
// loop stays inside the array.
constexpr xui32 kMaxClust = 2;

// A plain function with mlockall's form, so the test hook table can hold it as its default.
int sRealMlockall(int flags) { return mlockall(flags); }

// Copies src into a field of n bytes, cut and always terminated.
void sCopy(char* dst, size_t n, const char* src) { snprintf(dst, n, "%s", src != nullptr ? src : ""); }

}  // namespace

#ifdef TORQ_TEST_SEAMS
// Test builds start with the real calls; a test replaces either member to record calls or to force
// a failure.
BcmRtHook g_bcmRtHook = {sRealMlockall, uSetSchedPri};
#define BCM_MLOCKALL(flags) g_bcmRtHook.mMlockall(flags)
#define BCM_SETSCHEDPRI(pid, type, pri) g_bcmRtHook.mSetSchedPri((pid), (type), (pri))
#else
#define BCM_MLOCKALL(flags) sRealMlockall(flags)
#define BCM_SETSCHEDPRI(pid, type, pri) uSetSchedPri((pid), (type), (pri))
#endif

// Each step below needs the ones before it; on any early return mIsValid stays uFalse and the
// caller sees it.
BcmMain::BcmMain(char* blkName, xui32 instID, BcmCBList* cbList) {
  BCM_BEGIN(kSrc, kCtor);
  // The zero fill runs before anything else, so every member no step sets reads as 0 or NULL,
  // including the engine slots and the cluster count.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mIsValid = uFalse;
  // The singleton is set before any library call, so callbacks fired during later steps (HA
  // registration, IPC set-up, the application's init function) can already reach the frame.
  sInstance = this;
  // The list is copied, so the caller's copy need not outlive construction; with NULL every slot
  // stays NULL from the zero fill.
  if (cbList != nullptr) mCBList = *cbList;

  // strlen + 1 counts the NUL: a 63-character name fits the 64-byte field, a 64-character one is
  // refused. A NULL name is refused too and logged as empty.
  if (blkName == nullptr || strlen(blkName) + 1 > sizeof(mBlkName)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Too Large BlkName(%s)", kCtor, blkName != nullptr ? blkName : "");
    return;
  }
  sCopy(mBlkName, sizeof(mBlkName), blkName);
  // Only the low byte is kept: an instID of 258 becomes 2.
  mInstID = static_cast<xui8>(instID & 0xFFu);

  // A shadow callback selects backup through the replication manager; mWithDBRM is what mInitDbm
  // later hands to dbmOpen.
  if (mCBList.mInitShadowFn != nullptr) {
    mWithDBRM = uTrue;
    BCM_LOG(L_MAJ, kSrc, "<%s> : Alitbase backup with DBRM", kCtor);
  } else {
    mWithDBRM = uFalse;
    BCM_LOG(L_MAJ, kSrc, "<%s> : direct Alitbase  backup", kCtor);
  }

  // Runs before any library is opened; a failed memory lock ends the process from inside, so the
  // constructor never returns in that case.
  mInitRealTime();

  // The role chosen here is read by mInitCscfWare, mInitClustInfo, mInitCapaInfo and mInitSldc.
  mSysType = bcmUtilGetSysType(mBlkName);
  BCM_LOG(L_MIN, kSrc, "<%s> :BLK_NAME[%s] %s", kCtor, mBlkName, cscfSysType2Str(mSysType));

  // The world gets the block name as its only argument, NULL-terminated; the pointer refers to
  // mBlkName, which lives as long as the frame.
  char* argv[] = {mBlkName, nullptr};
  if (mInitWorld(1, argv) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitWorld() fail", kCtor);
    return;
  }
  // The common libraries need mWorld, so this step cannot move ahead of mInitWorld.
  if (mInitComWare() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitComWare() fail", kCtor);
    return;
  }
  // A missing SYSTEMID leaves 0; nothing depends on its presence.
  (void)bcmUtilGetParm("SYSTEMID", &mSystemID);
  BCM_LOG(L_DEB3, kSrc, "mSystemID = %d", static_cast<int>(mSystemID));
  if (mInitCscfWare() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitCscfWare() fail", kCtor);
    return;
  }
  // Needs the system-parameter segments mapped by mInitCscfWare, since it reads the
  // load-distributor row for this role.
  if (mInitConfig() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitConfig() fail", kCtor);
    return;
  }
  // The stack starts with mCapaInfo and the parameter records that mInitConfig just filled.
  if (mInitSip() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitSip() fail", kCtor);
    return;
  }
  if (mInitSldc() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitSldc() fail", kCtor);
    return;
  }
  if (mInitMime() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitMime() fail", kCtor);
    return;
  }
  // mInitContext always returns uTrue, so its result is not tested; the application's store is
  // built after the stack and MIME exist and before the OPTIONS and announcement services.
  mInitContext();
  if (mInitOpt() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitOpt() fail", kCtor);
    return;
  }
  if (mInitPA() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitPA() fail", kCtor);
    return;
  }
  if (mInitEtc() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitExt() fail", kCtor);
    return;
  }
  // Reached only when every step above returned uTrue.
  mIsValid = uTrue;
  BCM_END(kSrc, kCtor);
}

BcmMain::~BcmMain() {
  BCM_BEGIN(kSrc, "~BcmMain");
  BCM_END(kSrc, "~BcmMain");
}

void BcmMain::mInitRealTime() {
#ifdef TORQ_TEST_SEAMS
  // In test builds TORQ_TEST_NO_RT set to exactly 1 skips both the lock and the priority change;
  // any other value keeps them.
  const char* noRt = getenv("TORQ_TEST_NO_RT");
  if (noRt != nullptr && strcmp(noRt, "1") == 0) {
    BCM_LOG(L_CRIT, kSrc, "<%s> : TORQ_TEST_NO_RT=1, memory lock and real-time priority skipped", kCtor);
    return;
  }
#endif
  // MCL_CURRENT locks the pages already mapped and MCL_FUTURE every later mapping, so the
  // allocations of the steps that follow are locked as well.
  if (BCM_MLOCKALL(MCL_CURRENT | MCL_FUTURE) != 0) {
    // errno is saved first because printf and the log call may change it.
    int e = errno;
    // The message goes to stdout and is flushed as well as logged, since the process exits right
    // after.
    printf("mlockall(MCL_CURRENT |MCL_FUTURE) error (%u:%s)\n", static_cast<unsigned>(e), strerror(e));
    fflush(stdout);
    BCM_LOG(L_CRIT, kSrc, "<%s> : mlockall(MCL_CURRENT |MCL_FUTURE) err(%u:%s)", kCtor, static_cast<unsigned>(e),
            strerror(e));
    // A process that cannot start never reports success.
    exit(-1);
  }
  BCM_LOG(L_CRIT, kSrc, "<%s> : mlockall(MCL_CURRENT |MCL_FUTURE) OK", kCtor);
  // A refused priority change is logged and printed only; construction continues.
  if (BCM_SETSCHEDPRI(0, USCHED_SCHED_FIFO, -20) == uTrue) {
    BCM_LOG(L_CRIT, kSrc, "<%s> : uSetSchedPri(0, USCHED_SCHED_FIFO, -20) OK.", kCtor);
  } else {
    BCM_LOG(L_CRIT, kSrc, "<%s> : uSetSchedPri(0, USCHED_SCHED_FIFO, -20) fail.", kCtor);
    printf("uSetSchedPri(0, USCHED_SCHED_FIFO, -20) fail\n");
    fflush(stdout);
  }
}

Boolean BcmMain::mInitWorld(xui32 argc, char** argv) {
  static const char fn[] = "mInitWorld";
  BCM_BEGIN(kSrc, fn);
  BkWorldOpt opt;
  // Default options for the select-based world first, then the world itself with the block-name
  // argv.
  BkRtn r = bkWorldOptSetDefault(bkWorld_Select, &opt);
  if (r != bkRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bkWorldOptSetDefault(%u) fail. err(%u/%s)", fn, static_cast<unsigned>(bkWorld_Select),
            static_cast<unsigned>(r), bkUtilRtn2Str(r));
    return uFalse;
  }
  r = bkWorldInit(bkWorld_Select, static_cast<int>(argc), argv, opt, &mWorld);
  // A success code without a world counts as failure too, since every later step uses mWorld.
  if (r != bkRtn_SUCCESS || mWorld == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bkWorldInit() fail. (%u:%s)", fn, static_cast<unsigned>(r), bkUtilRtn2Str(r));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : bkWorldInit() OK", fn);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitComWare() {
  static const char fn[] = "mInitComWare";
  BCM_BEGIN(kSrc, fn);
  // Configuration store.
  ScfgRtn sr = scfgOpen();
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgOpen() fail. err(%u)", fn, static_cast<unsigned>(sr));
    return uFalse;
  }
  // mBlkID becomes the top byte of every table id mAssignTblID hands out.
  sr = scfgGetBlkID(mBlkName, &mBlkID);
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgGetBlkID(%s) fail. err(%u)", fn, mBlkName, static_cast<unsigned>(sr));
    return uFalse;
  }
  // mMyIpcID is read later for the host comparison in mGetClustId, for dbmOpen, for the own
  // addresses in mInitEtc and for the announcement in mRun.
  sr = scfgGetMyIpcID(mBlkName, mInstID, &mMyIpcID);
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgGetMyIpcID(%s,%u) fail. err(%u)", fn, mBlkName, static_cast<unsigned>(mInstID),
            static_cast<unsigned>(sr));
    return uFalse;
  }
  char idText[64];
  // The three id parts are formatted into a local buffer, then logged next to the raw id in hex.
  snprintf(idText, sizeof(idText), "HostID[%u] BlockID[%u] InstID[%u]", static_cast<unsigned>(mMyIpcID.ipcid_s.mHostID),
           static_cast<unsigned>(mMyIpcID.ipcid_s.mBlkID), static_cast<unsigned>(mMyIpcID.ipcid_s.mInstID));
  BCM_LOG(L_MIN, kSrc, "<%s> : MyIpcID(%08x:%s) BlkName(%s) InstID(%u)", fn, mMyIpcID.ipcid_i, idText, mBlkName,
          static_cast<unsigned>(mInstID));
  BCM_LOG(L_MIN, kSrc, "<%s> : Scfg Library Init OK", fn);

  // HA.
  HaRtn hr = haOpen(mWorld, mBlkName, mInstID);
  if (hr != haRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : haOpen(%s,%u) fail. err(%u/%s)", fn, mBlkName, static_cast<unsigned>(mInstID),
            static_cast<unsigned>(hr), haRtn2Str(hr));
    return uFalse;
  }
  // Both event types go to bcmHaEventHandler with this frame as user pointer; a refusal of either
  // fails the step.
  const HaEventType haTypes[] = {haEventType_HA_STATUS_CHANGED, haEventType_SERVICE};
  for (HaEventType t : haTypes) {
    hr = haRegEvent(t, bcmHaEventHandler, this);
    if (hr != haRtn_SUCCESS) {
      BCM_LOG(L_MIN, kSrc, "<%s> : haRegEvent(%s) fail. err(%u:%s)", fn, haEventType2Str(t), static_cast<unsigned>(hr),
              haRtn2Str(hr));
      return uFalse;
    }
    BCM_LOG(L_DEB0, kSrc, "<%s> : haRegEvent(%s) OK", fn, haEventType2Str(t));
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Ha Library Init OK", fn);

  // Database connection.
  if (xdiVuvuzureConnect(uTrue) != 0) {
    BCM_LOG(L_MIN, kSrc, "<%s> : XDI_CONNECT() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Xdi Library Init OK", fn);

  // IPC.
  IpcInitOpt opt;
  // Library defaults, with the connection queue and the output buffer raised to kIpcQueue.
  ipcInitOptSetDefault(&opt);
  opt.mConnQLen = kIpcQueue;
  opt.mOutBuffSize = kIpcQueue;
  // With an application table, that table goes to ipcInit and the framework rows are added
  // afterwards by mInitIpcHandlers; without one the framework table is the entity's only table.
  bool appTable = mCBList.mIpcMsgHandler != nullptr;
  IpcMsgHandler* table = appTable ? mCBList.mIpcMsgHandler : defaultIpcMsgHandler;
  IpcRtn ir = ipcInit(mWorld, mBlkName, mInstID, table, this, &opt, IpcEntityChoice_App, nullptr);
  if (ir != ipcRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ipcInit(%s, %u) fail err(%u:%s)", fn, mBlkName, static_cast<unsigned>(mInstID),
            static_cast<unsigned>(ir), ipcRtn2Str(ir));
    return uFalse;
  }
  // mInitIpcHandlers logs its own failure line.
  if (mInitIpcHandlers(appTable ? uTrue : uFalse) != uTrue) return uFalse;
  BCM_LOG(L_MIN, kSrc, "<%s> : IPC Library Init OK", fn);

  // Replication and OAM.
  if (gssAppInit(mWorld, &mGssEntity) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : gssAppInit() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Gss Library Init OK", fn);
  if (ccOalInit(mWorld, mBlkName, mInstID, nullptr, nullptr) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ccOalInit(%s,%u) fail", fn, mBlkName, static_cast<unsigned>(mInstID));
    return uFalse;
  }
  // The database monitor comes last in this step, after IPC and replication are up.
  if (mInitDbm() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitDbm() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : CommonWare Library Init OK", fn);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitIpcHandlers(Boolean appTable) {
  static const char fn[] = "mInitComWare";
  if (appTable == uTrue) {
    // Rows are added until the one with message id 0; a refused row is logged and skipped, never
    // fatal.
    for (IpcMsgHandler* row = defaultIpcMsgHandler; row->mMsgID != 0; ++row) {
      if (ipcRegMsgHandler(row, nullptr) == ipcRtn_SUCCESS) {
        BCM_LOG(L_MIN, kSrc, "<%s>: ipcRegMsgHandler(%s) OK", fn, row->mMsgName);
      } else {
        BCM_LOG(L_MIN, kSrc, "<%s>: ipcRegMsgHandler(%s) fail", fn, row->mMsgName);
      }
    }
  }
  // All three monitors are required: the first refusal fails the step and the later ones are not
  // set.
  IpcRtn ir = ipcSetUnknownMsgMon(bcmUnknownMsgHandler, nullptr);
  if (ir != ipcRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ipcSetUnknownMsgMon() fail. err(%u:%s)", fn, static_cast<unsigned>(ir), ipcRtn2Str(ir));
    return uFalse;
  }
  ir = ipcSetEventMon(bcmIpcEventHandler, nullptr);
  if (ir != ipcRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ipcSetEventMon() fail. err(%u:%s)", fn, static_cast<unsigned>(ir), ipcRtn2Str(ir));
    return uFalse;
  }
  ir = ipcSetInitCompleteMon(bcmIpcInitCompleteFn, nullptr);
  if (ir != ipcRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ipcSetInitCompleteMon() fail. err(%u:%s)", fn, static_cast<unsigned>(ir),
            ipcRtn2Str(ir));
    return uFalse;
  }
  return uTrue;
}

Boolean BcmMain::mInitDbm() {
  static const char fn[] = "mInitDbm";
  BCM_BEGIN(kSrc, fn);
  if (mWithDBRM == uTrue) BCM_LOG(L_MIN, kSrc, "<%s> ; request direct connection", fn);
  // The monitor client gets the world, the IPC entity global, this block and instance, the own IPC
  // id and the backup mode.
  DbmRtn dr = dbmOpen(mWorld, g_IpcEntity, mBlkName, mInstID, mMyIpcID, mWithDBRM);
  if (dr != dbmRtn_SUCCESS) {
    BCM_LOG(L_MAJ, kSrc, "<%s> dbmOpen() fail. dbmRtn(%d)", fn, static_cast<int>(dr));
    return uFalse;
  }
  // Only status-change events are registered; handleDbm logs any other type it still receives.
  dr = dbmRegEvent(dbmEventType_DB_STATUS_CHANGED, handleDbm, nullptr);
  if (dr != dbmRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> dbmRegEvent(DB_STATUS_CHANGED) fail. dbmRtn(%u)", fn, static_cast<unsigned>(dr));
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : mInitDbm() OK", fn);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitCscfWare() {
  static const char fn[] = "mInitCscfWare";
  BCM_BEGIN(kSrc, fn);
  // The system-parameter segment, then the failure-code segment; a failure of either ends the
  // step.
  if (ccInitSysParaShm(nullptr, nullptr, uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHOpen() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : DH Library Init OK", fn);
  if (ccInitFailCodeShm(nullptr, nullptr, uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ccInitFailCodeShm() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : FailCode Library Init OK", fn);

  BCM_LOG(L_INFO, kSrc, "[SYSTEM_INFO]");
  // Every system-information key from none to reserved16 inclusive is logged; a missing row is
  // logged, not fatal.
  for (int key = systemInfoType_none; key <= systemInfoType_reserved16; ++key) {
    R_CSCF_SYSTEM_INFO* row = cscfDHGetSystemInfo(static_cast<B_systemInfoType>(key));
    if (row != nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s> : %s = %s. DESC[%s]", fn, cscfSystemInfoType2Str(key), row->C_VALUE, row->C_DESCR);
    } else {
      BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetSystemInfo(%s) fail", fn, cscfSystemInfoType2Str(key));
    }
  }

  // The load-distributor row of this role is required; mInitClustInfo reads the same row again.
  R_CSCF_LD_INFO* ld = cscfDHGetLDInfo(mSysType);
  if (ld == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetLDInfo(%s) fail", fn, cscfSysType2Str(mSysType));
    return uFalse;
  }
  BCM_LOG(L_INFO, kSrc, "[LD INFO]");
  BCM_LOG(L_INFO, kSrc, "SYS_TYPE(%s) SYSTEM_DOMAIN(%s) IP(%s) PORT(%u:%u", cscfSysType2Str(mSysType),
          ld->C_SYSTEM_DOMAIN, ld->C_IP, static_cast<unsigned>(ld->C_PORT), static_cast<unsigned>(ld->C_TERM_PORT));

  // A missing default home domain is only logged.
  R_CSCF_HOME_DOMAIN* dom = cscfDHGetDefDomain();
  if (dom != nullptr) {
    BCM_LOG(L_INFO, kSrc, "[HOME DOMAIN]");
    BCM_LOG(L_INFO, kSrc, "DOMAIN(%s)  DEF_AUTH_TYPE(%d)  SHM_IDX(%d)  DESC(%s)", dom->C_DOMAIN,
            static_cast<int>(dom->C_DEF_AUTH_TYPE), static_cast<int>(dom->C_DOMAIN_SHM_IDX), dom->C_DESCR);
  } else {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetDefDomain() fail", fn);
  }

  // The overload segment is opened last, with the world; its failure fails the step.
  if (ccInitOvldShm(mWorld, uFalse) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ccInitOvldShm() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : ccInitOvldShm() Init OK", fn);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitConfig() {
  static const char fn[] = "mInitConfig";
  BCM_BEGIN(kSrc, fn);
  // Order matters: clusters first, then capacity (which assigns table ids), then the parameter
  // records of the managers that capacity sized.
  if (mInitClustInfo() != uTrue) return uFalse;
  mInitCapaInfo();
  if (mInitSipParm() != uTrue) return uFalse;
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitClustInfo() {
  static const char fn[] = "mInitClustInfo";
  BCM_BEGIN(kSrc, fn);
  HaVClust* list = nullptr;
  xui32 count = 0;
  HaRtn hr = haGetMyVClust(&list, &count);
  if (hr != haRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : GetMyVClust() fail. err(%u:%s)", fn, static_cast<unsigned>(hr), haRtn2Str(hr));
    return uFalse;
  }
  // More than two clusters fails before anything is copied, so mClustNum never exceeds the array.
  if (count > kMaxClust) {
    BCM_LOG(L_MIN, kSrc, "<%s> : ClustNuM(%u) over Max(%u)", fn, static_cast<unsigned>(count),
            static_cast<unsigned>(kMaxClust));
    return uFalse;
  }
  // A list the library did not give counts as no cluster, never as a read.
  mClustNum = list != nullptr ? count : 0;
  // This row supplies the domain, the addresses and both ports.
  R_CSCF_LD_INFO* ld = cscfDHGetLDInfo(mSysType);
  if (ld == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cscfDHGetLDInfo(%s) fail", fn, cscfSysType2Str(mSysType));
    return uFalse;
  }
  sCopy(mMyDomain, sizeof(mMyDomain), ld->C_SYSTEM_DOMAIN);
  B_ipVer ipVer = ccUtilGetDefaultIPVer();
  // Dual-stack mode fills both domains, both addresses and both URI forms, and stores ipVer_none
  // as the version.
  if (ccUtilGetDefaultIPMode() == uTrue) {
    sCopy(mMyDomain_V6, sizeof(mMyDomain_V6), ld->C_SYSTEM_DOMAIN_V6);
    sCopy(mMyIP, sizeof(mMyIP), ld->C_IP);
    sCopy(mMyIP6, sizeof(mMyIP6), ld->C_IP_V6);
    sCopy(mMyIP4URI, sizeof(mMyIP4URI), mMyIP);
    // %.44s keeps at most 44 characters so that with the two brackets and the NUL the text fits
    // the 47-byte field; for example 2001:db8::1 becomes [2001:db8::1].
    snprintf(mMyIP6URI, sizeof(mMyIP6URI), "[%.44s]", mMyIP6);
    mMyIPVer = ipVer_none;
  } else {
    sCopy(mMyIP, sizeof(mMyIP), ld->C_IP);
    mMyIPVer = ipVer;
    // Single stack fills only one URI form and the other stays empty from the zero fill; mMyIP6
    // and mMyDomain_V6 stay empty as well.
    if (ipVer == ipVer_v6) {
      snprintf(mMyIP6URI, sizeof(mMyIP6URI), "[%.44s]", mMyIP);
    } else {
      sCopy(mMyIP4URI, sizeof(mMyIP4URI), mMyIP);
    }
  }
  // Both ports are narrowed to 16 bits.
  mMyOrigPort = static_cast<xui16>(ld->C_PORT);
  mMyTermPort = static_cast<xui16>(ld->C_TERM_PORT);
  BCM_LOG(L_DEB0, kSrc, "<%s> : MyIP(%s) MyPort(%u:%u)", fn, mMyIP, static_cast<unsigned>(mMyOrigPort),
          static_cast<unsigned>(mMyTermPort));
  // Every served cluster gets two UDP transports on the same IP: index 0 on the originating port,
  // index 1 on the terminating port.
  for (xui32 i = 0; i < mClustNum; ++i) {
    BcmClustInfo& c = mClustInfo[i];
    c.mVClustID = list[i].mID;
    const xui32 ports[2] = {ld->C_PORT, ld->C_TERM_PORT};
    for (int t = 0; t < 2; ++t) {
      SipTpInfo& tp = c.mTpInfo[t];
      memset(&tp, 0, sizeof(tp));
      tp.mProtocol = sipProtocol_udp;
      bcmUtilSetSipAddress(&tp.mLocalAddr, ld->C_IP, static_cast<xui16>(ports[t]), ipVer);
      tp.mClusterId = c.mVClustID;
      tp.mIsSigComp = uFalse;
      BCM_LOG(L_DEB0, kSrc, t == 0 ? "<%s> : %uth... OrigTP(%s)" : "<%s> : %uth... TermTP(%s)", fn,
              static_cast<unsigned>(i), STR_SipTpInfo(&tp));
    }
  }
  BCM_END(kSrc, fn);
  return uTrue;
}

void BcmMain::mInitCapaInfo() {
  static const char fn[] = "mInitCapaInfo";
  BCM_BEGIN(kSrc, fn);
  bcmUtilGetSipCapa(mSysType, &mCapaInfo);
  // Each sized manager gets one table id, and the dialog tables one id per slot when calls or
  // subscriptions are sized. Example with mBlkID 5, seqID 0, bindings and calls sized:
  // registration 0x05FF0000, call 0x05FF0001, dialogs from 0x05FF0002 on.
  if (mCapaInfo.mMaxBindNum != 0) mCapaInfo.mRegTableId[0] = mAssignTblID();
  if (mCapaInfo.mMaxCallNum != 0) mCapaInfo.mCallTableId[0] = mAssignTblID();
  if (mCapaInfo.mMaxSubsNum != 0) mCapaInfo.mSubsTableId[0] = mAssignTblID();
  if (mCapaInfo.mMaxCallNum != 0 || mCapaInfo.mMaxSubsNum != 0) {
    for (xi32& id : mCapaInfo.mDlgTableId) id = mAssignTblID();
  }
  mCapaInfo.mInstID = mInstID;
  mCapaInfo.mCsmHandler = nullptr;
  mCapaInfo.mGssHandler = mGssEntity;
  // Only instance 0 passes uTrue to create the shared memory.
  mCapaInfo.mCreateShm = mInstID == 0 ? uTrue : uFalse;
  BCM_LOG(L_MIN, kSrc, "<%s> : CapaInfo....\n%s", fn, STR_SipCapaInfo(&mCapaInfo));
  BCM_END(kSrc, fn);
}

Boolean BcmMain::mInitSldc() {
  static const char fn[] = "mInitSldc";
  BCM_BEGIN(kSrc, fn);
  SldcInitInfo info;
  // The client record starts zero-filled; fields not set below stay 0 or NULL.
  memset(&info, 0, sizeof(info));
  info.mWorld = mWorld;
  info.mType = sldPrcTypeSIPFS;
  info.mIMSEntType = getSLDEntType(mSysType);
  sCopy(info.mMyBlk.mBlkName, sizeof(info.mMyBlk.mBlkName), mBlkName);
  info.mMyBlk.mVCID = 0;
  info.mMyBlk.mInstID = mInstID;
  // The load-distributor block name depends on the role, and its virtual clusters are looked up by
  // that name.
  const char* ldName = bcmUtilGetSLDName(mSysType);
  sCopy(info.mSIPLD.mBlkName, sizeof(info.mSIPLD.mBlkName), ldName);
  HaVClust* list = nullptr;
  xui32 n = 0;
  HaRtn hr = haGetVClustByBlkName(info.mSIPLD.mBlkName, &list, &n);
  if (hr != haRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : GetVClustByBlkName(%s) fail. err(%u:%s)", fn, info.mSIPLD.mBlkName,
            static_cast<unsigned>(hr), haRtn2Str(hr));
    return uFalse;
  }
  // Exactly one cluster is accepted; none or several fail the step.
  if (n != 1 || list == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s have one more vclust(%u).... Not implemented...", fn, info.mSIPLD.mBlkName,
            static_cast<unsigned>(n));
    return uFalse;
  }
  // The distributor is addressed through that cluster at instance 0.
  info.mSIPLD.mVCID = list[0].mID;
  info.mSIPLD.mInstID = 0;
  info.mMsgHandler = bcmSldcMsgHandler;
  info.mEventHandler = bcmSldcEventHandler;
  info.mUserPtr = nullptr;
  // bcmSldcMsgHandler and bcmSldcEventHandler take incoming messages and service events; no user
  // pointer is passed.
  mSldcEntity = sldcInit(&info);
  if (mSldcEntity == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sldcInit() fail", fn);
    return uFalse;
  }
  // The connection is requested right after the client is built; a non-zero result fails the step.
  if (sldcConnect(mSldcEntity) != 0) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sldcConnect()", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : Sldc Library Init OK", fn);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitMime() {
  static const char fn[] = "mInitMime";
  BCM_BEGIN(kSrc, fn);
  mMimeEntity = mimeInit(4, 131072, uTrue);
  if (mMimeEntity == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mimeInit() fail", fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : MimeEntity Library Init OK", fn);
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitContext() {
  static const char fn[] = "mInitContext";
  BCM_BEGIN(kSrc, fn);
  // The application's store builder runs exactly once, here.
  if (mCBList.mUserInitFn != nullptr) {
    mCBList.mUserInitFn();
  } else {
    BCM_LOG(L_DEB3, kSrc, "<%s> : NO CB", fn);
  }
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitOpt() {
  static const char fn[] = "mInitOpt";
  BCM_BEGIN(kSrc, fn);
  // nothrow gives NULL on an allocation failure; a built manager must also report mIsValid uTrue.
  mOptMgr = new (std::nothrow)
      BcmOptMgr(BCM_OPT_MGR_INIT_NUM, BCM_OPT_MGR_GROW_NUM, nullptr, this, bcmOptMgrGrowNotifyFn, uFalse);
  if (mOptMgr == nullptr || mOptMgr->mIsValid != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : new BcmOptMgr() fail. err(%s)", fn, errorData.string);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> : new BcmOptMgr(%u) OK", fn, static_cast<unsigned>(BCM_OPT_MGR_INIT_NUM));
  // The OPTIONS engine is bound to optPICFunc with the default BCSM_PIC_max entries.
  if (mInitBcsm(BCSM_TYPE_opt, optPICFunc) != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mInitBcsm(BCSM_TYPE_opt) fail", fn);
    return uFalse;
  }
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitPA() {
  static const char fn[] = "mInitPA";
  BCM_BEGIN(kSrc, fn);
  // bcmPaInit comes before mUpdatePA; a missing prefix parameter therefore fails the whole
  // construction.
  if (bcmPaInit() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : bcmPaInit() fail", fn);
    return uFalse;
  }
  if (mUpdatePA() != uTrue) {
    BCM_LOG(L_MIN, kSrc, "<%s> : mUpdatePA() fail", fn);
    return uFalse;
  }
  BCM_END(kSrc, fn);
  return uTrue;
}

Boolean BcmMain::mInitEtc() {
  static const char fn[] = "mInitEtc";
  BCM_BEGIN(kSrc, fn);
  IpcAddrText text;
  // The own physical address is built from the three parts of mMyIpcID.
  mMyPhyID.value = ipcPhAddr(mMyIpcID.ipcid_s.mHostID, mMyIpcID.ipcid_s.mBlkID, mMyIpcID.ipcid_s.mInstID).value;
  BCM_LOG(L_MIN, kSrc, "MY IPC ID : %s", ipcUtilAddrID2Str(mMyPhyID, &text));

  xBlockID id = 0;
  ScfgRtn sr = scfgGetBlkID("LCSH", &id);
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgGetBlkID(%s) fail. err(%u)", fn, "LCSH", static_cast<unsigned>(sr));
    return uFalse;
  }
  // LCSH is addressed on this host at instance 0.
  mLCSH.value = ipcPhAddr(mMyIpcID.ipcid_s.mHostID, id, 0).value;
  BCM_LOG(L_MIN, kSrc, "%s IPC ID : %s", "LCSH", ipcUtilAddrID2Str(mLCSH, &text));

  sr = scfgGetBlkID("NRSH", &id);
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgGetBlkID(%s) fail. err(%u)", fn, "NRSH", static_cast<unsigned>(sr));
    return uFalse;
  }
  xHostID host = 0;
  (void)scfgGetMyHostID(&host);
  HaVClust* list = nullptr;
  xui32 n = 0;
  if (haGetVClustByHostBlk(host, "NRSH", &list, &n) != haRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : haGetVClustByBlkName fail blk(%s)", fn, "NRSH");
    return uFalse;
  }
  // Without a readable cluster of NRSH the address carries cluster 0: no
  // cluster has that id, so sends to it are refused rather than misrouted.
  xVClustID nrshClust = 0;
  // The loop keeps the last cluster haGetVClust can read: with clusters 3 and 7 both readable, 7
  // is used.
  for (xui32 i = 0; list != nullptr && i < n; ++i) {
    BCM_LOG(L_DEB0, kSrc, "%s blk(%s) has VCID(%d)", fn, "NRSH", static_cast<int>(list[i].mID));
    HaVClust vc;
    if (haGetVClust(list[i].mID, &vc) == haRtn_SUCCESS) nrshClust = list[i].mID;
  }
  IpcVirClustID nrsh;
  // value is zeroed first so that bits no field below sets read 0.
  nrsh.value = 0;
  nrsh.mInstID = 0;
  nrsh.mBlkID = id;
  nrsh.mVirClustID = nrshClust;
  nrsh.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  // The cluster-active choice lets IPC deliver to whichever side of the cluster is active.
  nrsh.mChoice = IpcAddrChoice_VirClustAct;
  mNRSH.value = nrsh.value;
  BCM_LOG(L_MIN, kSrc, "%s IPC ID : %s", "NRSH", ipcUtilAddrID2Str(mNRSH, &text));

  // Fixed here; no system parameter is read for it.
  mRetryAfter = 120;
  BCM_LOG(L_MIN, kSrc, "RETRY AFTER = %u", static_cast<unsigned>(mRetryAfter));
  // Missing values are logged there and keep their defaults.
  mUpdateCP();
  mUpdateParm();
  BCM_END(kSrc, fn);
  return uTrue;
}

void BcmMain::mRun() {
  static const char fn[] = "mRun";
  BCM_BEGIN(kSrc, fn);
  // The timestamp goes first; if it or the version is refused, mRun returns without entering the
  // loop.
  ScfgRtn sr = scfgStartTimestamp(mWorld, mMyIpcID);
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgStartTimestamp() fail. err(%u)", fn, static_cast<unsigned>(sr));
    return;
  }
  // The build date and time are those of this file's build.
  sr = scfgPutVersion(mMyIpcID, kVersion, __DATE__ " " __TIME__);
  if (sr != scfgRtnSucc) {
    BCM_LOG(L_MIN, kSrc, "<%s> : scfgPutVersion() fail. err(%u)", fn, static_cast<unsigned>(sr));
    return;
  }
  // Blocks until the world stops; the end line is logged only after that.
  bkWorldRun(mWorld);
  BCM_END(kSrc, fn);
}
