// The application singleton and the application's half of start-up:
// torqUserInit (called by the framework from inside the BcmMain
// construction), the call-trace client and the command line.
#include "TorqMain.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ATrcAgent.h"
#include "BcmMain.h"
#include "BcmPcscfCTX.h"
#include "BcmUtil.h"
#include "CcCfgApp.h"
#include "CcSysParaShm.h"
#include "Ipc.h"
#include "Scfg.h"
#include "SipMsgFactory.h"
#include "SipTrsApi.h"
#include "SipUtil.h"
#include "TBL_PREG_BINDING.h"
#include "TorqLog.h"
#include "XdiVuvuzure.h"

// Application singleton that torqUserInit fills: context manager, block ids, ALG flag, binding
// table object and CSCF addresses.
TorqMain g_TorqMain;

namespace {

const char kSrc[] = "TorqMain.cpp";

// The start-up failures that leave the process unusable end it here, from
// inside the framework's construction (the parent sees 255).
[[noreturn]] void startFail() { exit(-1); }

// The extension headers the application reads by name.
const char* const kExtHeaders[] = {"P-KT-UE-IP",           "P-Charging-Vector", "P-Charging-Function-Addresses",
                                   "P-Visited-Network-ID", "P-Called-Party-ID", "Resource-Priority",
                                   "P-UE-Flow-Info"};

// The C_IP of the first three load-distribution rows of CSCF types (1 to 3)
// of the system parameters' first cluster.
void torqSetCscfAddr() {
  TorqFnLog fl(kSrc, "torqSetCscfAddr");
  xui32 n = 0;
  T_SysParaShm* seg = gSysParaShm;
  if (seg != nullptr && seg->mR_LD_INFOUId != nullptr && seg->mClustCnt > 0) {
    const xui32 vc = seg->mClustIds[0];
    R_CSCF_LD_INFOShmUId* t = seg->mR_LD_INFOUId;
    t->mRewind(vc);
    R_CSCF_LD_INFO* row = nullptr;
    xi32 uid = 0;
    // n counts only rows of types 1 to 3, so rows of other types use no slot. The scan stops when
    // TORQ_CSCF_ADDR_MAX slots are filled or the cluster has no more rows.
    while (n < TORQ_CSCF_ADDR_MAX && t->mNext(vc, &row, &uid, nullptr) == uTrue) {
      const xi32 type = static_cast<xi32>(row->C_SYS_TYPE);
      if (type < 1 || type > 3) continue;
      char* dst = g_TorqMain.mCscfAddr[n++];
      // C_IP need not be terminated, so it is cut to the slot size less one. For example, a
      // 20-character address in a 16-byte slot keeps 15 characters, followed by '\0'.
      const size_t len = strnlen(row->C_IP, sizeof(row->C_IP));
      const size_t cut = len < sizeof(g_TorqMain.mCscfAddr[0]) - 1 ? len : sizeof(g_TorqMain.mCscfAddr[0]) - 1;
      memcpy(dst, row->C_IP, cut);
      dst[cut] = '\0';
    }
  }
  TORQ_LOG(L_DEB0, kSrc, "[trace (wepqa)] %s", "************************************************************");
  // All slots are logged, including those left unfilled because fewer rows matched or the
  // parameter segment was absent.
  for (xui32 i = 0; i < TORQ_CSCF_ADDR_MAX; ++i)
    TORQ_LOG(L_DEB0, kSrc, "[trace (wepqa)] CSCF IP(%s)", g_TorqMain.mCscfAddr[i]);
  TORQ_LOG(L_DEB0, kSrc, "[trace (wepqa)] %s", "************************************************************");
}

// Covers at most two clusters of the capacity info. For each, the replicated TBL_PREG_BINDING
// table must exist, and a missing one is created through g_TorqMain.mBindTbl. A failed check or
// create ends the process. maxBind is only logged.
void checkBindTables(BcmMain* bcm, xui32 maxBind) {
  const xui32 n = bcm->mCapaInfo.mClustNum < 2 ? bcm->mCapaInfo.mClustNum : 2;
  for (xui32 i = 0; i < n; ++i) {
    // Only the low byte of the cluster id names the table; for example, 0x105 gives VCID 5.
    const xui32 vcid = bcm->mCapaInfo.mClustIDs[i] & 0xFF;
    const XdiRtn r = xdiVuvuzureExistRepTable("TBL_PREG_BINDING", vcid);
    if (r == xdiRtn_EXIST) {
      TORQ_LOG(L_MIN, kSrc, "OK TBL_PREG_BINDING is already exist");
    } else if (r == xdiRtn_NOT_EXIST) {
      const XdiRtn c = g_TorqMain.mBindTbl->mCreateTable(vcid);
      if (c != xdiRtn_SUCCESS) {
        TORQ_LOG(L_CRIT, kSrc, "FAIL create TBL_PREG_BINDING table(VCID;%d). err(%s)", static_cast<int>(vcid),
                 STR_XdiRtn(c));
        startFail();
      }
      TORQ_LOG(L_CRIT, kSrc, "OK create TBL_PREG_BINDING table(VCID:%d) initRows(%u)", static_cast<int>(vcid), maxBind);
    } else {
      TORQ_LOG(L_CRIT, kSrc, "FAIL check TBL_PREG_BINDING table(VCID;%d). err(%s)", static_cast<int>(vcid),
               STR_XdiRtn(r));
      startFail();
    }
  }
}

}  // namespace

