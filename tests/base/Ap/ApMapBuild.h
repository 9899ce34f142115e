// Test-only assembler of table-driven (kind 1) grammar descriptors.
//
// No grammar generator exists, so tests write the decode program and the
// encoder tables of small grammars by hand with readable calls:
//   - classes (mClass), literal transition tables (mLcc) and literals made of
//     literal steps (mLit for one text, mLits for a trie of several),
//   - rules (mRule) and members (mMember), and the encoder's view of a
//     rule's members (mGenSingle, mGenChoice, mRuleMembers) with the literal
//     pool (mCut),
//   - program steps at byte ids reserved with mStep, so that a step can name
//     steps defined after it.
// Every table starts with an unused row 0, so id 0 always means "none".
// mEntry returns the descriptor; it points into the builder, which must
// outlive every context made from it. Never linked into the product.
#ifndef APMAPBUILD_H
#define APMAPBUILD_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ApGlb.h"
#include "ApMapTbl.h"

class ApMapBuild {
 public:
  ApMapBuild();
  ApMapBuild(const ApMapBuild&) = delete;
  ApMapBuild& operator=(const ApMapBuild&) = delete;

  // ---- Classes and literal tables.
  // Class of the bytes of `members`, plus ASCII letters and/or digits.
  xui16 mClass(std::string_view members, bool isAlpha = false, bool isDigit = false);
  // Class of every byte except those of `excluded`.
  xui16 mClassBut(std::string_view excluded);
  // Transition table: byte -> step; every other byte -> `other` (0: none).
  xui16 mLcc(const std::vector<std::pair<uint8_t, xui16>>& to, xui16 other = 0);

  // ---- Encoder literal pool: index of `text` (0 for the empty text).
  xui16 mCut(std::string_view text);

  // ---- Rules and members.
  xui16 mRule(const char* name, xui16 size, xui16 varType, xui16 maskLen = 0, xui16 pre = 0,
              xui16 post = 0);
  // A member; mOffset is its offset within the structure the decoder fills.
  xui16 mMember(const ApGlbAstEle& e);
  // Encoder member: element `eleId` at `offset`, optional when optBit != 0
  // (its bit in the byte at optPos of the structure).
  xui16 mGenSingle(xui16 eleId, xui16 offset, xui16 pre = 0, xui16 post = 0, uint8_t optBit = 0,
                   xui16 optPos = 0);
  // Encoder choice member: alternatives {element, choice number} selected by
  // the u16 at choicePos; their values at `offset`.
  xui16 mGenChoice(xui16 offset, xui16 choicePos,
                   const std::vector<std::pair<xui16, xui16>>& alts, xui16 pre = 0,
                   xui16 post = 0);
  void mRuleMembers(xui16 ruleId, const std::vector<xui16>& genIds);
  xui16 mPdu(xui16 byteId, xui16 ruleId, bool isLCmp);

  // ---- Program.
  xui16 mStep();
  // Entry `at` as it is, whatever its kind (broken programs, set operands).
  void mRaw(xui16 at, uint8_t kind, xui16 operand);
  void mPtr(xui16 at, xui16 in, xui16 alt = 0, uint8_t mask = 0, xui16 ruleId = 0);
  void mPte(xui16 at, xui16 ptrId);
  // Element begin: class `rcc` may start it; mandatory when min != 0.
  void mElr(xui16 at, const ApGlbElr& e);
  void mEle(xui16 at, const ApGlbEle& e);
  void mSng(xui16 at, xui16 eleId, xui16 out);
  void mRca(xui16 at, xui16 rcc, xui16 min, xui16 max, xui16 out, bool isCut = false);
  void mLst(xui16 at, xui16 out, xui16 rcc = 0);  // rcc != 0: next byte must be in it
  void mSkp(xui16 at, xui16 out);
  // A set description as the operand entry at `at` (next to the set's
  // begin and end steps).
  void mBtr(xui16 at, xui32 manVal, xui16 endRcc);
  void mBte(xui16 at, xui16 eleId, xui16 bChoice, xui16 pos, xui32 val, xui16 next);
  void mCar(xui16 at, xui16 lcc, xui16 diff = 0, xui16 endId = 0, bool isCut = true);
  void mAlt(xui16 at, xui16 lcc, xui16 diff = 0);
  // The literal `text`, one literal step per byte from `at`, then `next`.
  void mLit(xui16 at, std::string_view text, xui16 next, bool isCut = true);
  // Several literals from `at` as a trie of literal steps; a literal that is
  // a prefix of another ends through a look-ahead step (and the end step of
  // its last byte when the input ends there).
  void mLits(xui16 at, const std::vector<std::pair<std::string, xui16>>& words,
             bool isCut = true);

  // The descriptor (kind 1); valid while the builder lives and is not
  // changed.
  ApGlbEntry* mEntry();

 private:
  struct Node;
  xui16 mTrie(Node& n, xui16 at, bool isCut);

  std::vector<ApGlbPDU> mPdus;
  std::vector<ApGlbAstRule> mRules;
  std::vector<ApGlbAstEle> mEles;
  std::vector<ApGlbRcc> mRccs;
  std::vector<ApGlbLcc> mLccs;
  std::vector<ApGlbByte> mBytes;
  std::vector<ApGlbAlt> mAlts;
  std::vector<ApGlbPtr> mPtrs;
  std::vector<ApGlbPte> mPtes;
  std::vector<ApGlbBtr> mBtrs;
  std::vector<ApGlbBte> mBtes;
  std::vector<ApGlbElr> mElrs;
  std::vector<ApGlbEle> mEleEnds;
  std::vector<ApGlbSng> mSngs;
  std::vector<ApGlbCar> mCars;
  std::vector<ApGlbRca> mRcas;
  std::vector<ApGlbLst> mLsts;
  std::vector<ApGlbSkp> mSkps;
  std::vector<xui16> mAllEle;
  std::vector<uint8_t> mPool;
  std::vector<ApGlbGenEle> mGenEles;
  std::vector<ApGlbGenSEle> mGenSEles;
  std::vector<ApGlbGenMEle> mGenMEles;
  ApGlbEntry mDesc{};
};

#endif  // APMAPBUILD_H
