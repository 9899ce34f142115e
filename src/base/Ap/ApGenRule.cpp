// Rule shapes shared by the generated grammars (see ApGenRule.h).
#include "ApGenRule.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "GenSList.h"

namespace {

// The arena's head, read without assuming the buffer is aligned.
inline bool sHead(const ApGlb* g, GenSlistPrim* h) {
  // False with no arena, or when the head's mIsValid is not uTrue; callers then leave the records
  // as they are.
  if (g->mSList == nullptr) return false;
  memcpy(h, g->mSList, sizeof(*h));
  return h->mIsValid == uTrue;
}

inline xui32 sSlot(const char* buf, xui32 i) {
  xui32 v;
  // The slot table follows the head directly, 4 bytes per record. The 4ull keeps the offset
  // arithmetic 64-bit.
  memcpy(&v, buf + sizeof(GenSlistPrim) + 4ull * i, sizeof(v));
  return v;
}

inline void sSlotSet(char* buf, xui32 i, xui32 v) {
  memcpy(buf + sizeof(GenSlistPrim) + 4ull * i, &v, sizeof(v));
}

// Data-area offset of an address inside the arena's data area, or
// 0xFFFFFFFF when it lies outside or is not 8-byte aligned.
xui32 sDataOffset(const ApGlb* g, const GenSlistPrim& h, const void* p) {
  // The data area begins mSlistOffset bytes into the buffer. Slot values are offsets from there.
  const char* data = g->mSList + h.mSlistOffset;
  const char* c = static_cast<const char*>(p);
  if (c < data) return 0xFFFFFFFFu;
  uint64_t off = static_cast<uint64_t>(c - data);
  // The whole 8-byte cell must fit. With mTotSlistSize 64, offset 56 is accepted and 64 refused.
  // The 64-bit sum cannot wrap.
  if (off % 8 != 0 || off + 8 > h.mTotSlistSize) return 0xFFFFFFFFu;
  return static_cast<xui32>(off);
}

}  // namespace

// ---------------------------------------------------------------------------
// Trials.

void apGenBackRecords(ApGlb* g, const ApGenMark& m) {
  GenSlistPrim h;
  // Nothing is done unless records were taken since the mark and the arena's next-block offset has
  // not gone below the mark's.
  if (!sHead(g, &h) || h.mNumOfUsedPtr <= m.mUsedPtr || h.mCurOffset < m.mCurOffset) return;
  // Cells of the blocks the trial took, 8 bytes each, from the first.
  xui32 deadFirst = m.mCurOffset - h.mSlistOffset;
  xui32 deadEnd = h.mCurOffset - h.mSlistOffset;
  // Clamping to mNumOfPtr keeps the writes inside the slot table.
  xui32 used = h.mNumOfUsedPtr < h.mNumOfPtr ? h.mNumOfUsedPtr : h.mNumOfPtr;
  // Record i gets the k-th cell of the trial's blocks. With records 3 and 4 new and the trial's
  // blocks at data offsets 40..72, record 3 gets 40 and record 4 gets 48.
  for (xui32 i = m.mUsedPtr, k = 0; i < used; ++i, ++k) {
    uint64_t dead = static_cast<uint64_t>(deadFirst) + 8ull * k;
    // Every recorded block takes 8 bytes or more, so the trial's blocks hold
    // a cell for each of its records; a record that finds none stays.
    if (dead + 8 > deadEnd) break;
    sSlotSet(g->mSList, i, static_cast<xui32>(dead));
  }
}

Boolean apGenRecordMove(ApGlb* g, const void* cell, const void* dead) {
  GenSlistPrim h;
  if (!sHead(g, &h)) return uFalse;
  xui32 from = sDataOffset(g, h, cell);
  xui32 to = sDataOffset(g, h, dead);
  if (from == 0xFFFFFFFFu || to == 0xFFFFFFFFu) return uFalse;
  xui32 used = h.mNumOfUsedPtr < h.mNumOfPtr ? h.mNumOfUsedPtr : h.mNumOfPtr;
  // Slots are scanned from 0, so only the oldest matching record is moved, and it is moved once.
  for (xui32 i = 0; i < used; ++i) {
    if (sSlot(g->mSList, i) == from) {
      sSlotSet(g->mSList, i, to);
      return uTrue;
    }
  }
  return uFalse;
}

// ---------------------------------------------------------------------------
// Fixed words.

