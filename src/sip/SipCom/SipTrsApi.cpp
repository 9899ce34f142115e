// The stack's transaction interface: argument checks, the transaction by
// id, and the hand-over to the transaction layer.
#include "SipTrsApi.h"

#include <cstdio>
#include <cstring>

#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTpApi.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrsApi";

// The transaction entity: sipRtn_BadArg for a null entity, then
// sipRtn_InternalErr without one ("%s] pTrsEntity is NULL").
SipRtn sTe(const char* fn, SipEntity* pEntity, SipTrsEntity** ppTe) {
  // Checked in this order; *ppTe is written only on success.
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pEntity is NULL", fn);
    return sipRtn_BadArg;
  }
  if (pEntity->mTrsEntity == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pTrsEntity is NULL", fn);
    return sipRtn_InternalErr;
  }
  *ppTe = pEntity->mTrsEntity;
  return sipRtn_OK;
}

// Checks in order: a null entity, the caller's arguments (argsOk) and a zero
// id (sipRtn_BadArg), a missing transaction entity (sipRtn_InternalErr),
// then the transaction by id (sipRtn_NotExist).
SipRtn sTrs(const char* fn, SipEntity* pEntity, SipTrsId trsId, bool argsOk, SipTrsEntity** ppTe, SipTrs** ppTrs) {
  // The caller's own argument checks arrive folded into argsOk, so every failure there shares one
  // sipRtn_BadArg and one log line.
  if (pEntity == nullptr || !argsOk || trsId == 0) {
    SIP_STK_MIN(kSrc, "%s] pEntity(%p) or trsId(%d) or an argument is NULL", fn, static_cast<void*>(pEntity),
                static_cast<int>(trsId));
    return sipRtn_BadArg;
  }
  SipRtn rtn = sTe(fn, pEntity, ppTe);
  if (rtn != sipRtn_OK) return rtn;
  *ppTrs = (*ppTe)->mFindTrs(trsId);
  if (*ppTrs == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pTrs(%d) does not Found", fn, static_cast<int>(trsId));
    return sipRtn_NotExist;
  }
  return sipRtn_OK;
}

// Passes rtn through unchanged and logs only a failure, naming the step in what.
SipRtn sLogged(const char* fn, const char* what, SipRtn rtn) {
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "%s] %s Fail(%s)", fn, what, STR_SipRtn(rtn));
  return rtn;
}

}  // namespace

SipRtn sipCreateTrs(SipEntity* pEntity, SipTpInfo tpInfo, void* pUserPtr, SipTrsId* pTrsId, SipUserType userType) {
  if (pEntity == nullptr || pTrsId == nullptr) {
    SIP_STK_MIN(kSrc, "sipCreate] invalid para(SipEntity*=%p,  SipTrsId*=%p)", static_cast<void*>(pEntity),
                static_cast<void*>(pTrsId));
    return sipRtn_BadArg;
  }
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Outside relay mode the transport for tpInfo is made first, and the returned id is not kept
  // here; in relay mode no transport is made.
  if (pEntity->mIsRelay != uTrue) {
    SipTpId tpId = 0;
    rtn = sipMakeTp(pEntity, tpInfo, &tpId, uFalse);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "sipCreateTrs] sipMakeTp() fail");
      return rtn;
    }
  }
  // Each user type needs both its receive and its event callback registered before a transaction
  // can be made for it; this check comes after sipMakeTp has already succeeded.
  switch (userType) {
    case sipUserType_App:
      if (te->mTrsRecvFn == nullptr || te->mTrsEventFn == nullptr) {
        SIP_STK_MIN(kSrc, "sipCreateTrs] mTrsRecvFn(%p) or mTrsEventFn(%p) is NULL",
                    reinterpret_cast<void*>(te->mTrsRecvFn), reinterpret_cast<void*>(te->mTrsEventFn));
        return sipRtn_InternalErr;
      }
      break;
    case sipUserType_RegCore:
      if (te->mTrsRecvFn4RC == nullptr || te->mTrsEventFn4RC == nullptr) {
        SIP_STK_MIN(kSrc, "sipCreateTrs] mTrsRecvFn4RC(%p) or mTrsEventFn4RC(%p) is NULL",
                    reinterpret_cast<void*>(te->mTrsRecvFn4RC), reinterpret_cast<void*>(te->mTrsEventFn4RC));
        return sipRtn_InternalErr;
      }
      break;
    case sipUserType_Dialog:
      if (te->mTrsRecvFn4D == nullptr || te->mTrsEventFn4D == nullptr) {
        SIP_STK_MIN(kSrc, "sipCreateTrs] mTrsRecvFn4D(%p) or mTrsEventFn4D(%p) is NULL",
                    reinterpret_cast<void*>(te->mTrsRecvFn4D), reinterpret_cast<void*>(te->mTrsEventFn4D));
        return sipRtn_InternalErr;
      }
      break;
    default:
      SIP_STK_MIN(kSrc, "sipCreateTrs] invalid userType(%d)", static_cast<int>(userType));
      return sipRtn_InvalParam;
  }
  SipTrs* trs = nullptr;
  rtn = te->mCreateTrs(tpInfo, &trs, uTrue, pUserPtr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipCreateTrs] mCreateTr(..) fail");
    return rtn;
  }
  // The user type is set only after mCreateTrs succeeds; the id handed out is the transaction's
  // table index mTrsIdx.
  trs->mUserType = userType;
  *pTrsId = trs->mTrsIdx;
  return sipRtn_OK;
}

