// Table-driven decoder: runs a kind-1 grammar's decode program over the
// input with a backtracking stack and builds the PDU structure in the
// caller's arena.
//
// Machine state (in ApGlb, reset at the start of every decode):
//   mInLen          cursor: input bytes consumed
//   mAltLen         look-ahead position inside a literal chain
//   mSelStr/mSelLen text collected for the next stored value (<= 65,000)
//   mOffset         offset of the structure being filled, from mDecMsg
//   mStkVal[1..mStkCur]  frames (entry 0 is never used, at most 255):
//       sequence (mChoice 2, mCId = ApGlbPtr row)   pushed by step kind 2
//       element  (mChoice 4, mCId = ApGlbElr row)   pushed by step kind 4
//     each holding the restore point (mInLen, mSelLen), the structure offset,
//     occurrences completed (mIdx, 8 bits) and mIsAlt: the alternative was
//     taken, or, on a set element, the set has ended.
//   mLstVal[0..mLstNth)  link cells of the lists started (128 at most)
//   mBraCur/mBraMan/mBraOpt  the one set of a decode
//
// The program runs while mErrNo is 1. It finishes (mErrNo 0) when
//   - the PDU's outermost sequence ends with one frame left (step kind 3),
//   - the input is used up at the start of a literal chain with one frame
//     left (kinds 1 and 7),
//   - a counted skip asks for more bytes than remain: it takes the rest
//     (kind 10).
// Any other mErrNo ends it as a failure.
//
// Failure unwinding (mFail): a step that does not match restores the cursor
// and collected length of its start, then the frames are walked from the
// top down:
//   sequence, alternative exists and not taken -> take it (once), resume at
//       mAltId with the frame's restore point;
//   sequence otherwise -> a set member (0x04) whose frame three below is a
//       set element marks that set as ended; pop and go on down;
//   element -> element failure (mEleFail): alternative body, or end of the
//       element after completed occurrences, or skip an optional element,
//       or pop and go on down;
//   no frame left -> 10 "ERROR:NO Stack".
// Popping an element frame of a structure element restores mOffset to the
// structure recorded in the frame below.
//
// Lists (step kind 9): the list is the one of the innermost element frame
// above the bottom that holds a list member (its frame offset is the list's
// link cell), else the list PDU itself (the bottom frame's cell). A cell
// seen before in this decode (mLstVal) is followed to its last node's link.
// The new node is linked there and becomes the structure being filled
// (mOffset and the top frame's offset).
//
// Reads of the input never go past inStrLen: at the end of the input no
// class and no literal matches, so an exact-size input is never over-read.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ApGen.h"
#include "ApMap.h"
#include "ApMapIn.h"
#include "GenSList.h"

namespace {

const char* const kSrc = "ApDec.c";

constexpr xui16 kRun = 1;  // mErrNo while the program runs

class MapDec {
 public:
  MapDec(ApGlb* g, xui16 pduNum) : mG(g), mPduNum(pduNum) {}
  void mRun(xui16 byteId) {
    while (mG->mErrNo == kRun) byteId = mStep(byteId);
  }

 private:
  xui16 mStep(xui16 id);
  xui16 mBadStep(xui16 id);
  xui16 mStop(xui16 errNo) {
    mG->mErrNo = errNo;
    return 0;
  }
  bool mHasTable(uint8_t kind) const;

  // Stack.
  bool mPush(uint8_t kind, xui16 cid, xui16 offset, ApGlbBtr* set);
  bool mPop();
  xui16 mFrameOffset(xui32 k) const { return k >= 1 ? mG->mStkVal[k].mOffset : 0; }
  xui16 mFail(xui16 inLen, xui16 selLen);
  xui16 mEleFail(bool* goDown);
  void mMark(xui16 eleId, xui32 k);

  // Input.
  bool mInClass(xui16 rccId, xui32 pos) const;
  bool mCollect(const uint8_t* p, xui32 n);

  // Steps.
  xui16 mChain(xui16 id);
  xui16 mPtr(const ApGlbByte& b);
  xui16 mPte(const ApGlbByte& b);
  xui16 mElr(xui16 id, const ApGlbByte& b);
  xui16 mEle(xui16 id, const ApGlbByte& b);
  xui16 mSng(const ApGlbByte& b);
  xui16 mRca(const ApGlbByte& b);
  xui16 mLst(const ApGlbByte& b);
  xui16 mSkp(const ApGlbByte& b);
  xui16 mBte(xui16 id, const ApGlbByte& b);

  // Values.
  bool mSetValue(xui16 eleId);
  bool mNumber(xui32 digits, const char* limit, bool isShort, xui32* out);
  uint8_t* mTake(xui32 cellOffset, xui32 size);
  bool mNear(xui32 offset);

