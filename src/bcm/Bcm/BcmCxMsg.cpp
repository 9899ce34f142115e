/*
 * Turns Cx messages into one-line log texts and gives the expected body length of each Cx message
 * id. One table of ids serves both jobs: bcmUtilGetCxMsgLen reads its lengths, and STR_CxMsg uses
 * it to tell known ids from unknown ones before casting the body to the id's structure. STR_CxMsg
 * builds its text through a CxText appender into the single static buffer sCxText and returns that
 * buffer, so each call overwrites the text of the call before. A caller must use or copy the text
 * before the next call, and calls from more than one thread would write the same buffer.
 */
#include "BcmCxMsg.h"

#include <cstdarg>
#include <cstdio>

#include "BcmFldText.h"
#include "BcmUtilChrg.h"

namespace {

// 8192 bytes hold up to 8191 characters and the terminating NUL; longer texts are cut.
constexpr size_t kCxTextLen = 8192;
// Every STR_CxMsg call shares this buffer, and its address is the value the function returns.
char sCxText[kCxTextLen];

// Appends to sCxText; the text is cut at the buffer's end and stays
// terminated.
class CxText {
 public:
  // Each STR_CxMsg call starts from an empty text, so nothing of an earlier message remains even
  // when no part is added.
  CxText() { sCxText[0] = '\0'; }
  // In the format attribute, argument 1 is the implicit this, so fmt is argument 2 and its values
  // start at 3. The compiler checks each call's format against its arguments.
  void mAdd(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // An mPos of 8191 means the buffer is full, and later parts are dropped without calling
    // vsnprintf.
    if (mPos >= kCxTextLen - 1) return;
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf writes no more than the room left, NUL included, and returns the length the whole
    // part would have had.
    const int n = vsnprintf(sCxText + mPos, kCxTextLen - mPos, fmt, ap);
    va_end(ap);
    // An encoding error leaves the position where it was.
    if (n < 0) return;
    mPos += static_cast<size_t>(n);
    // At mPos 8000, a 300-character part writes 191 characters and the NUL, and n is 300. mPos
    // would become 8300 and is clamped to 8191, so the next mAdd returns at once.
    if (mPos > kCxTextLen - 1) mPos = kCxTextLen - 1;
  }
  // The optional text parts, each only when its presence bit is set.
  void mOpt(xui32 mask, xui32 bit, const char* label, const BcmFldText<128>& text) {
    // An absent part prints nothing at all, not an empty label.
    if (mask & bit) mAdd(" %s(%s)", label, text.mText);
  }
  void mCapa(xui32 mask, xui32 bit, const T_capaInfo& c) {
    if (mask & bit)
      mAdd(" ManCapaCnt(%u) OptCapaCnt(%u) ServerNameCnt(%u)", c.mManCapaCnt, c.mOptCapaCnt, c.mServerNameCnt);
  }
  // mask and callKey are printed as signed ints, whatever their declared types.
  void mTrc(const AS_TRC_CALL_ID& t) { mAdd(" Trc(%d:%d)", static_cast<int>(t.mask), static_cast<int>(t.callKey)); }

 private:
  size_t mPos = 0;
};

// %lx expects unsigned long, so every context id passes through this cast before printing.
inline unsigned long sUl(BcmBcsmId v) { return static_cast<unsigned long>(v); }
// Caps a count read from the message at its array's size, so a larger count prints only the
// entries the array holds.
inline xui32 sBound(xui32 count, xui32 max) { return count < max ? count : max; }

// Every known id with its body length (0: not checked).
struct CxMsgLen {
  xui32 mId;
  xui32 mLen;
};
// Every id listed here has its own case in STR_CxMsg's switch: nine requests and nine answers.
const CxMsgLen kCxMsgLen[] = {
    {CSCF_rqCxUserRegStatus, sizeof(CSCF_rqCxUserRegStatusStruct)},
    {CSCF_rqCxRegNotify, sizeof(CSCF_rqCxRegNotifyStruct)},
    {CSCF_rqCxDeRegNotify, sizeof(CSCF_rqCxDeRegNotifyStruct)},
    {CSCF_rqCxNetworkDereg, sizeof(CSCF_rqCxNetworkDeregStruct)},
    {CSCF_rqCxUserLocation, sizeof(CSCF_rqCxUserLocationStruct)},
    {CSCF_rqCxUserProfileUpdate, sizeof(CSCF_rqCxUserProfileUpdateStruct)},
    {CSCF_rqCxAuthentication, sizeof(CSCF_rqCxAuthenticationStruct)},
    {CSCF_rqCxOamDeReg, 0},
    {CSCF_rqCxOamReReg, 0},
    {CSCF_rsCxUserRegStatus, sizeof(CSCF_rsCxUserRegStatusStruct)},
    {CSCF_rsCxRegNotify, sizeof(CSCF_rsCxRegNotifyStruct)},
    {CSCF_rsCxDeRegNotify, sizeof(CSCF_rsCxDeRegNotifyStruct)},
    {CSCF_rsCxNetworkDereg, sizeof(CSCF_rsCxNetworkDeregStruct)},
    {CSCF_rsCxUserLocation, sizeof(CSCF_rsCxUserLocationStruct)},
    {CSCF_rsCxUserProfileUpdate, sizeof(CSCF_rsCxUserProfileUpdateStruct)},
    {CSCF_rsCxAuthentication, sizeof(CSCF_rsCxAuthenticationStruct)},
    {CSCF_rsCxOamDeReg, 0},
    {CSCF_rsCxOamReReg, 0},
};

}  // namespace

