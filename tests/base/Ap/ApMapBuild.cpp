/*
 * Builds the flat tables of a kind 1 grammar descriptor. Each add method appends a row to its
 * vector and returns that row's index as its id. Program steps are reserved with mStep and later
 * overwritten with a step kind and the id of a newly appended operand row. Literals are first
 * gathered into a byte trie, which mTrie turns into literal steps, adding look-ahead steps where
 * one literal is a prefix of another. mEntry then points a descriptor at every vector's data, so
 * it must be called after the last append, because any append may reallocate a vector.
 */
#include "ApMapBuild.h"

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "ApGen.h"

struct ApMapBuild::Node {
  xui16 mEnd = 0;  // step after a literal that ends here (0: none ends here)
  // A std::map keeps the children in ascending byte order, which fixes the order in which mTrie
  // appends rows.
  std::map<uint8_t, std::unique_ptr<Node>> mKids;
};

namespace {

template <typename T>
xui16 sAdd(std::vector<T>& v, const T& row) {
  v.push_back(row);
  return static_cast<xui16>(v.size() - 1);
}

}  // namespace

// Each table starts with one value-initialized row, so real ids start at 1 and 0 means none. mPdus
// is the exception: it starts empty, so the first PDU added is PDU 0.
ApMapBuild::ApMapBuild()
    : mPdus(), mRules(1), mEles(1), mRccs(1), mLccs(1), mBytes(1), mAlts(1), mPtrs(1), mPtes(1),
      mBtrs(1), mBtes(1), mElrs(1), mEleEnds(1), mSngs(1), mCars(1), mRcas(1), mLsts(1),
      mSkps(1), mAllEle(1, 0), mPool(1, 0), mGenEles(1), mGenSEles(1), mGenMEles(1) {}

xui16 ApMapBuild::mClass(std::string_view members, bool isAlpha, bool isDigit) {
  ApGenCls cls = apGenClsMake(members, isAlpha, isDigit);
  ApGlbRcc c{};
  memcpy(c.mByte, cls.m, sizeof(c.mByte));
  return sAdd(mRccs, c);
}

xui16 ApMapBuild::mClassBut(std::string_view excluded) {
  ApGlbRcc c{};
  // mClassBut("") therefore gives the class of every byte.
  for (int i = 0; i < 256; ++i) c.mByte[i] = 1;
  for (char ch : excluded) c.mByte[static_cast<uint8_t>(ch)] = 0;
  return sAdd(mRccs, c);
}

xui16 ApMapBuild::mLcc(const std::vector<std::pair<uint8_t, xui16>>& to, xui16 other) {
  ApGlbLcc l{};
  // Filling with `other` first lets the pairs override it. When a byte appears twice in `to`, the
  // last pair wins.
  for (int i = 0; i < 256; ++i) l.mCdr[i] = other;
  for (const auto& t : to) l.mCdr[t.first] = t.second;
  return sAdd(mLccs, l);
}

xui16 ApMapBuild::mCut(std::string_view text) {
  // The empty text is not stored; it is always id 0.
  if (text.empty()) return 0;
  if (text.size() > 255) throw std::invalid_argument("literal longer than 255 bytes");
  xui16 at = static_cast<xui16>(mPool.size());
  // Each entry is a length byte followed by the text, hence the 255 limit. For example, mCut(",")
  // on a fresh builder stores 1 and ',' at indexes 1 and 2, and returns 1.
  mPool.push_back(static_cast<uint8_t>(text.size()));
  for (char ch : text) mPool.push_back(static_cast<uint8_t>(ch));
  return at;
}

xui16 ApMapBuild::mRule(const char* name, xui16 size, xui16 varType, xui16 maskLen, xui16 pre,
                        xui16 post) {
  return sAdd(mRules, ApGlbAstRule{name, size, varType, maskLen, 0, pre, post});
}

xui16 ApMapBuild::mMember(const ApGlbAstEle& e) { return sAdd(mEles, e); }

xui16 ApMapBuild::mGenSingle(xui16 eleId, xui16 offset, xui16 pre, xui16 post, uint8_t optBit,
                             xui16 optPos) {
  // The optional flag is 1 exactly when optBit is non-zero.
  xui16 s = sAdd(mGenSEles, ApGlbGenSEle{0, eleId, static_cast<uint8_t>(optBit != 0 ? 1 : 0),
                                         optBit, optPos});
  return sAdd(mGenEles, ApGlbGenEle{0, 0, offset, pre, post, 1, s});
}

