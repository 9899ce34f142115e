// Text functions of the P-CSCF context records, the shared copy of a
// mechanism name, and the release-cause setters present as functions.
#include "BcmPcscfCTX.h"

#include <cstdio>

#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmText.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "IpcUtil.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"

namespace {

// A field printed at most to its size: "%.*s" with this length.
#define FLD(field) static_cast<int>(sizeof(field)), (field)

// Any Boolean other than uFalse prints as "T".
inline const char* tf(Boolean b) { return b == uFalse ? "F" : "T"; }
// The bit-field form: any nonzero value prints as "T".
inline const char* tf(xui32 bit) { return bit != 0 ? "T" : "F"; }

// The leg as its integer: a row from another process may hold any value,
// which the enumeration itself cannot carry.
const char* legText(const B_legType* pLeg) {
  xui32 leg;
  // The leg is copied out as raw bytes into an integer, so the default case can see values outside
  // the enumeration. This relies on B_legType having the size of xui32.
  memcpy(&leg, pLeg, sizeof(leg));
  switch (leg) {
    case LEG_TYPE_term:
      return "LEG_TYPE_term";
    case LEG_TYPE_orig:
      return "LEG_TYPE_orig";
    default:
      return "unknown B_legType";
  }
}

// The address text in a buffer of the caller's.
constexpr xui32 kAddrTextLen = 128;
const char* addrText(const SipAddress* addr, char (&buff)[kAddrTextLen]) {
  // The text is written into the caller's buffer, bounded by kAddrTextLen, and the returned
  // pointer is appended at once.
  return STR_SipAddress(addr, buff, kAddrTextLen);
}

void addTime(BcmTextBuf* t, const char* fmt, struct timeval tv) {
  // Each call gets a fresh local buffer, and the time text is appended before the buffer goes out
  // of scope.
  char buff[BCM_TIME_STR_LEN];
  t->mAdd(fmt, bcmUtilGetTimeStr(tv, buff));
}

// " %.*s" per URI of a list bounded by its array, between the list's
// opening text and " )\n".
void addUriList(BcmTextBuf* t, xui32 cnt, const CscfURI* uris) {
  // An empty list adds nothing, not even its label.
  if (cnt == 0) return;
  // A count read from a shared row may exceed the array: 300 entries prints only
  // BCM_P_ASSOC_URI_MAX URIs.
  if (cnt > BCM_P_ASSOC_URI_MAX) cnt = BCM_P_ASSOC_URI_MAX;
  t->mAdd("\tmPAssocURI(");
  // FLD bounds each URI to its field, so an entry with no NUL still stops at the field's end.
  for (xui32 i = 0; i < cnt; ++i) t->mAdd(" %.*s", FLD(uris[i]));
  t->mAdd(" )\n");
}

}  // namespace

const char* STR_BcmPRegState(xui32 state) {
  static const char* const kNames[] = {"bcmPRegState_Null",          "bcmPRegState_Registering",
                                       "bcmPRegState_Challenging",   "bcmPRegState_Authenticating",
                                       "bcmPRegState_Registered",    "bcmPRegState_Reregistering",
                                       "bcmPRegState_Deregistering"};
  // The seven names are indexed by state 0 to 6; 7 or more gives the unknown text.
  return state < sizeof(kNames) / sizeof(kNames[0]) ? kNames[state] : "unknown BcmPRegState";
}

const char* STR_SecState(xui32 state) {
  static const char* const kNames[] = {"secState_UNPROTECTED", "secState_INITIALIZE", "secState_PROCESSING",
                                       "secState_PROTECTED",   "secState_REREGISTER", "secState_ERROR"};
  // Six names cover states 0 to 5; any larger value gives the unknown text.
  return state < sizeof(kNames) / sizeof(kNames[0]) ? kNames[state] : "unknown SecState";
}

