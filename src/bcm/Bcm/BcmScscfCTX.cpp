// Text printers of the S-CSCF context records.
#include "BcmScscfCTX.h"

#include <string>

#include "BcmEvt.h"
#include "BcmScscfText.h"
#include "BcmText.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "SipCallCtx.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipRegApi.h"
#include "SipUtil.h"

namespace {

// The text of a leg's address in a buffer of the caller's.
constexpr xui32 kAddrTextLen = 128;

// Appends one application-server leg using the format the caller passes. Each two-element array
// holds the term side at index 0 and the orig side at index 1, and the format prints TermLeg
// before OrigLeg to match.
void addIfcLeg(BcmTextBuf* t, const char* fmt, xui32 i, const xui64 (&legId)[2], const CscfIOI (&origIOI)[2],
               const CscfIOI (&termIOI)[2], const char (&asUri)[128], const char (&svcInfo)[128],
               const CscfURI& calledURI, Boolean needReport, const T_domainAddr* ogtAddr) {
  // The leg ids are widened to unsigned long for %lx, and the report flag to unsigned for %u. This
  // keeps each argument's width equal to what its conversion reads.
  t->mAdd(fmt, i, static_cast<unsigned long>(legId[0]), BCM_FLD(origIOI[0]), BCM_FLD(termIOI[0]),
          static_cast<unsigned long>(legId[1]), BCM_FLD(origIOI[1]), BCM_FLD(termIOI[1]), BCM_FLD(asUri),
          BCM_FLD(svcInfo), BCM_FLD(calledURI), static_cast<unsigned>(needReport), STR_T_domainAddr(ogtAddr));
}

// The two formats take the same arguments in the same order. They differ only in how they label
// the IOI pairs.
constexpr const char* kTrIfcFmt =
    "\tIFCLeg %uth : TermLeg(0x%lx) IOI(%s:%s) OrigLeg(0x%lx) IOI(%s:%s)\n\t\t AS(%s) SvcInfo(%s) CalledURI(%s) "
    "NeedReport_OgtAddr(%u:%s)\n";
constexpr const char* kCallIfcFmt =
    "\tIFCLeg %uth : TermLeg(0x%lx) TermIOI(%s:%s) OrigLeg(0x%lx) OrigIOI(%s:%s)\n\t\t AS(%s) SvcInfo(%s) "
    "CalledURI(%s) NeedReport_OgtAddr(%u:%s)\n";

// First piece shared by the transaction and call printers.
template <class Ctx>
void addTrHead(BcmTextBuf* t, const Ctx* c) {
  // The record's state text is copied into a std::string before STR_BcmBcsmId runs. The two calls
  // share a buffer, so without the copy the id text would overwrite the state text before mAdd
  // reads it.
  std::string bcsm = STR_BcsmCtx(&c->mBcsm);  // shares its buffer with STR_BcmBcsmId
  std::string regId = STR_BcmBcsmId(c->mRegID);
  t->mAdd("\t%s\n\tRegID(%lx..%s) DomainID(%u) TermLeg(0x%lx) OrigLeg(0x%lx))\n\t%s\n", bcsm.c_str(),
          static_cast<unsigned long>(c->mRegID), regId.c_str(), c->mDomainID, static_cast<unsigned long>(c->mLegID[0]),
          static_cast<unsigned long>(c->mLegID[1]), STR_BcmRelCauseInd(&c->mRelCauseInd));
}

// The URIs, IOIs and outgoing address shared by the transaction and call
// printers, up to the saved message.
template <class Ctx>
void addTrUris(BcmTextBuf* t, const Ctx* c, const char* tail) {
  // `tail` is printed last, right after SaveMsg. The transaction printer passes its method, event
  // and transport text here, and the call printer passes "\n".
  t->mAdd("\tPUID(%s) OrgReqURI(%s) ChrgReqURI(%s) CallingURI(%s) CalledURI(%s)\n \tUEIP(%s) IOI(%s:%s) ICID(%s) "
          "Cha(%s) NeedReport_OgtAddr(%u:%s) SaveMsg(0x%lx)%s",
          BCM_FLD(c->mPUID), BCM_FLD(c->mOrgReqURI), BCM_FLD(c->mChrgReqURI), BCM_FLD(c->mCallingURI),
          BCM_FLD(c->mCalledURI), BCM_FLD(c->mUEIP), BCM_FLD(c->mOrigIOI), BCM_FLD(c->mTermIOI), BCM_FLD(c->mICID),
          BCM_FLD(c->mCha), static_cast<unsigned>(c->mNeedToReport_mOgtAddr), STR_T_domainAddr(&c->mOgtAddr),
          static_cast<unsigned long>(c->mSaveMsg), tail);
}

// Chooses the output buffer and its length. A NULL pointer or a zero length selects `own` at
// BCM_S_STR_BUFF_LEN bytes. For example, pBuff=nullptr with buffLen=100 still yields `own` with
// len 8192, and a non-null pBuff with buffLen 0 also falls back to `own`.
char* pickBuff(char* pBuff, xui32 buffLen, char (&own)[BCM_S_STR_BUFF_LEN], xui32* len) {
  if (pBuff == nullptr || buffLen == 0) {
    *len = BCM_S_STR_BUFF_LEN;
    return own;
  }
  *len = buffLen;
  return pBuff;
}

}  // namespace