  ApGlb* mG;
  xui16 mPduNum;
};

bool MapDec::mHasTable(uint8_t kind) const {
  switch (kind) {
    case apMapStep_Alt: return mG->mAltArray != nullptr && mG->mLccArray != nullptr;
    case apMapStep_Ptr: return mG->mPtrArray != nullptr;
    case apMapStep_Pte: return mG->mPteArray != nullptr;
    case apMapStep_Elr: return mG->mElrArray != nullptr;
    case apMapStep_Ele: return mG->mEleArray != nullptr;
    case apMapStep_Sng: return mG->mSngArray != nullptr;
    case apMapStep_Car: return mG->mCarArray != nullptr && mG->mLccArray != nullptr;
    case apMapStep_Rca: return mG->mRcaArray != nullptr;
    case apMapStep_Lst: return mG->mLstArray != nullptr;
    case apMapStep_Skp: return mG->mSkpArray != nullptr;
    case apMapStep_Bte: return mG->mBteArray != nullptr;
    default: return false;
  }
}

xui16 MapDec::mBadStep(xui16 id) {
  const ApGlbByte& b = mG->mByteArray[id];
  mG->mInStrUsedLen = mG->mInLen;
  mG->mErrNo = apMapErrNo_BadStep;
  ULOG(L_CRIT, APP, kSrc,
       "ERROR:DecodePDU(%d)Errno(%d)byteId(%d)choice(%d)choiceId(%d)inStrLen(%d)UsedLen(%d)[\n"
       "%.*s]",
       mPduNum, mG->mErrNo, id, b.mChoice, b.mChoiceId, mG->mInStrLen, mG->mInStrUsedLen,
       static_cast<int>(mG->mInStrLen), reinterpret_cast<const char*>(mG->mInPtr));
  return 0;
}

xui16 MapDec::mStep(xui16 id) {
  if (id == 0) return mBadStep(id);  // "no next step" is never run
  const ApGlbByte& b = mG->mByteArray[id];
  if (!mHasTable(b.mChoice)) return mBadStep(id);
  switch (b.mChoice) {
    case apMapStep_Alt:
    case apMapStep_Car: return mChain(id);
    case apMapStep_Ptr: return mPtr(b);
    case apMapStep_Pte: return mPte(b);
    case apMapStep_Elr: return mElr(id, b);
    case apMapStep_Ele: return mEle(id, b);
    case apMapStep_Sng: return mSng(b);
    case apMapStep_Rca: return mRca(b);
    case apMapStep_Lst: return mLst(b);
    case apMapStep_Skp: return mSkp(b);
    case apMapStep_Bte: return mBte(id, b);
    default: return mBadStep(id);
  }
}

// ---------------------------------------------------------------------------
// Stack.

bool MapDec::mPush(uint8_t kind, xui16 cid, xui16 offset, ApGlbBtr* set) {
  if (mG->mStkCur >= AP_MAP_STK_MAX) {
    mG->mErrNo = apMapErrNo_StackFull;
    ULOG(L_CRIT, APP, kSrc, "ERROR:STACK_INC_ERROR");
    return false;
  }
  ApDecStk& f = mG->mStkVal[++mG->mStkCur];
  f.mCId = cid;
  f.mIdx = 0;
  f.mChoice = kind;
  f.mIsAlt = 0;
  f.mInLen = mG->mInLen;
  f.mSelLen = mG->mSelLen;
  f.mOffset = offset;
  f.mGlbBtr = set;
  return true;
}

bool MapDec::mPop() {
  if (mG->mStkCur == 0) {
    mG->mErrNo = apMapErrNo_StackEmpty;
    ULOG(L_CRIT, APP, kSrc, "ERROR:STACK_DEC_ERROR");
    return false;
  }
  const ApDecStk& f = mG->mStkVal[mG->mStkCur];
  if (f.mChoice == apMapStep_Elr && (mG->mElrArray[f.mCId].mBitMask & AP_MAP_ELR_STRUCT)) {
    mG->mOffset = mFrameOffset(mG->mStkCur - 1u);
  }
  --mG->mStkCur;
  return true;
}

// Presence bit: OR mVal into the byte at mPos of the structure recorded in
// frame k - 1. Choice number: mVal as u16 at mPos of the one in frame k.
void MapDec::mMark(xui16 eleId, xui32 k) {
  const ApGlbAstEle& m = mG->mAstEleArray[eleId];
  if (m.mEleChoice == AP_MAP_MARK_BIT) {
    uint8_t* at = mG->mDecMsg + mFrameOffset(k - 1) + m.mPos;
    *at = static_cast<uint8_t>(*at | m.mVal);
  } else if (m.mEleChoice == AP_MAP_MARK_CHOICE) {
    apMapSt16(mG->mDecMsg + mFrameOffset(k) + m.mPos, m.mVal);
  }
}

xui16 MapDec::mFail(xui16 inLen, xui16 selLen) {
  mG->mInLen = inLen;
  mG->mSelLen = selLen;
  for (;;) {
    xui16 k = mG->mStkCur;
    if (k == 0) {
      ULOG(L_CRIT, APP, kSrc, "ERROR:NO Stack");
      return mStop(apMapErrNo_NoStack);
    }
    ApDecStk& f = mG->mStkVal[k];
    if (f.mChoice == apMapStep_Ptr) {
      const ApGlbPtr& p = mG->mPtrArray[f.mCId];
      if (f.mIsAlt == 0 && (p.mBitMask & AP_MAP_PTR_ALT)) {
        f.mIsAlt = 1;
        mG->mInLen = f.mInLen;
        mG->mSelLen = f.mSelLen;
        return p.mAltId;
      }
      if ((p.mBitMask & AP_MAP_PTR_SETMEM) && k > 3) {
        ApDecStk& s = mG->mStkVal[k - 3];
        if (s.mChoice == apMapStep_Elr && (mG->mElrArray[s.mCId].mBitMask & AP_MAP_ELR_SET)) {
          s.mIsAlt = 1;
        }
      }
      if (!mPop()) return 0;
      continue;
    }
    if (f.mChoice == apMapStep_Elr) {
      bool goDown = false;
      xui16 next = mEleFail(&goDown);
      if (mG->mErrNo != kRun) return 0;
      if (!goDown) return next;
      continue;
    }
    ULOG(L_CRIT, APP, kSrc, "ERROR:mStkVal[%d].mChoice(%d)", k, f.mChoice);
    return mStop(apMapErrNo_BadFrame);
  }
}

// Failure of the element on top of the stack.
xui16 MapDec::mEleFail(bool* goDown) {
  xui16 k = mG->mStkCur;
  ApDecStk& f = mG->mStkVal[k];
  const ApGlbElr& e = mG->mElrArray[f.mCId];
  mG->mInLen = f.mInLen;
  mG->mSelLen = f.mSelLen;
  bool occurred = f.mIdx != 0;
  if (f.mIsAlt == 0) {
    if (e.mBitMask & AP_MAP_ELR_ALT) {
      f.mIsAlt = 1;
      return e.mAltId;
    }
    if (occurred) {
      mMark(e.mAstEleId, k);
      if (!mPop()) return 0;
      return e.mOutId;
    }
    // An absent member must not reach the step that marks it as seen.
    if (e.mMin != 0 || mG->mByteArray[e.mOutId].mChoice == apMapStep_Bte) {
      if (mPop()) *goDown = true;
      return 0;
    }
    if (!mPop()) return 0;
    return e.mOutId;
  }
  if (!mPop()) return 0;
  if (occurred || e.mMin == 0) return e.mOutId;
  *goDown = true;
  return 0;
}

// ---------------------------------------------------------------------------
// Input.

bool MapDec::mInClass(xui16 rccId, xui32 pos) const {
  if (pos >= mG->mInStrLen || mG->mRccArray == nullptr) return false;
  return mG->mRccArray[rccId].mByte[mG->mInPtr[pos]] != 0;
}

bool MapDec::mCollect(const uint8_t* p, xui32 n) {
  if (n > AP_MAP_SEL_MAX - mG->mSelLen) {
    mG->mErrNo = apMapErrNo_SelFull;
    return false;
  }
  memcpy(mG->mSelStr + mG->mSelLen, p, n);
  mG->mSelLen = static_cast<xui16>(mG->mSelLen + n);
  return true;
}

// ---------------------------------------------------------------------------
// Steps.

// Kinds 1 and 7: a chain of look-ahead and literal steps, matched through
// their transition tables one byte at a time.
xui16 MapDec::mChain(xui16 id) {
  const xui16 inLen = mG->mInLen;
  const xui16 selLen = mG->mSelLen;
  if (inLen >= mG->mInStrLen) {
    if (mG->mStkCur == 1) return mStop(apErrNo_None);
    return mFail(inLen, selLen);
  }
  mG->mAltLen = inLen;
  for (;;) {
    const ApGlbByte& b = mG->mByteArray[id];
    if (b.mChoice == apMapStep_Car) {
      if (!mHasTable(b.mChoice)) return mBadStep(id);
      const ApGlbCar& c = mG->mCarArray[b.mChoiceId];
      if (mG->mInLen >= mG->mInStrLen) return mFail(inLen, selLen);
      uint8_t ch = mG->mInPtr[mG->mInLen];
      xui16 to = mG->mLccArray[c.mLccId].mCdr[ch];
      if (to == 0) return mFail(inLen, selLen);
      if (c.mIsCut == 0 && !mCollect(&ch, 1)) return 0;
      ++mG->mInLen;
      mG->mAltLen = mG->mInLen;
      xui16 next = static_cast<xui16>(to + c.mDiff);
      if (mG->mInLen == mG->mInStrLen && c.mEndId != 0 &&
          mG->mByteArray[next].mChoice == apMapStep_Alt) {
        next = c.mEndId;
      }
      id = next;
    } else if (b.mChoice == apMapStep_Alt) {
      if (!mHasTable(b.mChoice)) return mBadStep(id);
      const ApGlbAlt& a = mG->mAltArray[b.mChoiceId];
      if (mG->mAltLen >= mG->mInStrLen) return mFail(inLen, selLen);
      xui16 to = mG->mLccArray[a.mLccId].mCdr[mG->mInPtr[mG->mAltLen]];
      if (to == 0) return mFail(inLen, selLen);
      ++mG->mAltLen;
      id = static_cast<xui16>(to + a.mDiff);
    } else {
      return id;
    }
  }
}

xui16 MapDec::mPtr(const ApGlbByte& b) {
  if (!mPush(apMapStep_Ptr, b.mChoiceId, mG->mOffset, nullptr)) return 0;
  return mG->mPtrArray[b.mChoiceId].mInId;
}

xui16 MapDec::mPte(const ApGlbByte& b) {
  const ApGlbPte& t = mG->mPteArray[b.mChoiceId];
  if (t.mPtrId == mG->mPDUByteId) {
    if (mG->mStkCur == 1) return mStop(apErrNo_None);
    ULOG(L_CRIT, APP, kSrc, "ERROR:STACK_IS_NOT_CLEAN");
    return mStop(apMapErrNo_NotClean);
  }
  for (;;) {
    xui16 k = mG->mStkCur;
    if (k == 0) {
      ULOG(L_CRIT, APP, kSrc, "ERROR:STACK_DEC_ERROR");
      return mStop(apMapErrNo_StackEmpty);
    }
    const ApDecStk& f = mG->mStkVal[k];
    if (f.mChoice == apMapStep_Elr) return mG->mElrArray[f.mCId].mEleId;
    if (f.mChoice != apMapStep_Ptr) {
      ULOG(L_CRIT, APP, kSrc, "ERROR:mStkVal[%d].mChoice(%d)", k, f.mChoice);
      return mStop(apMapErrNo_BadFrame);
    }
    --mG->mStkCur;  // a sequence frame: mOffset stays
  }
}

xui16 MapDec::mElr(xui16 id, const ApGlbByte& b) {
  const ApGlbElr& e = mG->mElrArray[b.mChoiceId];
  if (!mInClass(e.mRccId, mG->mInLen)) {
    if (e.mMin != 0) return mFail(mG->mInLen, mG->mSelLen);
    return e.mOutId;
  }
  ApGlbBtr* set = nullptr;
  if (e.mBitMask & AP_MAP_ELR_SET) {
    if (mG->mBtrArray == nullptr) return mBadStep(id);
    set = &mG->mBtrArray[mG->mByteArray[id + 1u].mChoiceId];
    if (mG->mBraCur != 0) {
      ULOG(L_CRIT, APP, kSrc, "ERROR:BRACUR_IS_ZERO");
      return mStop(apMapErrNo_NotClean);
    }
  }
  xui32 offset = mG->mOffset;
  const ApGlbAstEle* m = nullptr;
  if (e.mBitMask & AP_MAP_ELR_STRUCT) {
    m = &mG->mAstEleArray[e.mAstEleId];
    offset += m->mOffset;
    if (!mNear(offset)) return 0;
  }
  if (mG->mStkCur >= AP_MAP_STK_MAX) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:STACK_INC_ERROR");
    return mStop(apMapErrNo_StackFull);
  }
  if (set != nullptr) {
    mG->mBraMan = 0;
    memset(mG->mBraOpt, 0, sizeof(mG->mBraOpt));
    mG->mBraCur = 1;
  }
  if (m != nullptr) {
    xui16 maskLen = mG->mAstRuleArray[m->mRefId].mBitMaskTypeLen;
    if (maskLen != 0) memset(mG->mDecMsg + offset, 0, maskLen);
  }
  mPush(apMapStep_Elr, b.mChoiceId, static_cast<xui16>(offset), set);
  mG->mOffset = static_cast<xui16>(offset);
  return e.mInId;
}

