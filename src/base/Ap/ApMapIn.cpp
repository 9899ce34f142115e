// Helpers shared by the table-driven encoder and trace printer, and the text
// functions of the table-driven path.
#include "ApMapIn.h"

#include <cstdio>

namespace {

// Formats into the caller's buffer and returns that buffer.
const char* sUnknown(char* buf, size_t size, xui32 v) {
  snprintf(buf, size, "unknown[%u]", v);
  return buf;
}

}  // namespace

// Unknown step values share one static buffer, so each returned unknown text is overwritten by the
// next unknown value.
const char* STR_ApMapStep(xui32 step) {
  switch (step) {
    case apMapStep_Alt: return "apMapStep_Alt";
    case apMapStep_Ptr: return "apMapStep_Ptr";
    case apMapStep_Pte: return "apMapStep_Pte";
    case apMapStep_Elr: return "apMapStep_Elr";
    case apMapStep_Ele: return "apMapStep_Ele";
    case apMapStep_Sng: return "apMapStep_Sng";
    case apMapStep_Car: return "apMapStep_Car";
    case apMapStep_Rca: return "apMapStep_Rca";
    case apMapStep_Lst: return "apMapStep_Lst";
    case apMapStep_Skp: return "apMapStep_Skp";
    case apMapStep_Bte: return "apMapStep_Bte";
    default: break;
  }
  static char s_buf[32];
  return sUnknown(s_buf, sizeof(s_buf), step);
}

// Codes of the table-driven path are named here; all others fall through to STR_ApErrNo.
const char* STR_ApMapErrNo(xui32 errNo) {
  switch (errNo) {
    case apMapErrNo_BadStep: return "apMapErrNo_BadStep";
    case apMapErrNo_NotClean: return "apMapErrNo_NotClean";
    case apMapErrNo_StackFull: return "apMapErrNo_StackFull";
    case apMapErrNo_StackEmpty: return "apMapErrNo_StackEmpty";
    case apMapErrNo_NoStack: return "apMapErrNo_NoStack";
    case apMapErrNo_BadFrame: return "apMapErrNo_BadFrame";
    case apMapErrNo_NoList: return "apMapErrNo_NoList";
    case apMapErrNo_NoSetter: return "apMapErrNo_NoSetter";
    case apMapErrNo_NoMem: return "apMapErrNo_NoMem";
    case apMapErrNo_CharNum: return "apMapErrNo_CharNum";
    case apMapErrNo_Value: return "apMapErrNo_Value";
    case apMapErrNo_OctetNum: return "apMapErrNo_OctetNum";
    case apMapErrNo_OptDup: return "apMapErrNo_OptDup";
    case apMapErrNo_ManDup: return "apMapErrNo_ManDup";
    case apMapErrNo_ManMissing: return "apMapErrNo_ManMissing";
    case apMapErrNo_SelFull: return "apMapErrNo_SelFull";
    case apMapErrNo_EnumNotChoice: return "apMapErrNo_EnumNotChoice";
    case apMapErrNo_EnumValue: return "apMapErrNo_EnumValue";
    case apMapErrNo_Forms: return "apMapErrNo_Forms";
    case apMapErrNo_TooLong: return "apMapErrNo_TooLong";
    case apMapErrNo_Write: return "apMapErrNo_Write";
    case apMapErrNo_RuleKind: return "apMapErrNo_RuleKind";
    default: return STR_ApErrNo(errNo);
  }
}

// Choice members always count as shown, since their alternatives decide; a single member is hidden
// only when optional and its presence bit is clear, e.g. mOptionalPos 0, mOptionalVal 0x04,
// base[0] 0x05 shows it.
bool apMapIsShown(const ApGlb* g, const ApGlbGenEle& mem, const uint8_t* base) {
  if (mem.mChoice != 1) return true;
  const ApGlbGenSEle& s = g->mGenSEleArray[mem.mChoiceId];
  return s.mIsOptional == 0 || (base[s.mOptionalPos] & s.mOptionalVal) != 0;
}

// With from null the search starts at the first alternative, otherwise just after from; a from not
// in the list finds nothing.
const ApGlbGenMEle* apMapChoice(const ApGlb* g, const ApGlbGenEle& mem, const uint8_t* base,
                                const ApGlbGenMEle* from) {
  xui16 n = 0;
  const xui16* ids = apMapIds(g, mem.mChoiceId, &n);
  bool isPast = from == nullptr;
  for (xui16 i = 0; i < n; ++i) {
    const ApGlbGenMEle* alt = &g->mGenMEleArray[ids[i]];
    if (!isPast) {
      isPast = alt == from;
      continue;
    }
    // Returns the first alternative whose 16-bit choice field equals its number: with A at value 1
    // and B at value 2 and a field holding 2, B is returned, and a call from B returns null.
    if (apMapLd16(base + alt->mChoicePos) == alt->mChoiceVal) return alt;
  }
  return nullptr;
}