xui32 bcmUtilGetCxMsgLen(xui32 msgId) {
  // Linear search over the 18 entries; the first matching id wins.
  for (const CxMsgLen& e : kCxMsgLen)
    if (e.mId == msgId) return e.mLen;
  // 0 for an id not in the table, the same value the four operator entries return, so the result
  // cannot tell those cases apart.
  return 0;
}

const char* STR_CxMsg(xui32 msgId, const void* body) {
  CxText t;
  bool known = false;
  // Only membership is checked here; the lengths are ignored.
  for (const CxMsgLen& e : kCxMsgLen) known = known || e.mId == msgId;
  if (!known) {
    // An unknown id returns "UNKNOWN" without reading body, so no layout is applied to it.
    t.mAdd("UNKNOWN");
    return sCxText;
  }
  // A known id with a null body gives an empty text, not even its name.
  if (body == nullptr) return sCxText;

  // Each case casts body to the structure of its id, so body must point at a whole structure of
  // that type.
  switch (msgId) {
    case CSCF_rqCxUserRegStatus: {
      auto* p = static_cast<const CSCF_rqCxUserRegStatusStruct*>(body);
      t.mAdd("CSCF_rqCxUserRegStatus Domain(%u) CallID(%lx) PUID(%s) VNID(%s) PRID(%s) AuthorType(%u)",
             p->mDomainID, sUl(p->mCallID), BCM_FLD(p->mPUID), BCM_FLD(p->mVNID), BCM_FLD(p->mPRID),
             static_cast<xui32>(p->mAuthorType));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxRegNotify: {
      auto* p = static_cast<const CSCF_rqCxRegNotifyStruct*>(body);
      t.mAdd("CSCF_rqCxRegNotify Domain(%u) CallID(%lx) Assign(%u) DataAvail(%u) ServerName(%s) PUID(%s)",
             p->mDomainID, sUl(p->mCallID), static_cast<xui32>(p->mAssignType),
             static_cast<xui32>(p->mUserDataAvail), BCM_FLD(p->mServerName), BCM_FLD(p->mPUID));
      t.mOpt(p->bit_mask, CSCF_rqCxRegNotify_mPRID_present, "PRID", bcmFld(p->mPRID));
      t.mOpt(p->bit_mask, CSCF_rqCxRegNotify_mHSSName_present, "HSS", bcmFld(p->mHSSName));
      t.mOpt(p->bit_mask, CSCF_rqCxRegNotify_mWildPSI_present, "WildPSI", bcmFld(p->mWildPSI));
      t.mOpt(p->bit_mask, CSCF_rqCxRegNotify_mWildIMPU_present, "WildIMPU", bcmFld(p->mWildIMPU));
      // RestorInfo is a structure, not a text field, so it is printed through STR_CscfRestorInfo
      // rather than mOpt.
      if (p->bit_mask & CSCF_rqCxRegNotify_mRestorInfo_present)
        t.mAdd(" RestorInfo(%s)", STR_CscfRestorInfo(&p->mRestorInfo));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxDeRegNotify: {
      auto* p = static_cast<const CSCF_rqCxDeRegNotifyStruct*>(body);
      t.mAdd("CSCF_rqCxDeRegNotify Domain(%u) CallID(%lx) Assign(%u) ServerName(%s) PUIDCnt(%u)", p->mDomainID,
             sUl(p->mCallID), static_cast<xui32>(p->mAssignType), BCM_FLD(p->mServerName), p->mPUIDCnt);
      t.mOpt(p->bit_mask, CSCF_rqCxDeRegNotify_mPRID_present, "PRID", bcmFld(p->mPRID));
      t.mOpt(p->bit_mask, CSCF_rqCxDeRegNotify_mHSSName_present, "HSS", bcmFld(p->mHSSName));
      t.mOpt(p->bit_mask, CSCF_rqCxDeRegNotify_mWildPSI_present, "WildPSI", bcmFld(p->mWildPSI));
      t.mOpt(p->bit_mask, CSCF_rqCxDeRegNotify_mWildIMPU_present, "WildIMPU", bcmFld(p->mWildIMPU));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxNetworkDereg: {
      auto* p = static_cast<const CSCF_rqCxNetworkDeregStruct*>(body);
      t.mAdd("CSCF_rqCxNetworkDereg TrsID(%u) PUIDCnt(%u) PRID(%s) DeregReason(%u) AssocURICnt(%u)",
             static_cast<xui32>(p->mTrsID), p->mPUIDCnt, BCM_FLD(p->mPRID), static_cast<xui32>(p->mDeregReason),
             p->mAssocURICnt);
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxUserLocation: {
      auto* p = static_cast<const CSCF_rqCxUserLocationStruct*>(body);
      t.mAdd("CSCF_rqCxUserLocation Domain(%u) CallID(%lx) PUID(%s) IsOrig(%u) AuthorType(%u)", p->mDomainID,
             sUl(p->mCallID), BCM_FLD(p->mPUID), static_cast<xui32>(p->mIsOriginating),
             static_cast<xui32>(p->mAuthorType));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxUserProfileUpdate: {
      auto* p = static_cast<const CSCF_rqCxUserProfileUpdateStruct*>(body);
      t.mAdd("CSCF_rqCxUserProfileUpdate TrsID(%u) PRID(%s) ServerName(%s) ", static_cast<xui32>(p->mTrsID),
             BCM_FLD(p->mPRID), BCM_FLD(p->mServerName));
      // The charging address is a structure too and has its own text function.
      if (p->bit_mask & CSCF_rqCxUserProfileUpdate_mChrgAddr_present)
        t.mAdd(" ChrgAddr(%s)", STR_CscfChrgAddr(&p->mChrgAddr));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxAuthentication: {
      auto* p = static_cast<const CSCF_rqCxAuthenticationStruct*>(body);
      t.mAdd("CSCF_rqCxAuthentication Domain(%u) CallID(%lx) PUID(%s) PRID(%s) AuthData(%u) ServerName(%s) "
             "Method(%s)",
             p->mDomainID, sUl(p->mCallID), BCM_FLD(p->mPUID), BCM_FLD(p->mPRID), static_cast<xui32>(p->mAuthData),
             BCM_FLD(p->mServerName), BCM_FLD(p->mMethod));
      t.mOpt(p->bit_mask, CSCF_rqCxAuthentication_mHSSName_present, "HSS", bcmFld(p->mHSSName));
      t.mOpt(p->bit_mask, CSCF_rqCxAuthentication_mWildIMPU_present, "WildIMPU", bcmFld(p->mWildIMPU));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rqCxOamDeReg:
    case CSCF_rqCxOamReReg: {
      // Both operator requests share one body layout.
      auto* p = static_cast<const CSCF_rqCxOamDeRegStruct*>(body);
      t.mAdd(msgId == CSCF_rqCxOamDeReg ? "CSCF_rqCxOamDeReg TrsId(%x) PUID(%s) PRID(%s)"
                                        : "CSCF_rqCxOamReReg TrsId(%x) PUID(%s) PRID(%s)",
             p->mTrsId, BCM_FLD(p->mPUID), BCM_FLD(p->mPRID));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxUserRegStatus: {
      auto* p = static_cast<const CSCF_rsCxUserRegStatusStruct*>(body);
      t.mAdd("CSCF_rsCxUserRegStatus CallID(%lx) Result(%u) CscfFailCode(%u)", sUl(p->mCallID),
             static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode));
      t.mCapa(p->bit_mask, CSCF_rsCxUserRegStatus_mServerCapa_present, p->mServerCapa);
      t.mOpt(p->bit_mask, CSCF_rsCxUserRegStatus_mHSSName_present, "HSS", bcmFld(p->mHSSName));
      t.mOpt(p->bit_mask, CSCF_rsCxUserRegStatus_mWildIMPU_present, "WildIMPU", bcmFld(p->mWildIMPU));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxRegNotify: {
      auto* p = static_cast<const CSCF_rsCxRegNotifyStruct*>(body);
      t.mAdd("CSCF_rsCxRegNotify CallID(%lx) Result(%u) CscfFailCode(%u) AssocCnt(%u)", sUl(p->mCallID),
             static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode), p->mAssocURICnt);
      if (p->bit_mask & CSCF_rsCxRegNotify_mChrgAddr_present)
        t.mAdd(" ChrgAddr(%s)", STR_CscfChrgAddr(&p->mChrgAddr));
      t.mOpt(p->bit_mask, CSCF_rsCxRegNotify_mPRID_present, "PRID", bcmFld(p->mPRID));
      // Only the first nRestor restoration records are printed, each with its index, as "
      // RestorInfo[0](...)" and so on.
      const xui32 nRestor = sBound(p->mRestorInfoCnt, CSCF_CX_RESTOR_MAX);
      for (xui32 i = 0; i < nRestor; ++i) t.mAdd(" RestorInfo[%u](%s)", i, STR_CscfRestorInfo(&p->mRestorInfo[i]));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxDeRegNotify: {
      auto* p = static_cast<const CSCF_rsCxDeRegNotifyStruct*>(body);
      t.mAdd("CSCF_rsCxDeRegNotify CallID(%lx) Result(%u) CscfFailCode(%u)", sUl(p->mCallID),
             static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxNetworkDereg: {
      auto* p = static_cast<const CSCF_rsCxNetworkDeregStruct*>(body);
      t.mAdd("CSCF_rsCxNetworkDereg TrsId(%x) Result(%u) CscfFailCode(%u) AssocURICnt(%u)",
             static_cast<xui32>(p->mTrsID), static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode),
             p->mAssocURICnt);
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxUserLocation: {
      auto* p = static_cast<const CSCF_rsCxUserLocationStruct*>(body);
      t.mAdd("CSCF_rsCxUserLocation CallID(%lx) Result(%u) CscfFailCode(%u)", sUl(p->mCallID),
             static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode));
      t.mCapa(p->bit_mask, CSCF_rsCxUserLocation_mServerCapa_present, p->mServerCapa);
      t.mOpt(p->bit_mask, CSCF_rsCxUserLocation_mWildPSI_present, "WildPSI", bcmFld(p->mWildPSI));
      t.mOpt(p->bit_mask, CSCF_rsCxUserLocation_mWildIMPU_present, "WildIMPU", bcmFld(p->mWildIMPU));
      // This answer prints its trace job ids instead of the mask and call key that the other
      // messages show.
      const xui32* j = p->mTrcJob.JobID;
      // The format below reads exactly j[0] to j[9], so a different job-id count stops the build
      // here.
      static_assert(OAL_MAX_TRC_JOB_ID == 10, "the location answer prints ten job ids");
      t.mAdd(" Trc(%u:%u:%u:%u:%u:%u:%u:%u:%u:%u)", j[0], j[1], j[2], j[3], j[4], j[5], j[6], j[7], j[8], j[9]);
      break;
    }
    case CSCF_rsCxUserProfileUpdate: {
      auto* p = static_cast<const CSCF_rsCxUserProfileUpdateStruct*>(body);
      t.mAdd("CSCF_rsCxUserProfileUpdate TrsId(%x) Result(%u) CscfFailCode(%u)", static_cast<xui32>(p->mTrsID),
             static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxAuthentication: {
      auto* p = static_cast<const CSCF_rsCxAuthenticationStruct*>(body);
      t.mAdd("CSCF_rsCxAuthentication CallID(%lx) Result(%u) CscfFailCode(%u) PUID(%s) PRID(%s)", sUl(p->mCallID),
             static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode), BCM_FLD(p->mPUID),
             BCM_FLD(p->mPRID));
      t.mTrc(p->mTrcJob);
      break;
    }
    case CSCF_rsCxOamDeReg:
    case CSCF_rsCxOamReReg: {
      // As with the requests, the re-registration answer is read through the de-registration
      // answer's structure.
      auto* p = static_cast<const CSCF_rsCxOamDeRegStruct*>(body);
      t.mAdd(msgId == CSCF_rsCxOamDeReg ? "CSCF_rsCxOamDeReg TrsId(%x) Result(%u) CscfFailCode(%u)"
                                        : "CSCF_rsCxOamReReg TrsId(%x) Result(%u) CscfFailCode(%u)",
             p->mTrsId, static_cast<xui32>(p->mResult), static_cast<xui32>(p->mFailCode));
      t.mTrc(p->mTrcJob);
      break;
    }
    // Not reached for ids of the table, each of which has a case; it would leave the text empty.
    default: break;
  }
  // Every path returns the same static buffer, whose text lasts until the next STR_CxMsg call.
  return sCxText;
}