void bcmPCopySecMechName(BCM_SecMechanismName* pDst, const BCM_SecMechanismName* pSrc) {
  // A null destination is left alone; a null source yields an all-zero name.
  if (pDst == nullptr) return;
  BCM_SecMechanismName name;
  // The name is built in a zeroed local, so a source with any other choice copies out as all
  // zeros.
  memset(&name, 0, sizeof(name));
  if (pSrc != nullptr) {
    if (pSrc->choice == BCM_SecMechanismName_mBasic_chosen) {
      name.choice = BCM_SecMechanismName_mBasic_chosen;
      name.u.mBasicSecMechName = pSrc->u.mBasicSecMechName;
    } else if (pSrc->choice == BCM_SecMechanismName_mOther_chosen) {
      // The text stays behind: its pointer means nothing to other processes.
      name.choice = BCM_SecMechanismName_mOther_chosen;
      name.u.mOtherSecMechName = nullptr;
    }
  }
  // The source is read completely before the destination is written, so the two may be the same
  // record.
  memcpy(pDst, &name, sizeof(name));
}

const char* STR_BcmPNrcRslt(const BcmPNrcRslt* pRslt) {
  // The returned text lives in this static buffer, which the next call overwrites.
  static char sBuff[512];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  // A null record returns the buffer with nothing added to it.
  if (pRslt == nullptr) return sBuff;
  t.mAdd("mEmergencyCallFlag:%s mChgFlag:%s mChgToFlag:%s mChgCgFlag:%s", tf(pRslt->mEmergencyCallFlag),
         tf(pRslt->mChgFlag), tf(pRslt->mChgToFlag), tf(pRslt->mChgCgFlag));
  // The address printer has one buffer: append each text before the next.
  t.mAdd(" mChgCdAddr:%s", STR_T_addrInfo(&pRslt->mChgCdAddr));
  t.mAdd(" mChgToAddr:%s", STR_T_addrInfo(&pRslt->mChgToAddr));
  t.mAdd(" mChgCgAddr:%s", STR_T_addrInfo(&pRslt->mChgCgAddr));
  return sBuff;
}

// The flags are taken by value and printed into a buffer of their own, apart from the callers'
// buffers.
const char* STR_BcmPBindFlags(BcmPBindFlags flags) {
  static char sBuff[128];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  t.mAdd("mAorInAssocURI:%s mIns2SipLD:%s mIsVDNRegi:%s mRegistered:%s mIsSynced:%s mLoadFromBackup:%s "
         "mNotiReg2Sld:%s",
         tf(flags.mAorInAssocURI), tf(flags.mIns2SipLD), tf(flags.mIsVDNRegi), tf(flags.mRegistered),
         tf(flags.mIsSynced), tf(flags.mLoadFromBackup), tf(flags.mNotiReg2Sld));
  return sBuff;
}