// *ids is set even when the count is rejected; a count other than 1 or 2 logs, sets
// apMapErrNo_Forms and returns 0.
xui16 apMapForms(ApGlb* g, const char* src, xui16 ruleId, xui32 offset, const xui16** ids) {
  const ApGlbAstRule& r = g->mAstRuleArray[ruleId];
  xui16 n = 0;
  *ids = apMapIds(g, r.mEleId, &n);
  if (n == 1 || n == 2) return n;
  ULOG(L_CRIT, APP, src, "ERROR:Structl(%s)offset(%d)GenRule(%d)eleLenId(%d) must be 1 or 2, but %d",
       r.mRuleName != nullptr ? r.mRuleName : "", static_cast<int>(offset), ruleId, r.mEleId, n);
  g->mErrNo = apMapErrNo_Forms;
  return 0;
}

// The element's rule must have exactly one member, and that member must be a choice (mChoice not
// 1); each failure logs and sets its own error.
bool apMapEnum(ApGlb* g, const char* src, xui16 eleId, const uint8_t* p, xui32 offset,
               xui16* alt, const ApGlbGenEle** member) {
  const ApGlbAstEle& e = g->mAstEleArray[eleId];
  const ApGlbAstRule& q = g->mAstRuleArray[e.mRefId];
  xui16 n = 0;
  const xui16* ids = apMapIds(g, q.mEleId, &n);
  if (n != 1) {
    ULOG(L_CRIT, APP, src, "ERROR:eleLen(%d)", n);
    g->mErrNo = apMapErrNo_Forms;
    return false;
  }
  const ApGlbGenEle& m = g->mGenEleArray[ids[0]];
  if (m.mChoice == 1) {
    ULOG(L_CRIT, APP, src, "ERROR:mGenEleArray[%d].mChoice(%d)", ids[0], m.mChoice);
    g->mErrNo = apMapErrNo_EnumNotChoice;
    return false;
  }
  // The 32-bit value picks its alternative by position: with 3 alternatives, value 1 selects
  // alts[1], which is accepted only if its mVal is also 1.
  xui32 v = apMapLd32(p);
  xui16 count = 0;
  const xui16* alts = apMapIds(g, m.mChoiceId, &count);
  // The value names its alternative by position; a value past the list
  // names none and is shown against the enumeration member itself.
  xui16 altId = v < count ? g->mGenMEleArray[alts[v]].mAstEleId : eleId;
  const ApGlbAstEle& a = g->mAstEleArray[altId];
  if (v >= count || a.mVal != v) {
    ULOG(L_CRIT, APP, src,
         "ERROR:Enum(%s)offset(%d)GenRule(%d)mAstEleArray[%d].mEleName(%s) mVal(%d) enumId(%d)",
         q.mRuleName != nullptr ? q.mRuleName : "", static_cast<int>(offset), e.mRefId, altId,
         a.mEleName != nullptr ? a.mEleName : "", a.mVal, static_cast<int>(v));
    g->mErrNo = apMapErrNo_EnumValue;
    return false;
  }
  *alt = altId;
  *member = &m;
  return true;
}

// Returns the length in bytes, or -1 with apMapErrNo_TooLong; isEncoder only picks between two log
// formats.
int apMapFixedLen(ApGlb* g, const char* src, bool isEncoder, xui16 eleId, const uint8_t* at) {
  const ApGlbAstEle& e = g->mAstEleArray[eleId];
  int len = e.mTypeNum;
  bool isOk = false;
  if (e.mVarType == AP_OCTETNUM) {
    // An octet field carries a 16-bit length that must not exceed mTypeNum.
    len = apMapLd16(at);
    isOk = len <= e.mTypeNum;
  } else {
    // A text field's length runs to the first NUL, which must lie within mTypeNum bytes: with
    // mTypeNum 4, "ab\0x" gives 2, and "abcd" fails.
    const void* nul = memchr(at, '\0', e.mTypeNum);
    if (nul != nullptr) len = static_cast<int>(static_cast<const uint8_t*>(nul) - at);
    isOk = nul != nullptr;
  }
  if (isOk) return len;
  if (isEncoder) {
    ULOG(L_CRIT, APP, src, "ERROR: len(%d) mAstEleArray[%d].mTypeNum(%d)", len, eleId,
         e.mTypeNum);
  } else {
    ULOG(L_CRIT, APP, src, "ERROR:len(%d) mAstEleArray[%d].mTypeNum(%d)", len, eleId,
         e.mTypeNum);
  }
  g->mErrNo = apMapErrNo_TooLong;
  return -1;
}

void apMapUnknownKind(ApGlb* g, const char* src, xui16 varType) {
  // Callers skip the element and the error fails the whole call.
  ULOG(L_CRIT, APP, src, "ERROR:VarType(%d) must be imulemented", varType);
  g->mErrNo = apMapErrNo_Write;
}

int apMapNumWidth(const ApGlbAstEle& e, bool* isBlank) {
  *isBlank = false;
  // A fixed width is used only when min equals max and lies in 1..5 for a ushort or 1..9
  // otherwise, zero-padded: a ushort with 5..5 prints 42 as 00042, while 6..6 gives 0, meaning no
  // padding.
  xui16 digits = e.mVarType == AP_USHORT ? 5 : 9;
  if (e.mMin == e.mMax && e.mMin >= 1 && e.mMin <= digits) return e.mMin;
  if (e.mVarType == AP_UINT && e.mMin == 10 && e.mMax == 10) {
    *isBlank = true;
    return 10;
  }
  return 0;
}