xui16 MapDec::mEle(xui16 id, const ApGlbByte& b) {
  const ApGlbEle& e = mG->mEleArray[b.mChoiceId];
  xui16 k = mG->mStkCur;
  if (k == 0) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:STACK_DEC_ERROR");
    return mStop(apMapErrNo_StackEmpty);
  }
  ApDecStk& f = mG->mStkVal[k];
  if (f.mChoice != apMapStep_Elr) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:mStkVal[%d].mChoice(%d)", k, f.mChoice);
    return mStop(apMapErrNo_BadFrame);
  }
  xui16 member = e.mAstEleId;
  if (e.mBitMask & AP_MAP_ELE_STORE) {
    const ApGlbByte& s = mG->mByteArray[e.mSngId];
    if (s.mChoice != apMapStep_Sng || !mHasTable(s.mChoice)) return mBadStep(e.mSngId);
    member = mG->mSngArray[s.mChoiceId].mAstEleId;
    if (!mSetValue(member)) return 0;
  }
  if (e.mBitMask & AP_MAP_ELE_MARK) mMark(member, k);
  if (e.mBitMask & AP_MAP_ELE_SINGLE) return mPop() ? e.mOutId : 0;
  if (e.mBitMask & AP_MAP_ELE_SETEND) {
    if (mG->mBtrArray == nullptr) return mBadStep(id);
    const ApGlbBtr& set = mG->mBtrArray[mG->mByteArray[id - 1u].mChoiceId];
    if (mInClass(set.mRccId, mG->mInLen)) {
      if (mG->mBraMan != set.mManVal) {
        ULOG(L_CRIT, APP, kSrc, "ERROR:AP_SET_MANDATORY_MISSING mBraMan(%x) Val(%x)",
             mG->mBraMan, set.mManVal);
        return mStop(apMapErrNo_ManMissing);
      }
      return mPop() ? e.mOutId : 0;
    }
    if (f.mIsAlt != 0) return mPop() ? e.mOutId : 0;
  }
  // mIdx is 8 bits: a maximum above 256 is never reached.
  if (static_cast<xui32>(f.mIdx) + 1 == e.mMax) return mPop() ? e.mOutId : 0;
  // An occurrence that consumed nothing would repeat for ever.
  if (mG->mInLen == f.mInLen) return mPop() ? e.mOutId : 0;
  f.mInLen = mG->mInLen;
  f.mSelLen = mG->mSelLen;
  // The count stops at 255 rather than wrapping to 0: 256 completed
  // occurrences must not look like none to element failure.
  if (f.mIdx < 0xFF) ++f.mIdx;
  return e.mInId;
}