const char* STR_BcmPBindCTX(const BcmPBindCTX* pCtx) {
  static char sBuff[2048];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  if (pCtx == nullptr) return sBuff;
  // One address buffer is reused for each address, which works because each text is appended
  // before the next is made.
  char addr[kAddrTextLen];
  t.mAdd("\n\tmBindId:%s", STR_BcmBcsmId(pCtx->mBindId));
  t.mAdd("\tmUsed:%s\n\tmAor:%.*s\tmBindState:%s\n\tmPrid:%.*s\n\tmCanContact:%.*s\n\tmSipCallId:%.*s"
         "\n\tmContact:%.*s\tmContactInfoFlag:0x%x\n\tmUaInfo:%.*s",
         tf(pCtx->mUsed), FLD(pCtx->mAor), STR_BcmPRegState(pCtx->mBindState), FLD(pCtx->mPrid),
         FLD(pCtx->mCanContact), FLD(pCtx->mSipCallId), FLD(pCtx->mContact), pCtx->mContactInfoFlag,
         FLD(pCtx->mUaInfo));
  t.mAdd("\n\tmRmtAddr:%s", addrText(&pCtx->mRmtAddr, addr));
  t.mAdd("\n\tmServiceRte:%.*s\n\tmIK:%.*s\tmCK:%.*s\n\tmExpires:%d mTimer:%u\n\tmPKTUEIP:%.*s",
         FLD(pCtx->mServiceRte), FLD(pCtx->mIK), FLD(pCtx->mCK), pCtx->mExpires, pCtx->mTimer,
         FLD(pCtx->mPKTUEIP));
  // The flags text comes from a separate static buffer and is copied in here.
  t.mAdd("\n\tmFlags:%s", STR_BcmPBindFlags(pCtx->mFlags));
  addTime(&t, "\n\tmInitRegiTime:%s", pCtx->mBindTime.mInitRegiTime);
  addTime(&t, "\n\tmLastRegiTime:%s", pCtx->mBindTime.mLastRegiTime);
  // The ids are cast to unsigned long to match %lx.
  t.mAdd("\n\tmSubsCtxId:0x%lx\n\tmReplaceBindId:0x%lx\n\tmPAssocURICnt:%d\n\tmIPSecState:%s"
         "\n\tmOldIPSecState:%s\n\tmIsIpscQuery:%d\n\tmClient.mUsed:%d\n\tmServer.mUsed:%d\n\tmRxSessId:%.*s"
         "\n\tmDestRealm:%.*s\n\tmDestHost:%.*s\n",
         static_cast<unsigned long>(pCtx->mSubsCtxId), static_cast<unsigned long>(pCtx->mReplaceBindId),
         static_cast<int>(pCtx->mPAssocURICnt), STR_SecState(pCtx->mIPSecState),
         STR_SecState(pCtx->mOldIPSecState), static_cast<int>(pCtx->mIsIpscQuery),
         static_cast<int>(pCtx->mClient.mUsed), static_cast<int>(pCtx->mServer.mUsed), FLD(pCtx->mRxSessId),
         FLD(pCtx->mDestRealm), FLD(pCtx->mDestHost));
  // The URI list comes after the trailing newline, bounded as in addUriList.
  addUriList(&t, pCtx->mPAssocURICnt, pCtx->mPAssocURI);
  return sBuff;
}

const char* STR_BcmPPuid2Bind(const BcmPPuid2Bind* pObj) {
  static char sBuff[1024];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  if (pObj == nullptr) return sBuff;
  t.mAdd("mBindCnt:%d ", static_cast<int>(pObj->mBindCnt));
  if (pObj->mBindCnt == 0) return sBuff;
  // The printed ids are clamped to the list's array bound, while mBindCnt itself is shown as
  // stored.
  xui32 cnt = pObj->mBindCnt > BCM_P_PUID_BIND_MAX ? BCM_P_PUID_BIND_MAX : pObj->mBindCnt;
  t.mAdd("(");
  for (xui32 i = 0; i < cnt; ++i) t.mAdd(" 0x%lx", static_cast<unsigned long>(pObj->mBindIdList[i]));
  t.mAdd(" )");
  return sBuff;
}

const char* STR_BcmPCallFlags(BcmPCallFlags f) {
  static char sBuff[256];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  t.mAdd("mIsNrcQuery:%s mIsAuthUser:%s mRelOrigLeg:%s mRelTermLeg:%s mNeedSyncFS:%s\nmRecvOffer:%s "
         "mQmAuthed:%s mQmSessTermProc:%s mIsINVAcked:%s mIsPBXCall:%s\nmIsNotiStartCDR:%s mRelCallByOper:%s "
         "mIsTrc:%s mIsSigComp:%s mEOC:%s",
         tf(f.mIsNrcQuery), tf(f.mIsAuthUser), tf(f.mRelOrigLeg), tf(f.mRelTermLeg), tf(f.mNeedSyncFS),
         tf(f.mRecvOffer), tf(f.mQmAuthed), tf(f.mQmSessTermProc), tf(f.mIsINVAcked), tf(f.mIsPBXCall),
         tf(f.mIsNotiStartCDR), tf(f.mRelCallByOper), tf(f.mIsTrc), tf(f.mIsSigComp), tf(f.mEOC));
  return sBuff;
}