SipRtn sipCreateCancelTrs(SipEntity* pEntity, SipTrsId canceledTrsId, void* pUserPtr, SipTrsId* pTrsId) {
  // The entity is checked before the arguments: a null entity gives sipRtn_BadArg with a log,
  // while a zero id or a null pTrsId gives sipRtn_BadArg without one.
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (canceledTrsId == 0 || pTrsId == nullptr) return sipRtn_BadArg;
  return sLogged(__func__, "mMakeCancelTrs()", te->mMakeCancelTrs(canceledTrsId, pUserPtr, pTrsId));
}

SipRtn sipFindTrs(SipEntity* pEntity, SipMsgId msgId, SipTrsId* pTrsId, Boolean isClient) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (msgId == 0 || pTrsId == nullptr) return sipRtn_BadArg;
  // sipFindTrs and sipFindCanceledTrs differ only in the third argument of mFindTrs; the canceled
  // lookup always passes uFalse for the side.
  return te->mFindTrs(msgId, pTrsId, uFalse, isClient);
}

SipRtn sipFindCanceledTrs(SipEntity* pEntity, SipMsgId msgId, SipTrsId* pTrsId) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (msgId == 0 || pTrsId == nullptr) return sipRtn_BadArg;
  return te->mFindTrs(msgId, pTrsId, uTrue, uFalse);
}

SipRtn sipTrsChgTpInfo(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsChgTpInfo] pEntity is NULL");
    return sipRtn_BadArg;
  }
  // A missing transaction entity gives sipRtn_BadArg here, not sipRtn_InternalErr as it does
  // through sTe.
  SipTrsEntity* te = pEntity->mTrsEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsChgTpInfo] pTrsEnt is NULL");
    return sipRtn_BadArg;
  }
  SipTrs* trs = trsId != 0 ? te->mFindTrs(trsId) : nullptr;
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsChgTpInfo] Invalid TrsId(%d)", static_cast<int>(trsId));
    return sipRtn_NotExist;
  }
  SipTpId tpId = 0;
  // The new transport is made before anything changes, so on failure the transaction keeps its old
  // transport id and addressing.
  SipRtn rtn = sipMakeTp(pEntity, tpInfo, &tpId, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTrsChgTpInfo] sipMakeTp() fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // mIsChgTp records that the addressing was replaced through this call.
  trs->mIsChgTp = uTrue;
  trs->mTpId = tpId;
  trs->mTpInfo = tpInfo;
  return sipRtn_OK;
}

SipRtn sipTermTrs(SipEntity* pEntity, SipTrsId trsId, Boolean isForce) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  SipRtn rtn = sTrs(__func__, pEntity, trsId, true, &te, &trs);
  if (rtn != sipRtn_OK) return rtn;
  // mDeleteTrs may refuse or defer the deletion by state; isForce is passed through as given.
  return sLogged(__func__, "mDeleteTrs()", te->mDeleteTrs(trs, isForce));
}