// Any value other than the three known versions maps to "". For example, 7 gives "".
const char* bcmIpVerText(xi32 ipVer) {
  switch (ipVer) {
    case ipVer_none:
      return "ipVer_none";
    case ipVer_v6:
      return "ipVer_v6";
    case ipVer_v4:
      return "ipVer_v4";
    default:
      return "";
  }
}

// Clamps a stored count to its array's capacity, so a count of 9 with a capacity of 5 gives 5. The
// printers use it because a row read from shared memory may carry any count.
xui32 bcmBound(xui32 cnt, xui32 cap) { return cnt > cap ? cap : cnt; }

char* STR_BcmSRegCTX(const BcmSRegCTX* pCTX, char* pBuff, xui32 buffLen) {
  // This static buffer is used only when the caller supplies none. Its text lasts until the next
  // such call of this printer.
  static char sBuff[BCM_S_STR_BUFF_LEN];
  xui32 len;
  char* out = pickBuff(pBuff, buffLen, sBuff, &len);
  // The text buffer is set up before the NULL check, so a NULL record still returns the chosen
  // buffer.
  BcmTextBuf t(out, len);
  if (pCTX == nullptr) return out;
  const BcmSRegCTX* c = pCTX;
  std::string bcsm = STR_BcsmCtx(&c->mBcsm);
  // IRSCnt is printed as stored, even when it exceeds the list's capacity. Only the walk below is
  // bounded.
  t.mAdd("\t%s BindId(0x%lx) %s %s DomainID(%u)\n\tRealm(%s) IOI(%s:%s) ICID(%s) %s VNID(%s)\n\tPCSCF(%s) UEIP(%s) "
         "HSS(%s) 3rdReg(%lx) MsgId(%lx) TimerId(%u) IRSCnt(%u)\n",
         bcsm.c_str(), static_cast<unsigned long>(c->mBindId), BCM_FLD(c->mPUID), STR_SipRegBindState(c->mState),
         c->mDomainID, BCM_FLD(c->mRealm), BCM_FLD(c->mOrigIOI), BCM_FLD(c->mTermIOI), BCM_FLD(c->mICID),
         STR_CscfChrgAddr(&c->mChrgAddr), BCM_FLD(c->mPVistNetID), BCM_FLD(c->mPCSCF), BCM_FLD(c->mUEIP),
         BCM_FLD(c->mHSS), static_cast<unsigned long>(c->m3rdRegID), static_cast<unsigned long>(c->mMsgId),
         c->mTimerId, static_cast<unsigned>(c->mIRS.mAssocUriCnt));
  // The outgoing-address details are printed only when the address has a non-empty IP text. The
  // same test guards the Ps address below.
  if (c->mOgtAddr.mIP[0] != '\0') {
    xi32 ipVer;
    // The stored version is copied bytewise into an xi32 and then named by bcmIpVerText.
    memcpy(&ipVer, &c->mOgtAddr.mIPVer, sizeof(ipVer));
    t.mAdd("\tDomain(%s) Trust(%d) IP(%s) IPVer(%s) Port(%d), CSEQ(%u), ASURI(%s)", BCM_FLD(c->mOgtAddr.mDomain),
           static_cast<int>(c->mOgtAddr.mIsTrust), BCM_FLD(c->mOgtAddr.mIP), bcmIpVerText(ipVer),
           static_cast<int>(c->mOgtAddr.mPort), c->mCSeq, BCM_FLD(c->mAsSipUri));
  }
  if (c->mPsAddr.mIP[0] != '\0') {
    t.mAdd("\tPsDomain(%s) Trust(%d) PsIP(%s) PsPort(%d) ASURI(%s)", BCM_FLD(c->mPsAddr.mDomain),
           static_cast<int>(c->mPsAddr.mIsTrust), BCM_FLD(c->mPsAddr.mIP), static_cast<int>(c->mPsAddr.mPort),
           BCM_FLD(c->mPsSipUri));
  }
  // With a stored count of 12 and a capacity of 10, for example, only entries 0..9 are printed.
  const xui32 irs = bcmBound(c->mIRS.mAssocUriCnt, SIP_REG_MAX_ASSOC_URI);
  for (xui32 i = 0; i < irs; ++i) t.mAdd("\t\tIRS#%u = [%s]\n", i, BCM_FLD(c->mIRS.mAssocUriList[i]));
  return out;
}

