/*
 * Gives names, expected lengths and log printing for the routing controller's messages.
 * bcmUtilGetNrcMsgLen looks a message id up in a fixed table of body lengths. The two mPutMsg
 * printers write a request or an answer to the log under the message-format source, building each
 * line with the STR_ name helpers. Enumeration fields are read as raw 32-bit values through sRaw,
 * and peer counts are cut with sBound before indexing, so out-of-range values print as empty
 * names. Nothing is kept between calls.
 */
#include "BcmNrcMsg.h"

#include <cstdio>
#include <cstring>

#include "BcmEvt.h"
#include "BcmFldText.h"
#include "BcmLog.h"
#include "BcmUtilConv.h"

namespace {

const char* const kSrc = "BcmNrcMsg";
// The message printers log under the name of the message format itself.
const char* const kFmtSrc = "MSG_FORMAT_NRCM";

// Bodies the routing controller and the domain-status peer exchange.
struct NrcMsgLen {
  xui32 mId;
  xui32 mLen;
};
// bcmUtilGetNrcMsgLen searches this table in order. The two transaction bodies take their length
// from sizeof, and the other four entries are fixed counts.
const NrcMsgLen kNrcMsgLen[] = {
    {CSCF_rqTran, sizeof(CSCF_Tran_RQ)},
    {0x01950E30, 3744},  // domain routing request (no record)
    {0x01950E32, 88},    // CSCF_rqDomSts
    {CSCF_rsTran, sizeof(CSCF_Tran_RS)},
    {0x02950E30, 2496},  // domain routing answer (no record)
    {0x02950E32, 96},    // CSCF_rsDomSts
};

// Counts a peer sent, taken no further than the array they count.
inline xui32 sBound(xui32 count, xui32 max) { return count < max ? count : max; }

// The 32-bit value of an enumeration field as the peer wrote it. Enumerations
// without a fixed type may not hold values outside their enumerators, so a
// peer's field is never read through its enumeration type.
template <typename E>
inline int sRaw(const E& field) {
  // The memcpy copies the bytes into an int, so no enumeration-typed load is ever made. The assert
  // keeps the copy at exactly the field's four bytes.
  static_assert(sizeof(E) == sizeof(int), "32-bit field");
  int v;
  memcpy(&v, &field, sizeof(v));
  return v;
}
inline const char* sDirName(const B_bcsmDir& dir) {
  const int v = sRaw(dir);
  // Only the two known directions are named. Any other raw value, for example 7, prints as the
  // name STR_B_bcsmDir gives BCSM_DIR_max.
  return STR_B_bcsmDir(v == BCSM_DIR_originate || v == BCSM_DIR_terminate ? static_cast<B_bcsmDir>(v)
                                                                          : BCSM_DIR_max);
}

}  // namespace

const char* STR_B_nrcReq(B_nrcReq v) {
  // There is no default case: a value outside the listed enumerators leaves the switch and gets
  // the empty text.
  switch (v) {
    case NrcReq_none: return "NrcReq_none";
    case NrcReq_p_register_chk_RoamingDomain: return "NrcReq_p_register_chk_RoamingDomain";
    case NrcReq_p_routing: return "NrcReq_p_routing";
    case NrcReq_s_psi_routing: return "NrcReq_s_psi_routing";
    case NrcReq_s_tas_routing: return "NrcReq_s_tas_routing";
    case NrcReq_s_routing: return "NrcReq_s_routing";
    case NrcReq_i_register_chk_RoamingNetwork: return "NrcReq_i_register_chk_RoamingNetwork";
    case NrcReq_i_uaa_capaSelection: return "NrcReq_i_uaa_capaSelection";
    case NrcReq_i_invite_chk_ioi: return "NrcReq_i_invite_chk_ioi";
    case NrcReq_i_routing: return "NrcReq_i_routing";
    case NrcReq_x_mrf_routing: return "NrcReq_x_mrf_routing";
  }
  return "";
}

const char* STR_B_todoNrc(B_todoNrc v) {
  switch (v) {
    case TodoNrc_fail: return "TodoNrc_fail";
    case TodoNrc_routeTo: return "TodoNrc_routeTo";
    case TodoNrc_chkAllowed: return "TodoNrc_chkAllowed";
  }
  return "";
}

// Takes an int, so a peer's raw transport value is never cast back into the enumeration.
const char* STR_B_domProtoType(int v) {
  switch (v) {
    case domProtoType_UDP: return "domProtoType_UDP";
    case domProtoType_TCP: return "domProtoType_TCP";
    default: return "";
  }
}

xui32 bcmUtilGetNrcMsgLen(xui32 msgId) {
  // This is a linear search, and the first entry with a matching id wins.
  for (const NrcMsgLen& e : kNrcMsgLen)
    if (e.mId == msgId) return e.mLen;
  BCM_LOG(L_MIN, kSrc, "<%s> : unknown nrc msgId(%x)", __func__, msgId);
  return 0;
}

// Both arguments are unnamed and ignored.
const char* STR_NrcMsg(xui32, const void*) { return "TODO"; }