xui16 MapDec::mSng(const ApGlbByte& b) {
  const ApGlbSng& s = mG->mSngArray[b.mChoiceId];
  const ApGlbByte& next = mG->mByteArray[s.mOutId];
  if (next.mChoice == apMapStep_Sng) {
    // Two store steps in a row: an enumerator (the first member's value)
    // into the second member.
    const ApGlbSng& s2 = mG->mSngArray[next.mChoiceId];
    const ApGlbAstEle& m2 = mG->mAstEleArray[s2.mAstEleId];
    apMapSt32(mG->mDecMsg + mG->mOffset + m2.mOffset, mG->mAstEleArray[s.mAstEleId].mVal);
    mG->mSelLen = 0;
    mMark(s2.mAstEleId, mG->mStkCur);
    return s2.mOutId;
  }
  if (!mSetValue(s.mAstEleId)) return 0;
  mMark(s.mAstEleId, mG->mStkCur);
  return s.mOutId;
}

xui16 MapDec::mRca(const ApGlbByte& b) {
  const ApGlbRca& r = mG->mRcaArray[b.mChoiceId];
  const xui16 selLen = mG->mSelLen;
  xui32 n = 0;
  while (n < r.mMax && mInClass(r.mRccId, mG->mInLen + n)) ++n;
  if (r.mIsCut == 0 && !mCollect(mG->mInPtr + mG->mInLen, n)) return 0;
  if (n < r.mMin) return mFail(mG->mInLen, selLen);
  mG->mInLen = static_cast<xui16>(mG->mInLen + n);
  return r.mOutId;
}

