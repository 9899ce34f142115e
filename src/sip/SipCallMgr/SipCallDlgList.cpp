// The dialog list of a call (the forks of its INVITE), the option-tag masks
// read from "Supported" and "Require", and the canonical form of a URI.
//
// How a forked call uses the list:
//   1. slot 0 holds the call's first dialog (mDlgCnt 1);
//   2. a new fork's early dialog joins while the call is Early: a slot is
//      taken (sipCallGetDlgIdx with 0) and filled (sipCallSetDlgInfo), this
//      side's masks copied from slot 0 (SipCallDlgIf.cpp);
//   3. a response of a terminating call with a new To tag copies slot 0's
//      dialog (determineSipDlg, SipCallOrig.cpp);
//   4. a message to be sent finds its slot by its local tag and, among
//      several, its remote tag (sipCallGetDlgId);
//   5. the final response determines the call's dialog (sipCallDetermineDlg,
//      the others let go);
//   6. removing the call unbinds what is left (SipCallCtx.cpp).
#include <cstring>

#include "SipCallCtx.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallDlgList";

struct TagBit {
  const char* mTag;
  xui32 mBit;
};
const TagBit kTagBits[] = {
    {"100rel", 0x1},
    {"timer", 0x2},
    {"privacy", 0x4},
    {"replaces", 0x8},
    {"path", 0x10},
    {"gruu", 0x20},
    {"join", 0x40},
    {"early-session", 0x80},
    {"sec-agree", 0x100},
    {"precondition", 0x200},
    {"pref", 0x400},
    {"histinfo", 0x800},
    {"resource-priority", 0x1000},
    {"answermode", 0x2000},
    {"ice", 0x4000},
    {"multiple-refer", 0x8000},
    {"norefersub", 0x10000},
    {"sdp-anat", 0x20000},
    {"tdialog", 0x40000},
    {"eventlist", 0x80000},
    {"from-change", 0x100000},
    {"recipient-list-invite", 0x200000},
    {"recipient-list-message", 0x400000},
    {"recipient-list-subscribe", 0x800000},
};

// Calls fn(bit) for the bit of every readable value of the header. The
// value index is 32 bits wide, so a header of any number of values ends.
template <class Fn>
void sForEachTagBit(SipMsgId msgId, const char* header, xui32* pTagBit, Fn fn) {
  if (msgId == 0) {
    SIP_CALL_MIN(kSrc, "SipMsgId is invalid");
    return;
  }
  if (header == nullptr || header[0] == '\0') {
    SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "header");
    return;
  }
  if (pTagBit == nullptr) {
    SIP_CALL_NULL(kSrc, "pTagBit");
    return;
  }
  xui32 cnt = 0;
  if (sipMsgGetHdrValueCount(msgId, header, &cnt) != sipRtn_OK) return;
  SIP_CALL_DEB2(kSrc, "sipMsgGetHdrValueCount(%s) cnt(%d)", header, static_cast<int>(cnt));
  for (xui32 i = 0; i < cnt; ++i) {
    SipMsgHdrValue v = {};
    if (sipMsgGetHdrValue(msgId, header, &v, i) != sipRtn_OK) continue;
    if (v.mValue == nullptr || v.mLength == 0) continue;
    const xui32 bit = sipCallUtilTagBit(v.mValue, v.mLength);
    fn(bit);
    SIP_CALL_DEB2(kSrc, "tag value(%.*s) bit(%x)", static_cast<int>(v.mLength), v.mValue, bit);
  }
}

// Copies a tag into a 64-byte slot field, cut at 63 characters.
void sCopyTag(char* dst, const char* tag) { sipCopyText(dst, 64, tag); }

}  // namespace

xui32 sipCallUtilTagBit(const char* tag, xui32 len) {
  if (tag == nullptr || len == 0) return 0;
  for (const TagBit& t : kTagBits)
    if (strlen(t.mTag) == len && memcmp(t.mTag, tag, len) == 0) return t.mBit;
  return 0;
}