char* STR_BcmSTrCTX(const BcmSTrCTX* pCTX, char* pBuff, xui32 buffLen) {
  static char sBuff[BCM_S_STR_BUFF_LEN];
  xui32 len;
  char* out = pickBuff(pBuff, buffLen, sBuff, &len);
  BcmTextBuf t(out, len);
  if (pCTX == nullptr) return out;
  const BcmSTrCTX* c = pCTX;
  addTrHead(&t, c);
  t.mAdd("\tFlags : mIsIfcTriggering(%u) mIsDetOrigLeg(%u) IsTermToAS(%u) IsHavePCFA(%u) IsRegistered(%u) \n",
         c->mFlags.mIsIfcTriggering, c->mFlags.mIsDetOrigLeg, c->mFlags.mIsTermToAS, c->mFlags.mIsHavePCFA,
         c->mFlags.mIsRegistered);
  xui32 method;
  // The method is read bytewise into an integer and cast back to SipMethod for STR_SipMethod.
  memcpy(&method, &c->mMethod, sizeof(method));
  // The tail is assembled as a std::string because addTrUris takes it as one %s argument.
  std::string tail = std::string("\n\t") + STR_SipMethod(static_cast<SipMethod>(method), uFalse) + " Event(" +
                     BCM_FLD(c->mEvent) + ") TP(" + STR_SipTpInfo(&c->mTpInfo) + ")";
  addTrUris(&t, c, tail.c_str());
  char start[BCM_TIME_STR_LEN];
  char end[BCM_TIME_STR_LEN];
  // Start and end need separate buffers because both texts are arguments of the same mAdd. A
  // shared buffer would make the two times print identically.
  t.mAdd("\tTR_START [%s]  TR_END[%s]\n", bcmUtilGetTimeStr(c->mTrTime[0], start),
         bcmUtilGetTimeStr(c->mTrTime[1], end));
  // Legs beyond BCM_S_IFC_LEG_MAX are never read. For example, mLegCnt=7 prints legs 0..4.
  const xui32 legs = bcmBound(c->mIFCSet.mLegCnt, BCM_S_IFC_LEG_MAX);
  for (xui32 i = 0; i < legs; ++i) {
    const BcmIFCLeg4Tr& l = c->mIFCSet.mLegs[i];
    addIfcLeg(&t, kTrIfcFmt, i, l.mLegID, l.mOrigIOI, l.mTermIOI, l.mAsSipUri, l.mServiceInfo, l.mCalledURI,
              l.mNeedToReport_mOgtAddr, &l.mOgtAddr);
  }
  return out;
}

