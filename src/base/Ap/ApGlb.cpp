// Grammar codec runtime: contexts, dispatch and the generated-code path.
#include "ApGlb.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ApMap.h"
#include "GenSList.h"

namespace {

// Source names passed to ULOG as the origin of each log line: argument and PDU checks log under
// kSrcGlb, decode failures under kSrcDec, encode failures under kSrcEnc and trace failures under
// kSrcDump.
const char* const kSrcGlb = "ApGlb.c";
const char* const kSrcDec = "ApDec.c";
const char* const kSrcEnc = "ApEnc.c";
const char* const kSrcDump = "ApDump.c";

// Log formats print pointers through "%x"; they get the low 32 bits.
inline unsigned sPtrBits(const void* p) {
  // On a 64-bit build the cast keeps only the low 32 bits, so the logged value identifies the
  // pointer only partly.
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// Builds a context by copying every table pointer and the PDU count out of the descriptor, which
// must be an ApGlbEntry. The descriptor's tables are shared, not copied, so they must outlive the
// context. fn only labels the log line for a null descriptor.
ApGlb* sInit(const void* descriptor, const char* fn) {
  if (descriptor == nullptr) {
    ULOG(L_MIN, APP, kSrcGlb, "%s : null descriptor", fn);
    return nullptr;
  }
  // calloc zero-fills the whole context, so every cursor, counter and set-tracking field starts at
  // 0 without explicit stores.
  ApGlb* glb = static_cast<ApGlb*>(calloc(1, sizeof(ApGlb)));
  if (glb == nullptr) {
    ULOG(L_WARN, APP, kSrcGlb, "ERROR:glb calloc fail");
    return nullptr;
  }
  const ApGlbEntry* e = static_cast<const ApGlbEntry*>(descriptor);
  glb->mErrNo = 0;
  glb->mGlbKind = e->mGlbKind;
  glb->mPDUArray = e->mPDUArray;
  glb->mAstRuleArray = e->mAstRuleArray;
  glb->mAstEleArray = e->mAstEleArray;
  glb->mRccArray = e->mRccArray;
  glb->mLccArray = e->mLccArray;
  glb->mByteArray = e->mByteArray;
  glb->mAltArray = e->mAltArray;
  glb->mPtrArray = e->mPtrArray;
  glb->mPteArray = e->mPteArray;
  glb->mBtrArray = e->mBtrArray;
  glb->mBteArray = e->mBteArray;
  glb->mElrArray = e->mElrArray;
  glb->mEleArray = e->mEleArray;
  glb->mSngArray = e->mSngArray;
  glb->mCarArray = e->mCarArray;
  glb->mRcaArray = e->mRcaArray;
  glb->mLstArray = e->mLstArray;
  glb->mSkpArray = e->mSkpArray;
  glb->mGenAllEleArray = e->mGenAllEleArray;
  glb->mGenAllCutStrArray = e->mGenAllCutStrArray;
  glb->mGenEleArray = e->mGenEleArray;
  glb->mGenSEleArray = e->mGenSEleArray;
  glb->mGenMEleArray = e->mGenMEleArray;
  glb->mSrcArr = e->mSrcArr;
  glb->mCutArr = e->mCutArr;
  glb->mPDUNum = e->mPDUNum;
  // Points the error cursor at the start of the trail buffer; calloc left it null.
  glb->mErrPtr = glb->mErrMsg;
  return glb;
}

// A PDU number must name a row of the grammar (when the grammar tells its
// count) and, for generated code, a row with the needed function.
Boolean sPduRefused(ApGlb* glb, xui16 pduNum, const char* fn, int which) {
  // With mPDUNum 5, numbers 0 to 4 pass and 5 is refused. With mPDUNum 0 no range check is made.
  if (glb->mPDUNum != 0 && pduNum >= glb->mPDUNum) {
    ULOG(L_MIN, APP, kSrcGlb, "%s : invalid pduNum(%u) pduCount(%u)", fn, pduNum, glb->mPDUNum);
    return uFalse;
  }
  // Returns uTrue when the PDU may be processed and uFalse after logging why not, despite its
  // name. which selects the function checked: 0 decode, 1 encode, 2 trace.
  if (glb->mGlbKind == AP_GLB_KIND_MAP && glb->mPDUArray == nullptr) {
    ULOG(L_MIN, APP, kSrcGlb, "%s : grammar without PDU table, pduNum(%u)", fn, pduNum);
    return uFalse;
  }
  if (glb->mGlbKind == AP_GLB_KIND_GEN) {
    if (glb->mSrcArr == nullptr) {
      ULOG(L_MIN, APP, kSrcGlb, "%s : grammar without PDU table, pduNum(%u)", fn, pduNum);
      return uFalse;
    }
    const ApGlbSrc& row = glb->mSrcArr[pduNum];
    ApGlbFn f = which == 0 ? row.mDecFn : which == 1 ? row.mEncFn : row.mTrcFn;
    if (f == nullptr) {
      ULOG(L_MIN, APP, kSrcGlb, "%s : pduNum(%u) has no function", fn, pduNum);
      return uFalse;
    }
  }
  return uTrue;
}

// The same answer; a generated grammar's row with its function, the case
// of every call, is told without a call.
inline Boolean sPduOk(ApGlb* glb, xui16 pduNum, const char* fn, int which) {
  // Repeats the checks of sPduRefused in one condition for the common generated case. Any other
  // case falls through to sPduRefused, which checks again and writes the log line.
  if (glb->mGlbKind == AP_GLB_KIND_GEN && glb->mSrcArr != nullptr && (glb->mPDUNum == 0 || pduNum < glb->mPDUNum)) {
    const ApGlbSrc& row = glb->mSrcArr[pduNum];
    if ((which == 0 ? row.mDecFn : which == 1 ? row.mEncFn : row.mTrcFn) != nullptr) return uTrue;
  }
  return sPduRefused(glb, pduNum, fn, which);
}

// Prepares the context as the generated-code contract in ApGlb.h requires, then runs the PDU's
// decode function. Kind, PDU number and arguments were already checked by sDecode.
Boolean sDecodeGen(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                   void** decMsg, Boolean isLCmp) {
  const ApGlbSrc& row = glb->mSrcArr[pduNum];
  glb->mSList = sList;
  glb->mErrPtr = glb->mErrMsg;
  glb->mInPtr = reinterpret_cast<uint8_t*>(inStr);
  glb->mEndPtr = glb->mInPtr + inStrLen;
  glb->mInStrLen = inStrLen;
  // The offset is read before the structure is taken from the arena, so it is the data-area offset
  // at which the structure starts; generated code adds it to cell offsets when recording pointers.
  glb->mPDUDataOffset = genSlistGetOffset(sList);
  // The 16-bit copy is what generated code reads; mPDUDataOffset keeps the full value.
  glb->mPDUOffset = static_cast<xui16>(glb->mPDUDataOffset);
  void* pdu = genSlistNextPtr(sList, row.mSize);
  glb->mDecMsg = static_cast<uint8_t*>(pdu);
  // These counters must be 0 at every decode start; apGenSetEnter fails with mErrNo 6 if mBraCur
  // or mBraIdx is left nonzero from an earlier run.
  glb->mBraCur = 0;
  glb->mBraIdx = 0;
  glb->mInStrUsedLen = 0;
  glb->mRptIdx = 0;
  glb->mOffset = 0;
  // The checks come after the resets, so a refused structure still leaves the context clean. In
  // that case *decMsg is left untouched.
  if (pdu == nullptr) {
    glb->mErrNo = apErrNo_PduNoMem;
    ULOG(L_CRIT, APP, kSrcDec, "ERROR:DecodePDU(%d)Errno(%d)inStrLen(%d)UsedLen(%d)[\n%.*s]",
         pduNum, glb->mErrNo, inStrLen, 0, static_cast<int>(inStrLen), inStr);
    return uFalse;
  }
  glb->mPDUAddr = glb->mDecMsg;
  // Preset to 1; the decoder replaces it only where a more specific code applies.
  glb->mErrNo = apErrNo_NoMatch;
  xui16 rc = row.mDecFn(glb);
  // The used length is derived from the final cursor. With inStr at 0x1000 and mInPtr ending at
  // 0x1010, 16 bytes were used.
  glb->mInStrUsedLen = static_cast<xui16>(glb->mInPtr - reinterpret_cast<uint8_t*>(inStr));
  *decMsg = glb->mDecMsg;
  if (rc != 0) {
    ULOG(L_CRIT, APP, kSrcDec, "ERROR:DecodePDU(%d)Errno(%d)inStrLen(%d)UsedLen(%d)[\n%.*s]",
         pduNum, glb->mErrNo, inStrLen, glb->mInStrUsedLen, static_cast<int>(inStrLen), inStr);
    return uFalse;
  }
  // Without the whole-input rule any matched prefix succeeds. With it, inStrLen 20 and 16 bytes
  // used gives mErrNo 36.
  if (!isLCmp || glb->mInStrUsedLen == inStrLen) return uTrue;
  glb->mErrNo = apErrNo_NotWhole;
  // Logs the whole input and then only the used prefix, so the unmatched tail shows by comparison.
  ULOG(L_CRIT, APP, kSrcDec,
       "ERROR:DecodePDU(%d)Errno(%d)inStrLen(%d)UsedLen(%d)[\n%.*s]\n%.*s]", pduNum,
       glb->mErrNo, inStrLen, glb->mInStrUsedLen, static_cast<int>(inStrLen), inStr,
       static_cast<int>(glb->mInStrUsedLen), inStr);
  return uFalse;
}

Boolean sDecode(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                void** decMsg, const char* fn, Boolean useRowRule, Boolean isLCmp) {
  // A zero-length input is refused here, so generated decoders never receive an empty range.
  if (glb == nullptr || inStr == nullptr || inStrLen == 0 || sList == nullptr ||
      decMsg == nullptr) {
    ULOG(L_MIN, APP, kSrcGlb,
         "%s : null input glb(%p) inStr(%p) inStrLen(%u) sList(%p), decMsg(%p)", fn,
         static_cast<void*>(glb), static_cast<void*>(inStr), inStrLen,
         static_cast<void*>(sList), static_cast<void*>(decMsg));
    return uFalse;
  }
  // An unknown kind fails without a log line.
  if (glb->mGlbKind != AP_GLB_KIND_MAP && glb->mGlbKind != AP_GLB_KIND_GEN) return uFalse;
  if (!sPduOk(glb, pduNum, fn, 0)) return uFalse;
  if (glb->mGlbKind == AP_GLB_KIND_MAP) {
    // apGlbDecode passes useRowRule uTrue and takes the whole-input rule from the PDU row; the
    // ByLenCmp variants pass the caller's isLCmp instead.
    Boolean rule = useRowRule ? (glb->mPDUArray[pduNum].mIsLCmp != 0 ? uTrue : uFalse) : isLCmp;
    return apDecByMap(glb, pduNum, inStr, inStrLen, sList, decMsg, rule);
  }
  Boolean rule = useRowRule ? (glb->mSrcArr[pduNum].mIsLCmp != 0 ? uTrue : uFalse) : isLCmp;
  return sDecodeGen(glb, pduNum, inStr, inStrLen, sList, decMsg, rule);
}

Boolean sEncode(ApGlb* glb, xui16 pduNum, void* inMsg, char** encStr, xui16* encStrUsedLen,
                xui16 encStrAllocLen, const char* fn) {
  if (glb == nullptr || inMsg == nullptr || encStr == nullptr || encStrUsedLen == nullptr ||
      encStrAllocLen == 0) {
    ULOG(L_MIN, APP, kSrcGlb,
         "%s : null input glb(%p) inMsg(%p) encStr(%p) encStrUsedLen(%p), encStrAllocLen(%u)", fn,
         static_cast<void*>(glb), inMsg, static_cast<void*>(encStr),
         static_cast<void*>(encStrUsedLen), encStrAllocLen);
    return uFalse;
  }
  if (glb->mGlbKind != AP_GLB_KIND_MAP && glb->mGlbKind != AP_GLB_KIND_GEN) return uFalse;
  // A caller that passed a valid encStr holding a null buffer pointer is refused here, after the
  // kind check.
  if (*encStr == nullptr) {
    ULOG(L_MIN, APP, kSrcGlb,
         "%s : null input glb(%p) inMsg(%p) encStr(%p) encStrUsedLen(%p), encStrAllocLen(%u)", fn,
         static_cast<void*>(glb), inMsg, static_cast<void*>(*encStr),
         static_cast<void*>(encStrUsedLen), encStrAllocLen);
    return uFalse;
  }
  if (!sPduOk(glb, pduNum, fn, 1)) return uFalse;
  if (glb->mGlbKind == AP_GLB_KIND_MAP) {
    return apEncByMap(glb, pduNum, inMsg, encStr, encStrUsedLen, encStrAllocLen);
  }
  const ApGlbSrc& row = glb->mSrcArr[pduNum];
  glb->mErrPtr = glb->mErrMsg;
  glb->mErrMsg[0] = '\0';
  glb->mEncStr = *encStr;
  glb->mEncPtr = *encStr;
  glb->mEncEnd = *encStr + encStrAllocLen;
  glb->mEncStrAllocLen = encStrAllocLen;
  glb->mEncStrUsedLen = 0;
  glb->mErrNo = apErrNo_NoMatch;
  // For a list PDU, inMsg is the address of the reference cell; it is dereferenced so the encoder
  // starts at the first node.
  glb->mInMsg = row.mVarType == AP_STRUCTL ? *static_cast<uint8_t**>(inMsg)
                                           : static_cast<uint8_t*>(inMsg);
  xui16 rc = row.mEncFn(glb);
  if (rc != 0) {
    *encStrUsedLen = 0;
    ULOG(L_CRIT, APP, kSrcEnc,
         "ERROR:EncodePDU(%d)ErrNo(%d)ErrMsg(%s)mEncStrUsedLen(%d)inMsg(%x)mEncStr(%p)"
         "encStrAllocLen(%d)",
         pduNum, glb->mErrNo, glb->mErrMsg, glb->mEncStrUsedLen, sPtrBits(inMsg),
         static_cast<void*>(glb->mEncStr), encStrAllocLen);
    return uFalse;
  }
  // With an allocation of 100 the encoder leaves at most 99 bytes of text, so the NUL below always
  // lands inside the buffer.
  glb->mEncStrUsedLen = static_cast<xui16>(glb->mEncPtr - glb->mEncStr);
  *encStrUsedLen = glb->mEncStrUsedLen;
  (*encStr)[glb->mEncStrUsedLen] = '\0';
  return uTrue;
}

Boolean sTrace(ApGlb* glb, xui16 pduNum, void* inMsg, char* trcStr, xui16 trcStrAllocLen,
               Boolean isOctetPrintStr, const char* fn) {
  if (glb == nullptr || inMsg == nullptr || trcStr == nullptr || trcStrAllocLen == 0) {
    // The allocation length is cast to a pointer only so it can be printed with %p.
    ULOG(L_MIN, APP, kSrcGlb, "%s : null input glb(%p) inMsg(%p) trcStr(%p) trcStrAllocLen(%p)",
         fn, static_cast<void*>(glb), inMsg, static_cast<void*>(trcStr),
         reinterpret_cast<void*>(static_cast<uintptr_t>(trcStrAllocLen)));
    return uFalse;
  }
  if (glb->mGlbKind != AP_GLB_KIND_MAP && glb->mGlbKind != AP_GLB_KIND_GEN) return uFalse;
  if (!sPduOk(glb, pduNum, fn, 2)) return uFalse;
  if (glb->mGlbKind == AP_GLB_KIND_MAP) {
    return apDumpByMap(glb, pduNum, inMsg, trcStr, trcStrAllocLen, isOctetPrintStr);
  }
  const ApGlbSrc& row = glb->mSrcArr[pduNum];
  glb->mTrcEnd = trcStr + trcStrAllocLen;
  glb->mErrPtr = glb->mErrMsg;
  glb->mErrMsg[0] = '\0';
  glb->mTrcStr = trcStr;
  glb->mTrcPtr = trcStr;
  glb->mTrcStrAllocLen = trcStrAllocLen;
  glb->mTrcIdx = 0;
  glb->mIsOctetPrintStr = isOctetPrintStr;
  glb->mErrNo = apErrNo_NoMatch;
  glb->mInMsg = row.mVarType == AP_STRUCTL ? *static_cast<uint8_t**>(inMsg)
                                           : static_cast<uint8_t*>(inMsg);
  xui16 rc = row.mTrcFn(glb);
  // The printed length is recorded even when printing fails; the caller receives only the Boolean
  // result.
  glb->mTrcIdx = static_cast<xui16>(glb->mTrcPtr - glb->mTrcStr);
  if (rc != 0) {
    ULOG(L_CRIT, APP, kSrcDump,
         "ERROR:DumpPDU(%d)ErrNo(%d)ErrMsg(%s)inMsg(%p)trcStr(%p)trcStrAllocLen(%d)"
         "isOctetPrintStr(%d)",
         pduNum, glb->mErrNo, glb->mErrMsg, inMsg, static_cast<void*>(trcStr), trcStrAllocLen,
         static_cast<int>(isOctetPrintStr));
    return uFalse;
  }
  return uTrue;
}

}  // namespace

const char* STR_ApErrNo(xui32 errNo) {
  switch (errNo) {
    case apErrNo_None: return "apErrNo_None";
    case apErrNo_NoMatch: return "apErrNo_NoMatch";
    case apErrNo_Space: return "apErrNo_Space";
    case apErrNo_BraCur: return "apErrNo_BraCur";
    case apErrNo_NoMem: return "apErrNo_NoMem";
    case apErrNo_Range: return "apErrNo_Range";
    case apErrNo_OptDup: return "apErrNo_OptDup";
    case apErrNo_ManDup: return "apErrNo_ManDup";
    case apErrNo_ManMissing: return "apErrNo_ManMissing";
    case apErrNo_NotWhole: return "apErrNo_NotWhole";
    case apErrNo_PduNoMem: return "apErrNo_PduNoMem";
    default: break;
  }
  // The static buffer is shared, so each unknown number overwrites the text returned for the
  // previous one. The longest text, "unknown[4294967295]", needs 20 of its 32 bytes.
  static char s_buf[32];
  snprintf(s_buf, sizeof(s_buf), "unknown[%u]", errNo);
  return s_buf;
}

ApGlb* apGlbInit(const void* descriptor) { return sInit(descriptor, "apGlbInit"); }

// Frees the context only; the descriptor tables it pointed to belong to the grammar.
void apGlbClose(ApGlb* glb) { free(glb); }

Boolean apGlbDecode(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                    void** decMsg) {
  return sDecode(glb, pduNum, inStr, inStrLen, sList, decMsg, "apGlbDecode", uTrue, uFalse);
}

// Unlike apGlbDecode, the caller decides whether the whole input must be used, whatever the PDU
// row says.
Boolean apGlbDecodeByLenCmp(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                            void** decMsg, Boolean isLCmp) {
  return sDecode(glb, pduNum, inStr, inStrLen, sList, decMsg, "apGlbDecodeByLenCmp", uFalse,
                 isLCmp);
}

Boolean apGlbEncode(ApGlb* glb, xui16 pduNum, void* inMsg, char** encStr, xui16* encStrUsedLen,
                    xui16 encStrAllocLen) {
  return sEncode(glb, pduNum, inMsg, encStr, encStrUsedLen, encStrAllocLen, "apGlbEncode");
}

Boolean apGlbTrace(ApGlb* glb, xui16 pduNum, void* inMsg, char* trcStr, xui16 trcStrAllocLen,
                   Boolean isOctetPrintStr) {
  return sTrace(glb, pduNum, inMsg, trcStr, trcStrAllocLen, isOctetPrintStr, "apGlbTrace");
}

void libApVer(char* rel, char* ver, char* tim) {
  if (rel != nullptr) snprintf(rel, 28, "%s", "this release is for testing");
  if (ver != nullptr) snprintf(ver, 28, "%s", "this version is for testing");
  // __DATE__ (11 characters) and __TIME__ (8 characters) concatenated fill 19 bytes plus the NUL,
  // which is exactly the 20 allowed.
  if (tim != nullptr) snprintf(tim, 20, "%s%s", __DATE__, __TIME__);
}

// The apZub functions run the same code as their apGlb counterparts; only the function name in the
// argument-check logs differs.
ApZubGlobal* apZubInit(const void* descriptor) { return sInit(descriptor, "apZubInit"); }

void apZubClose(ApZubGlobal* glb) { free(glb); }

Boolean apZubDecode(ApZubGlobal* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                    void** decMsg) {
  return sDecode(glb, pduNum, inStr, inStrLen, sList, decMsg, "apZubDecode", uTrue, uFalse);
}

Boolean apZubDecodeByLenCmp(ApZubGlobal* glb, xui16 pduNum, char* inStr, xui16 inStrLen,
                            char* sList, void** decMsg, Boolean isLCmp) {
  return sDecode(glb, pduNum, inStr, inStrLen, sList, decMsg, "apZubDecodeByLenCmp", uFalse,
                 isLCmp);
}

Boolean apZubEncode(ApZubGlobal* glb, xui16 pduNum, void* inMsg, char** encStr,
                    xui16* encStrUsedLen, xui16 encStrAllocLen) {
  return sEncode(glb, pduNum, inMsg, encStr, encStrUsedLen, encStrAllocLen, "apZubEncode");
}

Boolean apZubTrace(ApZubGlobal* glb, xui16 pduNum, void* inMsg, char* trcStr,
                   xui16 trcStrAllocLen, Boolean isOctetPrintStr) {
  return sTrace(glb, pduNum, inMsg, trcStr, trcStrAllocLen, isOctetPrintStr, "apZubTrace");
}