// Registers each name in kExtHeaders with the SIP message layer, then sets the SIP entity's UUID.
// Each failure is logged at MIN and start-up continues.
void torqSipInit(BcmMain* bcm) {
  const char fn[] = "torqSipInit";
  for (const char* h : kExtHeaders) {
    const SipRtn r = sipMsgRegHeader(h);
    if (r == sipRtn_OK) {
      TORQ_LOG(L_MIN, kSrc, "<%s> : sipMsgRegHeader(%s) OK", fn, h);
    } else {
      TORQ_LOG(L_MIN, kSrc, "<%s> : sipMsgRegHeader(%s) fail. err(%u:%s)", fn, h, static_cast<xui32>(r),
               STR_SipRtn(r));
    }
  }
  const SipRtn r = sipSetUUID(bcm->mSipEntity, TORQ_SIP_UUID);
  if (r != sipRtn_OK)
    TORQ_LOG(L_MIN, kSrc, "<%s> : sipSetUUID fail. err(%u:%s)", fn, static_cast<xui32>(r), STR_SipRtn(r));
}

// Sets up the call-trace client for SIP traces. The source is this process's physical id with
// mChoice cleared, and the destination is the TRCB block on the same host. Returns uFalse when
// there is no IPC entity or trcInit2 fails. torqUserInit only logs a failure.
Boolean InitTrc() {
  IpcEntity* ipc = g_IpcEntity;
  if (ipc == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<InitTrc> invalid parameter-ipcEntity is null");
    return uFalse;
  }
  AS_TRC_INTEREST interest;
  memset(&interest, 0, sizeof(interest));
  interest.trcKeyFlag = uTrue;
  interest.trcType = AS_TRC_SIP;
  snprintf(interest.dtype[0], sizeof(interest.dtype[0]), "SIP");
  IpcPhysicalID me = ipc->mMyPhID;
  me.mChoice = 0;
  xBlockID trcb = 0;
  (void)scfgGetBlkID("TRCB", &trcb);
  IpcPhysicalID dest = ipcPhAddr(me.mHostID, trcb, 0, IPC_ADDR_RDM_NOT_SPEC);
  dest.mChoice = 0;
  TrcBlkInfo blk;
  blk.mBlkId = static_cast<uint8_t>(me.value & 0xFF);
  blk.mHostId = static_cast<uint8_t>(me.mHostID);
  if (trcInit2(&blk, ipc->mWorld, ipc, &me, &dest, &interest, 80000) == uFalse) {
    TORQ_LOG(L_CRIT, kSrc, "<InitTrc> trcInit fail");
    return uFalse;
  }
  return uTrue;
}

