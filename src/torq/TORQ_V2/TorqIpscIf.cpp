// The proxy's IPsec association requests and the create result
// (TorqIpscIf.h).
#include "TorqIpscIf.h"

#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmProxy.h"
#include "BcmSipHdr.h"
#include "BcmUtil.h"
#include "IpscApp.h"
#include "SipMsgApi.h"
#include "SipTrsApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqLog.h"

namespace {

// Source name that every TORQ_LOG line and every TorqFnLog of this module carries.
const char kSrc[] = "TorqIpscIf.cpp";

// The transport record handed with the last result's event.
SipTpInfo sTpInfo;

// Pointers go into "0x%x" lines by their low 32 bits.
unsigned lo32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// A context text field as a terminated copy: fields filled by other
// processes or the database need not hold a NUL.
template <size_t N>
void fieldText(char (&dst)[N + 1], const char (&src)[N]) {
  // At most N bytes are copied and the terminator goes at index n, so dst needs N+1 bytes. For
  // example, a 16-byte field with no NUL gives 16 characters and then '\0' at index 16. Callers
  // pass N explicitly from sizeof, and it must equal the source array's size or the call does not
  // compile.
  const size_t n = strnlen(src, N);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// The presence bits of the UE's parameters the server record copies, with
// the bit each keeps in the server's set.
constexpr xui32 kCopiedBits = BCM_SecMechParm_mAlgorithm_present | BCM_SecMechParm_mEncryptAlgorithm_present |
                              BCM_SecMechParm_mMode_present | BCM_SecMechParm_mProtocol_present;
// q, SPI-c, SPI-s, port-c and port-s: always in the server record.
constexpr xui32 kServerBits = BCM_SecMechParm_mPreference_present | BCM_SecMechParm_mSpi_c_present |
                              BCM_SecMechParm_mSpi_s_present | BCM_SecMechParm_mPort_c_present |
                              BCM_SecMechParm_mPort_s_present;
// The five server bits together form 0x8087. The assert stops the build if any of those bit
// constants changes value.
static_assert(kServerBits == 0x8087, "server presence mask");

// Fills the binding's mServer from its mClient and the create result. The mechanism name is copied
// and preference is "0.1". Algorithm, protocol, mode and encryption algorithm come from the
// client. The SPIs come from the result, and the default IPsec port is used for both ports.
void buildServerRecord(BcmPBindCTX_* b, const IpscResult* r) {
  const xui32 port = bcmUtilGetDefIPSecPort();
  const Security_& c = b->mClient;
  xui32 mask = kServerBits;
  // The client's four parameter bits are carried over only when the client record is used and
  // holds parameters. Otherwise the mask stays at kServerBits, 0x8087. A used client record with
  // only the algorithm bit present gives 0x8087 | BCM_SecMechParm_mAlgorithm_present.
  if (c.mUsed == uTrue && c.mIsParm == uTrue) mask |= c.mParm.bit_mask & kCopiedBits;
  Security_& s = b->mServer;
  s.mUsed = uTrue;
  s.mIsParm = uTrue;
  bcmPCopySecMechName(&s.mName, &c.mName);
  bcmSetSecMechParm(&s.mParm, mask, "0.1", static_cast<xi32>(c.mParm.mAlgorithm),
                    static_cast<xi32>(c.mParm.mProtocol), static_cast<xi32>(c.mParm.mMode),
                    static_cast<xi32>(c.mParm.mEncryptAlgorithm), static_cast<xui32>(r->mSpiPC),
                    static_cast<xui32>(r->mSpiPS), port, port);
  // This index is what torqIpscSndRqDeleteSa later sends. A value of 0 or below there means no
  // delete request goes out.
  s.mSaIdx = r->mSaIdx;
  TORQ_LOG(L_DEB1, kSrc, "bindCtxId:0x%lx) server security mask(0x%x) spi-c(%u) spi-s(%u) port(%u) saIdx(%d)",
           static_cast<unsigned long>(b->mBindId), mask, static_cast<xui32>(r->mSpiPC),
           static_cast<xui32>(r->mSpiPS), port, static_cast<int>(r->mSaIdx));
}

}  // namespace

Boolean torqIpscSndRqCreateSa(IpscEntity* pEntity, BcmPTrCTX_* pTrCtx) {
  static const char fn[] = "torqIpscSndRqCreateSa";
  TorqFnLog fl(kSrc, fn);
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return uFalse;
  }
  if (pTrCtx->mUserBindId == 0) {
    TORQ_LOG(L_MIN, kSrc, "<%s> pCTX(0x%x) Invalid mUserBindId(0x%lx)", fn, lo32(pTrCtx),
             static_cast<unsigned long>(pTrCtx->mUserBindId));
    return uFalse;
  }
  BcmPBindCTX_* b = nullptr;
  if (!torqFindBindCtx(pTrCtx->mUserBindId, &b)) {
    TORQ_LOG(L_MIN, kSrc, "<%s> pCTX(0x%x) FAIL torqFindBindCtx(bindId:0x%lx)", fn, lo32(pTrCtx),
             static_cast<unsigned long>(pTrCtx->mUserBindId));
    return uFalse;
  }
  if (b->mIPSecState != secState_INITIALIZE) {
    TORQ_LOG(L_MIN, kSrc, "<%s> pCTX(0x%x) Invalid mIPSecState(%d)", fn, lo32(pTrCtx),
             static_cast<int>(b->mIPSecState));
    return uFalse;
  }
  BcmMain* m = BcmMain::sInstance;
  // myIp stays an empty string when there is no BcmMain singleton, and the request then goes out
  // with an empty local address.
  char myIp[sizeof(m->mMyIP) + 1] = {0};
  if (m != nullptr) fieldText<sizeof(m->mMyIP)>(myIp, m->mMyIP);
  // Each binding field is copied into a buffer one byte larger than the field. This way every text
  // handed to ipscCtlCreateSa is NUL-terminated even when the field is full.
  char prid[sizeof(b->mPrid) + 1];
  char rmt[sizeof(b->mRmtAddr.mHost.mValue) + 1];
  char ck[sizeof(b->mCK) + 1];
  char ik[sizeof(b->mIK) + 1];
  fieldText<sizeof(b->mPrid)>(prid, b->mPrid);
  fieldText<sizeof(b->mRmtAddr.mHost.mValue)>(rmt, b->mRmtAddr.mHost.mValue);
  fieldText<sizeof(b->mCK)>(ck, b->mCK);
  fieldText<sizeof(b->mIK)>(ik, b->mIK);
  const BCM_SecMechParm& p = b->mClient.mParm;
  const xui32 port = bcmUtilGetDefIPSecPort();
  // The transaction's context id travels as the request's user value. torqIpscHandler finds the
  // same transaction again through pResult->mUser.
  const BcmBcsmId user = pTrCtx->mBcsm.mCtxId;
  const Boolean sent = ipscCtlCreateSa(pEntity, prid, myIp, rmt, ipscIPProtoTypeUDP, static_cast<int>(p.mAlgorithm),
                                       static_cast<int>(p.mEncryptAlgorithm), static_cast<int>(p.mSpi_c),
                                       static_cast<int>(p.mSpi_s), p.mPort_c, p.mPort_s, port, port, ck, ik, user);
  // The request is outstanding from the binding's point of view even when
  // it could not go: the registration handling clears the mark.
  b->mIsIpscQuery = uTrue;
  // The timer starts only for a request that actually left. When ipscCtlCreateSa fails, the caller
  // gets uFalse and no BCSM_TIMER_IpscQuery runs for this request.
  if (sent == uTrue) {
    bcmBcsmSetTimer(pTrCtx, BCSM_TIMER_IpscQuery, nullptr);
    TORQ_LOG(L_DEB1, kSrc,
             "trCtxId:0x%lx) <%s> pri(%s) local(%s) remote(%s) proto(UDP) alg(%d) ealg(%d) spi-uc(%u) spi-us(%u) "
             "port-uc(%u) port-us(%u) port-pc(%u) port-ps(%u) user(0x%lx)",
             static_cast<unsigned long>(user), fn, prid, myIp, rmt, static_cast<int>(p.mAlgorithm),
             static_cast<int>(p.mEncryptAlgorithm), p.mSpi_c, p.mSpi_s, p.mPort_c, p.mPort_s, port, port,
             static_cast<unsigned long>(user));
  }
  return sent;
}