int apGenDecWord(ApGlb* g, const ApGenWords& w) {
  // c is -1 at the end of input, which no literal's first byte equals. Words are tried in table
  // order, so with "ab" listed before "abc", the input "abcd" yields "ab".
  const int c = apGenPeek(g);
  for (xui32 i = 0; i < w.mCount; ++i) {
    const char* s = w.mWords[i];
    // Most words differ from the input in their first byte: that test
    // comes before measuring the word.
    const int f = static_cast<uint8_t>(s[0]);
    // An empty word skips the quick test. apGenLit then matches it with length 0 at any input.
    if (f != 0 && c != f) {
      // This is the same either-case rule as apGenLit: two letters differing only in the 0x20 bit.
      const bool otherCase = w.mIsNoCase == uTrue && c >= 0 && (c ^ f) == 0x20 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
      if (!otherCase) continue;
    }
    if (apGenLit(g, s, static_cast<xui32>(strlen(s)), w.mIsNoCase) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

xui16 apGenDecWordOrTextIdx(ApGlb* g, const ApGenWords& w, const uint8_t* textCls, xui16* choice,
                            xui32* word, char** text, const ApGenWordTrc* trc) {
  const char* src = trc != nullptr ? trc->mSrc : nullptr;
  if (src != nullptr) apGenDecTrace(g, src, trc->mRule, "start");
  xui16 rc = 1;
  if (src != nullptr) apGenDecTrace(g, src, trc->mWord, "start");
  int k = apGenDecWord(g, w);
  if (src != nullptr) apGenDecTrace(g, src, trc->mWord, k >= 0 ? "end suc" : "end err");
  if (k >= 0) {
    *choice = 1;
    *word = static_cast<xui32>(k);
    rc = 0;
  } else {
    if (src != nullptr) apGenDecTrace(g, src, trc->mText, "start");
    uint8_t* s = g->mInPtr;
    xui32 n = apGenRun(g, textCls);
    // The text must hold at least one class byte. If the arena refuses the copy, the alternative
    // also fails with the cursor restored, and the mErrNo set by the copy stays.
    if (n > 0 && apGenCopyText(g, text, s, n) == 0) {
      *choice = 2;
      rc = 0;
    } else {
      g->mInPtr = s;
    }
    if (src != nullptr) apGenDecTrace(g, src, trc->mText, rc == 0 ? "end suc" : "end err");
  }
  if (src != nullptr) apGenDecTrace(g, src, trc->mRule, rc == 0 ? "end suc" : "end err");
  return rc;
}

xui16 apGenEncWord(ApGlb* g, const ApGenWords& w, xui32 v, const char* rule) {
  // An out-of-range word appends "[<rule> choice] " and then "<rule> ".
  if (v >= w.mCount) {
    apGenChoiceErr(g, rule);
    return apGenFail(g, rule);
  }
  if (apGenEncStr(g, w.mWords[v]) != 0) return apGenFail(g, rule);
  return 0;
}

xui16 apGenEncWordOrText(ApGlb* g, const ApGenWords& w, const char* rule, xui16 choice,
                         xui32 word, const char* text) {
  // Choice 1 errors get the rule name from apGenEncWord alone, so it is not appended twice.
  if (choice == 1) return apGenEncWord(g, w, word, rule);
  if (choice == 2) return apGenEncStr(g, text) != 0 ? apGenFail(g, rule) : 0;
  apGenChoiceErr(g, rule);
  return apGenFail(g, rule);
}

xui16 apGenTrcEnum(ApGlb* g, const ApGenWords& w, xui16 indent, xui32 v, const char* rule) {
  if (v >= w.mCount) {
    apGenChoiceErr(g, rule);
    return apGenFail(g, rule);
  }
  // The name pointer is advanced past mNameSkip characters. With a skip of 3, "AB_x" is written as
  // "x".
  if (apGenTrcWord(g, indent, w.mNames[v] + w.mNameSkip) != 0) return apGenFail(g, rule);
  return 0;
}

xui16 apGenTrcWordOrText(ApGlb* g, const ApGenWords& w, const char* rule, xui16 indent,
                         const char* blockLabel, xui16 choice, xui32 word,
                         const char* textLabel, const char* text) {
  // Lines go 2 blanks deeper only when a block line is written around them.
  xui16 in = blockLabel != nullptr ? static_cast<xui16>(indent + 2) : indent;
  if (blockLabel != nullptr && apGenTrcOpen(g, indent, blockLabel) != 0) {
    return apGenFail(g, rule);
  }
  if (choice == 1) {
    // apGenTrcEnum has already appended the rule name, so 1 is returned without apGenFail.
    if (apGenTrcEnum(g, w, in, word, rule) != 0) return 1;
  } else if (choice == 2) {
    if (apGenTrcText(g, in, textLabel, text) != 0) return apGenFail(g, rule);
  } else {
    apGenChoiceErr(g, rule);
    return apGenFail(g, rule);
  }
  if (blockLabel != nullptr && apGenTrcClose(g, indent) != 0) return apGenFail(g, rule);
  return 0;
}

const char* apGenWordName(const ApGenWords& w, xui32 v, char* buf, size_t size) {
  if (v < w.mCount) return w.mNames[v];
  // snprintf truncates to size. The returned pointer is then the caller's buf, valid only as long
  // as that buffer is.
  snprintf(buf, size, "unknown[%u]", v);
  return buf;
}