void torqUserInit() {
  const char fn[] = "torqUserInit";
  TORQ_LOG(L_DEB1, kSrc, "<%s> begin", fn);
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "<%s> : BcmMain is NULL", fn);
    startFail();
  }
  BcmCapaFactor fc;
  memset(&fc, 0, sizeof(fc));
  bcmUtilGetCapaFactor(&fc, bcm->mSysType);
  BcmCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  bcmUtilCalCapaInfo(fc, &capa);

  BcmPcscfParam p;
  memset(&p, 0, sizeof(p));
  p.mMaxBindNum = capa.mMaxBindNum;
  p.mMaxSubsNum = capa.mMaxSubsNum;
  p.mMaxCallNum = capa.mMaxCallNum;
  // Three per full 3600 bindings, using integer division. For example, 10000 bindings give 2 * 3 =
  // 6, and fewer than 3600 give 0.
  p.mInitTrsNum = (capa.mMaxBindNum / 3600) * 3;
  p.mShmKey = bcmUtilGetShmKey("CSCF_TORQ_CONTEXT_SHMKEY");
  // The order of assignment fixes the ids: call, subscription, binding,
  // public user id; the IP-association hash has none.
  p.mTblId[bcmPShmTbl_call] = bcm->mAssignTblID();
  p.mTblId[bcmPShmTbl_subs] = bcm->mAssignTblID();
  p.mTblId[bcmPShmTbl_bind] = bcm->mAssignTblID();
  p.mTblId[bcmPShmTbl_puid] = bcm->mAssignTblID();
  p.mTblId[bcmPShmTbl_ipAssoc] = 0;
  // At most two clusters are passed on. Both of the capacity info's first two ids are copied even
  // when mClustNum is smaller.
  p.mClustNum = bcm->mCapaInfo.mClustNum < 2 ? bcm->mCapaInfo.mClustNum : 2;
  p.mClustIDs[0] = bcm->mCapaInfo.mClustIDs[0];
  p.mClustIDs[1] = bcm->mCapaInfo.mClustIDs[1];
  // Only instance 0 gets mIsMaster set.
  p.mIsMaster = bcm->mInstID == 0 ? uTrue : uFalse;
  p.mGssEntity = bcm->mGssEntity;

  g_TorqMain.mCtxMgr = new BcmPcscfCtxMgr(&p);
  // The process ends if the manager reports mIsValid other than uTrue. It also ends if
  // BcmPcscfCtxMgr::sInstance is still NULL after construction.
  if (g_TorqMain.mCtxMgr == nullptr || g_TorqMain.mCtxMgr->mIsValid != uTrue) {
    TORQ_LOG(L_MAJ, kSrc, "FAIL BcmPcscfCtxMgr()");
    startFail();
  }
  if (BcmPcscfCtxMgr::sInstance == nullptr) {
    TORQ_LOG(L_MAJ, kSrc, "BCM_PCSCF_CTX_MGR is NULL");
    startFail();
  }

  struct {
    const char* mName;
    xBlockID* mId;
  } blocks[] = {{"QMIM", &g_TorqMain.mQMIM}, {"CDRM", &g_TorqMain.mCDRM}, {"MGFM", &g_TorqMain.mMGFM}};
  for (const auto& b : blocks) {
    // A block name that cannot be resolved is logged at MIN and start-up continues.
    if (scfgGetBlkID(b.mName, b.mId) != scfgRtnSucc) TORQ_LOG(L_MIN, kSrc, "FAIL scfgGetBlkID(\"%s\")", b.mName);
  }

  // A longer configured value keeps its first three characters.
  char alg[64];
  memset(alg, 0, sizeof(alg));
  ccGetValFromSysParam("ALG_USE", alg, "no");
  memset(g_TorqMain.mUseAlg, 0, sizeof(g_TorqMain.mUseAlg));
  // alg holds the configured value or the default "no". At most sizeof(mUseAlg) - 1 bytes are
  // copied into the zeroed field, so it stays terminated.
  memcpy(g_TorqMain.mUseAlg, alg, strnlen(alg, sizeof(g_TorqMain.mUseAlg) - 1));
  TORQ_LOG(L_MIN, kSrc, "ALG USE = [%s]", g_TorqMain.mUseAlg);

  // mBindTbl must exist before checkBindTables, which creates missing tables through it. An object
  // that is already set is reused.
  if (g_TorqMain.mBindTbl == nullptr) g_TorqMain.mBindTbl = new TBL_PREG_BINDING;
  checkBindTables(bcm, capa.mMaxBindNum);

  torqSipInit(bcm);
  torqSetCscfAddr();
  if (InitTrc() != uTrue) TORQ_LOG(L_MIN, kSrc, "<%s> : mInitTrc fail", fn);
  TORQ_LOG(L_DEB1, kSrc, "<%s> end", fn);
}

TorqCmdAction torqParseCmdLine(int argc, char** argv, xi32* pInstId) {
  for (int i = 1; i < argc; ++i) {
    // "-ver" or "-v" in any letter case, anywhere in argv, prints the version and returns
    // torqCmdAction_exit0 before getopt runs. The getopt 'v' case below is therefore reached only
    // when v is grouped with other option letters, for example "-vi 3".
    if (argv[i] != nullptr && (strcasecmp(argv[i], "-ver") == 0 || strcasecmp(argv[i], "-v") == 0)) {
      print_version();
      return torqCmdAction_exit0;
    }
  }
  xi32 instId = 0;
  optind = 0;  // a full rescan, also when called again
  opterr = 0;
  int c;
  while ((c = getopt(argc, argv, "i:v")) != -1) {
    switch (c) {
      // atol yields 0 for text that is not a number, so "-i abc" runs as instance 0. pInstId is
      // written only when torqCmdAction_run is returned.
      case 'i': instId = static_cast<xi32>(atol(optarg)); break;
      case 'v':
        printf("QZ_REL (%p)\n", static_cast<const void*>(&version_release));
        printf("QZ_REL (%s)\n", version_release);
        printf("QZ_TIME(%s)\n", torqBuildStamp());
        printf("QZ_DIR (%s)\n", torqBuildDir());
        printf("QZ_FILE(%s)\n", "@(#) none");
        printf("QZ_VER (%s)\n", "this version is for testing");
        printf("QZ_VIEW(%s)\n", "@(#) none");
        fflush(stdout);
        return torqCmdAction_exit1;
      // This case takes any unknown option, and also -i without its value. opterr is 0, so getopt
      // prints nothing itself; the usage text goes out and torqCmdAction_exit1 is returned.
      default:
        printf("Usage : %s [i instId]\n", argv[0]);
        printf("           [-v]\n");
        fflush(stdout);
        return torqCmdAction_exit1;
    }
  }
  if (pInstId != nullptr) *pInstId = instId;
  return torqCmdAction_run;
}