char* STR_BcmSCallCTX(const BcmSCallCTX* pCTX, char* pBuff, xui32 buffLen) {
  static char sBuff[BCM_S_STR_BUFF_LEN];
  xui32 len;
  char* out = pickBuff(pBuff, buffLen, sBuff, &len);
  BcmTextBuf t(out, len);
  if (pCTX == nullptr) return out;
  const BcmSCallCTX* c = pCTX;
  addTrHead(&t, c);
  const BcmSCallFlags& f = c->mFlags;
  t.mAdd("\tFlags : mIsIfcTriggering(%u) mIsDetOrigLeg(%u) mIsSequentialFork(%u) mIsParallelFork(%u) "
         "mIsTermToAS(%u) mIsHavePCFA(%u) mIsRegistered(%u) mNeedSyncWithCall_orig(%u) mNeedSyncWithCall_term(%u)\n",
         f.mIsIfcTriggering, f.mIsDetOrigLeg, f.mIsSequentialFork, f.mIsParallelFork, f.mIsTermToAS, f.mIsHavePCFA,
         f.mIsRegistered, f.mNeedSyncWithCall_orig, f.mNeedSyncWithCall_term);
  // A call has no method or event, so its URI line is simply ended with a newline.
  addTrUris(&t, c, "\n");
  t.mAdd("%s\n", STR_SipCallTime(&c->mCallTime));
  const xui32 legs = bcmBound(c->mIFCSet.mLegCnt, BCM_S_IFC_LEG_MAX);
  for (xui32 i = 0; i < legs; ++i) {
    const BcmIFCLeg& l = c->mIFCSet.mLegs[i];
    addIfcLeg(&t, kCallIfcFmt, i, l.mLegID, l.mOrigIOI, l.mTermIOI, l.mAsSipUri, l.mServiceInfo, l.mCalledURI,
              l.mNeedToReport_mOgtAddr, &l.mOgtAddr);
  }
  // The fork walk is bounded the same way, by BCM_S_FORK_LEG_MAX.
  const xui32 forks = bcmBound(c->mForkSet.mLegCnt, BCM_S_FORK_LEG_MAX);
  for (xui32 j = 0; j < forks; ++j) {
    const BcmForkLeg& l = c->mForkSet.mLegs[j];
    // Each fork leg gets a fresh 128-byte buffer. STR_SipAddress is given its size, so the
    // next-hop text fits it.
    char hop[kAddrTextLen];
    t.mAdd("\tForkLeg %uth : Leg(0x%lx) RegID(0x%lx) NextHop(%s)\n\t\t Flags : IsUsed(%u) Wait4RoutingRsp(%u) "
           "IsDetNextHop(%u)\n",
           j, static_cast<unsigned long>(l.mLegID), static_cast<unsigned long>(l.mRegID),
           STR_SipAddress(&l.mNextHop, hop, sizeof(hop)), l.mFlags.mIsUsed, l.mFlags.mWait4RoutingRsp,
           l.mFlags.mIsDetNextHop);
  }
  return out;
}

char* STR_BcmSSubsCTX(const BcmSSubsCTX* pCTX, char* pBuff, xui32 buffLen) {
  static char sBuff[BCM_S_STR_BUFF_LEN];
  xui32 len;
  char* out = pickBuff(pBuff, buffLen, sBuff, &len);
  BcmTextBuf t(out, len);
  if (pCTX == nullptr) return out;
  // SubsCnt is printed as stored, while the loop below walks at most BCM_S_SUBS_MAX entries.
  t.mAdd("\t%s PUID(%s) SubsCnt(%u)\n", STR_BcmBcsmId(pCTX->mCtxId), BCM_FLD(pCTX->mPUID), pCTX->mSubsCnt);
  const xui32 n = bcmBound(pCTX->mSubsCnt, BCM_S_SUBS_MAX);
  for (xui32 i = 0; i < n; ++i) {
    const BcmScscfSubs& s = pCTX->mSubs[i];
    t.mAdd("\tSubsId#%u[0x%lx] ICID(%s) UEIP(%s)\n ", i, static_cast<unsigned long>(s.mSubsId), BCM_FLD(s.mICID),
           BCM_FLD(s.mUEIP));
  }
  return out;
}

// Formats the packed leg-id word into a static 128-byte buffer, which is overwritten by the next
// call.
const char* STR_BcmLegID(BcmLegID legID) {
  static char sBuff[128];
  const char* leg;
  // Only the term and orig leg types are named, and any other byte in mLeg prints "unknown
  // B_legType".
  switch (legID.mLeg) {
    case LEG_TYPE_term:
      leg = "LEG_TYPE_term";
      break;
    case LEG_TYPE_orig:
      leg = "LEG_TYPE_orig";
      break;
    default:
      leg = "unknown B_legType";
      break;
  }
  // Any mType other than bcmLeg_physical, including 0, prints "service". For example, mType=1,
  // mLeg=LEG_TYPE_orig, mID=3 and mForked=1 give "physical LEG_TYPE_orig id(3) forked(1)".
  // snprintf cuts the text at 127 characters.
  snprintf(sBuff, sizeof(sBuff), "%s %s id(%u) forked(%u)", legID.mType == bcmLeg_physical ? "physical" : "service",
           leg, static_cast<unsigned>(legID.mID), static_cast<unsigned>(legID.mForked));
  return sBuff;
}