const char* STR_BcmPCallCTX(const BcmPCallCTX* pCtx) {
  static char sBuff[4096];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  if (pCtx == nullptr) return sBuff;
  char addr[kAddrTextLen];
  IpcAddrText ipc;
  // The context and the address texts are each appended by their own mAdd call, before the next
  // printer runs.
  t.mAdd("\n\tmBcsm:%s", STR_BcsmCtx(&pCtx->mBcsm));
  t.mAdd("\tmUsed:%s\n\tmCallingURI:%.*s\tmCalledURI:%.*s\tmReqURI:%.*s\n\tmTxCallingURI:%.*s"
         "\tmTxCalledURI:%.*s\n\tmAssertedUser:%.*s\tmVDN:%.*s\n\tmUserBindId:0x%lx(%lu)",
         tf(pCtx->mUsed), FLD(pCtx->mCallingURI), FLD(pCtx->mCalledURI), FLD(pCtx->mReqURI),
         FLD(pCtx->mTxCallingURI), FLD(pCtx->mTxCalledURI), FLD(pCtx->mAssertedUser), FLD(pCtx->mVDN),
         static_cast<unsigned long>(pCtx->mUserBindId), static_cast<unsigned long>(pCtx->mUserBindId));
  // STR_BcmPNrcRslt writes into its own static buffer, which STR_BcmPSubsCTX also uses; the text
  // is copied here at once.
  t.mAdd("\n\tmNrcRslt:%s", STR_BcmPNrcRslt(&pCtx->mNrcRslt));
  t.mAdd("\n\tmIncAddr:%s", STR_T_domainAddr(&pCtx->mIncAddr));
  t.mAdd("\n\tmOgtAddr:%s", STR_T_domainAddr(&pCtx->mOgtAddr));
  // mLegId is indexed by the leg type values, with term printed first.
  t.mAdd("\n\tmOgtTrpt:%s\n\tmNeedToReport_mIncAddr:%s\tmNeedToReport_mOgtAddr:%s\n\tmServiceRte:%.*s"
         "\n\tmLegId(term:0x%lx orig:0x%lx)",
         STR_SipProtocol(pCtx->mOgtTrpt), tf(pCtx->mNeedToReport_mIncAddr), tf(pCtx->mNeedToReport_mOgtAddr),
         FLD(pCtx->mServiceRte), static_cast<unsigned long>(pCtx->mLegId[LEG_TYPE_term]),
         static_cast<unsigned long>(pCtx->mLegId[LEG_TYPE_orig]));
  t.mAdd("\n\tmInitRmtAddr:%s", addrText(&pCtx->mInitRmtAddr, addr));
  t.mAdd("\n\tmRR4UE:%.*s\tmRR4NE:%.*s\n\tmPKTUEIP:%.*s\tmRmtPKTUEIP:%.*s\n\tmPCalledPartyID:%.*s",
         FLD(pCtx->mRR4UE), FLD(pCtx->mRR4NE), FLD(pCtx->mPKTUEIP), FLD(pCtx->mRmtPKTUEIP),
         FLD(pCtx->mPCalledPartyID));
  t.mAdd("\n\tmFlags:%s\n\tmCallTime:", STR_BcmPCallFlags(pCtx->mFlags));
  // The five labels name slots 0 to 4 of mCallTime in order: index 3 is printed as "answer".
  static const char* const kTimes[5] = {"attempt", "setup", "alert", "answer", "release"};
  for (int i = 0; i < 5; ++i) {
    char buff[BCM_TIME_STR_LEN];
    t.mAdd("\n\t\t%s:%s", kTimes[i], bcmUtilGetTimeStr(pCtx->mCallTime[i], buff));
  }
  t.mAdd("\n\tmICID:%.*s mCha:%.*s", FLD(pCtx->mICID), FLD(pCtx->mCha));
  t.mAdd("\n\tmChrgAddr:%s", STR_CscfChrgAddr(&pCtx->mChrgAddr));
  t.mAdd("\n\tmPVistNetID:%.*s", FLD(pCtx->mPVistNetID));
  t.mAdd("\n\tmRelCauseInd:%s", STR_BcmRelCauseInd(&pCtx->mRelCauseInd));
  // ipc is the buffer that ipcUtilAddrID2Str writes the address text into.
  t.mAdd("\n\tmQmimAddr:%s", ipcUtilAddrID2Str(pCtx->mQmimAddr, &ipc));
  // The SIP event fields are printed last under the "[volatile data]" label, and the leg goes
  // through legText.
  t.mAdd("\n\tmRxSessId:%.*s\n\tmSubsId:%.*s\n\tmLocalSdp:%.*s\n\tmRemoteSdp:%.*s\n\tmDestRealm:%.*s"
         "\tmDestHost:%.*s\n\tmRxAbortCause:%d\n\tmPPreferredSVC:%.*s\n\tmmResoursePriority:%.*s"
         "\n\t[volatile data] mSipMsgId:0x%lx mLeg:%s\n",
         FLD(pCtx->mRxSessId), FLD(pCtx->mSubsId), FLD(pCtx->mLocalSdp), FLD(pCtx->mRemoteSdp),
         FLD(pCtx->mDestRealm), FLD(pCtx->mDestHost), static_cast<int>(pCtx->mRxAbortCause),
         FLD(pCtx->mPPreferredSVC), FLD(pCtx->mResoursePriority),
         static_cast<unsigned long>(pCtx->mSipEvt.mSipMsgId), legText(&pCtx->mSipEvt.mLeg));
  return sBuff;
}