void sipCallUtilGetTagBit(SipMsgId msgId, const char* header, xui32* pTagBit) {
  sForEachTagBit(msgId, header, pTagBit, [&](xui32 bit) { *pTagBit |= bit; });
}

void sipCallUtilClrTagBit(SipMsgId msgId, const char* header, xui32* pTagBit) {
  sForEachTagBit(msgId, header, pTagBit, [&](xui32 bit) { *pTagBit &= ~bit; });
}

Boolean sipCalllGetDlgTag(SipCallCtx* pCallCtx, SipDlgId dlgId, char** ppDlgTag) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  if (ppDlgTag == nullptr) {
    SIP_CALL_NULL(kSrc, "ppDlgTag");
    return uFalse;
  }
  const uint8_t n = sipCallDlgWalkNum(pCallCtx);
  for (uint8_t i = 0; i < n; ++i) {
    if (pCallCtx->dlgInfo.dlgList[i].mDlgId != dlgId) continue;
    *ppDlgTag = pCallCtx->dlgInfo.dlgList[i].mTag;
    return uTrue;
  }
  return uFalse;
}

Boolean sipCallGetDlgId(SipCallCtx* pCallCtx, const char* toTag, const char* fromTag, SipDlgId* pDlgId) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (toTag == nullptr || toTag[0] == '\0') {
    SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "toTag");
    return uFalse;
  }
  if (pDlgId == nullptr) {
    SIP_CALL_NULL(kSrc, "pDlgId");
    return uFalse;
  }
  const SipCallDlgInfo& info = pCallCtx->dlgInfo;
  const uint8_t n = sipCallDlgWalkNum(pCallCtx);
  auto tagIs = [](const char* field, const char* tag) { return strncmp(field, tag, 64) == 0 && strlen(tag) < 64; };
  int count = 0, first = -1;
  for (uint8_t i = 0; i < n; ++i) {
    if (info.dlgList[i].mDlgId == 0 || !tagIs(info.dlgList[i].mTag, toTag)) continue;
    if (first < 0) first = i;
    ++count;
  }
  if (count == 0) {
    SIP_CALL_DEB1(kSrc, "sipCallGetDlgId don't find");
    return uFalse;
  }
  if (count == 1) {
    *pDlgId = info.dlgList[first].mDlgId;
    SIP_CALL_DEB1(kSrc, "sipCallGetDlgId[%lu] match_cnt 1", static_cast<unsigned long>(*pDlgId));
    return uTrue;
  }
  if (fromTag == nullptr) {
    *pDlgId = info.dlgList[first].mDlgId;
    SIP_CALL_DEB1(kSrc, "sipCallGetDlgId[%lu] match_cnt > 1, but fromTag is null. So use default matchIdx[%d]",
                  static_cast<unsigned long>(*pDlgId), first);
    return uTrue;
  }
  for (uint8_t i = 0; i < n; ++i) {
    const SipCallDlgSlot& s = info.dlgList[i];
    if (s.mDlgId == 0 || !tagIs(s.mTag, toTag) || !tagIs(s.mServeTag, fromTag)) continue;
    *pDlgId = s.mDlgId;
    SIP_CALL_DEB1(kSrc, "sipCallGetDlgId[%lu] match_cnt > 1, matchIdx = %d", static_cast<unsigned long>(*pDlgId),
                  i);
    return uTrue;
  }
  *pDlgId = info.dlgList[first].mDlgId;
  SIP_CALL_DEB1(kSrc, "sipCallGetDlgId[%lu] match_cnt > 1, but fromTag don't match. So use default matchIdx[%d]",
                static_cast<unsigned long>(*pDlgId), first);
  return uTrue;
}