xui16 MapDec::mLst(const ApGlbByte& b) {
  const ApGlbLst& l = mG->mLstArray[b.mChoiceId];
  if ((l.mBitMask & AP_MAP_LST_CLASS) && !mInClass(l.mRccId, mG->mInLen)) {
    return mFail(mG->mInLen, mG->mSelLen);
  }
  // The list: the innermost element frame above the bottom one that holds a
  // list member; its frame offset is the list's link cell.
  xui32 cell = 0;
  xui16 ruleId = 0;
  bool isPdu = true;
  for (xui32 k = mG->mStkCur; k >= 2; --k) {
    const ApDecStk& f = mG->mStkVal[k];
    if (f.mChoice != apMapStep_Elr) continue;
    const ApGlbElr& e = mG->mElrArray[f.mCId];
    if (!(e.mBitMask & AP_MAP_ELR_STRUCT)) continue;
    const ApGlbAstEle& m = mG->mAstEleArray[e.mAstEleId];
    if (m.mVarType != AP_STRUCTL) continue;
    cell = f.mOffset;
    ruleId = m.mRefId;
    isPdu = false;
    break;
  }
  if (isPdu) {
    const ApDecStk& bottom = mG->mStkVal[1];
    if (mG->mStkCur == 0 || bottom.mChoice != apMapStep_Ptr ||
        mG->mAstRuleArray[mG->mPDURuleId].mVarType != AP_STRUCTL) {
      ULOG(L_CRIT, APP, kSrc, "ERROR:mGetEle Structl inc");
      return mStop(apMapErrNo_NoList);
    }
    cell = bottom.mOffset;
    ruleId = mG->mPtrArray[bottom.mCId].mAstRuleId;
  }
  bool isKnown = false;
  for (xui32 i = 0; i < mG->mLstNth && !isKnown; ++i) isKnown = mG->mLstVal[i] == cell;
  if (isKnown) {
    // Append: the link cell of the list's last node.
    for (uint8_t* node = apMapLdPtr(mG->mDecMsg + cell); node != nullptr;
         node = apMapLdPtr(node)) {
      cell = static_cast<xui32>(node - mG->mDecMsg);
      if (!mNear(cell)) return 0;
    }
  } else if (mG->mLstNth >= AP_MAP_LST_MAX) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:mGetEle Structl table full(%d) offset(%d)", mG->mLstNth,
         static_cast<int>(cell));
    return mStop(apMapErrNo_NoList);
  }
  xui16 size = mG->mAstRuleArray[ruleId].mSize;
  uint8_t* node = mTake(cell, size);
  if (node == nullptr) return 0;
  xui32 nodeOffset = static_cast<xui32>(node - mG->mDecMsg);
  if (!mNear(nodeOffset)) return 0;
  // The link, the value's presence mask and every reference start empty.
  memset(node, 0, size);
  apMapStPtr(mG->mDecMsg + cell, node);
  if (!isKnown) mG->mLstVal[mG->mLstNth++] = static_cast<xui16>(cell);
  if (isPdu) ++mG->mStructlIdx;
  mG->mOffset = static_cast<xui16>(nodeOffset);
  if (mG->mStkCur >= 1) mG->mStkVal[mG->mStkCur].mOffset = mG->mOffset;
  return l.mOutId;
}

