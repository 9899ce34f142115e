// Capacity sizing: the maxima of a role's tables from three provisioned
// numbers, the shape of its cluster and two constants, and the SIP stack's
// capacity record built from them.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmUtil.h"
#include "Ha.h"
#include "Scfg.h"
#include "SipApi.h"

namespace {

const char kSrc[] = "BcmUtil";

// Result buffers of the two printers. Each call overwrites the previous text, so a returned
// pointer is good only until the next call of the same printer.
char sFactorText[1024];
char sInfoText[1024];

// An unsigned count times the factor in single precision, cut toward zero.
// A product outside 32 bits (or a factor that is not a number) saturates
// instead of converting out of range.
xui32 sTimesF(xui32 q, float factor) {
  // Example: q 1000 with factor 1.2 gives p 1200.0, and the function returns 1200. The test !(p >
  // 0) also rejects NaN, which a plain p <= 0 would let through.
  float p = static_cast<float>(q) * factor;
  if (!(p > 0.0f)) return 0;
  // 4294967296 is 2^32, the first value that does not fit in an xui32, so a product at or above it
  // is clamped to the maximum.
  if (p >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<xui32>(p);
}

}  // namespace

const char* STR_BcmCapaFactor(const BcmCapaFactor* pFC) {
  if (pFC == nullptr) return "";
  snprintf(sFactorText, sizeof(sFactorText),
           "System Type........................ %8u\n"
           "Subscription User number........... %8u\n"
           "CPS................................ %8u\n"
           "AHT(Average Holding Time).......... %8u\n"
           "MCC(Maximum Concurrent Call)....... %8u\n"
           "FACTOR(Engineering Factor)......... %8f\n"
           "CSCN(Call Server Caluster Number).. %8u\n"
           "CIN(Call Instance Number).......... %8u\n"
           "RI(Registration Interval. [sec])... %8u\n",
           static_cast<xui32>(pFC->mSysType), pFC->mSubs, pFC->mCPS, pFC->mAHT, pFC->mMCC,
           static_cast<double>(pFC->mFactor), pFC->mClustNum, pFC->mInstNum, pFC->mRegIntv);
  return sFactorText;
}

const char* STR_BcmCapaInfo(const BcmCapaInfo* pInfo) {
  if (pInfo == nullptr) return "";
  snprintf(sInfoText, sizeof(sInfoText),
           "Max Binding number................. %8u\n"
           "Max Call Number.................... %8u\n"
           "Max Subscription number............ %8u\n"
           "Max Transaction number............. %8u\n"
           "Max Message number................. %8u\n",
           pInfo->mMaxBindNum, pInfo->mMaxCallNum, pInfo->mMaxSubsNum, pInfo->mMaxTrsNum, pInfo->mMaxMsgNum);
  return sInfoText;
}

void bcmUtilGetCapaFactor(BcmCapaFactor* pFC, B_sysType sysType) {
  if (pFC == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pFC is NULL", "bcmUtilGetCapaFactor");
    return;
  }
  pFC->mSysType = sysType;
  bcmUtilGetParm("CSCF_BINDING_NUM", &pFC->mSubs);
  bcmUtilGetParm("CSCF_CALL_CPS", &pFC->mCPS);
  bcmUtilGetParm("CSCF_CALL_AHT", &pFC->mAHT);
  // Computed from the two values just read; for example, 100 CPS with an AHT of 180 s gives 18000
  // concurrent calls.
  pFC->mMCC = pFC->mCPS * pFC->mAHT;
  const char* blk = bcmUtilGetBlkName(sysType);
  getClustNum(blk, &pFC->mClustNum);
  getInstNum(blk, &pFC->mInstNum);
  pFC->mFactor = 1.2f;
  pFC->mRegIntv = 1800;
}

void bcmUtilCalCapaInfo(BcmCapaFactor fc, BcmCapaInfo* pInfo) {
  static const char fn[] = "bcmUtilCalCapaInfo";
  if (pInfo == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pInfo is NULL", fn);
    return;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> BcmCapaInfo.........................\n%s", fn, STR_BcmCapaFactor(&fc));
  // Zeroed before any computation, so an unknown role returns with every maximum still 0.
  memset(pInfo, 0, sizeof(*pInfo));

  // Every role's block has at least one cluster and one instance; a
  // topology that reports none must not divide by zero.
  xui32 clust = fc.mClustNum, inst = fc.mInstNum;
  if (clust == 0) {
    BCM_LOG(L_MIN, kSrc, "<%s> : cluster number is 0. count as 1", fn);
    clust = 1;
  }
  if (inst == 0) {
    BCM_LOG(L_MIN, kSrc, "<%s> : instance number is 0. count as 1", fn);
    inst = 1;
  }
  // Clusters times instances is formed in 64 bits before it divides the CPS.
  xui64 perInst = static_cast<xui64>(clust) * inst;

  // Example: MCC 18000, Subs 100000, CPS 100, 2 clusters, 4 instances, factor 1.2, RegIntv 1800.
  // Then K = 9000 x 1.2 = 10800 and B = 50000 x 1.2 = 60000. P = (2 x (100/8 = 12)) x 1.2 = 28.8,
  // cut to 28. R = 2 x ((60000/4)/1800 = 8) = 16.
  xui32 K = sTimesF(fc.mMCC / clust, fc.mFactor);
  xui32 B = sTimesF(fc.mSubs / clust, fc.mFactor);
  xui32 P = sTimesF(2u * static_cast<xui32>(fc.mCPS / perInst), fc.mFactor);
  // P and R have a floor of 10, so a small or unprovisioned CPS or subscriber count still sizes
  // the transaction and message tables. A registration interval of 0 skips R, which then stays 0.
  if (P == 0) P = 10;
  xui32 R = 0;
  if (fc.mRegIntv != 0) {
    R = 2u * ((B / inst) / fc.mRegIntv);
    if (R == 0) R = 10;
  }

  // With the example above: bindings and subscriptions 60000, calls 21600, and transactions and
  // messages each 96 x 28 + 96 x 16 = 4224.
  switch (fc.mSysType) {
    case SysType_pcscf:
    case SysType_scscf:
      pInfo->mMaxBindNum = B;
      pInfo->mMaxCallNum = 2u * K;
      pInfo->mMaxSubsNum = B;
      pInfo->mMaxTrsNum = 96u * P + 96u * R;
      pInfo->mMaxMsgNum = 96u * P + 96u * R;
      break;
    // The I-CSCF and BGCF get no binding or subscription maximum, so those stay 0 from the memset.
    // Their message table uses the smaller multipliers 6 and 12, and the BGCF's transaction table
    // ignores R.
    case SysType_icscf:
      pInfo->mMaxCallNum = 2u * K;
      pInfo->mMaxTrsNum = 96u * P + 32u * R;
      pInfo->mMaxMsgNum = 6u * P + 12u * R;
      break;
    case SysType_bgcf:
      pInfo->mMaxCallNum = 2u * K;
      pInfo->mMaxTrsNum = 96u * P;
      pInfo->mMaxMsgNum = 6u * P + 12u * R;
      break;
    // An unknown role leaves all maxima 0 and skips the result log.
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : Unknown system type(%u)", fn, static_cast<xui32>(fc.mSysType));
      return;
  }
  BCM_LOG(L_MIN, kSrc, "<%s> CscfCallInfo...............\n%s", fn, STR_BcmCapaInfo(pInfo));
}

void bcmUtilGetSipCapa(B_sysType type, SipCapaInfo* pInfo) {
  static const char fn[] = "bcmUtilGetSipCapa";
  // The configuration store and the HA library are opened before the parameter, key and topology
  // lookups below.
  scfgOpen();
  haOpen();

  BcmCapaFactor fc;
  // Zeroed first because bcmUtilGetCapaFactor leaves unchanged any field whose lookup fails.
  memset(&fc, 0, sizeof(fc));
  bcmUtilGetCapaFactor(&fc, type);
  BcmCapaInfo info;
  bcmUtilCalCapaInfo(fc, &info);

  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  capa.mMaxBindNum = info.mMaxBindNum;
  // A table whose maximum is 0 gets no shared-memory key and no table id; both stay 0 from the
  // memset. The dialog table is set up whenever calls or subscriptions exist.
  if (capa.mMaxBindNum != 0) {
    capa.mRegShmKey = static_cast<xi32>(bcmUtilGetShmKey("CSCF_FS_BIND_SHMKEY"));
    capa.mRegTableId[0] = -1;
  }
  // The stack's call table gets four times the role's call maximum for the S-CSCF and twice for
  // the other roles; for example, 21600 becomes 86400 for the S-CSCF.
  capa.mMaxCallNum = info.mMaxCallNum * (type == SysType_scscf ? 4u : 2u);
  if (capa.mMaxCallNum != 0) {
    capa.mCallShmKey = static_cast<xi32>(bcmUtilGetShmKey("CSCF_FS_CALL_SHMKEY"));
    capa.mCallTableId[0] = -1;
  }
  capa.mMaxSubsNum = info.mMaxSubsNum;
  if (capa.mMaxSubsNum != 0) {
    capa.mSubsShmKey = static_cast<xi32>(bcmUtilGetShmKey("CSCF_FS_SUBS_SHMKEY"));
    capa.mSubsTableId[0] = -1;
  }
  if (capa.mMaxCallNum != 0 || capa.mMaxSubsNum != 0) {
    capa.mDlgShmKey = static_cast<xi32>(bcmUtilGetShmKey("CSCF_FS_DIALOG_SHMKEY"));
    for (xi32& id : capa.mDlgTableId) id = -1;
  }
  capa.mInstID = 0;
  capa.mCsmHandler = nullptr;
  capa.mGssHandler = nullptr;

  // The block's clusters that have a server on this host.
  xHostID myHost = 0;
  scfgGetMyHostID(&myHost);
  const char* blk = bcmUtilGetBlkName(type);
  HaVClust* list = nullptr;
  xui32 count = 0;
  HaRtn rtn = haGetVClustByBlkName(blk, &list, &count);
  if (rtn != haRtn_SUCCESS) {
    BCM_LOG(L_MIN, kSrc, "<%s> : haGetVClustByBlkName(%s) fail. err(%u:%s)", fn, blk, static_cast<xui32>(rtn),
            haRtn2Str(rtn));
    count = 0;
  }
  // The limit follows the declared length of mClustIDs.
  const xui32 kMaxClust = sizeof(capa.mClustIDs) / sizeof(capa.mClustIDs[0]);
  for (xui32 i = 0; list != nullptr && i < count; ++i) {
    const HaVClust& vc = list[i];
    // The server count is clamped to the bound of mVServerID before that array is indexed.
    xui32 nServers = vc.mVServerNum < HA_MAX_VSERVER_PER_VCLUST ? vc.mVServerNum : HA_MAX_VSERVER_PER_VCLUST;
    for (xui32 s = 0; s < nServers; ++s) {
      HaVServer vs;
      HaRtn r = haGetVServer(vc.mVServerID[s], &vs);
      if (r != haRtn_SUCCESS) {
        BCM_LOG(L_MIN, kSrc, "<%s> : haGetVServer(%u) fail. err(%u:%s)", fn, static_cast<xui32>(vc.mVServerID[s]),
                static_cast<xui32>(r), haRtn2Str(r));
        continue;
      }
      if (vs.mHostID != myHost) continue;
      if (capa.mClustNum < kMaxClust) {
        capa.mClustIDs[capa.mClustNum++] = vc.mID;
      } else {
        // The stack serves at most two clusters per host.
        BCM_LOG(L_MIN, kSrc, "<%s> : clustID(%u) not kept. already %u clusters", fn, static_cast<xui32>(vc.mID),
                kMaxClust);
      }
      // Stops at the first server of the cluster on this host, so a cluster with several local
      // servers is considered once, whether or not its id was kept.
      break;
    }
  }

  // Two transports per cluster of the topology count, not per local cluster, and without the floor
  // of 1: 2 clusters give 4, and 0 gives 0.
  capa.mInitTpNum = 2u * fc.mClustNum;
  capa.mInitTrsNum = info.mMaxTrsNum;
  capa.mInitMsgNum = info.mMaxMsgNum;
  capa.mCreateShm = uFalse;
  BCM_LOG(L_MIN, kSrc, "<%s> : CapaInfo....\n%s", fn, STR_SipCapaInfo(&capa));
  // The record is copied out only at the end; a null pInfo still runs the whole sizing and its log
  // lines.
  if (pInfo != nullptr) *pInfo = capa;
}
