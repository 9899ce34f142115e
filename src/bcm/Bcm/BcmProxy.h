// Release-cause setters: record in a context why it was released, as an
// internal failure code, a Q.850 cause, a SIP status code or a pair of
// them, complete the other vocabularies from the failure-code tables, and
// stamp who released (loc1) and which half (loc2).
//
// One template per setter, over any context record T that begins with the
// state-machine header `mBcsm` (BcsmCtx_: mCtxId, mBcsmDir) and has a
// `mRelCauseInd` (BcmRelCauseInd).
//
// Common rules of every setter:
//   1. The first cause recorded stays: a setter acts only when `forced` is
//      uTrue or the context has no cause yet (causeType_unknown).
//   2. It writes the kind and the codes it was given.
//   3. It looks up the other codes; when the table has no row it logs MAJ
//      "<fn> : cscfDHGet...(code) fail" and stops there: the completed
//      codes and both locations keep their previous values.
//   4. Otherwise it writes the completed codes and the locations; loc2 is
//      causeLoc2_oBcc for an originating context, causeLoc2_tBcc otherwise
//      (bcmSetFailCause4Nrc: always causeLoc2_nrc).
//   5. Every setter but bcmSetSipRelCause then logs DEB1 "ctxId:0x..)
//      RELEASE CAUSE(..)" with the context's cause, also when rule 1 left it
//      untouched (the line then shows the cause that stays).
// A null context changes nothing (DEB2 line). The setters never fail to
// their caller. Lines go under the source name "BcmProxy", library bit APP.
//
// Context: the process's one thread; the tables are read without a lock
// (CcFailCodeShm.h).
#ifndef BCMPROXY_H
#define BCMPROXY_H

#include "BcmType.h"
#include "BcmUtilChrg.h"
#include "CcFailCodeShm.h"
#include "CscfComENUM.h"
#include "UType.h"

#define BCM_PROXY_LOG(lev, ...) ULOG((lev), APP, "BcmProxy", __VA_ARGS__)

namespace bcmproxy {

// Rule 1, with the null check.
template <typename T>
inline bool mayWrite(const T* pCtx, Boolean forced, const char* fn) {
  if (pCtx == nullptr) {
    BCM_PROXY_LOG(L_DEB2, "%s is NULL", "pCtx");
    BCM_PROXY_LOG(L_DEB1, "<%s> end", fn);
    return false;
  }
  return forced == uTrue || pCtx->mRelCauseInd.mType == causeType_unknown;
}

template <typename T>
inline B_causeLoc2 loc2ByDir(const T* pCtx) {
  return pCtx->mBcsm.mBcsmDir == BCSM_DIR_originate ? causeLoc2_oBcc : causeLoc2_tBcc;
}

// Rule 5.
template <typename T>
inline void logCause(const T* pCtx) {
  if (pCtx == nullptr) return;
  BCM_PROXY_LOG(L_DEB1, "ctxId:0x%lx) RELEASE CAUSE(%s)", static_cast<unsigned long>(pCtx->mBcsm.mCtxId),
                STR_BcmRelCauseInd(&pCtx->mRelCauseInd));
}

}  // namespace bcmproxy

// A failure code; Q.850 cause and SIP status from its row, each 0 when the
// table has no row (no MAJ line, the locations are written).
template <typename T>
void bcmSetFailCause(T* pCtx, B_failCode failCode, B_causeLoc1 loc1, Boolean forced) {
  if (bcmproxy::mayWrite(pCtx, forced, "bcmSetFailCause")) {
    BcmRelCauseInd& c = pCtx->mRelCauseInd;
    c.mType = causeType_failCode;
    c.mFailCode = failCode;
    c.mQ850 = ccFailCode2Q850Cause(failCode);
    c.mSipStatusCode = ccFailCode2SipCode(failCode);
    c.mLoc1 = loc1;
    c.mLoc2 = bcmproxy::loc2ByDir(pCtx);
  }
  bcmproxy::logCause(pCtx);
}

// A SIP status and a failure code; the Q.850 cause from the failure row.
template <typename T>
void bcmSetSipNFailCause(T* pCtx, B_sipStatusCode statusCode, B_failCode failCode, B_causeLoc1 loc1,
                         Boolean forced) {
  static const char* const kFn = "bcmSetSipNFailCause";
  if (bcmproxy::mayWrite(pCtx, forced, kFn)) {
    BcmRelCauseInd& c = pCtx->mRelCauseInd;
    c.mType = causeType_failCode;
    c.mFailCode = failCode;
    const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(failCode);
    if (row == nullptr) {
      BCM_PROXY_LOG(L_MAJ, "<%s> : cscfDHGetFailCode(%u) fail", kFn, static_cast<xui32>(failCode));
      return;
    }
    c.mQ850 = row->C_Q850_CAUSE;
    c.mSipStatusCode = statusCode;
    c.mLoc1 = loc1;
    c.mLoc2 = bcmproxy::loc2ByDir(pCtx);
  }
  bcmproxy::logCause(pCtx);
}