xui16 MapDec::mSkp(const ApGlbByte& b) {
  const ApGlbSkp& s = mG->mSkpArray[b.mChoiceId];
  if (!mG->mIsPresentSkipNum) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:mGetSkip mIsPresentSkipNum is uFalse");
    return mStop(apMapErrNo_NoMem);
  }
  if (mG->mSelLen != 0) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:mGetSkip mSelLen is not 0");
    return mStop(apMapErrNo_NoMem);
  }
  mG->mIsPresentSkipNum = uFalse;
  xui32 rest = static_cast<xui32>(mG->mInStrLen - mG->mInLen);
  if (rest < mG->mSkipNum) {
    // Fewer bytes than counted: the rest is taken and the decode is done.
    if (!mCollect(mG->mInPtr + mG->mInLen, rest)) return 0;
    mG->mInLen = mG->mInStrLen;
    return mStop(apErrNo_None);
  }
  if (!mCollect(mG->mInPtr + mG->mInLen, mG->mSkipNum)) return 0;
  mG->mInLen = static_cast<xui16>(mG->mInLen + mG->mSkipNum);
  return s.mOutId;
}

xui16 MapDec::mBte(xui16 id, const ApGlbByte& b) {
  const ApGlbBte& t = mG->mBteArray[b.mChoiceId];
  const char* name = mG->mAstEleArray[t.mAstEleId].mVarName;
  if (name == nullptr) name = "";
  if (t.mBChoice == AP_MAP_BTE_OPTIONAL) {
    if (t.mPos >= sizeof(mG->mBraOpt)) {
      ULOG(L_CRIT, APP, kSrc, "ERROR: AP_SET_OPTIONAL %s pos(%d) out of range", name, t.mPos);
      return mBadStep(id);
    }
    uint8_t bit = static_cast<uint8_t>(t.mVal);
    if (mG->mBraOpt[t.mPos] & bit) {
      ULOG(L_CRIT, APP, kSrc, "ERROR: AP_SET_OPTIONAL_DUP %s pos(%d)val(%x)", name, t.mPos,
           t.mVal);
      return mStop(apMapErrNo_OptDup);
    }
    mG->mBraOpt[t.mPos] = static_cast<uint8_t>(mG->mBraOpt[t.mPos] | bit);
  } else if (t.mBChoice == AP_MAP_BTE_MANDATORY) {
    if (mG->mBraMan & t.mVal) {
      ULOG(L_CRIT, APP, kSrc, "ERROR: AP_SET_MANDATORY_DUP %s pos(%d)val(%x)", name, t.mPos,
           t.mVal);
      return mStop(apMapErrNo_ManDup);
    }
    mG->mBraMan |= t.mVal;
  }
  return t.mPteId;
}

// ---------------------------------------------------------------------------
// Values.

// Offsets of the machine are 16 bits: a structure or node further from the
// PDU cannot be reached.
bool MapDec::mNear(xui32 offset) {
  if (offset <= 0xFFFFu) return true;
  ULOG(L_CRIT, APP, kSrc, "ERROR:offset(%u) beyond 16 bits", offset);
  mG->mErrNo = apMapErrNo_NoMem;
  return false;
}

