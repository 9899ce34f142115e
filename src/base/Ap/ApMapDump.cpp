// Table-driven trace dump: prints a kind-1 structure in value notation for
// logs, walking the encoder's member tables but printing member names and
// values instead of the grammar's text:
//
//   value Rec ::=                 (a list PDU: "pointer Rec ::=")
//   {
//     mNum 5                      numbers with the encoder's digit format
//     mText "abc"                 text in quotes
//     mRaw 'ab'                   octets as text, or '6162'H
//     Color_red                   an enumerator: its name alone
//     mSub  {                     structure or list: name, two blanks, brace;
//       ...                       its members or nodes two blanks deeper
//     }
//   }
//
// The buffer bounds the printout: before each element the bytes written are
// compared with its size, and once the text has filled it that element and
// everything after it are left out. A line that reaches the bound is cut
// there. The text always ends with its NUL, and a cut printout is no error.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ApMap.h"
#include "ApMapIn.h"

namespace {

// Source name handed to ULOG and to the shared helpers, so their error logs name the dump path.
const char* const kSrc = "ApDump.c";
// Each nesting level adds two blanks; the members of the PDU itself already start one step in.
constexpr xui16 kIndentStep = 2;

// Table names may be null; printing them through %s needs a string, so null becomes the empty
// string.
inline const char* sName(const char* s) { return s != nullptr ? s : ""; }

// The object holds only the global; the output buffer, its index and the message base mInMsg all
// live in ApGlb, and list walks rebase mInMsg per node so member offsets stay relative to the
// current node.
class MapDump {
 public:
  explicit MapDump(ApGlb* g) : mG(g) {}
  void mPut(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // The buffer counts as full when only the NUL's byte is left: with a size of 10 and index 9
  // nothing more is written; the sum is taken in 32 bits so it cannot wrap.
  bool mIsFull() const { return static_cast<xui32>(mG->mTrcIdx) + 1 >= mG->mTrcStrAllocLen; }
  void mStruct(xui16 ruleId, xui32 o, xui16 indent);
  void mList(xui16 ruleId, xui32 p, xui16 indent);

 private:
  void mMember(xui16 genId, xui32 o, xui16 indent);
  void mElement(xui16 eleId, xui32 p, xui16 indent);
  void mOctets(xui16 indent, const char* name, const uint8_t* bytes, xui16 len);
  void mRest(const xui16* forms, xui16 n, xui16 indent);

  ApGlb* mG;
};

void MapDump::mPut(const char* fmt, ...) {
  if (mIsFull()) return;
  // Room includes the byte for the NUL, so vsnprintf writes at most room - 1 characters of the
  // line.
  xui32 room = static_cast<xui32>(mG->mTrcStrAllocLen) - mG->mTrcIdx;
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(mG->mTrcStr + mG->mTrcIdx, room, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the untruncated length, so the index is clamped to stop at the NUL: with a
  // size of 20 and index 15, an 8-character line writes 4 characters, the index becomes 19 and
  // mIsFull is then true.
  xui32 put = static_cast<xui32>(n) < room ? static_cast<xui32>(n) : room - 1;
  mG->mTrcIdx = static_cast<xui16>(mG->mTrcIdx + put);
}

// Without a presence mask (mBitMaskTypeLen 0) every member of the rule's list is printed; with one
// only those apMapIsShown accepts; unlike the encoder no literal texts are printed.
void MapDump::mStruct(xui16 ruleId, xui32 o, xui16 indent) {
  const ApGlbAstRule& r = mG->mAstRuleArray[ruleId];
  const uint8_t* base = mG->mInMsg + o;
  xui16 n = 0;
  const xui16* ids = apMapIds(mG, r.mEleId, &n);
  for (xui16 i = 0; i < n; ++i) {
    const ApGlbGenEle& m = mG->mGenEleArray[ids[i]];
    if (r.mBitMaskTypeLen == 0 || apMapIsShown(mG, m, base)) mMember(ids[i], o, indent);
  }
}

// A single member prints its one element; a choice member prints only the first alternative whose
// choice field matches, and nothing when none matches.
void MapDump::mMember(xui16 genId, xui32 o, xui16 indent) {
  const ApGlbGenEle& m = mG->mGenEleArray[genId];
  xui32 p = o + m.mOffset;
  if (m.mChoice == 1) {
    mElement(mG->mGenSEleArray[m.mChoiceId].mAstEleId, p, indent);
    return;
  }
  const ApGlbGenMEle* alt = apMapChoice(mG, m, mG->mInMsg + o);
  if (alt != nullptr) mElement(alt->mAstEleId, p, indent);
}

// The nodes of the list referenced at mInMsg + p (the reference not null).
void MapDump::mList(xui16 ruleId, xui32 p, xui16 indent) {
  const xui16* forms = nullptr;
  xui16 n = apMapForms(mG, kSrc, ruleId, p, &forms);
  // apMapForms has already logged and set the error; nothing of the list is printed.
  if (n == 0) return;
  uint8_t* saved = mG->mInMsg;
  // mInMsg is rebased to the first node so its members are read at offset 0; it is restored
  // afterwards so the caller's offsets stay valid.
  mG->mInMsg = apMapLdPtr(mG->mInMsg + p);
  mMember(forms[0], 0, indent);
  mRest(forms, n, indent);
  mG->mInMsg = saved;
}

// The first bytes of each node reference the next one, and the walk stops at a null reference;
// with two forms, every node after the first uses the second form, with one form every node uses
// it.
void MapDump::mRest(const xui16* forms, xui16 n, xui16 indent) {
  uint8_t* saved = mG->mInMsg;
  for (uint8_t* next = apMapLdPtr(mG->mInMsg); next != nullptr; next = apMapLdPtr(next)) {
    mG->mInMsg = next;
    mMember(forms[n == 2 ? 1 : 0], 0, indent);
  }
  mG->mInMsg = saved;
}

// As text, %.*s prints at most len bytes and stops early at a NUL byte; otherwise each byte is two
// uppercase hex digits in its own mPut, so a full buffer cuts between bytes, e.g. 0x61 0x62 gives
// '6162'H.
void MapDump::mOctets(xui16 indent, const char* name, const uint8_t* bytes, xui16 len) {
  if (mG->mIsOctetPrintStr) {
    mPut("%*s%s '%.*s'\n", indent, "", name, static_cast<int>(len),
         reinterpret_cast<const char*>(bytes));
    return;
  }
  mPut("%*s%s '", indent, "", name);
  for (xui16 i = 0; i < len; ++i) mPut("%.2X", bytes[i]);
  mPut("'H\n");
}

void MapDump::mElement(xui16 eleId, xui32 p, xui16 indent) {
  // Checking here drops a whole element, nested members included, once the buffer is full.
  if (mIsFull()) return;
  const ApGlbAstEle& e = mG->mAstEleArray[eleId];
  const char* name = sName(e.mVarName);
  const uint8_t* at = mG->mInMsg + p;
  switch (e.mVarType) {
    case AP_STRUCT:
      mPut("%*s%s  {\n", indent, "", name);
      mStruct(e.mRefId, p, static_cast<xui16>(indent + kIndentStep));
      mPut("%*s}\n", indent, "");
      return;
    case AP_STRUCTL:
      // A null list reference prints nothing, not even the name, so mList only ever sees a
      // non-null reference.
      if (apMapLdPtr(at) == nullptr) return;
      mPut("%*s%s  {\n", indent, "", name);
      mList(e.mRefId, p, static_cast<xui16>(indent + kIndentStep));
      mPut("%*s}\n", indent, "");
      return;
    case AP_UINT:
    case AP_USHORT: {
      xui32 v = e.mVarType == AP_UINT ? apMapLd32(at) : apMapLd16(at);
      bool isBlank = false;
      // For example min = max = 3 with value 7 prints 007; a blank-padded width applies only to a
      // 10-digit uint, and width 0 means no padding.
      int width = apMapNumWidth(e, &isBlank);
      if (isBlank) {
        mPut("%*s%s %*u\n", indent, "", name, width, v);
      } else {
        mPut("%*s%s %0*u\n", indent, "", name, width, v);
      }
      return;
    }
    case AP_STRING:
    case AP_ESCSTRING: {
      const char* text = reinterpret_cast<const char*>(apMapLdPtr(at));
      if (text != nullptr) mPut("%*s%s \"%s\"\n", indent, "", name, text);
      return;
    }
    case AP_CHARNUM:
      // The text is printed only when a NUL lies within the field's mTypeNum bytes, so %s stays
      // inside it; otherwise apMapFixedLen has set the error.
      if (apMapFixedLen(mG, kSrc, false, eleId, at) >= 0) {
        mPut("%*s%s \"%s\"\n", indent, "", name, reinterpret_cast<const char*>(at));
      }
      return;
    case AP_CHAR:
    case AP_UCHAR:
    case AP_WORDCHAR:
      mPut("%*s%s %c\n", indent, "", name, at[0]);
      return;
    case AP_ENUM: {
      xui16 alt = 0;
      const ApGlbGenEle* member = nullptr;
      // On failure the error is already set; on success only the alternative's name is printed,
      // not the member's.
      if (!apMapEnum(mG, kSrc, eleId, at, p, &alt, &member)) return;
      mPut("%*s%s\n", indent, "", sName(mG->mAstEleArray[alt].mVarName));
      return;
    }
    case AP_OCTETNUM: {
      int len = apMapFixedLen(mG, kSrc, false, eleId, at);
      // The bytes follow the 16-bit length that apMapFixedLen checked against mTypeNum.
      if (len >= 0) mOctets(indent, name, at + sizeof(xui16), static_cast<xui16>(len));
      return;
    }
    case AP_OCTETS: {
      // The 16-bit length sits at the field's start and the byte reference at AP_MAP_OCTETS_REF; a
      // null reference prints nothing.
      const uint8_t* bytes = apMapLdPtr(at + AP_MAP_OCTETS_REF);
      if (bytes != nullptr) mOctets(indent, name, bytes, apMapLd16(at));
      return;
    }
    case AP_FLOAT: {
      float v;
      // memcpy reads the float without needing float alignment at that offset in the message.
      memcpy(&v, at, sizeof(v));
      mPut("%*s%s %g\n", indent, "", name, static_cast<double>(v));
      return;
    }
    case AP_WORD:
      mPut("%*s%s\n", indent, "", name);
      return;
    case AP_COUNT:
      mPut("%*s%s %u\n", indent, "", name, apMapLd32(at));
      return;
    case AP_NOTHING:
      return;
    default:
      // The error is set and the walk goes on; apDumpByMap then reports failure.
      apMapUnknownKind(mG, kSrc, e.mVarType);
      return;
  }
}

}  // namespace

// Without all six encoder tables nothing is written to trcStr and the call fails; otherwise a
// printout cut by the buffer size still succeeds, and only errors raised during the walk make it
// fail.
Boolean apDumpByMap(ApGlb* glb, xui16 pduNum, void* inMsg, char* trcStr, xui16 trcStrAllocLen,
                    Boolean isOctetPrintStr) {
  if (glb->mAstRuleArray == nullptr || glb->mAstEleArray == nullptr ||
      glb->mGenAllEleArray == nullptr || glb->mGenEleArray == nullptr ||
      glb->mGenSEleArray == nullptr || glb->mGenMEleArray == nullptr) {
    ULOG(L_MIN, APP, kSrc, "apDumpByMap : grammar without encoder tables, pduNum(%u)", pduNum);
    return uFalse;
  }
  glb->mTrcStr = trcStr;
  glb->mTrcStrAllocLen = trcStrAllocLen;
  glb->mIsOctetPrintStr = isOctetPrintStr;
  glb->mErrNo = apErrNo_None;
  glb->mErrPtr = glb->mErrMsg;
  glb->mErrMsg[0] = '\0';
  trcStr[0] = '\0';
  glb->mTrcIdx = 0;
  // pduNum must index mPDUArray; it is not range-checked here.
  xui16 ruleId = glb->mPDUArray[pduNum].mRuleId;
  const ApGlbAstRule& rule = glb->mAstRuleArray[ruleId];
  MapDump dump(glb);
  glb->mInMsg = static_cast<uint8_t*>(inMsg);
  if (rule.mVarType == AP_STRUCT) {
    dump.mPut("value %s ::=\n{\n", sName(rule.mRuleName));
    dump.mStruct(ruleId, 0, kIndentStep);
    dump.mPut("}\n");
  } else if (rule.mVarType == AP_STRUCTL) {
    dump.mPut("pointer %s ::=\n{\n", sName(rule.mRuleName));
    // A null list reference at the top prints just the header and the braces.
    if (apMapLdPtr(glb->mInMsg) != nullptr) dump.mList(ruleId, 0, kIndentStep);
    dump.mPut("}\n");
  } else {
    // Other rule kinds print nothing, leaving trcStr empty.
    glb->mErrNo = apMapErrNo_RuleKind;
    snprintf(glb->mErrMsg, sizeof(glb->mErrMsg), "ruleId(%d) VarType(%d) not support dump",
             ruleId, rule.mVarType);
  }
  // mTrcPtr points at the terminating NUL, set on failure as well as on success.
  glb->mTrcPtr = trcStr + glb->mTrcIdx;
  // Any error set during the walk (forms, enumeration, fixed length, unknown kind) fails the call,
  // though the text printed so far stays in trcStr.
  if (glb->mErrNo != apErrNo_None) {
    ULOG(L_CRIT, APP, kSrc,
         "ERROR:DumpPDU(%d)ErrNo(%d)ErrMsg(%s)inMsg(%p)trcStr(%p)trcStrAllocLen(%d)"
         "isOctetPrintStr(%d)",
         pduNum, glb->mErrNo, glb->mErrMsg, inMsg, static_cast<void*>(trcStr), trcStrAllocLen,
         static_cast<int>(isOctetPrintStr));
    return uFalse;
  }
  return uTrue;
}