Boolean sipCallGetDlgIdx(SipCallCtx* pCallCtx, uint8_t* pDlgIdx, SipDlgId dlgId) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (pDlgIdx == nullptr) {
    SIP_CALL_NULL(kSrc, "pDlgIdx");
    return uFalse;
  }
  SipCallDlgInfo& info = pCallCtx->dlgInfo;
  for (uint8_t i = 0; i < SIP_CALL_MAX_DLG; ++i) {
    if (info.dlgList[i].mDlgId != dlgId) continue;
    *pDlgIdx = i;
    // Asking for id 0 takes the free slot; the count never passes the
    // five slots, so the walks bounded by it stay inside the row.
    if (dlgId == 0 && info.mDlgCnt < SIP_CALL_MAX_DLG) ++info.mDlgCnt;
    return uTrue;
  }
  return uFalse;
}

Boolean sipCallSetDlgInfo(SipCallCtx* pCallCtx, uint8_t dlgIdx, SipDlgId dlgId, const char* toTag,
                          const char* fromTag) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  if (dlgIdx >= SIP_CALL_MAX_DLG) return uFalse;
  SipCallDlgSlot& slot = pCallCtx->dlgInfo.dlgList[dlgIdx];
  slot.mDlgId = dlgId;
  if (toTag != nullptr) sCopyTag(slot.mTag, toTag);
  if (fromTag != nullptr) sCopyTag(slot.mServeTag, fromTag);
  return uTrue;
}

Boolean sipCallClrDlgInfo(SipCallCtx* pCallCtx, uint8_t dlgIdx) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (dlgIdx >= SIP_CALL_MAX_DLG) return uFalse;
  memset(&pCallCtx->dlgInfo.dlgList[dlgIdx], 0, sizeof(SipCallDlgSlot));
  return uTrue;
}

Boolean sipCallDetermineDlg(SipCallCtx* pCallCtx, uint8_t dlgIdx) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "pCallCtx");
    return uFalse;
  }
  if (pCallCtx->callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  if (dlgIdx >= SIP_CALL_MAX_DLG) return uFalse;
  const uint8_t n = sipCallDlgWalkNum(pCallCtx);
  for (uint8_t i = 0; i < n; ++i) {
    SipCallDlgSlot& slot = pCallCtx->dlgInfo.dlgList[i];
    if (i == dlgIdx || slot.mDlgId == 0) continue;
    SipRtn rtn = sipDlgUnbindUsage(slot.mDlgId, sipDlgUsage_Call);
    if (rtn != sipRtn_OK)
      SIP_CALL_MIN(kSrc, "FAIL sipDlgUnbindUsage(rtn:%s dlgId:0x%lx)", STR_SipRtn(rtn),
                   static_cast<unsigned long>(slot.mDlgId));
    else
      SIP_CALL_INFO(kSrc, "OK sipDlgUnbindUsage(dlgId:0x%lx)", static_cast<unsigned long>(slot.mDlgId));
    slot.mDlgId = 0;
  }
  pCallCtx->dlgInfo.mDetDlgIdx = dlgIdx;
  SIP_CALL_DEB0(kSrc, "callId:0x%lx) dlgId(0x%lx) is determined", static_cast<unsigned long>(pCallCtx->callId),
                static_cast<unsigned long>(pCallCtx->dlgInfo.dlgList[dlgIdx].mDlgId));
  return uTrue;
}

Boolean sipCallUtilMakeCanonicalUri(const char* uri, char* canUri, xui16 canUriSize) {
  if (uri == nullptr || uri[0] == '\0') {
    SIP_CALL_DEB2(kSrc, "%s is NULL or null value", "uri");
    return uFalse;
  }
  if (canUri == nullptr) {
    SIP_CALL_NULL(kSrc, "canUri");
    return uFalse;
  }
  if (canUriSize == 0) {
    SIP_CALL_DEB2(kSrc, "%s is zero", "canUriSize");
    return uFalse;
  }
  SipUri decoded;
  memset(&decoded, 0, sizeof(decoded));
  SipRtn rtn = sipMsgDecode2SipUri(uri, static_cast<xui32>(strlen(uri)), &decoded);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipMsgDecode2SipUri(uri:%s rtn:%s)", uri, STR_SipRtn(rtn));
    return uFalse;
  }
  xui32 len = 0;
  rtn = sipMsgEncodeSipUri2Canonical(&decoded, canUri, canUriSize, &len, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_CALL_MIN(kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}