// A block from the arena whose address goes into the cell at cellOffset
// (from mDecMsg); the cell is recorded so that the tree can be re-based.
uint8_t* MapDec::mTake(xui32 cellOffset, xui32 size) {
  xui32 dataOffset = mG->mPDUDataOffset + cellOffset;
  void* p = genSlistNextPtr(mG->mSList, size, dataOffset, uFalse);
  if (p == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:size(%d)offset(%d) %s", size, dataOffset, errorData.string);
    mG->mErrNo = apMapErrNo_NoMem;
  }
  return static_cast<uint8_t*>(p);
}

// Decimal digits of mSelStr: more than `digits` of them, or as many that
// compare above `limit`, fail with 25. Conversion stops at a non-digit.
bool MapDec::mNumber(xui32 digits, const char* limit, bool isShort, xui32* out) {
  const uint8_t* s = mG->mSelStr;
  xui32 n = mG->mSelLen;
  if (n > digits || (n == digits && memcmp(s, limit, digits) > 0)) {
    if (isShort) {
      ULOG(L_CRIT, APP, kSrc, "ERROR:AP_USHORT value too large(%.*s)", static_cast<int>(n), s);
    } else {
      ULOG(L_CRIT, APP, kSrc, "ERROR:AP_UINT value too large(%.*s)", static_cast<int>(n), s);
    }
    mG->mErrNo = apMapErrNo_Value;
    return false;
  }
  xui32 v = 0;
  for (xui32 i = 0; i < n && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  *out = v;
  return true;
}

// Stores the collected text at member eleId of the current structure by the
// member's value kind, then empties the collected text.
bool MapDec::mSetValue(xui16 eleId) {
  const ApGlbAstEle& m = mG->mAstEleArray[eleId];
  if (m.mEleChoice == AP_MAP_MARK_BIT) mMark(eleId, mG->mStkCur);
  const xui32 cell = static_cast<xui32>(mG->mOffset) + m.mOffset;
  uint8_t* at = mG->mDecMsg + cell;
  uint8_t* s = mG->mSelStr;
  xui32 n = mG->mSelLen;
  switch (m.mVarType) {
    case AP_UINT:
    case AP_COUNT: {
      xui32 v = 0;
      if (!mNumber(10, "4294967295", false, &v)) return false;
      apMapSt32(at, v);
      if (m.mVarType == AP_COUNT) {
        mG->mIsPresentSkipNum = uTrue;
        mG->mSkipNum = v;
      }
      break;
    }
    case AP_USHORT: {
      xui32 v = 0;
      if (!mNumber(5, "65535", true, &v)) return false;
      apMapSt16(at, static_cast<xui16>(v));
      break;
    }
    case AP_ESCSTRING:
      n = apDecChangeEsc(s, static_cast<xui16>(n));
      [[fallthrough]];
    case AP_STRING: {
      uint8_t* d = mTake(cell, n + 1);
      if (d == nullptr) return false;
      memcpy(d, s, n);
      d[n] = '\0';
      apMapStPtr(at, d);
      break;
    }
    case AP_CHARNUM:
      // The array holds the text and its NUL.
      if (n >= m.mTypeNum) {
        ULOG(L_CRIT, APP, kSrc, "ERROR:AP_CHARNUM_Has_LargeData");
        mG->mErrNo = apMapErrNo_CharNum;
        return false;
      }
      memcpy(at, s, n);
      at[n] = '\0';
      break;
    case AP_CHAR:
    case AP_UCHAR:
      if (n != 1) {
        ULOG(L_CRIT, APP, kSrc, "ERROR:AP_CHAR_UCHAR_Has_NOTDataOne");
        mG->mErrNo = apMapErrNo_Value;
        return false;
      }
      at[0] = s[0];
      break;
    case AP_OCTETNUM:
      if (n > m.mTypeNum) {
        ULOG(L_CRIT, APP, kSrc,
             "ERROR:AP_OCTETNUM_Has_LargeData mAstEleArray[%d].mTypeNum(%d) mSelLen(%d)", eleId,
             m.mTypeNum, static_cast<int>(n));
        mG->mErrNo = apMapErrNo_OctetNum;
        return false;
      }
      apMapSt16(at, static_cast<xui16>(n));
      memcpy(at + sizeof(xui16), s, n);
      break;
    case AP_OCTETS: {
      uint8_t* d = mTake(cell + AP_MAP_OCTETS_REF, n);
      if (d == nullptr) return false;
      memcpy(d, s, n);
      apMapSt16(at, static_cast<xui16>(n));
      apMapStPtr(at + AP_MAP_OCTETS_REF, d);
      break;
    }
    case AP_FLOAT: {
      char buf[64];
      xui32 k = n < sizeof(buf) - 1 ? n : static_cast<xui32>(sizeof(buf) - 1);
      memcpy(buf, s, k);
      buf[k] = '\0';
      float v = strtof(buf, nullptr);
      // Beyond the range of a float the value would be stored as infinity,
      // which prints as no number.
      if (!std::isfinite(v)) {
        ULOG(L_CRIT, APP, kSrc, "ERROR:AP_FLOAT value too large(%.*s)", static_cast<int>(n), s);
        mG->mErrNo = apMapErrNo_Value;
        return false;
      }
      memcpy(at, &v, sizeof(v));
      break;
    }
    case AP_WORDCHAR:
    case AP_WORD:
      break;
    case AP_STRUCT:
      ULOG(L_CRIT, APP, kSrc, "ERROR:AP_STRUCT astEleId(%d)offset(%d)", eleId, m.mOffset);
      mG->mErrNo = apMapErrNo_Value;
      return false;
    case AP_STRUCTL:
      ULOG(L_CRIT, APP, kSrc, "ERROR:AP_STRUCTL astEleId(%d)offset(%d)", eleId, m.mOffset);
      mG->mErrNo = apMapErrNo_Value;
      return false;
    default:
      ULOG(L_CRIT, APP, kSrc, "ERROR:VarType(%d) must be implemented", m.mVarType);
      mG->mErrNo = apMapErrNo_NoSetter;
      return false;
  }
  mG->mSelLen = 0;
  return true;
}

}  // namespace