const char* STR_BcmPSubsFlags(BcmPSubsFlags f) {
  static char sBuff[256];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  t.mAdd("mIsNrcQuery:%s mNeedSyncFS:%s mNeedToReSubs:%s mIsTrc:%s", tf(f.mIsNrcQuery), tf(f.mNeedSyncFS),
         tf(f.mNeedToReSubs), tf(f.mIsTrc));
  return sBuff;
}

const char* STR_BcmPSubsCTX(const BcmPSubsCTX* pCtx) {
  static char sBuff[4096];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  if (pCtx == nullptr) return sBuff;
  t.mAdd("\n\tmBcsm:%s", STR_BcsmCtx(&pCtx->mBcsm));
  t.mAdd("\tmUsed:%s\n\tmCallingURI:%.*s\tmCalledURI:%.*s\tmReqURI:%.*s\n\tmAssertedUser:%.*s"
         "\tmUserBindId:0x%lx(%lu)",
         tf(pCtx->mUsed), FLD(pCtx->mCallingURI), FLD(pCtx->mCalledURI), FLD(pCtx->mReqURI),
         FLD(pCtx->mAssertedUser), static_cast<unsigned long>(pCtx->mUserBindId),
         static_cast<unsigned long>(pCtx->mUserBindId));
  t.mAdd("\n\tmNrcRslt:%s", STR_BcmPNrcRslt(&pCtx->mNrcRslt));
  t.mAdd("\n\tmOgtAddr:%s", STR_T_domainAddr(&pCtx->mOgtAddr));
  t.mAdd("\n\tmServiceRte:%.*s\n\tmLegId:0x%lx", FLD(pCtx->mServiceRte), static_cast<unsigned long>(pCtx->mLegId));
  t.mAdd("\n\tmFlags:%s\n\tmTrTime:", STR_BcmPSubsFlags(pCtx->mFlags));
  // Slot 0 of mTrTime is labelled as the start time and slot 1 as the end time.
  addTime(&t, "\n\t\tstart:%s", pCtx->mTrTime[0]);
  addTime(&t, "\n\t\tend:%s", pCtx->mTrTime[1]);
  t.mAdd("\n\tmICID:%.*s", FLD(pCtx->mICID));
  t.mAdd("\n\tmChrgAddr:%s", STR_CscfChrgAddr(&pCtx->mChrgAddr));
  t.mAdd("\n\tmRelCauseInd:%s", STR_BcmRelCauseInd(&pCtx->mRelCauseInd));
  t.mAdd("\n\tmUnsubsRsn:%s\n", STR_SipSubsUnsubsRsn(pCtx->mUnsubsRsn));
  return sBuff;
}