SipRtn sipTermTrsCID(SipEntity* pEntity, uint8_t clusterId) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // The cluster id goes to mDeleteTrsCID with no check on its value.
  return sLogged(__func__, "mDeleteTrsCID()", te->mDeleteTrsCID(clusterId));
}

SipRtn sipTrsSetTopVia(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, char* pBranch, char* pGenPrmName,
                       char* pGenPrmValue) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  // A zero msgId counts as a bad argument; the last argument of mSetTopVia is fixed at uTrue.
  SipRtn rtn = sTrs(__func__, pEntity, trsId, msgId != 0, &te, &trs);
  if (rtn != sipRtn_OK) return rtn;
  return sLogged(__func__, "mSetTopVia()", trs->mSetTopVia(msgId, pBranch, pGenPrmName, pGenPrmValue, uTrue));
}

SipRtn sipSetUUID(SipEntity* pEntity, const char* uuid) {
  // uuid is checked before the entity, so a null uuid gives sipRtn_BadArg even when the entity is
  // null too.
  if (uuid == nullptr) return sipRtn_BadArg;
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  size_t n = strlen(uuid);
  // A length equal to SIP_MAX_SIGCOMP_UUID_LEN is refused as well, so the text plus its NUL takes
  // at most SIP_MAX_SIGCOMP_UUID_LEN bytes; the copy includes the NUL.
  if (n >= SIP_MAX_SIGCOMP_UUID_LEN) {
    SIP_STK_MIN(kSrc, "sipSetUUID] uuid len(%d) > SIP_MAX_SIGCOMP_UUID_LEN(%d)", static_cast<int>(n),
                SIP_MAX_SIGCOMP_UUID_LEN);
    return sipRtn_BadArg;
  }
  memcpy(te->mUUID, uuid, n + 1);
  te->mIsSetUUID = uTrue;
  return sipRtn_OK;
}

SipRtn sipTrsGetTpInfo(SipEntity* pEntity, SipTrsId trsId, SipTpInfo* pTpInfo) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  // Hands back a copy of the transaction's current addressing, which sipTrsChgTpInfo and mSend may
  // replace.
  SipRtn rtn = sTrs(__func__, pEntity, trsId, pTpInfo != nullptr, &te, &trs);
  if (rtn != sipRtn_OK) return rtn;
  *pTpInfo = trs->mTpInfo;
  return sipRtn_OK;
}

SipRtn sipTrsMakeResponse(SipEntity* pEntity, xui32 respCode, SipTrsId trsId, SipMsgId* pMsgId, char* pReason) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  // The code is range-checked before it is narrowed to xui16: 0 and anything above 65535 are
  // refused, so 70000 gives sipRtn_BadArg instead of wrapping to 4464.
  SipRtn rtn = sTrs(__func__, pEntity, trsId, respCode != 0 && respCode <= 0xFFFF && pMsgId != nullptr, &te, &trs);
  if (rtn != sipRtn_OK) return rtn;
  return sLogged(__func__, "mMakeResponse()", trs->mMakeResponse(static_cast<xui16>(respCode), pMsgId, pReason));
}

SipRtn sipTrsMakeCancel(SipEntity* pEntity, SipTrsId trsId, SipMsgId* pMsgId) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  // The message is built by transaction trsId itself; no CANCEL transaction is made here, as
  // sipCreateCancelTrs does.
  SipRtn rtn = sTrs(__func__, pEntity, trsId, pMsgId != nullptr, &te, &trs);
  if (rtn != sipRtn_OK) return rtn;
  return sLogged(__func__, "mMakeCancelMsg()", trs->mMakeCancelMsg(pMsgId));
}

