// Table-driven encoder: prints a kind-1 structure back into text by walking
// the encoder tables: per structure its members in order with the literal
// texts between them.
//
// Walk (o, p: offsets from mInMsg, the structure or list node printed):
//   structure(rule, o)  pre literal, members of the rule's list, post literal;
//                       with a presence mask only the members shown
//                       (apMapIsShown)
//   member(g, o)        g's pre literal; single: element at o + g.mOffset;
//                       choice: every alternative whose choice field holds
//                       its number, at o + g.mOffset; g's post literal
//   element(e, p)       e's pre literal, the value by kind, e's post literal
//   list(rule)          the nodes after mInMsg, each with the rule's second
//                       form (its first when it has one)
// Writes obey the space rule: used + n strictly below the buffer size.
#include <cstdio>
#include <cstring>

#include "ApMap.h"
#include "ApMapIn.h"

namespace {

const char* const kSrc = "ApEnc.c";

// How a space failure names the write that did not fit.
enum ApEncWrite {
  apEncWrite_Len,     // "len(%d)"
  apEncWrite_UShort,  // an octet string's bytes: "uShort(%d)"
  apEncWrite_EleLen,  // an enumerator's word: "eleLen(%d)"
  apEncWrite_One      // a single character: "len(1)"
};

class MapEnc {
 public:
  explicit MapEnc(ApGlb* g) : mG(g) {}
  void mStruct(xui16 ruleId, xui32 o);
  void mList(xui16 ruleId, xui32 p, bool isLiteral);

 private:
  void mWrite(const void* p, xui32 n, ApEncWrite what = apEncWrite_Len);
  void mText(const char* s) {
    if (s != nullptr) mWrite(s, static_cast<xui32>(strlen(s)));
  }
  void mLit(xui16 at);
  void mMember(xui16 genId, xui32 o);
  void mElement(xui16 eleId, xui32 p);
  void mValue(xui16 eleId, const uint8_t* at, xui32 p);
  void mRest(const xui16* forms, xui16 n);

