// Table-driven decoder: stack limits, failure unwinding, set and list
// bookkeeping, value setting by kind, and the errors of broken programs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApMapCodec.h"
#include "ApMapGram.h"
#include "ApMapTbl.h"
#include "ApTestLog.h"

namespace {

constexpr xui16 kMany = 0xFFFF;

ApGlbElr sElr(xui16 rcc, xui16 min, xui16 max, xui16 in, xui16 out, xui16 end,
              uint8_t mask = 0, xui16 ele = 0, xui16 alt = 0) {
  return ApGlbElr{0, min, max, end, in, out, mask, ele, alt, rcc};
}
ApGlbEle sEle(xui16 max, xui16 in, xui16 out, uint8_t mask = 0, xui16 sng = 0) {
  return ApGlbEle{0, 0, max, 0, in, out, mask, 0, sng};
}
ApGlbAstEle sMem(const char* name, xui16 varType, xui16 offset) {
  ApGlbAstEle e{};
  e.mEleName = e.mVarName = name;
  e.mVarType = varType;
  e.mOffset = offset;
  return e;
}

struct Rec {
  uint8_t bit_mask;
  char* mV;
  char* mRest;
};

// A structure PDU whose program the test writes; `rule` is its rule.
struct Prog {
  Prog() : mRule(mB.mRule("Rec", sizeof(Rec), AP_STRUCT, 1)) {}
  ApMapBuild mB;
  xui16 mRule;
};

// Decodes `text` and returns the error number (0 on success).
xui16 sRun(ApMapCodec& c, const std::string& text) {
  void* out = nullptr;
  Boolean ok = c.mDecode(text, &out);
  EXPECT_EQ(ok == uTrue, c.mGlb->mErrNo == 0) << text;
  return c.mGlb->mErrNo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stack.

TEST(ApMapStack, TheProgramMustEndWithOnlyThePduSequenceLeft) {
  Prog p;
  xui16 top = p.mB.mStep(), inner = p.mB.mStep(), end = p.mB.mStep();
  p.mB.mPtr(top, inner);
  p.mB.mPtr(inner, end);
  p.mB.mPte(end, top);
  p.mB.mPdu(top, p.mRule, false);
  ApMapCodec c(p.mB);
  ApTestLog log(L_CRIT);
  EXPECT_EQ(sRun(c, "x"), apMapErrNo_NotClean);
  EXPECT_EQ(c.mGlb->mStkCur, 2);
  EXPECT_TRUE(log.mHas("ERROR:STACK_IS_NOT_CLEAN")) << log.mText();
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(6)inStrLen(1)UsedLen(0)[\nx]")) << log.mText();
}

TEST(ApMapStack, A256thFrameIsRefusedWithoutWritingOutsideTheStack) {
  // Every "(" enters one more sequence.
  Prog p;
  xui16 top = p.mB.mStep(), open = p.mB.mStep(), nest = p.mB.mStep();
  p.mB.mPtr(top, open);
  p.mB.mLit(open, "(", nest);
  p.mB.mPtr(nest, open);
  p.mB.mPdu(top, p.mRule, false);
  ApMapCodec c(p.mB);
  ApTestLog log(L_CRIT);
  // 254 nested sequences and the PDU's fill the stack; the input then ends
  // with frames left, which no frame takes.
  EXPECT_EQ(sRun(c, std::string(254, '(')), apMapErrNo_NoStack);
  EXPECT_EQ(log.mCount("ERROR:STACK_INC_ERROR"), 0);
  memset(c.mGlb->mLstVal, 0xA5, sizeof(c.mGlb->mLstVal));
  EXPECT_EQ(sRun(c, std::string(300, '(')), apMapErrNo_StackFull);
  EXPECT_EQ(c.mGlb->mStkCur, AP_MAP_STK_MAX);
  EXPECT_EQ(c.mGlb->mInStrUsedLen, 255);
  EXPECT_TRUE(log.mHas("ERROR:STACK_INC_ERROR"));
  for (xui16 v : c.mGlb->mLstVal) ASSERT_EQ(v, 0xA5A5);
}

TEST(ApMapStack, BrokenProgramsEndWithTheirOwnErrors) {
  struct Row {
    const char* what;
    std::function<void(Prog&, xui16 top, xui16 a, xui16 b)> make;
    xui16 errNo;
    const char* line;
  };
  const Row rows[] = {
      {"kind 11", [](Prog& p, xui16, xui16 a, xui16) { p.mB.mRaw(a, 11, 3); },
       apMapErrNo_BadStep,
       "ERROR:DecodePDU(0)Errno(4)byteId(2)choice(11)choiceId(3)inStrLen(2)UsedLen(0)[\nab]"},
      {"next step 0", [](Prog& p, xui16, xui16 a, xui16) { p.mB.mRca(a, 0, 0, 0, 0); },
       apMapErrNo_BadStep, "byteId(0)choice(0)choiceId(0)"},
      {"skip without count", [](Prog& p, xui16, xui16 a, xui16) { p.mB.mSkp(a, 0); },
       apMapErrNo_NoMem, "ERROR:mGetSkip mIsPresentSkipNum is uFalse"},
      {"skip over collected text",
       [](Prog& p, xui16, xui16 a, xui16 b) {
         ApGlbAstEle n = sMem("mN", AP_COUNT, 8);
         xui16 c = p.mB.mStep(), d = p.mB.mStep();
         p.mB.mLit(a, "a", b, false);  // collected, not stored
         p.mB.mSng(b, p.mB.mMember(n), c);
         p.mB.mLit(c, "b", d, false);
         p.mB.mSkp(d, 0);
       },
       apMapErrNo_NoMem, "ERROR:mGetSkip mSelLen is not 0"},
      {"list node in a structure PDU", [](Prog& p, xui16, xui16 a, xui16) { p.mB.mLst(a, 0); },
       apMapErrNo_NoList, "ERROR:mGetEle Structl inc"},
      {"optional set member beyond mBraOpt",
       [](Prog& p, xui16, xui16 a, xui16 b) {
         p.mB.mBte(a, p.mB.mMember(sMem("mX", AP_WORD, 0)), AP_MAP_BTE_OPTIONAL, 8, 1, b);
       },
       apMapErrNo_BadStep, "ERROR: AP_SET_OPTIONAL mX pos(8) out of range"},
      {"set inside a set",
       [](Prog& p, xui16, xui16 a, xui16 b) {
         xui16 op = b, inner = p.mB.mStep(), op2 = p.mB.mStep();
         xui16 any = p.mB.mClassBut("");
         p.mB.mElr(a, sElr(any, 1, kMany, inner, 0, 0, AP_MAP_ELR_SET));
         p.mB.mBtr(op, 0, 0);
         p.mB.mElr(inner, sElr(any, 1, kMany, 0, 0, 0, AP_MAP_ELR_SET));
         p.mB.mBtr(op2, 0, 0);
       },
       apMapErrNo_NotClean, "ERROR:BRACUR_IS_ZERO"},
      {"element end without its frame",
       [](Prog& p, xui16, xui16 a, xui16) { p.mB.mEle(a, sEle(1, 0, 0)); },
       apMapErrNo_BadFrame, "ERROR:mStkVal[1].mChoice(2)"},
  };
  for (const Row& r : rows) {
    Prog p;
    xui16 top = p.mB.mStep(), a = p.mB.mStep(), b = p.mB.mStep();
    p.mB.mPtr(top, a);
    r.make(p, top, a, b);
    p.mB.mPdu(top, p.mRule, false);
    ApMapCodec c(p.mB);
    ApTestLog log(L_CRIT);
    EXPECT_EQ(sRun(c, "ab"), r.errNo) << r.what;
    EXPECT_TRUE(log.mHas(r.line)) << r.what << "\n" << log.mText();
    EXPECT_EQ(log.mCount("ERROR:DecodePDU(0)Errno("), r.errNo == apMapErrNo_BadStep ? 2 : 1)
        << r.what;
    for (uint8_t v : c.mGlb->mBraOpt) EXPECT_EQ(v, 0) << r.what;
  }
}

// ---------------------------------------------------------------------------
// Failure unwinding of elements.

namespace {

// Rec: [element] rest ";" where the element is "x" digits, or (with an
// alternative body) two or more letters; the rest is any letters.
// With outIsMark the element's next step marks it as a set member.
std::unique_ptr<ApMapBuild> sUnwind(xui16 min, bool hasAlt, bool outIsMark) {
  auto b = std::make_unique<ApMapBuild>();
  xui16 rule = b->mRule("Rec", sizeof(Rec), AP_STRUCT, 1);
  ApGlbAstEle v = sMem("mV", AP_STRING, offsetof(Rec, mV));
  v.mEleChoice = AP_MAP_MARK_BIT;
  v.mVal = 0x80;
  xui16 eV = b->mMember(v);
  xui16 eRest = b->mMember(sMem("mRest", AP_STRING, offsetof(Rec, mRest)));
  xui16 lower = b->mClass("abcdefghijklmnopqrstuvwxyz");
  xui16 top = b->mStep(), elr = b->mStep(), x = b->mStep(), digits = b->mStep(),
        ele = b->mStep(), alt = b->mStep(), mark = b->mStep(), rest = b->mStep(),
        restSet = b->mStep(), semi = b->mStep(), end = b->mStep(), vSng = b->mStep();
  xui16 out = outIsMark ? mark : rest;
  b->mPtr(top, elr);
  b->mElr(elr, sElr(b->mClass("", true, true), min, 1, x, out, ele,
                    hasAlt ? AP_MAP_ELR_ALT : 0, eV, alt));
  b->mLit(x, "x", digits);
  b->mRca(digits, b->mClass("", false, true), 1, 9, ele);
  b->mEle(ele, sEle(1, 0, out, AP_MAP_ELE_STORE | AP_MAP_ELE_MARK | AP_MAP_ELE_SINGLE, vSng));
  b->mRca(alt, lower, 2, 9, ele);
  b->mBte(mark, eV, AP_MAP_BTE_OPTIONAL, 0, 0x80, rest);
  b->mRca(rest, lower, 0, 9, restSet);
  b->mSng(restSet, eRest, semi);
  b->mLit(semi, ";", end);
  b->mPte(end, top);
  b->mSng(vSng, eV, 0);
  b->mPdu(top, rule, true);
  return b;
}

}  // namespace

TEST(ApMapUnwind, ElementFailureTakesTheAlternativeSkipsOrGoesDown) {
  struct Row {
    xui16 min;
    bool hasAlt;
    bool outIsMark;
    const char* text;
    xui16 errNo;
    const char* v;  // null: absent
    const char* rest;
  };
  const Row rows[] = {
      {0, false, false, "x12;", 0, "12", ""},
      // The first body fails: the alternative body is taken.
      {0, true, false, "ab;", 0, "ab", ""},
      // No alternative: an optional element is skipped, a mandatory one
      // fails its sequence.
      {0, false, false, "ab;", 0, nullptr, "ab"},
      {1, false, false, "ab;", apMapErrNo_NoStack, nullptr, nullptr},
      // An absent member never reaches the step that marks it as seen.
      {0, false, true, "ab;", apMapErrNo_NoStack, nullptr, nullptr},
      {0, false, true, "x1;", 0, "1", ""},
      // The alternative body fails too: the same choice, once taken.
      {0, true, false, "a;", 0, nullptr, "a"},
      {1, true, false, "a;", apMapErrNo_NoStack, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    auto b = sUnwind(r.min, r.hasAlt, r.outIsMark);
    ApMapCodec c(*b);
    ApTestLog quiet(0);
    void* out = nullptr;
    c.mDecode(r.text, &out);
    std::string what = std::string(r.text) + " min " + std::to_string(r.min) +
                       (r.hasAlt ? " alt" : "") + (r.outIsMark ? " mark" : "");
    ASSERT_EQ(c.mGlb->mErrNo, r.errNo) << what;
    if (r.errNo != 0) continue;
    const Rec* rec = static_cast<Rec*>(out);
    EXPECT_EQ((rec->bit_mask & 0x80) != 0, r.v != nullptr) << what;
    if (r.v != nullptr) {
      EXPECT_STREQ(rec->mV, r.v) << what;
    }
    EXPECT_STREQ(rec->mRest, r.rest) << what;
  }
}

TEST(ApMapUnwind, AFailedSetMemberEndsTheSetThreeFramesBelow) {
  // set = 1*( ( member-a | member-b ) | anything ";" ), then the rest. The
  // members sit three frames above the set (set, body, group, member). When
  // member-a's sequence fails for good it marks the set as ended; the
  // catch-all alternative of the body then takes one non-member and the set
  // is left there. (Member-b carries no set-member flag, so only the frame
  // three above the set can end it.)
  struct SetRec {
    uint8_t bit_mask;
    char* mV;
    char* mRest;
  };
  ApMapBuild b;
  xui16 rule = b.mRule("SetRec", sizeof(SetRec), AP_STRUCT, 1);
  xui16 eA = b.mMember(sMem("mA", AP_WORD, 0));
  xui16 eB = b.mMember(sMem("mB", AP_WORD, 0));
  xui16 eRest = b.mMember(sMem("mRest", AP_STRING, offsetof(SetRec, mRest)));
  xui16 rest = b.mClass("abcdefghijklmnopqrstuvwxyz;.");
  xui16 top = b.mStep(), set = b.mStep(), op = b.mStep(), body = b.mStep(), grp = b.mStep(),
        pA = b.mStep(), litA = b.mStep(), markA = b.mStep(), endA = b.mStep(),
        pB = b.mStep(), litB = b.mStep(), markB = b.mStep(), endB = b.mStep(),
        other = b.mStep(), otherSemi = b.mStep(), bodyEnd = b.mStep(), endOp = b.mStep(),
        setEnd = b.mStep(), restRun = b.mStep(), restSet = b.mStep(), end = b.mStep();
  b.mPtr(top, set);
  b.mElr(set, sElr(b.mClass("", true), 1, kMany, body, restRun, setEnd, AP_MAP_ELR_SET));
  b.mBtr(op, 0, b.mClass("."));
  b.mPtr(body, grp, other, AP_MAP_PTR_ALT);
  b.mPtr(grp, pA);
  b.mPtr(pA, litA, pB, AP_MAP_PTR_ALT | AP_MAP_PTR_SETMEM);
  b.mLit(litA, "a;", markA);
  b.mBte(markA, eA, AP_MAP_BTE_OPTIONAL, 0, 0x80, endA);
  b.mPte(endA, pA);
  b.mPtr(pB, litB);
  b.mLit(litB, "b;", markB);
  b.mBte(markB, eB, AP_MAP_BTE_OPTIONAL, 0, 0x40, endB);
  b.mPte(endB, pB);
  b.mRca(other, b.mClass("", true), 1, 9, otherSemi, true);
  b.mLit(otherSemi, ";", bodyEnd);
  b.mPte(bodyEnd, body);
  b.mBtr(endOp, 0, b.mClass("."));
  b.mEle(setEnd, sEle(kMany, body, restRun, AP_MAP_ELE_SETEND));
  b.mRca(restRun, rest, 0, 64, restSet);
  b.mSng(restSet, eRest, end);
  b.mPte(end, top);
  b.mPdu(top, rule, true);
  ApMapCodec c(b);
  auto* r = static_cast<SetRec*>(c.mMust("a;zz;b;"));
  EXPECT_STREQ(r->mRest, "b;");
  EXPECT_EQ(c.mGlb->mBraOpt[0], 0x80);
  // Members only: the set runs to its end class.
  r = static_cast<SetRec*>(c.mMust("b;a;."));
  EXPECT_STREQ(r->mRest, ".");
  EXPECT_EQ(c.mGlb->mBraOpt[0], 0xC0);
}

// ---------------------------------------------------------------------------
// Lists.

namespace {

struct Inner_ {
  Inner_* next;
  char mX;
};
struct Outer_ {
  Outer_* next;
  Inner_* mInner;
};

// A list PDU "x" *("," "x") whose every node holds a list of its own with one
// node: one list cell per node, plus the PDU's.
std::unique_ptr<ApMapBuild> sNested() {
  auto b = std::make_unique<ApMapBuild>();
  xui16 outerRule = b->mRule("Outer", sizeof(Outer_), AP_STRUCTL);
  xui16 innerRule = b->mRule("Inner", sizeof(Inner_), AP_STRUCTL);
  ApGlbAstEle inner = sMem("mInner", AP_STRUCTL, offsetof(Outer_, mInner));
  inner.mRefId = innerRule;
  xui16 eInner = b->mMember(inner);
  xui16 eX = b->mMember(sMem("mX", AP_CHAR, offsetof(Inner_, mX)));
  xui16 inForm = b->mGenSingle(eInner, offsetof(Outer_, mInner));
  b->mRuleMembers(outerRule,
                  {inForm, b->mGenSingle(eInner, offsetof(Outer_, mInner), b->mCut(","))});
  b->mRuleMembers(innerRule, {b->mGenSingle(eX, offsetof(Inner_, mX))});
  xui16 x = b->mClass("x");
  xui16 top = b->mStep(), items = b->mStep(), node = b->mStep(), innerElr = b->mStep(),
        seq = b->mStep(), innerNode = b->mStep(), ch = b->mStep(), chSet = b->mStep(),
        seqEnd = b->mStep(), innerEle = b->mStep(), itemsEle = b->mStep(),
        comma = b->mStep(), end = b->mStep();
  b->mPtr(top, items, 0, 0, outerRule);
  b->mElr(items, sElr(x, 1, kMany, node, end, itemsEle));
  b->mLst(node, innerElr);
  b->mElr(innerElr, sElr(x, 1, 1, seq, itemsEle, innerEle, AP_MAP_ELR_STRUCT, eInner));
  b->mPtr(seq, innerNode);
  b->mLst(innerNode, ch);
  b->mRca(ch, x, 1, 1, chSet);
  b->mSng(chSet, eX, seqEnd);
  b->mPte(seqEnd, seq);
  b->mEle(innerEle, sEle(1, 0, itemsEle, AP_MAP_ELE_SINGLE));
  b->mEle(itemsEle, sEle(kMany, comma, end));
  b->mLit(comma, ",", node);
  b->mPte(end, top);
  b->mPdu(top, outerRule, true);
  return b;
}

std::string sXs(int n) {
  std::string s = "x";
  for (int i = 1; i < n; ++i) s += ",x";
  return s;
}

}  // namespace

TEST(ApMapList, ListsInsideListNodesAreLinkedPrintedAndDumped) {
  auto b = sNested();
  ApMapCodec c(*b);
  void* msg = c.mMust("x,x");
  int n = 0;
  for (Outer_* o = *static_cast<Outer_**>(msg); o != nullptr; o = o->next, ++n) {
    ASSERT_NE(o->mInner, nullptr);
    EXPECT_EQ(o->mInner->mX, 'x');
    EXPECT_EQ(o->mInner->next, nullptr);
  }
  EXPECT_EQ(n, 2);
  EXPECT_EQ(c.mGlb->mLstNth, 3);
  EXPECT_EQ(c.mEncode(msg), "x,x");
  EXPECT_EQ(c.mDump(msg),
            "pointer Outer ::=\n{\n  mInner  {\n    mX x\n  }\n  mInner  {\n    mX x\n  }\n}\n");
}

TEST(ApMapList, A129thListCellFailsWith14AndNothingIsWrittenPastTheTable) {
  auto b = sNested();
  ApMapCodec c(*b);
  // The PDU's cell and 127 nodes' cells fill the 128 cells.
  c.mMust(sXs(127));
  EXPECT_EQ(c.mGlb->mLstNth, AP_MAP_LST_MAX);
  ApTestLog log(L_CRIT);
  // mSelStr follows the table; this grammar collects one byte at a time.
  memset(c.mGlb->mSelStr, 0xEE, 64);
  EXPECT_EQ(sRun(c, sXs(200)), apMapErrNo_NoList);
  EXPECT_EQ(c.mGlb->mLstNth, AP_MAP_LST_MAX);
  EXPECT_TRUE(log.mHas("ERROR:mGetEle Structl table full(128) offset(")) << log.mText();
  for (int i = 1; i < 64; ++i) ASSERT_EQ(c.mGlb->mSelStr[i], 0xEE) << i;
}

TEST(ApMapList, AnArenaThatRefusesANodeFailsWith20) {
  ApMapGram g = apMapGramList();
  ApMapCodec c(*g.mBuild, 4096, 0);  // no pointer slots
  ApTestLog log(L_CRIT);
  EXPECT_EQ(sRun(c, "ab"), apMapErrNo_NoMem);
  std::string line = "ERROR:size(" + std::to_string(sizeof(MapItem_)) + ")offset(0) Invalid NumOfPtr(0/0)";
  EXPECT_TRUE(log.mHas(line)) << log.mText();
}

TEST(ApMapDecode, AnArenaTooSmallForThePduLeavesDecMsgUntouched) {
  ApMapGram g = apMapGramNums();
  ApMapCodec c(*g.mBuild, 48, 0);  // an 8-byte data area
  ApTestLog log(L_CRIT);
  void* out = reinterpret_cast<void*>(0x5a5a);
  EXPECT_EQ(c.mDecode("1.2", &out), uFalse);
  EXPECT_EQ(c.mGlb->mErrNo, apErrNo_PduNoMem);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x5a5a));
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(60)inStrLen(3)UsedLen(0)[\n1.2]")) << log.mText();
}

// ---------------------------------------------------------------------------
// Exact-size inputs that end where a step tests the next byte: an element's
// start class (kind 4), a set's end class (kind 5) and a list node's class
// (kind 9) see no byte there and match nothing.

TEST(ApMapDecode, ClassTestsAtTheEndOfTheInputMatchNothing) {
  struct Row {
    const char* gram;
    const char* text;
    xui16 errNo;
    xui16 used;
  };
  const Row rows[] = {
      {"Nums", "1.2", 0, 3},                        // kind 4: patch and ratio absent
      {"Nums", "1.2-", apErrNo_NotWhole, 3},        // kind 4 matched, its body did not
      {"Set", "a=1;", 0, 4},                        // kind 5: end class tested at the end
      {"Set", "b=x;", 0, 4},                        // ... and left through the ended set
      {"List", "ab,", apErrNo_NotWhole, 2},         // kind 9
      {"Enum", "x:blue", 0, 6},                     // literal end before a look-ahead
      {"Oct", "3:ab", 0, 4},                        // counted skip past the end
  };
  for (const Row& r : rows) {
    ApMapGram g = apMapGramByName(r.gram);
    ApMapCodec c(*g.mBuild);
    ApTestLog quiet(0);
    EXPECT_EQ(sRun(c, r.text), r.errNo) << r.gram << " " << r.text;
    EXPECT_EQ(c.mGlb->mInStrUsedLen, r.used) << r.gram << " " << r.text;
  }
}

// ---------------------------------------------------------------------------
// Value setting by kind (one member "mV" at offset 8 takes the whole input).

TEST(ApMapValues, EachKindStoresItsValueOrFailsWithItsNumber) {
  struct Row {
    xui16 kind;
    xui16 typeNum;
    std::string text;
    xui16 errNo;
    const char* line;
    std::string enc;  // when it decodes
  };
  const Row rows[] = {
      {AP_UINT, 0, "0042", 0, nullptr, "<42>"},
      {AP_USHORT, 0, "65535", 0, nullptr, "<65535>"},
      {AP_STRING, 0, "a b", 0, nullptr, "<a b>"},
      {AP_ESCSTRING, 0, "a%41b%2", 0, nullptr, "<aAb%2>"},
      {AP_CHARNUM, 4, "abc", 0, nullptr, "<abc>"},
      {AP_CHARNUM, 4, "abcd", apMapErrNo_CharNum, "ERROR:AP_CHARNUM_Has_LargeData", ""},
      {AP_CHAR, 0, "q", 0, nullptr, "<q>"},
      {AP_UCHAR, 0, "\xff", 0, nullptr, "<\xff>"},
      {AP_CHAR, 0, "qq", apMapErrNo_Value, "ERROR:AP_CHAR_UCHAR_Has_NOTDataOne", ""},
      {AP_OCTETNUM, 4, std::string("a\0b", 3), 0, nullptr, std::string("<a\0b>", 5)},
      {AP_OCTETNUM, 4, "abcde", apMapErrNo_OctetNum,
       "ERROR:AP_OCTETNUM_Has_LargeData mAstEleArray[1].mTypeNum(4) mSelLen(5)", ""},
      {AP_OCTETS, 0, std::string("\0\1", 2), 0, nullptr, std::string("<\0\1>", 4)},
      {AP_FLOAT, 0, "0.25", 0, nullptr, "<0.25>"},
      {AP_FLOAT, 0, "1e39", apMapErrNo_Value, "ERROR:AP_FLOAT value too large(1e39)", ""},
      {AP_WORDCHAR, 0, "w", 0, nullptr, "<WORD>"},
      {AP_WORD, 0, "w", 0, nullptr, "<WORD>"},
      {AP_COUNT, 0, "3000000000", 0, nullptr, "<3000000000>"},
      {AP_STRUCT, 0, "s", apMapErrNo_Value, "ERROR:AP_STRUCT astEleId(1)offset(8)", ""},
      {AP_STRUCTL, 0, "s", apMapErrNo_Value, "ERROR:AP_STRUCTL astEleId(1)offset(8)", ""},
      {AP_ENUM, 0, "e", apMapErrNo_NoSetter, "ERROR:VarType(11) must be implemented", ""},
      {AP_NOTHING, 0, "n", apMapErrNo_NoSetter, "ERROR:VarType(19) must be implemented", ""},
      {20, 0, "n", apMapErrNo_NoSetter, "ERROR:VarType(20) must be implemented", ""},
  };
  for (const Row& r : rows) {
    ApMapOneSpec spec;
    spec.mVarType = r.kind;
    spec.mTypeNum = r.typeNum;
    auto b = apMapGramOne(spec);
    ApMapCodec c(*b);
    ApTestLog log(L_CRIT);
    void* out = nullptr;
    Boolean ok = c.mDecode(r.text, &out);
    std::string what = "kind " + std::to_string(r.kind) + " [" + r.text + "]";
    EXPECT_EQ(c.mGlb->mErrNo, r.errNo) << what;
    if (r.line != nullptr) {
      EXPECT_TRUE(log.mHas(r.line)) << what << "\n" << log.mText();
    }
    if (ok != uTrue) continue;
    EXPECT_EQ(static_cast<uint8_t*>(out)[0], 0x80) << what;  // the presence bit
    EXPECT_EQ(c.mEncode(out), r.enc) << what;
    EXPECT_EQ(c.mGlb->mSelLen, 0) << what;
  }
}

TEST(ApMapValues, ACountBecomesThePendingSkip) {
  ApMapOneSpec spec;
  spec.mVarType = AP_COUNT;
  auto b = apMapGramOne(spec);
  ApMapCodec c(*b);
  c.mMust("17");
  EXPECT_TRUE(c.mGlb->mIsPresentSkipNum);
  EXPECT_EQ(c.mGlb->mSkipNum, 17u);
}

TEST(ApMapValues, CollectingMoreThan65000BytesFailsWith35) {
  ApMapOneSpec spec;
  spec.mVarType = AP_STRING;
  auto b = apMapGramOne(spec);
  ApMapCodec c(*b, 1u << 18, 16);
  auto* rec = static_cast<uint8_t*>(c.mMust(std::string(65000, 'z')));
  char* text = nullptr;
  memcpy(&text, rec + AP_MAP_ONE_OFFSET, sizeof(text));
  EXPECT_EQ(strlen(text), 65000u);
  ApTestLog log(L_CRIT);
  EXPECT_EQ(sRun(c, std::string(65001, 'z')), apMapErrNo_SelFull);
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(35)inStrLen(65001)UsedLen(0)")) << log.mText();
}

TEST(ApMapTexts, StepsAndErrorNumbersHaveNames) {
  EXPECT_STREQ(STR_ApMapStep(apMapStep_Bte), "apMapStep_Bte");
  EXPECT_STREQ(STR_ApMapStep(11), "unknown[11]");
  EXPECT_STREQ(STR_ApMapErrNo(apMapErrNo_EnumValue), "apMapErrNo_EnumValue");
  // Numbers the generated-code path shares keep their names there.
  EXPECT_STREQ(STR_ApMapErrNo(apErrNo_NotWhole), "apErrNo_NotWhole");
  EXPECT_STREQ(STR_ApMapErrNo(99), "unknown[99]");
}