namespace {

// The checks of the two sends; every failure after the null-entity check,
// but a missing transaction entity, counts one send failure.
SipRtn sSendChecks(const char* fn, SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTrs** ppTrs) {
  // A null entity returns without counting, since the counter lives in the entity; a missing
  // transaction entity is likewise not counted.
  if (pEntity == nullptr) return sipRtn_BadArg;
  if (trsId == 0 || msgId == 0) {
    SIP_STK_MIN(kSrc, "%s] pEntity(%p), trsId(%d), or msgId(%d) is NULL", fn, static_cast<void*>(pEntity),
                static_cast<int>(trsId), static_cast<int>(msgId));
    pEntity->mStatValue.mGeneral.mSendFail++;
    return sipRtn_BadArg;
  }
  SipTrsEntity* te = pEntity->mTrsEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pTrsEntity is NULL", fn);
    return sipRtn_InternalErr;
  }
  *ppTrs = te->mFindTrs(trsId);
  if (*ppTrs == nullptr) {
    SIP_STK_MIN(kSrc, "%s] pTrs(%d) does not Found", fn, static_cast<int>(trsId));
    pEntity->mStatValue.mGeneral.mSendFail++;
    return sipRtn_NotExist;
  }
  return sipRtn_OK;
}

}  // namespace

SipRtn sipTrsSend(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, char** ppEncMsg, xui32* pEncLen,
                  SipTpInfo* pTpInfo) {
  SipTrs* trs = nullptr;
  SipRtn rtn = sSendChecks("sipTrsSend", pEntity, trsId, msgId, &trs);
  if (rtn != sipRtn_OK) return rtn;
  // pTpInfo may be null. A failed mSend is counted here, so every failure of this call past the
  // entity checks adds exactly one to mSendFail.
  rtn = trs->mSend(msgId, uFalse, ppEncMsg, pEncLen, pTpInfo, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTrsSend] mSend() Fail(%s)", STR_SipRtn(rtn));
    pEntity->mStatValue.mGeneral.mSendFail++;
  }
  return rtn;
}

SipRtn sipTrsSend2XXACK(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char** ppEncMsg,
                        xui32* pEncLen) {
  SipTrs* trs = nullptr;
  SipRtn rtn = sSendChecks("sipTrsSend2XXACK", pEntity, trsId, msgId, &trs);
  if (rtn != sipRtn_OK) return rtn;
  SipMethod method = sipMethod_EXTENSION;
  // Only the method is read; the message must be an ACK, otherwise the call returns
  // sipRtn_InvalidMsg and counts one failure.
  rtn = sipMsgGetType(msgId, &method, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTrsSend2XXACK] sipMsgGetType() Fail(%s)", STR_SipRtn(rtn));
    pEntity->mStatValue.mGeneral.mSendFail++;
    return rtn;
  }
  if (method != sipMethod_ACK) {
    SIP_STK_MIN(kSrc, "sipTrsSend2XXACK] sipMethod is not ACK");
    pEntity->mStatValue.mGeneral.mSendFail++;
    return sipRtn_InvalidMsg;
  }
  // tpInfo arrives by value, and its address goes to mSend as the addressing for this ACK.
  rtn = trs->mSend(msgId, uFalse, ppEncMsg, pEncLen, &tpInfo, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipTrsSend2XXACK] mSend() Fail(%s)", STR_SipRtn(rtn));
    pEntity->mStatValue.mGeneral.mSendFail++;
  }
  return rtn;
}

SipRtn sipTrsSetAutoResend(SipEntity* pEntity, Boolean inv2xxACK, Boolean inv2xx) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Both flags are stored as given, without checks.
  te->mAutoAckReSend = inv2xxACK;
  te->mAuto2xxReSend = inv2xx;
  return sipRtn_OK;
}

SipRtn sipTrsSetProvRetrans(SipEntity* pEntity, SipTrsId trsId) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // A zero id is refused here; whether the transaction exists is left to mSetProvRetrans.
  if (trsId == 0) return sipRtn_BadArg;
  return sLogged(__func__, "mSetProvRetrans()", te->mSetProvRetrans(trsId));
}

SipRtn sipTrsResetProvRetrans(SipEntity* pEntity, SipTrsId trsId) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Same checks as sipTrsSetProvRetrans.
  if (trsId == 0) return sipRtn_BadArg;
  return sLogged(__func__, "mResetProvRetrans()", te->mResetProvRetrans(trsId));
}