  ApGlb* mG;
};

void MapEnc::mWrite(const void* p, xui32 n, ApEncWrite what) {
  xui32 used = mG->mEncStrUsedLen;
  if (used + n < mG->mEncStrAllocLen) {
    memcpy(mG->mEncStr + used, p, n);
    mG->mEncStrUsedLen = static_cast<xui16>(used + n);
    return;
  }
  mG->mErrNo = apMapErrNo_Write;
  int alloc = mG->mEncStrAllocLen;
  int usedLen = mG->mEncStrUsedLen;
  switch (what) {
    case apEncWrite_UShort:
      ULOG(L_CRIT, APP, kSrc, "ERROR:mEncStrAllocLen(%d)mEncStrUsedLen(%d)uShort(%d)", alloc,
           usedLen, static_cast<int>(n));
      break;
    case apEncWrite_EleLen:
      ULOG(L_CRIT, APP, kSrc, "ERROR:mEncStrAllocLen(%d)mEncStrUsedLen(%d)eleLen(%d)", alloc,
           usedLen, static_cast<int>(n));
      break;
    case apEncWrite_One:
      ULOG(L_CRIT, APP, kSrc, "ERROR:mEncStrAllocLen(%d)mEncStrUsedLen(%d)len(1)", alloc,
           usedLen);
      break;
    default:
      ULOG(L_CRIT, APP, kSrc, "ERROR:mEncStrAllocLen(%d)mEncStrUsedLen(%d)len(%d)", alloc,
           usedLen, static_cast<int>(n));
      break;
  }
}

void MapEnc::mLit(xui16 at) {
  if (at == 0 || mG->mGenAllCutStrArray == nullptr) return;
  const uint8_t* lit = mG->mGenAllCutStrArray + at;
  mWrite(lit + 1, lit[0]);
}

void MapEnc::mStruct(xui16 ruleId, xui32 o) {
  const ApGlbAstRule& r = mG->mAstRuleArray[ruleId];
  const uint8_t* base = mG->mInMsg + o;
  xui16 n = 0;
  const xui16* ids = apMapIds(mG, r.mEleId, &n);
  mLit(r.mPreStrId);
  for (xui16 i = 0; i < n; ++i) {
    const ApGlbGenEle& m = mG->mGenEleArray[ids[i]];
    if (r.mBitMaskTypeLen == 0 || apMapIsShown(mG, m, base)) mMember(ids[i], o);
  }
  mLit(r.mPostStrId);
}

void MapEnc::mMember(xui16 genId, xui32 o) {
  const ApGlbGenEle& m = mG->mGenEleArray[genId];
  xui32 p = o + m.mOffset;
  mLit(m.mPreStrId);
  if (m.mChoice == 1) {
    mElement(mG->mGenSEleArray[m.mChoiceId].mAstEleId, p);
  } else {
    const uint8_t* base = mG->mInMsg + o;
    for (const ApGlbGenMEle* alt = apMapChoice(mG, m, base); alt != nullptr;
         alt = apMapChoice(mG, m, base, alt)) {
      mElement(alt->mAstEleId, p);
    }
  }
  mLit(m.mPostStrId);
}

// The list whose first node is referenced at mInMsg + p (nothing when the
// reference is null): the first node with the rule's first form, the nodes
// after it, and with isLiteral the rule's literals around them.
void MapEnc::mList(xui16 ruleId, xui32 p, bool isLiteral) {
  uint8_t* node = apMapLdPtr(mG->mInMsg + p);
  if (node == nullptr) return;
  const xui16* forms = nullptr;
  xui16 n = apMapForms(mG, kSrc, ruleId, p, &forms);
  if (n == 0) return;
  const ApGlbAstRule& r = mG->mAstRuleArray[ruleId];
  uint8_t* saved = mG->mInMsg;
  mG->mInMsg = node;
  if (isLiteral) mLit(r.mPreStrId);
  mMember(forms[0], 0);
  mRest(forms, n);
  if (isLiteral) mLit(r.mPostStrId);
  mG->mInMsg = saved;
}

void MapEnc::mRest(const xui16* forms, xui16 n) {
  uint8_t* saved = mG->mInMsg;
  for (uint8_t* next = apMapLdPtr(mG->mInMsg); next != nullptr; next = apMapLdPtr(next)) {
    mG->mInMsg = next;
    mMember(forms[n == 2 ? 1 : 0], 0);
  }
  mG->mInMsg = saved;
}

void MapEnc::mElement(xui16 eleId, xui32 p) {
  const ApGlbAstEle& e = mG->mAstEleArray[eleId];
  switch (e.mVarType) {
    case AP_STRUCT: mStruct(e.mRefId, p); return;
    case AP_STRUCTL: mList(e.mRefId, p, true); return;
    case AP_NOTHING: return;
    default: break;
  }
  mLit(e.mPreId);
  mValue(eleId, mG->mInMsg + p, p);
  mLit(e.mPostId);
}

void MapEnc::mValue(xui16 eleId, const uint8_t* at, xui32 p) {
  const ApGlbAstEle& e = mG->mAstEleArray[eleId];
  char buf[64];
  int n = 0;
  switch (e.mVarType) {
    case AP_UINT:
    case AP_USHORT: {
      xui32 v = e.mVarType == AP_UINT ? apMapLd32(at) : apMapLd16(at);
      bool isBlank = false;
      int width = apMapNumWidth(e, &isBlank);
      n = isBlank ? snprintf(buf, sizeof(buf), "%*u", width, v)
                  : snprintf(buf, sizeof(buf), "%0*u", width, v);
      mWrite(buf, static_cast<xui32>(n));
      return;
    }
    case AP_STRING:
    case AP_ESCSTRING:
      mText(reinterpret_cast<const char*>(apMapLdPtr(at)));
      return;
    case AP_CHARNUM: {
      int len = apMapFixedLen(mG, kSrc, true, eleId, at);
      if (len >= 0) mWrite(at, static_cast<xui32>(len));
      return;
    }
    case AP_CHAR:
    case AP_UCHAR:
      mWrite(at, 1, apEncWrite_One);
      return;
    case AP_ENUM: {
      xui16 alt = 0;
      const ApGlbGenEle* member = nullptr;
      if (!apMapEnum(mG, kSrc, eleId, at, p, &alt, &member)) return;
      const ApGlbAstRule& q = mG->mAstRuleArray[e.mRefId];
      const char* word = mG->mAstEleArray[alt].mEleName;
      mLit(q.mPreStrId);
      mLit(member->mPreStrId);
      if (word != nullptr) mWrite(word, static_cast<xui32>(strlen(word)), apEncWrite_EleLen);
      mLit(q.mPostStrId);
      return;
    }
    case AP_OCTETNUM: {
      int len = apMapFixedLen(mG, kSrc, true, eleId, at);
      if (len >= 0) mWrite(at + sizeof(xui16), static_cast<xui32>(len), apEncWrite_UShort);
      return;
    }
    case AP_OCTETS: {
      const uint8_t* bytes = apMapLdPtr(at + AP_MAP_OCTETS_REF);
      if (bytes != nullptr) mWrite(bytes, apMapLd16(at), apEncWrite_UShort);
      return;
    }
    case AP_FLOAT: {
      float v;
      memcpy(&v, at, sizeof(v));
      n = snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
      mWrite(buf, static_cast<xui32>(n));
      return;
    }
    case AP_WORDCHAR:
    case AP_WORD:
      mText(e.mEleName);
      return;
    case AP_COUNT:
      // Unsigned: a count above 2^31 printed signed could not be read back.
      n = snprintf(buf, sizeof(buf), "%u", apMapLd32(at));
      mWrite(buf, static_cast<xui32>(n));
      return;
    default:
      apMapUnknownKind(mG, kSrc, e.mVarType);
      return;
  }
}

}  // namespace