// A Q.850 cause; failure code and SIP status from its row.
template <typename T>
void bcmSetQ850Cause(T* pCtx, B_q850Cause q850, B_causeLoc1 loc1, Boolean forced) {
  static const char* const kFn = "bcmSetQ850Cause";
  if (bcmproxy::mayWrite(pCtx, forced, kFn)) {
    BcmRelCauseInd& c = pCtx->mRelCauseInd;
    c.mType = causeType_q850Cause;
    c.mQ850 = q850;
    const R_CSCF_Q850_CAUSE* row = cscfDHGetQ850Cause(q850);
    if (row == nullptr) {
      BCM_PROXY_LOG(L_MAJ, "<%s> : cscfDHGetQ850Cause(%u) fail", kFn, static_cast<xui32>(q850));
      return;
    }
    c.mFailCode = row->C_FAIL_CODE;
    c.mSipStatusCode = row->C_SIP_STATUS_CODE;
    c.mLoc1 = loc1;
    c.mLoc2 = bcmproxy::loc2ByDir(pCtx);
  }
  bcmproxy::logCause(pCtx);
}

// A SIP status and a Q.850 cause; the failure code from the Q.850 row.
template <typename T>
void bcmSetSipNQ850Cause(T* pCtx, B_sipStatusCode statusCode, B_q850Cause q850, B_causeLoc1 loc1,
                         Boolean forced) {
  static const char* const kFn = "bcmSetSipNQ850Cause";
  if (bcmproxy::mayWrite(pCtx, forced, kFn)) {
    BcmRelCauseInd& c = pCtx->mRelCauseInd;
    c.mType = causeType_sipAndQ850;
    c.mSipStatusCode = statusCode;
    c.mQ850 = q850;
    const R_CSCF_Q850_CAUSE* row = cscfDHGetQ850Cause(q850);
    if (row == nullptr) {
      BCM_PROXY_LOG(L_MAJ, "<%s> : cscfDHGetQ850Cause(%u) fail", kFn, static_cast<xui32>(q850));
      return;
    }
    c.mFailCode = row->C_FAIL_CODE;
    c.mLoc1 = loc1;
    c.mLoc2 = bcmproxy::loc2ByDir(pCtx);
  }
  bcmproxy::logCause(pCtx);
}

// A SIP status of the leg evtLeg: a final status (200..699) takes failure
// code and Q.850 cause from its row; any other status sets both to 0
// without a lookup. The calling user released when the terminating leg
// reported it, the called user when the originating one did. Writes no
// RELEASE CAUSE line.
template <typename T>
void bcmSetSipRelCause(T* pCtx, B_sipStatusCode statusCode, B_legType evtLeg, Boolean forced) {
  static const char* const kFn = "bcmSetSipRelCause";
  if (!bcmproxy::mayWrite(pCtx, forced, kFn)) return;
  BcmRelCauseInd& c = pCtx->mRelCauseInd;
  c.mType = causeType_sipStatusCode;
  c.mSipStatusCode = statusCode;
  if (statusCode >= 200 && statusCode <= 699) {
    const R_CSCF_SIP_STATUS_CODE* row = cscfDHGetSipStatusCode(statusCode);
    if (row == nullptr) {
      BCM_PROXY_LOG(L_MAJ, "<%s> : cscfDHGetSipStatusCode(%u) fail", kFn, static_cast<xui32>(statusCode));
      return;
    }
    c.mFailCode = row->C_FAIL_CODE;
    c.mQ850 = row->C_Q850_CAUSE;
  } else {
    c.mFailCode = static_cast<B_failCode>(0);
    c.mQ850 = static_cast<B_q850Cause>(0);
  }
  if (evtLeg == LEG_TYPE_term) {
    c.mLoc1 = causeLoc1_cgUser;
  } else if (evtLeg == LEG_TYPE_orig) {
    c.mLoc1 = causeLoc1_cdUser;
  }
  c.mLoc2 = bcmproxy::loc2ByDir(pCtx);
}

// A failure the routing controller reported: Q.850 cause and SIP status
// from the failure row; released by the local system, in routing.
template <typename T>
void bcmSetFailCause4Nrc(T* pCtx, B_failCode failCode, Boolean forced) {
  static const char* const kFn = "bcmSetFailCause4Nrc";
  if (bcmproxy::mayWrite(pCtx, forced, kFn)) {
    BcmRelCauseInd& c = pCtx->mRelCauseInd;
    c.mType = causeType_failCode;
    c.mFailCode = failCode;
    const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(failCode);
    if (row == nullptr) {
      BCM_PROXY_LOG(L_MAJ, "<%s> : cscfDHGetFailCode(%u) fail", kFn, static_cast<xui32>(failCode));
      return;
    }
    c.mQ850 = row->C_Q850_CAUSE;
    c.mSipStatusCode = row->C_SIP_STATUS_CODE;
    c.mLoc1 = causeLoc1_localSys;
    c.mLoc2 = causeLoc2_nrc;
  }
  bcmproxy::logCause(pCtx);
}

#endif  // BCMPROXY_H