Boolean apDecByMap(ApGlb* glb, xui16 pduNum, char* inStr, xui16 inStrLen, char* sList,
                   void** decMsg, Boolean isLCmp) {
  if (glb->mByteArray == nullptr || glb->mAstRuleArray == nullptr ||
      glb->mAstEleArray == nullptr) {
    ULOG(L_MIN, APP, kSrc, "apDecByMap : grammar without decoder tables, pduNum(%u)", pduNum);
    return uFalse;
  }
  const ApGlbPDU& row = glb->mPDUArray[pduNum];
  glb->mPDURuleId = row.mRuleId;
  glb->mPDUByteId = row.mByteId;
  glb->mInPtr = reinterpret_cast<uint8_t*>(inStr);
  glb->mSList = sList;
  glb->mInStrLen = inStrLen;
  glb->mSelLen = 0;
  glb->mAltLen = 0;
  glb->mInLen = 0;
  glb->mBraCur = 0;
  glb->mBraIdx = 0;
  glb->mStkCur = 0;
  glb->mOffset = 0;
  glb->mStructlIdx = 0;
  glb->mLstNth = 0;
  glb->mIsPresentSkipNum = uFalse;
  glb->mSkipNum = 0;
  glb->mInStrUsedLen = 0;

  const ApGlbAstRule& rule = glb->mAstRuleArray[glb->mPDURuleId];
  xui32 size = rule.mVarType == AP_STRUCTL ? static_cast<xui32>(sizeof(void*)) : rule.mSize;
  glb->mPDUDataOffset = genSlistGetOffset(sList);
  glb->mPDUOffset = static_cast<xui16>(glb->mPDUDataOffset);
  void* pdu = genSlistNextPtr(sList, size);
  if (pdu == nullptr) {
    glb->mErrNo = apErrNo_PduNoMem;
    ULOG(L_CRIT, APP, kSrc, "ERROR:DecodePDU(%d)Errno(%d)inStrLen(%d)UsedLen(%d)[\n%.*s]",
         pduNum, glb->mErrNo, inStrLen, 0, static_cast<int>(inStrLen), inStr);
    return uFalse;
  }
  glb->mDecMsg = static_cast<uint8_t*>(pdu);
  glb->mPDUAddr = glb->mDecMsg;
  // The whole structure starts empty (not only its presence mask): a decode
  // that finishes early leaves no stale reference behind, and a list PDU
  // without nodes holds a null cell.
  memset(pdu, 0, size);
  glb->mErrNo = kRun;
  MapDec(glb, pduNum).mRun(glb->mPDUByteId);

  glb->mInStrUsedLen = glb->mInLen;
  *decMsg = glb->mDecMsg;
  if (glb->mErrNo != apErrNo_None) {
    ULOG(L_CRIT, APP, kSrc, "ERROR:DecodePDU(%d)Errno(%d)inStrLen(%d)UsedLen(%d)[\n%.*s]",
         pduNum, glb->mErrNo, inStrLen, glb->mInStrUsedLen, static_cast<int>(inStrLen), inStr);
    return uFalse;
  }
  if (!isLCmp || glb->mInStrUsedLen == inStrLen) return uTrue;
  glb->mErrNo = apErrNo_NotWhole;
  ULOG(L_CRIT, APP, kSrc, "ERROR:DecodePDU(%d)Errno(%d)inStrLen(%d)UsedLen(%d)[\n%.*s]\n%.*s]",
       pduNum, glb->mErrNo, inStrLen, glb->mInStrUsedLen, static_cast<int>(inStrLen), inStr,
       static_cast<int>(glb->mInStrUsedLen), inStr);
  return uFalse;
}