SipRtn sipTrsGetMethod(SipEntity* pEntity, SipTrsId trsId, SipMethod* pMethod) {
  SipTrsEntity* te = nullptr;
  SipTrs* trs = nullptr;
  // The method comes from the saved summary mMsgInfo, not from a message.
  SipRtn rtn = sTrs(__func__, pEntity, trsId, pMethod != nullptr, &te, &trs);
  if (rtn != sipRtn_OK) return rtn;
  *pMethod = trs->mMsgInfo.mMethod;
  return sipRtn_OK;
}

SipRtn sipTrsGetState(SipEntity* pEntity, SipTrsId trsId, SipTrsState* pState) {
  // The checks are written out here, but they follow the same order and results as sTrs.
  if (pEntity == nullptr || pState == nullptr || trsId == 0) {
    SIP_STK_MIN(kSrc, "sipTrsGetState] pEntity(%p), trsId(%d) or pState(%p) is NULL", static_cast<void*>(pEntity),
                static_cast<int>(trsId), static_cast<void*>(pState));
    return sipRtn_BadArg;
  }
  SipTrsEntity* te = pEntity->mTrsEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsGetState] pTrsEntity is NULL");
    return sipRtn_InternalErr;
  }
  // Only the low 32 bits of the id take part in the lookup.
  SipTrs* trs = te->mFindTrs(trsId & 0xFFFFFFFFu);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsGetState] pTrs(%d) does not Found", static_cast<int>(trsId));
    return sipRtn_NotExist;
  }
  *pState = trs->mTrsState;
  SIP_STK_DEB3(kSrc, "sipTrsGetState : trsId(%lu) state(%s)", static_cast<unsigned long>(trsId),
               STR_SipTrsState(trs->mTrsState));
  return sipRtn_OK;
}

SipRtn sipTrsGetCfgTime(SipEntity* pEntity, SipTrsCfgTime** ppCfgTime) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // The pointer gives direct access to the entity's live configuration: writes through it take
  // effect without sipTrsSetCfgTime.
  if (ppCfgTime == nullptr) return sipRtn_BadArg;
  *ppCfgTime = &te->mTrsCfgTime;
  return sipRtn_OK;
}

SipRtn sipTrsSetCfgTime(SipEntity* pEntity, SipTrsCfgTime* pCfgTime) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pCfgTime == nullptr) return sipRtn_BadArg;
  // The whole set is replaced in one copy.
  te->mTrsCfgTime = *pCfgTime;
  return sipRtn_OK;
}

SipRtn sipTrsGetTimeVal(SipEntity* pEntity, SipTrsTimerType timerType, xui32* pTimerValue) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pTimerValue == nullptr) return sipRtn_BadArg;
  // Valid types run from 1 to sipTrsTimerMax - 1; index 0 of mValue is never read or written
  // through these calls.
  if (timerType < 1 || timerType >= sipTrsTimerMax) {
    SIP_STK_MIN(kSrc, "sipTrsGetTimeVal] invalid parameter (SipTrsTimerType=%d)", static_cast<int>(timerType));
    return sipRtn_InvalParam;
  }
  *pTimerValue = te->mTrsCfgTime.mValue[timerType];
  return sipRtn_OK;
}

SipRtn sipTrsSetTimeVal(SipEntity* pEntity, SipTrsTimerType timerType, xui32 timerValue) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (timerType < 1 || timerType >= sipTrsTimerMax) {
    SIP_STK_MIN(kSrc, "sipTrsSetTimeVal] invalid parameter (SipTrsTimerType=%d)", static_cast<int>(timerType));
    return sipRtn_InvalParam;
  }
  // The value itself is not checked; 0 is stored as given.
  te->mTrsCfgTime.mValue[timerType] = timerValue;
  return sipRtn_OK;
}

SipRtn sipTrsSetTrUserPtr(SipEntity* pEntity, SipTrsId trsId, void* pUserPtr) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // A null pointer is refused, so the user pointer cannot be cleared through this call.
  if (trsId == 0 || pUserPtr == nullptr) return sipRtn_BadArg;
  SipTrs* trs = te->mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsSetTrUserPtr] SipTrsUID->mFind(SIpTrsId=%d) fail(%s)", static_cast<int>(trsId),
                errorData.string);
    return sipRtn_NotExist;
  }
  trs->mUserPtr = pUserPtr;
  // The trace pointer takes the new value only while it is still null, so the first non-null
  // pointer it received stays.
  if (trs->mUserPtr4Trace == nullptr) trs->mUserPtr4Trace = pUserPtr;
  return sipRtn_OK;
}