void CSCF_Tran_RQ::mPutMsg() const {
  // This test runs before the long call, so none of the arguments are converted when DEB1 is off
  // for APP.
  if (!((g_logLev & L_DEB1) && (g_procMask & APP))) return;

  // Text fields go through BCM_FLD and enumeration fields through sRaw or a name helper taking the
  // raw value. mCallID is widened to unsigned long for %lx.
  BCM_LOG(L_DEB1, kFmtSrc,
          "\n ==================================================================================================="
          "\n CSCF_rqTran:mCallID(0x%lx)sysType(%s)BCSM(%s)"
          "\n\t NrcReq(%s) "
          "\n\t To(%s,%s,%s) RequestURI(%s,%s,%s)"
          "\n\t From(%s,%s,%s)"
          "\n\t VNI(%s) Orig_IOI(%s) Term_IOI(%s) mServerName_from_LIR(%s)mUnavailHSS(%d) TAS(%s)"
          "\n\t mServiceRoute.Domain(%s)IP(%s)IPVer(%s)Port(%d)Proto(%s)"
          "\n\t IncAddr:%s  TRC(%d:%d) SCapaPriority(%d)"
          "\n\t P-Asserted-ID:(%s) P-Asserted-Service:(%s) RN:(%s)\n\t",
          static_cast<unsigned long>(mCallID), cscfSysType2Str(sRaw(mSysType)), sDirName(mBcsmDir),
          STR_B_nrcReq(mNrcReq), BCM_FLD(mToAddr.mUserInfo), BCM_FLD(mToAddr.mDomain),
          BCM_FLD(mToAddr.mPhoneContext), BCM_FLD(mCdAddr.mUserInfo), BCM_FLD(mCdAddr.mDomain),
          BCM_FLD(mCdAddr.mPhoneContext), BCM_FLD(mCgAddr.mUserInfo), BCM_FLD(mCgAddr.mDomain),
          BCM_FLD(mCgAddr.mPhoneContext), BCM_FLD(mVisitedNetworkID), BCM_FLD(mOrig_IOI), BCM_FLD(mTerm_IOI),
          BCM_FLD(mServerName_from_LIR), mUnavailHSS, BCM_FLD(mApplicationServer),
          BCM_FLD(mServiceRouteDomain), BCM_FLD(mServiceRouteIP), cscfIpVer2Str(sRaw(mServiceRouteIPVer)),
          mServiceRoutePort, STR_B_domProtoType(sRaw(mServiceRouteProto)), STR_T_domainAddr(&mIncAddr),
          static_cast<int>(mTrcJob.mask), static_cast<int>(mTrcJob.callKey), static_cast<int>(mSCapaPriority),
          BCM_FLD(mPAssertedID.mUserInfo), BCM_FLD(mPAssertedService), BCM_FLD(mRoutingNum));

  // Capability lines follow only for a capability-selection request; any other request ends with
  // the block line.
  if (mNrcReq != NrcReq_i_uaa_capaSelection) return;
  // Each count is capped at its array size. For example, if the array held 32 entries, a peer's
  // mManCapaCnt of 40 would print 32 lines.
  const xui32 nMan = sBound(mCapaInfo.mManCapaCnt, CSCF_CAPA_MAX);
  for (xui32 i = 0; i < nMan; ++i) BCM_LOG(L_DEB1, kFmtSrc, "mCapaInfo.mManCapa %d", mCapaInfo.mManCapa[i]);
  const xui32 nOpt = sBound(mCapaInfo.mOptCapaCnt, CSCF_CAPA_MAX);
  for (xui32 i = 0; i < nOpt; ++i) BCM_LOG(L_DEB1, kFmtSrc, "mCapaInfo.mOptCapa %d", mCapaInfo.mOptCapa[i]);
  const xui32 nName = sBound(mCapaInfo.mServerNameCnt, CSCF_CAPA_SERVER_MAX);
  for (xui32 i = 0; i < nName; ++i)
    BCM_LOG(L_DEB1, kFmtSrc, "mCapaInfo.mServerName %s", BCM_FLD(mCapaInfo.mServerName[i]));
}