const char* STR_BcmPIPAssocInfo(const BcmPIPAssocInfo* pInfo) {
  static char sBuff[512];
  BcmTextBuf t(sBuff, sizeof(sBuff));
  if (pInfo == nullptr) return sBuff;
  char addr[kAddrTextLen];
  t.mAdd("\tmUEAddr:%s", addrText(&pInfo->mUEAddr, addr));
  t.mAdd("\n\tmRmtAddr:%s", addrText(&pInfo->mRmtAddr, addr));
  t.mAdd("\n\tmPAssocURICnt:%d\n", static_cast<int>(pInfo->mPAssocURICnt));
  addUriList(&t, pInfo->mPAssocURICnt, pInfo->mPAssocURI);
  return sBuff;
}

// This is a growth callback: the container is taken to be a BcmPTrCtxMgr, and a CRIT line logs the
// old bucket count against the table's current mMaxBucketNum.
void bcmPcscfTrCtxGrowFn(void* container, int oldSize) {
  const BcmPTrCtxMgr* tbl = static_cast<const BcmPTrCtxMgr*>(container);
  if (tbl == nullptr) return;
  BCM_LOG(L_CRIT, "BcmPcscfCTX", "[GROW] BcmPTrCtxMgr (%u) -> (%u)", static_cast<xui32>(oldSize),
          tbl->mMaxBucketNum);
}

// These explicit instantiations emit the cause setters for the P-CSCF call record, and one for the
// transaction record, in this unit.
template void bcmSetFailCause<BcmPCallCTX_>(BcmPCallCTX_*, B_failCode, B_causeLoc1, Boolean);
template void bcmSetSipNFailCause<BcmPCallCTX_>(BcmPCallCTX_*, B_sipStatusCode, B_failCode, B_causeLoc1, Boolean);
template void bcmSetQ850Cause<BcmPCallCTX_>(BcmPCallCTX_*, B_q850Cause, B_causeLoc1, Boolean);
template void bcmSetSipNQ850Cause<BcmPCallCTX_>(BcmPCallCTX_*, B_sipStatusCode, B_q850Cause, B_causeLoc1, Boolean);
template void bcmSetSipRelCause<BcmPCallCTX_>(BcmPCallCTX_*, B_sipStatusCode, B_legType, Boolean);
template void bcmSetSipNFailCause<BcmPTrCTX_>(BcmPTrCTX_*, B_sipStatusCode, B_failCode, B_causeLoc1, Boolean);

// ---------------------------------------------------------------------------
// Keys of the store's hashes.

xui32 bcmPPuidKeyLen(const char* puid) {
  // A null id has length 0. Otherwise the length is capped at BCM_P_PUID_KEY_MAX, so an id with no
  // NUL stops there.
  return puid == nullptr ? 0 : static_cast<xui32>(strnlen(puid, BCM_P_PUID_KEY_MAX));
}

void bcmPMakeIPAssocKey(BcmPIPAssocKey* pKey, const char* ueAddr, const char* rmtAddr) {
  if (pKey == nullptr) return;
  // The whole key is zeroed first, so keys built from the same two texts match byte for byte,
  // including the unused tails.
  memset(pKey, 0, sizeof(*pKey));
  // Cut to 63 characters: the last byte of each half stays NUL.
  if (ueAddr != nullptr) memcpy(pKey->mUEAddr, ueAddr, strnlen(ueAddr, sizeof(pKey->mUEAddr) - 1));
  // A null address leaves its half of the key all zeros.
  if (rmtAddr != nullptr) memcpy(pKey->mRmtAddr, rmtAddr, strnlen(rmtAddr, sizeof(pKey->mRmtAddr) - 1));
}