SipRtn sipTrsGetTrUserPtr(SipEntity* pEntity, SipTrsId trsId, void** ppUserPtr) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (trsId == 0 || ppUserPtr == nullptr) return sipRtn_BadArg;
  SipTrs* trs = te->mFindTrs(trsId);
  // No log here, unlike the setter.
  if (trs == nullptr) return sipRtn_NotExist;
  *ppUserPtr = trs->mUserPtr;
  return sipRtn_OK;
}

SipRtn sipTrsGetTrsNum(SipEntity* pEntity, xui32* pMaxTrsNum, xui32* pHoldTrsNum, xui32* pHoldTrsPNum) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // The hold count of the PID table is optional; the other two outputs are required.
  if (pMaxTrsNum == nullptr || pHoldTrsNum == nullptr) return sipRtn_BadArg;
  *pMaxTrsNum = te->mTrsUID->mMaxBucketNum;
  *pHoldTrsNum = te->mTrsUID->mGetHoldEntryNum();
  if (pHoldTrsPNum != nullptr) *pHoldTrsPNum = te->mTrsPID->mGetHoldEntryNum();
  return sipRtn_OK;
}

SipRtn sipGetRemainTrs(SipEntity* pEntity, char* pBuff, xui32 buffLen, xui32* pUsedLen) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  if (pBuff == nullptr || buffLen == 0 || pUsedLen == nullptr) return sipRtn_BadArg;
  // total counts the characters written, not the NUL; when no id is in use, pBuff is left
  // untouched and *pUsedLen is 0.
  xui32 total = 0;
  // Walks every index from the table's lowest to its highest bucket index and prints the used ones
  // as decimal ids, separated by two spaces.
  xi32 highest = te->mTrsUID->mMaxBucketIndex;
  for (xi32 id = te->mTrsUID->mMinBucketIndex; id <= highest; ++id) {
    if (te->mTrsUID->mIsUsed(id) != uTrue) continue;
    char piece[24];
    // The separator is left off only when the id is the highest bucket index itself. Example: used
    // ids 1 and 3, with 3 the highest, give "1  3", 4 characters.
    int n = snprintf(piece, sizeof(piece), id == highest ? "%d" : "%d  ", id);
    // The test keeps one byte for the NUL that each memcpy copies. With buffLen 5 the example fits
    // (4 plus NUL); with buffLen 4 the last piece is refused, and sipRtn_ResourceLimit is returned
    // with *pUsedLen unset.
    if (total + static_cast<xui32>(n) >= buffLen) {
      SIP_STK_MIN(kSrc, "sipGetRemainTrs] totalLen(%d) + usedLen(%d) > buffLen(%d)", static_cast<int>(total), n,
                  static_cast<int>(buffLen));
      return sipRtn_ResourceLimit;
    }
    memcpy(pBuff + total, piece, static_cast<size_t>(n) + 1);
    total += static_cast<xui32>(n);
  }
  *pUsedLen = total;
  return sipRtn_OK;
}

SipRtn sipTrsSetViaControl(SipEntity* pEntity, Boolean doViaControl) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Stored as given, with no other effect in this call.
  te->mDoViaControl = doViaControl;
  return sipRtn_OK;
}

SipRtn sipTrsSetChgProtocol(SipEntity* pEntity, Boolean chgProtocol) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // Stored as given, with no other effect in this call.
  te->mProtocolChg = chgProtocol;
  return sipRtn_OK;
}

SipRtn sipTrsSetUDPMaxMsgLen(SipEntity* pEntity, xui32 maxLen) {
  SipTrsEntity* te = nullptr;
  SipRtn rtn = sTe(__func__, pEntity, &te);
  if (rtn != sipRtn_OK) return rtn;
  // A zero length is refused; any other value is stored unchecked.
  if (maxLen == 0) return sipRtn_BadArg;
  te->mUdpMaxMsgLen = maxLen;
  return sipRtn_OK;
}