xui16 ApMapBuild::mGenChoice(xui16 offset, xui16 choicePos,
                             const std::vector<std::pair<xui16, xui16>>& alts, xui16 pre,
                             xui16 post) {
  // The alternatives are stored in mAllEle as a count followed by one id per alternative. With two
  // alternatives on a fresh builder, mAllEle becomes {0, 2, m1, m2} and the list id is 1.
  xui16 list = static_cast<xui16>(mAllEle.size());
  mAllEle.push_back(static_cast<xui16>(alts.size()));
  for (const auto& a : alts) {
    mAllEle.push_back(sAdd(mGenMEles, ApGlbGenMEle{0, a.first, choicePos, a.second}));
  }
  return sAdd(mGenEles, ApGlbGenEle{0, 0, offset, pre, post, 2, list});
}

void ApMapBuild::mRuleMembers(xui16 ruleId, const std::vector<xui16>& genIds) {
  // at() throws std::out_of_range for an unknown rule id. The member list uses the same
  // count-prefixed layout as mGenChoice.
  mRules.at(ruleId).mEleId = static_cast<xui16>(mAllEle.size());
  mAllEle.push_back(static_cast<xui16>(genIds.size()));
  for (xui16 id : genIds) mAllEle.push_back(id);
}

xui16 ApMapBuild::mPdu(xui16 byteId, xui16 ruleId, bool isLCmp) {
  return sAdd(mPdus, ApGlbPDU{byteId, ruleId, static_cast<xui16>(isLCmp ? 1 : 0)});
}

// A zeroed placeholder, so that a step can be named before it is defined. A step left unset stays
// kind 0.
xui16 ApMapBuild::mStep() { return sAdd(mBytes, ApGlbByte{0, 0}); }

void ApMapBuild::mRaw(xui16 at, uint8_t kind, xui16 operand) {
  // at() throws for an id that mStep never reserved.
  mBytes.at(at) = ApGlbByte{kind, operand};
}

void ApMapBuild::mPtr(xui16 at, xui16 in, xui16 alt, uint8_t mask, xui16 ruleId) {
  mRaw(at, apMapStep_Ptr, sAdd(mPtrs, ApGlbPtr{ruleId, in, mask, alt}));
}

void ApMapBuild::mPte(xui16 at, xui16 ptrId) {
  mRaw(at, apMapStep_Pte, sAdd(mPtes, ApGlbPte{0, ptrId}));
}

void ApMapBuild::mElr(xui16 at, const ApGlbElr& e) { mRaw(at, apMapStep_Elr, sAdd(mElrs, e)); }

void ApMapBuild::mEle(xui16 at, const ApGlbEle& e) { mRaw(at, apMapStep_Ele, sAdd(mEleEnds, e)); }

void ApMapBuild::mSng(xui16 at, xui16 eleId, xui16 out) {
  mRaw(at, apMapStep_Sng, sAdd(mSngs, ApGlbSng{0, 0, eleId, out}));
}

void ApMapBuild::mRca(xui16 at, xui16 rcc, xui16 min, xui16 max, xui16 out, bool isCut) {
  mRaw(at, apMapStep_Rca,
       sAdd(mRcas, ApGlbRca{static_cast<uint8_t>(isCut ? 1 : 0), 0, min, max, out, rcc}));
}

void ApMapBuild::mLst(xui16 at, xui16 out, xui16 rcc) {
  uint8_t mask = rcc != 0 ? AP_MAP_LST_CLASS : 0;
  mRaw(at, apMapStep_Lst, sAdd(mLsts, ApGlbLst{out, mask, rcc}));
}

void ApMapBuild::mSkp(xui16 at, xui16 out) {
  mRaw(at, apMapStep_Skp, sAdd(mSkps, ApGlbSkp{0, 0, out}));
}

void ApMapBuild::mBtr(xui16 at, xui32 manVal, xui16 endRcc) {
  // The operand entry is never run; its kind is left invalid on purpose.
  mRaw(at, 11, sAdd(mBtrs, ApGlbBtr{0, 0, 0, manVal, 0, endRcc}));
}

void ApMapBuild::mBte(xui16 at, xui16 eleId, xui16 bChoice, xui16 pos, xui32 val, xui16 next) {
  mRaw(at, apMapStep_Bte, sAdd(mBtes, ApGlbBte{0, eleId, next, bChoice, pos, val}));
}

void ApMapBuild::mCar(xui16 at, xui16 lcc, xui16 diff, xui16 endId, bool isCut) {
  mRaw(at, apMapStep_Car,
       sAdd(mCars, ApGlbCar{static_cast<xui16>(isCut ? 1 : 0), endId, lcc, diff}));
}

