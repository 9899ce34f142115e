// Text printers of the I-CSCF context records.
#include "BcmIcscfCTX.h"

#include <string>

#include "BcmEvt.h"
#include "BcmScscfText.h"
#include "BcmText.h"
#include "BcmUtilChrg.h"
#include "BcmUtilConv.h"
#include "SipUtil.h"

namespace {

// Chooses where the text goes. The caller's buffer and length are used when a buffer is given with
// a nonzero length. Otherwise the printer's own static array is used with the length
// BCM_S_STR_BUFF_LEN, so a later call of the same printer overwrites the text.
char* pickBuff(char* pBuff, xui32 buffLen, char (&own)[BCM_S_STR_BUFF_LEN], xui32* len) {
  if (pBuff == nullptr || buffLen == 0) {
    *len = BCM_S_STR_BUFF_LEN;
    return own;
  }
  *len = buffLen;
  return pBuff;
}

// Prints the part both records share: the context header, the two leg ids in hex (slot 0 first,
// then slot 1) and the release cause. It is a template because the call record holds SipCallId
// legs and the transaction record holds SipTrsId legs under different member names.
template <class Ctx>
void addHead(BcmTextBuf* t, const Ctx* c, const SipCallId (&legs)[2]) {
  t->mAdd("\t%s\n\tTermLeg(0x%lx) OrigLeg(0x%lx))\n\t%s\n", STR_BcsmCtx(&c->mBcsm), static_cast<unsigned long>(legs[0]),
          static_cast<unsigned long>(legs[1]), STR_BcmRelCauseInd(&c->mRelCauseInd));
}

}  // namespace

// The output buffer is picked and wrapped before the NULL check. A NULL record therefore still
// returns a buffer, and nothing is added to it.
char* STR_BcmICallCTX(const BcmICallCTX* pCTX, char* pBuff, xui32 buffLen) {
  static char sBuff[BCM_S_STR_BUFF_LEN];
  xui32 len;
  char* out = pickBuff(pBuff, buffLen, sBuff, &len);
  BcmTextBuf t(out, len);
  if (pCTX == nullptr) return out;
  const BcmICallCTX* c = pCTX;
  addHead(&t, c, c->mLegID);
  // Every argument is evaluated before mAdd runs. Without this copy, the second STR_T_domainAddr
  // call for mOgtAddr would overwrite the first, and both address fields would print the same
  // text.
  std::string inc = STR_T_domainAddr(&c->mIncAddr);  // one static buffer for both addresses
  // Each text field goes through BCM_FLD, so a field filled to its last byte without a NUL still
  // prints only that field.
  t.mAdd("\tPUID(%s) OrgReqURI(%s) ChrgReqURI(%s) CallingURI(%s) CalledURI(%s)\n \tUEIP(%s) IOI(%s:%s) ICID(%s) "
         "%s\n\tNeedReport_IncAddr(%u:%s) NeedReport_OgtAddr(%u:%s) SaveMsg(0x%lx)\n\tTP : %s\n",
         BCM_FLD(c->mPUID), BCM_FLD(c->mOrgReqURI), BCM_FLD(c->mChrgReqURI), BCM_FLD(c->mCallingURI),
         BCM_FLD(c->mCalledURI), BCM_FLD(c->mUEIP), BCM_FLD(c->mOrigIOI), BCM_FLD(c->mTermIOI), BCM_FLD(c->mICID),
         STR_CscfChrgAddr(&c->mChrgAddr), static_cast<unsigned>(c->mNeedToReport_mIncAddr), inc.c_str(),
         static_cast<unsigned>(c->mNeedToReport_mOgtAddr), STR_T_domainAddr(&c->mOgtAddr),
         static_cast<unsigned long>(c->mSaveMsg), STR_SipTpInfo(&c->mTpInfo));
  // The call time is appended by its own mAdd after the main block.
  t.mAdd("%s", STR_SipCallTime(&c->mCallTime));
  return out;
}

// Uses the same buffer rules as the call printer. It prints VNID and SCSCF in place of the report
// addresses and has no call-time line, so only one domain-address printer runs and no copy is
// needed.
char* STR_BcmITrCTX(const BcmITrCTX* pCTX, char* pBuff, xui32 buffLen) {
  static char sBuff[BCM_S_STR_BUFF_LEN];
  xui32 len;
  char* out = pickBuff(pBuff, buffLen, sBuff, &len);
  BcmTextBuf t(out, len);
  if (pCTX == nullptr) return out;
  const BcmITrCTX* c = pCTX;
  addHead(&t, c, c->mLegId);
  t.mAdd("\tPUID(%s) OrgReqURI(%s) ChrgReqURI(%s) CallingURI(%s) CalledURI(%s)\n \tUEIP(%s) IOI(%s:%s) ICID(%s) "
         "VNID(%s) SCSCF(%s)  %s SaveMsg(0x%lx)\n\tTP : %s\n",
         BCM_FLD(c->mPUID), BCM_FLD(c->mOrgReqURI), BCM_FLD(c->mChrgReqURI), BCM_FLD(c->mCallingURI),
         BCM_FLD(c->mCalledURI), BCM_FLD(c->mUEIP), BCM_FLD(c->mOrigIOI), BCM_FLD(c->mTermIOI), BCM_FLD(c->mICID),
         BCM_FLD(c->mPVistNetID), BCM_FLD(c->mSCSCF), STR_CscfChrgAddr(&c->mChrgAddr),
         static_cast<unsigned long>(c->mSaveMsg), STR_SipTpInfo(&c->mTpInfo));
  return out;
}