void CSCF_Tran_RS::mPutMsg() const {
  // A failed routing is reported at MIN, anything else traced at DEB1; the
  // DEB1 block carries one more blank after the first NeedToReport.
  const bool failed = mTodoNrc == TodoNrc_fail;
  // The level picks both the gate and the block. A failure passes the gate whenever MIN is on,
  // even with DEB1 off.
  const xui32 lev = failed ? L_MIN : L_DEB1;
  if (!((g_logLev & lev) && (g_procMask & APP))) return;
  // The error line comes before the block, and both are written at MIN.
  if (failed) BCM_LOG(L_MIN, kFmtSrc, "\n ERROR -------- TodoNrc_fail REPORT");

// incGap is pasted after the first NeedToReport. The failure block passes "" and the traced block
// passes " ", and that is the only difference between their texts.
#define BCM_RS_BLOCK(incGap)                                                                                   \
  "\n ==================================================================================================="   \
  "\n CSCF_rsTran:mCallID(0x%lx)sysType(%s)BCSM(%s)"                                                          \
  "\n\t NrcReq(%s) --> toDoNrc(%s)"                                                                           \
  "\n\t To(%s,%s,%s) RequestURI(%s,%s,%s)"                                                                    \
  "\n\t   To_Chg(%s,%s,%s)flag(%d) RequestURI_chg(%s,%s,%s)flag(%d)"                                          \
  "\n\t From(%s,%s,%s)"                                                                                       \
  "\n\t mEmergencyCallFlag(%d) mRoamingCallFlag(%d) TRC(%d:%d)"                                               \
  "\n\t IncAddr:Domain(%s)Trust(%d)IP(%s)IPVer(%s)Port(%d)Proto(%s)   NeedToReport(%d)" incGap                \
  "\n\t OgtAddr:Domain(%s)Trust(%d)IP(%s)IPVer(%s)Port(%d)Proto(%s)   NeedToReport(%d)"                       \
  "\n\t TrfAddr:Domain(%s)Trust(%d)IP(%s)IPVer(%s)Port(%d)Proto(%s)   "                                       \
  "\n\t SCapaPriority(%d)"                                                                                    \
  "\n\t P-Asserted-ID(%s) chg(%d) CIC(%s)"                                                                    \
  "\n\t mFailCode(%d) %s mFailStr(%s)"                                                                        \
  "\n\t Q850(%d)%s SIP_STS(%d)%s ANN(%s)\n\t"
// Expands to the six values of one address line, in the order Domain, Trust, IP, IPVer, Port,
// Proto.
#define BCM_RS_ADDR(a) BCM_FLD(a.mDomain), a.mIsTrust, BCM_FLD(a.mIP), cscfIpVer2Str(sRaw(a.mIPVer)), a.mPort, \
                       STR_B_domProtoType(sRaw(a.mProto))
// The order must match BCM_RS_BLOCK's conversions one for one. mTrfAddr's line has no
// NeedToReport, so no flag follows that address.
#define BCM_RS_ARGS                                                                                            \
  static_cast<unsigned long>(mCallID), cscfSysType2Str(sRaw(mSysType)), sDirName(mBcsmDir),                   \
      STR_B_nrcReq(mNrcRequested), STR_B_todoNrc(mTodoNrc), BCM_FLD(mToAddr.mUserInfo),                       \
      BCM_FLD(mToAddr.mDomain), BCM_FLD(mToAddr.mPhoneContext), BCM_FLD(mCdAddr.mUserInfo),                   \
      BCM_FLD(mCdAddr.mDomain), BCM_FLD(mCdAddr.mPhoneContext), BCM_FLD(mChgToAddr.mUserInfo),                \
      BCM_FLD(mChgToAddr.mDomain), BCM_FLD(mChgToAddr.mPhoneContext), mChgToFlag,                             \
      BCM_FLD(mChgCdAddr.mUserInfo), BCM_FLD(mChgCdAddr.mDomain), BCM_FLD(mChgCdAddr.mPhoneContext), mChgFlag, \
      BCM_FLD(mCgAddr.mUserInfo), BCM_FLD(mCgAddr.mDomain), BCM_FLD(mCgAddr.mPhoneContext),                   \
      mEmergencyCallFlag, mRoamingCallFlag, static_cast<int>(mTrcJob.mask), static_cast<int>(mTrcJob.callKey), \
      BCM_RS_ADDR(mIncAddr), mNeedToReport_mIncAddr, BCM_RS_ADDR(mOgtAddr), mNeedToReport_mOgtAddr,           \
      BCM_RS_ADDR(mTrfAddr), static_cast<int>(mSCapaPriority), BCM_FLD(mPAssertedID.mUserInfo),              \
      mPAssertedIDChgFlag, BCM_FLD(mCIC), mFailCode, STR_B_failCode(mFailCode), BCM_FLD(mFailStr),             \
      mQ850Cause, STR_B_q850Cause(mQ850Cause), mSipStatusCode, STR_B_sipStatusCode(mSipStatusCode),           \
      BCM_FLD(mAnnID)

  // A failed answer ends after its block, so the PSI line is never printed for it.
  if (failed) {
    BCM_LOG(L_MIN, kFmtSrc, BCM_RS_BLOCK(""), BCM_RS_ARGS);
    return;
  }
  BCM_LOG(L_DEB1, kFmtSrc, BCM_RS_BLOCK(" "), BCM_RS_ARGS);
  // The two PSI texts are read only when mExistPSI marks them as valid.
  if (mExistPSI)
    BCM_LOG(L_DEB1, kFmtSrc, "\n\t\t Prefix PSI mApplicationServerInfo(%s) mServiceInfo(%s)",
            BCM_FLD(mApplicationServerInfo), BCM_FLD(mServiceInfo));

#undef BCM_RS_ARGS
#undef BCM_RS_ADDR
#undef BCM_RS_BLOCK
}