Boolean apEncByMap(ApGlb* glb, xui16 pduNum, void* inMsg, char** encStr, xui16* encStrUsedLen,
                   xui16 encStrAllocLen) {
  if (glb->mAstRuleArray == nullptr || glb->mAstEleArray == nullptr ||
      glb->mGenAllEleArray == nullptr || glb->mGenEleArray == nullptr ||
      glb->mGenSEleArray == nullptr || glb->mGenMEleArray == nullptr) {
    *encStrUsedLen = 0;
    ULOG(L_MIN, APP, kSrc, "apEncByMap : grammar without encoder tables, pduNum(%u)", pduNum);
    return uFalse;
  }
  glb->mEncStr = *encStr;
  glb->mEncStr[0] = '\0';
  glb->mEncStrUsedLen = 0;
  glb->mEncStrAllocLen = encStrAllocLen;
  glb->mErrPtr = glb->mErrMsg;
  glb->mErrMsg[0] = '\0';
  xui16 ruleId = glb->mPDUArray[pduNum].mRuleId;
  const ApGlbAstRule& rule = glb->mAstRuleArray[ruleId];
  MapEnc enc(glb);
  glb->mErrNo = apErrNo_None;
  glb->mInMsg = static_cast<uint8_t*>(inMsg);
  if (rule.mVarType == AP_STRUCT) {
    enc.mStruct(ruleId, 0);
  } else if (rule.mVarType == AP_STRUCTL) {
    // The PDU is the cell; no literals around the whole list.
    enc.mList(ruleId, 0, false);
  } else {
    glb->mErrNo = apMapErrNo_RuleKind;
    snprintf(glb->mErrMsg, sizeof(glb->mErrMsg), "ruleId(%d) VarType(%d) not support encode",
             ruleId, rule.mVarType);
  }
  if (glb->mErrNo != apErrNo_None) {
    *encStrUsedLen = 0;
    ULOG(L_CRIT, APP, kSrc,
         "ERROR:EncodePDU(%d)ErrNo(%d)ErrMsg(%s)mEncStrUsedLen(%d)inMsg(%x)mEncStr(%p)"
         "encStrAllocLen(%d)",
         pduNum, glb->mErrNo, glb->mErrMsg, glb->mEncStrUsedLen,
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(inMsg)),
         static_cast<void*>(glb->mEncStr), encStrAllocLen);
    return uFalse;
  }
  *encStrUsedLen = glb->mEncStrUsedLen;
  glb->mEncStr[glb->mEncStrUsedLen] = '\0';
  return uTrue;
}