Boolean torqIpscSndRqDeleteSa(IpscEntity* pEntity, BcmPBindCTX_* pBindCtx) {
  static const char fn[] = "torqIpscSndRqDeleteSa";
  TorqFnLog fl(kSrc, fn);
  if (pEntity == nullptr || pBindCtx == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<%s> IpscEntity(0x%x) BcmPBindCTX(0x%x)", fn, lo32(pEntity), lo32(pBindCtx));
    return uFalse;
  }
  if (pBindCtx->mIPSecState == secState_UNPROTECTED || pBindCtx->mServer.mSaIdx <= 0) {
    TORQ_LOG(L_DEB2, kSrc, "bindCtxId:0x%lx) <%s> nothing to delete. mIPSecState(%s) mSaIdx(%d)",
             static_cast<unsigned long>(pBindCtx->mBindId), fn, STR_SecState(pBindCtx->mIPSecState),
             static_cast<int>(pBindCtx->mServer.mSaIdx));
    return uFalse;
  }
  // The binding id is the user value here, so a delete result carries a binding id in mUser.
  // torqIpscHandler only logs it.
  return ipscCtlDeleteSa(pEntity, pBindCtx->mServer.mSaIdx, pBindCtx->mBindId);
}

void torqIpscHandler(IpscEntity* pEntity, IpscResult* pResult) {
  static const char fn[] = "torqIpscHandler";
  TorqFnLog fl(kSrc, fn);
  if (pEntity == nullptr || pResult == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "<%s> IpscEntity(0x%x) IpscResult(0x%x)", fn, lo32(pEntity), lo32(pResult));
    return;
  }
  // Delete results stop here, before any lookup, because their mUser is a binding id and not a
  // transaction context id.
  if (pResult->mType == ipsCtlMsgTypeDeleteSaRes) {
    TORQ_LOG(L_DEB1, kSrc, "<%s> IpscResult(0x%x) mUser(0x%x)", fn, lo32(pResult),
             static_cast<unsigned>(pResult->mUser));
    return;
  }
  if (pResult->mType != ipsCtlMsgTypeCreateSaRes) {
    TORQ_LOG(L_MIN, kSrc, "<%s> Unexpected IpsCtlMsgType(%d)", fn, static_cast<int>(pResult->mType));
    return;
  }

  // 1. The transaction that asked.
  BcmPTrCTX_* tr = nullptr;
  // mUser holds the transaction context id set by torqIpscSndRqCreateSa. A result for a
  // transaction that can no longer be found is logged and produces no event.
  if (!torqFindTrCtx(pResult->mUser, &tr)) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL torqFindTrCtx(ctxId:0x%lx)", fn, static_cast<unsigned long>(pResult->mUser));
    return;
  }
  // 2. What its kept message is, and the transport of its server
  // transaction.
  BcmMain* m = BcmMain::sInstance;
  SipEntity* se = m != nullptr ? m->mSipEntity : nullptr;
  const SipMsgId msgId = tr->mSipMsgId;
  SipMethod method{};
  SipRspCls rspCls{};
  xui16 rspCode = 0;
  // The kept message's method, response class and response code go into the event info, so the
  // machine sees the result in terms of the message the transaction holds.
  SipRtn r = sipMsgGetType(msgId, &method, &rspCls, &rspCode);
  // From here until the cancel, each failure returns with BCSM_TIMER_IpscQuery still running. The
  // transaction then gets the timer's event instead of bcmIPSecEvtId_rsCtrlSa.
  if (r != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL sipMsgGetType(msgId:0x%lx) SipRtn(%s)", fn, static_cast<unsigned long>(msgId),
             STR_SipRtn(r));
    return;
  }
  SipTrsId trsId = 0;
  // The server transaction of the kept message supplies the transport record. The record is copied
  // into the module's static sTpInfo because the event info only points at it.
  r = sipFindTrs(se, msgId, &trsId, uFalse);
  if (r != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL sipFindTrs(SipEntity:0x%lx, msgId:0x%lx) SipRtn(%s)", fn,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(se)), static_cast<unsigned long>(msgId),
             STR_SipRtn(r));
    return;
  }
  r = sipTrsGetTpInfo(se, trsId, &sTpInfo);
  if (r != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "<%s> FAIL sipTrsGetTpInfo(SipEntity:0x%lx, msgId:0x%lx) SipRtn(%s)", fn,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(se)), static_cast<unsigned long>(msgId),
             STR_SipRtn(r));
    return;
  }
  // 3. The answer came: the wait is over.
  bcmBcsmCancelTimer(tr, BCSM_TIMER_IpscQuery);

  // 4. The event on the machine of the transaction's type.
  const B_bcsmType type = bcmUtilGetBcsmType(tr->mBcsm.mCtxId);
  // The machine is picked by the type taken from the transaction's context id. If the type is out
  // of range, or BcmMain is missing, there is no engine. The result is then dropped after the
  // timer was already cancelled.
  BcmBcsm* engine = m != nullptr && type < BCSM_TYPE_max ? m->mBcsm[type] : nullptr;
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) <%s> no state machine of type(%s)",
             static_cast<unsigned long>(tr->mBcsm.mCtxId), fn, STR_B_bcsmType(type));
    return;
  }
  BcmEvtInfo_ info;
  // The info is zeroed so that fields the SIP-transaction variant does not set read as 0. mTrsId
  // is left 0; the trsId found above serves only to fetch the transport record.
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipTr_Chosen;
  info.u.mSipTr.mTrsId = 0;
  info.u.mSipTr.mMsgId = msgId;
  info.u.mSipTr.mTpInfo = &sTpInfo;
  info.u.mSipTr.mMethod = method;
  info.u.mSipTr.mRspCode = rspCode;
  info.u.mSipTr.mRspCls = rspCls;
  // Every path after this event calls engine->mProcPic() exactly once. It comes after the fail
  // cause or server record, if any, has been set, so those changes are in place when it runs.
  engine->mSetEvent(tr, bcmIPSecEvtId_rsCtrlSa, &info);
  TORQ_LOG(L_DEB1, kSrc, "<%s> evtId(%d) type(%d) msgId(%d) method(%d) rspCls(%d) rspCode(%d)", fn,
           static_cast<int>(bcmIPSecEvtId_rsCtrlSa), static_cast<int>(type), static_cast<int>(msgId),
           static_cast<int>(method), static_cast<int>(rspCls), static_cast<int>(rspCode));

  // 5. The binding the pair is for.
  BcmPBindCTX_* b = nullptr;
  if (!torqFindBindCtx(tr->mUserBindId, &b) || b->mUsed != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> bindId:0x%lx) FAIL torqFindBindCtx", fn, static_cast<unsigned long>(tr->mUserBindId));
    engine->mProcPic();
    return;
  }
  // 6. Refused: the registration is rejected with 500 unless it already
  // has a reason.
  if (pResult->mFailCode != IpscFailCode_OK) {
    TORQ_LOG(L_MIN, kSrc, "<%s> res->mFailCode(0x%x)", fn, static_cast<unsigned>(pResult->mFailCode));
    if (tr->mRelCauseInd.mType == causeType_unknown)
      bcmSetSipNFailCause(tr, SC_500_Server_Internal_Error, FC_temp_fail, causeLoc1_localSys, uFalse);
    engine->mProcPic();
    return;
  }
  // 7, 8. Only a binding still being challenged takes the pair.
  TORQ_LOG(L_DEB1, kSrc, "<%s> pBindCtx->mBindState(%s)", fn, STR_BcmPRegState(b->mBindState));
  // A binding in any other state still gets the event, but its mServer stays as it was.
  if (b->mBindState == bcmPRegState_Challenging) buildServerRecord(b, pResult);
  engine->mProcPic();
}