void ApMapBuild::mAlt(xui16 at, xui16 lcc, xui16 diff) {
  mRaw(at, apMapStep_Alt, sAdd(mAlts, ApGlbAlt{lcc, diff}));
}

void ApMapBuild::mLit(xui16 at, std::string_view text, xui16 next, bool isCut) {
  mLits(at, {{std::string(text), next}}, isCut);
}

// Builds the steps of trie node n from byte id `at`: a literal step over its
// children, preceded by a look-ahead step when a literal also ends here.
// Returns the step the parent's transition goes to.
xui16 ApMapBuild::mTrie(Node& n, xui16 at, bool isCut) {
  // A leaf gets no step of its own: the parent's transition goes straight to the literal's next
  // step.
  if (n.mKids.empty()) return n.mEnd;
  xui16 car = at;
  xui16 entry = at;
  // For words {"a",A} and {"ab",B} at step s: node 'a' gets step t, which is an alt step whose
  // table sends 'b' to a new literal step u and any other byte to A. Step u sends 'b' to B. Step s
  // sends 'a' to t with end id A.
  if (n.mEnd != 0) {
    car = mStep();
    std::vector<std::pair<uint8_t, xui16>> to;
    for (auto& k : n.mKids) to.emplace_back(k.first, car);
    mAlt(at, mLcc(to, n.mEnd));
  }
  std::vector<std::pair<uint8_t, xui16>> to;
  xui16 endId = 0;
  for (auto& k : n.mKids) {
    Node& kid = *k.second;
    // Only a child with children of its own needs a step; for a leaf, mTrie returns its mEnd.
    xui16 kidAt = kid.mKids.empty() ? 0 : mStep();
    xui16 step = mTrie(kid, kidAt, isCut);
    to.emplace_back(k.first, step);
    // A child that ends a literal and also continues puts its end id on this literal step, so the
    // literal can end when the input stops there. A step holds only one such id.
    if (!kid.mKids.empty() && kid.mEnd != 0) {
      if (endId != 0 && endId != kid.mEnd) {
        throw std::invalid_argument("two prefix literals behind one literal step");
      }
      endId = kid.mEnd;
    }
  }
  mCar(car, mLcc(to), 0, endId, isCut);
  return entry;
}

void ApMapBuild::mLits(xui16 at, const std::vector<std::pair<std::string, xui16>>& words,
                       bool isCut) {
  Node root;
  for (const auto& w : words) {
    if (w.first.empty()) throw std::invalid_argument("empty literal");
    Node* n = &root;
    for (char ch : w.first) {
      auto& kid = n->mKids[static_cast<uint8_t>(ch)];
      if (!kid) kid = std::make_unique<Node>();
      n = kid.get();
    }
    // A repeated literal keeps the last next step given.
    n->mEnd = w.second;
  }
  // The root never ends a literal, because empty literals are rejected above, so the root never
  // gets a look-ahead step.
  mTrie(root, at, isCut);
}

ApGlbEntry* ApMapBuild::mEntry() {
  // The descriptor is rebuilt on each call, so its pointers follow the vectors' current storage.
  mDesc = ApGlbEntry{};
  mDesc.mGlbKind = AP_GLB_KIND_MAP;
  mDesc.mPDUArray = mPdus.data();
  mDesc.mAstRuleArray = mRules.data();
  mDesc.mAstEleArray = mEles.data();
  mDesc.mRccArray = mRccs.data();
  mDesc.mLccArray = mLccs.data();
  mDesc.mByteArray = mBytes.data();
  mDesc.mAltArray = mAlts.data();
  mDesc.mPtrArray = mPtrs.data();
  mDesc.mPteArray = mPtes.data();
  mDesc.mBtrArray = mBtrs.data();
  mDesc.mBteArray = mBtes.data();
  mDesc.mElrArray = mElrs.data();
  mDesc.mEleArray = mEleEnds.data();
  mDesc.mSngArray = mSngs.data();
  mDesc.mCarArray = mCars.data();
  mDesc.mRcaArray = mRcas.data();
  mDesc.mLstArray = mLsts.data();
  mDesc.mSkpArray = mSkps.data();
  mDesc.mGenAllEleArray = mAllEle.data();
  mDesc.mGenAllCutStrArray = mPool.data();
  mDesc.mGenEleArray = mGenEles.data();
  mDesc.mGenSEleArray = mGenSEles.data();
  mDesc.mGenMEleArray = mGenMEles.data();
  // This is the real PDU count, because mPdus has no unused row 0.
  mDesc.mPDUNum = static_cast<xui32>(mPdus.size());
  return &mDesc;
}
