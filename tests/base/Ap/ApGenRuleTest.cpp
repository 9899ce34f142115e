// Rule shapes and lexical units of the generated grammars: failed trials
// that leave nothing behind (not even arena records that a re-base would
// follow), ordered choices, counted repetitions, tail-appended lists, fixed
// words, writers of choices and lists, the white-space and line units, the
// quoted string and the room rule of numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ApGen.h"
#include "ApGenLex.h"
#include "ApGenRule.h"
#include "ApGlb.h"
#include "GenSList.h"

namespace {

struct Node {
  Node* next;
  char* value;
};
struct Rec {
  Node* mList;
  xui16 choice;
  union {
    char* mText;  // choice 1
    xui32 mNum;   // choice 2
  } u;
  char* mName;
};

// A context set up as the runtime does for a decode of `text` into an arena
// with `slots` pointer slots; the PDU record is a Rec.
class Trial {
 public:
  explicit Trial(const std::string& text, xui32 slots = 32, xui32 size = 4096)
      : mText(text), mArena(size), mGlb(new ApGlb()) {
    EXPECT_TRUE(genSlistInit(mArena.data(), size, slots));
    ApGlb* g = mGlb.get();
    g->mSList = mArena.data();
    g->mInPtr = reinterpret_cast<uint8_t*>(mText.data());
    g->mEndPtr = g->mInPtr + mText.size();
    g->mPDUDataOffset = genSlistGetOffset(mArena.data());
    g->mPDUOffset = static_cast<xui16>(g->mPDUDataOffset);
    g->mDecMsg = g->mPDUAddr = static_cast<uint8_t*>(genSlistNextPtr(mArena.data(), sizeof(Rec)));
    memset(g->mDecMsg, 0, sizeof(Rec));
    g->mErrNo = 1;
    g->mErrPtr = g->mErrMsg;
  }
  ApGlb* g() { return mGlb.get(); }
  Rec* rec() { return reinterpret_cast<Rec*>(mGlb->mDecMsg); }
  size_t used() const { return mGlb->mInPtr - reinterpret_cast<const uint8_t*>(mText.data()); }
  // The cursor back at the start of the text, for loops of many small
  // trials on one input: a fresh Trial zeroes a 72 KB record, and its
  // allocation and release cost far more than the trial itself.
  void rewind() { mGlb->mInPtr = reinterpret_cast<uint8_t*>(mText.data()); }
  GenSlistPrim prim() const {
    GenSlistPrim h;
    memcpy(&h, mArena.data(), sizeof(h));
    return h;
  }
  // The record after copying the arena, re-basing the copy and poisoning
  // the original.
  Rec* rebased() {
    GenSlistPrim h = prim();
    xui32 used = genSlistGetUsedSize(mArena.data());
    mCopy.assign(mArena.size(), 0);
    memcpy(mCopy.data(), mArena.data(), used);
    memset(mArena.data() + h.mSlistOffset, 0x5A, mArena.size() - h.mSlistOffset);
    EXPECT_NE(genSlistModifyOffset(mCopy.data(), static_cast<xui32>(mCopy.size()), uTrue), nullptr);
    return static_cast<Rec*>(genSlistGetDataPtr(mCopy.data(), 0));
  }

 private:
  std::string mText;
  std::vector<char> mArena;
  std::vector<char> mCopy;
  std::unique_ptr<ApGlb> mGlb;
};

const ApGenCls kAlpha = apGenClsMake("", true, false);

// One element: a run of letters copied into *cell.
xui16 sWord(ApGlb* g, char** cell) {
  const uint8_t* s = g->mInPtr;
  xui32 n = apGenRun(g, kAlpha.m);
  if (n == 0) return 1;
  return apGenCopyText(g, cell, s, n);
}

std::vector<std::string> sList(const Node* n) {
  std::vector<std::string> v;
  for (; n != nullptr; n = n->next) v.push_back(n->value);
  return v;
}

// A list whose last trial took a node and failed: the `next` of the last
// node stays null, and after a copy it is still null.
TEST(ApGenTrial, ListEndStaysNullAfterACopy) {
  Trial t("ab,cd,9");
  ApGlb* g = t.g();
  Node** tail = &t.rec()->mList;
  auto elem = [g](char** c) { return sWord(g, c); };
  ASSERT_EQ(apGenListAdd(g, tail, elem), 0);
  EXPECT_EQ(apGenRepeatAll(g, [&] {
              return apGenListAddAfter(g, tail, [g] { return apGenChar(g, ','); }, elem);
            }),
            1u);
  EXPECT_EQ(t.used(), 5u);
  // Nodes and texts of three trials: 2 + 2 + 1 records (the last node only).
  EXPECT_EQ(t.prim().mNumOfUsedPtr, 5u);
  Rec* c = t.rebased();
  EXPECT_EQ(sList(c->mList), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(c->mList->next->next, nullptr);
}

// An alternative that stored a text into a union member and failed leaves
// no record on the cell that the matching alternative uses for a number.
TEST(ApGenTrial, FailedAlternativeLeavesNoRecordInTheUnion) {
  Trial t("abc9");
  ApGlb* g = t.g();
  Rec* r = t.rec();
  xui16 rc = apGenChoice(
      g, &r->choice,
      [&]() -> xui16 { return sWord(g, &r->u.mText) != 0 || apGenChar(g, '!') != 0; },
      [&]() -> xui16 {
        r->u.mNum = 0x12345678;
        apGenRun(g, kAlpha.m);
        return apGenChar(g, '9');
      });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(r->choice, 2);
  EXPECT_EQ(t.used(), 4u);
  EXPECT_EQ(t.prim().mNumOfUsedPtr, 1u);  // the slot stays taken
  EXPECT_EQ(t.rebased()->u.mNum, 0x12345678u);
}

// A member recorded again for a newer value: the older record moves to the
// older block, so a re-base moves the cell once.
TEST(ApGenTrial, RecordMoveLeavesOneRecordPerCell) {
  Trial t("old new");
  ApGlb* g = t.g();
  Rec* r = t.rec();
  ASSERT_EQ(sWord(g, &r->mName), 0);
  char* older = r->mName;
  ++g->mInPtr;
  ASSERT_EQ(sWord(g, &r->mName), 0);
  EXPECT_EQ(apGenRecordMove(g, &r->mName, older), uTrue);
  EXPECT_STREQ(t.rebased()->mName, "new");
  Trial u("x");
  EXPECT_EQ(apGenRecordMove(u.g(), &u.rec()->mName, u.rec()), uFalse);
}

TEST(ApGenTrial, ChoiceNumbersAndNoReentry) {
  Trial t("ab");
  ApGlb* g = t.g();
  xui16 choice = 0;
  int tried = 0;
  EXPECT_EQ(apGenChoice(
                g, &choice, [&] { ++tried; return apGenChar(g, 'x'); },
                [&] { ++tried; return apGenChar(g, 'a'); },
                [&] { ++tried; return apGenLit(g, "ab", 2, uFalse); }),
            0);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(tried, 2);
  EXPECT_EQ(t.used(), 1u);
  choice = 7;
  EXPECT_EQ(apGenChoice(g, &choice, [&] { return apGenChar(g, 'x'); }), 1);
  EXPECT_EQ(choice, 7);
  EXPECT_EQ(t.used(), 1u);
}

TEST(ApGenTrial, CountedRepetitionsKeepTheirOwnCounts) {
  Trial t("aaa;bbbb;cc;x");
  ApGlb* g = t.g();
  g->mRptIdx = 42;
  std::vector<xui16> inner;
  std::vector<xui16> outer;
  xui16 n = apGenRepeat(g, [&]() -> xui16 {
    outer.push_back(g->mRptIdx);
    xui16 k = apGenRepeat(g, [&]() -> xui16 {
      int c = apGenPeek(g);
      return (c >= 0 && c != ';' && apGenChar(g, static_cast<uint8_t>(c)) == 0) ? 0 : 1;
    });
    inner.push_back(k);
    if (outer.back() != g->mRptIdx) return 1;
    return apGenChar(g, ';');
  });
  EXPECT_EQ(n, 3);
  EXPECT_EQ(outer, (std::vector<xui16>{1, 2, 3, 4}));
  EXPECT_EQ(inner, (std::vector<xui16>{3, 4, 2, 1}));
  EXPECT_EQ(g->mRptIdx, 42);
  EXPECT_EQ(t.used(), 12u);
  // The limit, and a match that consumes nothing ends the run.
  Trial u("aaaaa");
  EXPECT_EQ(apGenRepeat(u.g(), [&] { return apGenChar(u.g(), 'a'); }, 3), 3);
  EXPECT_EQ(u.used(), 3u);
  EXPECT_EQ(apGenRepeat(u.g(), [] { return static_cast<xui16>(0); }), 1);
  EXPECT_EQ(apGenRepeatAll(u.g(), [] { return static_cast<xui16>(0); }), 1u);
}

TEST(ApGenTrial, ListNodeRefusedByAFullArena) {
  Trial t("ab,cd", 2);
  ApGlb* g = t.g();
  Node** tail = &t.rec()->mList;
  auto elem = [g](char** c) { return sWord(g, c); };
  ASSERT_EQ(apGenListAdd(g, tail, elem), 0);
  g->mErrNo = 1;
  EXPECT_EQ(apGenListAddAfter(g, tail, [g] { return apGenChar(g, ','); }, elem), 1);
  EXPECT_EQ(g->mErrNo, 20);
  EXPECT_EQ(t.used(), 2u);
  EXPECT_EQ(t.rec()->mList->next, nullptr);
}

// ---------------------------------------------------------------------------
// Writers.

class Out {
 public:
  explicit Out(size_t n) : mBuf(n), mG(new ApGlb()) {
    mG->mEncStr = mG->mEncPtr = mBuf.data();
    mG->mEncEnd = mBuf.data() + n;
    mG->mTrcStr = mG->mTrcPtr = mBuf.data();
    mG->mTrcEnd = mBuf.data() + n;
    mG->mErrPtr = mG->mErrMsg;
    mG->mErrNo = 1;
  }
  ApGlb* g() { return mG.get(); }
  std::string text() const { return std::string(mBuf.data(), mG->mEncPtr - mBuf.data()); }
  std::string trc() const { return std::string(mBuf.data(), mG->mTrcPtr - mBuf.data()); }

 private:
  std::vector<char> mBuf;
  std::unique_ptr<ApGlb> mG;
};

TEST(ApGenWrite, ChoicesAndListsNameTheirRules) {
  Out o(64);
  ApGlb* g = o.g();
  EXPECT_EQ(apGenChoiceOut(g, 2, "Pick", [&] { return apGenEncStr(g, "a"); },
                           [&] { return apGenEncStr(g, "b"); }),
            0);
  EXPECT_EQ(o.text(), "b");
  EXPECT_EQ(apGenChoiceOut(g, 3, "Pick", [&] { return apGenEncStr(g, "a"); }), 1);
  EXPECT_STREQ(g->mErrMsg, "[Pick choice] Pick ");
  EXPECT_EQ(g->mErrNo, 5);
  g->mErrPtr = g->mErrMsg;
  EXPECT_EQ(apGenChoicePick(g, 0, "Pick", [&] { return apGenEncStr(g, "a"); }), 1);
  EXPECT_STREQ(g->mErrMsg, "[Pick choice] ");
  g->mErrPtr = g->mErrMsg;
  g->mErrNo = 1;
  const Node* none = nullptr;
  EXPECT_EQ(apGenEncList(g, none, "items", "Items", [](const Node*, xui32) { return xui16(0); }), 1);
  EXPECT_STREQ(g->mErrMsg, "[items NULL] Items ");
  EXPECT_EQ(g->mErrNo, 1);
  char a[] = "x", b[] = "y";
  Node n2{nullptr, b};
  Node n1{&n2, a};
  Out t(64);
  EXPECT_EQ(apGenTrcList(t.g(), 2, "mItems", &n1, "items", "Items",
                         [&](const Node* n, xui16 in) { return apGenTrcText(t.g(), in, "mItem", n->value); }),
            0);
  EXPECT_EQ(t.trc(), "  mItems {\n    mItem x\n    mItem y\n  }\n");
  Out s(10);
  EXPECT_EQ(apGenTrcList(s.g(), 0, "mItems", &n1, "items", "Items",
                         [&](const Node* n, xui16 in) { return apGenTrcText(s.g(), in, "mItem", n->value); }),
            1);
  EXPECT_STREQ(s.g()->mErrMsg, "[Trace Space too small] Items ");
}

TEST(ApGenWrite, FixedWordsDecodeAsPrefixesAndWriteTheirLiterals) {
  const char* const words[] = {"udp", "tcp", "tls"};
  const char* const names[] = {"X_Trsp_udp", "X_Trsp_tcp", "X_Trsp_tls"};
  const ApGenWords w = {words, names, 3, 2, uTrue};
  const ApGenCls tok = apGenClsMake("-", true, true);
  Trial t("TCPx");
  xui16 choice = 0;
  xui32 word = 9;
  char* text = nullptr;
  ASSERT_EQ(apGenDecWordOrText(t.g(), w, tok.m, &choice, &word, &text), 0);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(word, 1u);
  EXPECT_EQ(t.used(), 3u);
  Trial u("ws-1;");
  ASSERT_EQ(apGenDecWordOrText(u.g(), w, tok.m, &choice, &word, &u.rec()->mName), 0);
  EXPECT_EQ(choice, 2);
  EXPECT_STREQ(u.rec()->mName, "ws-1");
  Trial v(";");
  EXPECT_EQ(apGenDecWordOrText(v.g(), w, tok.m, &choice, &word, &text), 1);
  Out o(16);
  EXPECT_EQ(apGenEncWordOrText(o.g(), w, "Trsp", 1, 2, nullptr), 0);
  EXPECT_EQ(apGenEncWordOrText(o.g(), w, "Trsp", 2, 0, "sctp"), 0);
  EXPECT_EQ(o.text(), "tlssctp");
  EXPECT_EQ(apGenEncWordOrText(o.g(), w, "Trsp", 1, 3, nullptr), 1);
  EXPECT_STREQ(o.g()->mErrMsg, "[Trsp choice] Trsp ");
  Out d(64);
  EXPECT_EQ(apGenTrcWordOrText(d.g(), w, "Trsp", 2, "mTrsp", 1, 0, "mOther", nullptr), 0);
  EXPECT_EQ(d.trc(), "  mTrsp {\n    Trsp_udp\n  }\n");
  char buf[32];
  EXPECT_STREQ(apGenWordName(w, 2, buf, sizeof(buf)), "X_Trsp_tls");
  EXPECT_STREQ(apGenWordName(w, 3, buf, sizeof(buf)), "unknown[3]");
}

// Room for ten digits before a number, whatever its length.
TEST(ApGenWrite, NumberNeedsRoomForTenDigits) {
  Out o(10);
  EXPECT_EQ(apGenEncUIntRoom(o.g(), 7), 0);
  EXPECT_EQ(o.text(), "7");
  EXPECT_EQ(apGenEncUIntRoom(o.g(), 7), 1);
  EXPECT_STREQ(o.g()->mErrMsg, "[Buffer Space too small] ");
  EXPECT_EQ(o.text(), "7");
  Out p(11);
  EXPECT_EQ(apGenEncUIntRoom(p.g(), 5, 12), 1);
  EXPECT_EQ(apGenEncUIntRoom(p.g(), 4294967295u), 0);
  EXPECT_EQ(p.text(), "4294967295");
}

// Numbers are written as "%0*u" writes them.
TEST(ApGenWrite, NumbersMatchTheirFormattedText) {
  for (xui32 v : {0u, 7u, 10u, 99u, 100u, 65535u, 1000000000u, 4294967295u}) {
    for (int digits : {1, 2, 3, 4, 10, 12}) {
      char want[32];
      snprintf(want, sizeof(want), "%0*u", digits, v);
      Out o(64);
      ASSERT_EQ(apGenEncUInt(o.g(), v, digits), 0);
      EXPECT_EQ(o.text(), want) << v << " " << digits;
    }
  }
}

// Literals in either case: a letter matches its other case and nothing else
// does, over every pair of bytes (bytes 0x20 apart that are no letters, such
// as '@' and '`', stay different); runs stop at their limit.
TEST(ApGenCursor, LiteralsAndRunsMatchByteForByte) {
  auto lower = [](int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  for (int a = 0; a < 256; ++a) {
    Trial exact(std::string(1, static_cast<char>(a))), anyCase(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      char lit = static_cast<char>(b);
      exact.rewind();
      anyCase.rewind();
      EXPECT_EQ(apGenLit(exact.g(), &lit, 1, uFalse) == 0, a == b) << a << " " << b;
      EXPECT_EQ(apGenLit(anyCase.g(), &lit, 1, uTrue) == 0, lower(a) == lower(b)) << a << " " << b;
      EXPECT_EQ(anyCase.used(), lower(a) == lower(b) ? 1u : 0u);
    }
  }
  // Fixed words by the same rule; an empty word matches any input.
  const char* const words[] = {"@x", "tcp", ""};
  const char* const names[] = {"W_at", "W_tcp", "W_empty"};
  const ApGenWords anyCaseWords = {words, names, 2, 2, uTrue};
  const ApGenWords exactWords = {words, names, 3, 2, uFalse};
  Trial w1("`x"), w2("TCP"), w3("TCP"), w4("");
  EXPECT_EQ(apGenDecWord(w1.g(), anyCaseWords), -1);
  EXPECT_EQ(apGenDecWord(w2.g(), anyCaseWords), 1);
  EXPECT_EQ(w2.used(), 3u);
  EXPECT_EQ(apGenDecWord(w3.g(), exactWords), 2);
  EXPECT_EQ(w3.used(), 0u);
  EXPECT_EQ(apGenDecWord(w4.g(), exactWords), 2);
  Trial shortIn("ab");
  EXPECT_EQ(apGenLit(shortIn.g(), "abc", 3, uTrue), 1);
  EXPECT_EQ(shortIn.used(), 0u);
  for (xui32 max : {0u, 2u, 6u, 9u}) {
    Trial t("abcdef1x");
    EXPECT_EQ(apGenRun(t.g(), kAlpha.m, max), max == 0 || max > 6 ? 6u : max);
    EXPECT_EQ(t.used(), max == 0 || max > 6 ? 6u : max);
  }
}

TEST(ApGenCls, CombinatorsBuildTheClasses) {
  constexpr ApGenCls c = apGenClsLess(apGenClsRange(ApGenCls{}, 0x21, 0xFF), "<>@");
  EXPECT_EQ(c.m[0x20], 0);
  EXPECT_EQ(c.m['!'], 1);
  EXPECT_EQ(c.m['@'], 0);
  EXPECT_EQ(c.m[0xFF], 1);
  constexpr ApGenCls n = apGenClsNot(apGenClsMake("\r\n/", false, false));
  EXPECT_EQ(n.m['/'], 0);
  EXPECT_EQ(n.m[0], 1);
  EXPECT_EQ(n.m['a'], 1);
}

// ---------------------------------------------------------------------------
// Lexical units: (text, matched, bytes used).

struct LexRow {
  const char* text;
  bool ok;
  size_t used;
};

void sRunLex(xui16 (*unit)(ApGlb*), const std::vector<LexRow>& rows) {
  for (const LexRow& r : rows) {
    SCOPED_TRACE(r.text);
    Trial t(r.text);
    EXPECT_EQ(unit(t.g()) == 0, r.ok);
    EXPECT_EQ(t.used(), r.used);
  }
}

TEST(ApGenLex, FoldsAndWhiteSpace) {
  sRunLex(apGenFold, {{"\r\n x", true, 3}, {"\n\tx", true, 2}, {"\r \t", true, 3},
                      {"\r\nx", false, 0}, {"\r\n", false, 0}, {" ", false, 0}});
  sRunLex([](ApGlb* g) { return apGenLws(g); },
          {{"  x", true, 2}, {" \r\n x", true, 4}, {"\r\n\t\tx", true, 4}, {"\n x", true, 2},
           {"\r x", true, 2}, {"\r\nx", false, 0}, {"x", false, 0}, {"  \r\nx", true, 2}});
  sRunLex(apGenLwsO1, {{" \r\n x", true, 3}, {"\n x", true, 1}, {"  x", false, 0},
                       {"\r\nx", false, 0}});
  sRunLex([](ApGlb* g) { apGenSws(g); return xui16(0); },
          {{"x", true, 0}, {" \r\n  x", true, 5}, {"  \r\n\r\n x", true, 2}, {"\t\r \t;", true, 4}});
  sRunLex([](ApGlb* g) { return apGenSwsChar(g, ';'); },
          {{";x", true, 1}, {" ;\r\n x", true, 5}, {" x", false, 0}, {"\r\n;", false, 0}});
  sRunLex(apGenHColon, {{" \t:x", true, 3}, {":", true, 1}, {" x", false, 0}});
}

TEST(ApGenLex, LineEndsAndEmptyLines) {
  sRunLex(apGenLineEnd, {{"\n x", true, 1}, {"\r\nx", true, 2}, {"\r\n x", false, 0},
                         {"\rx", true, 1}, {"\r x", false, 0}, {"\r", true, 1}, {"\r\n", true, 2},
                         {"x", false, 0}});
  sRunLex(apGenBlockEnd, {{"\r\nx", true, 2}, {"\nx", true, 1}, {"\rx", true, 1}, {"x", false, 0}});
}

TEST(ApGenLex, RawValueKeepsFoldsAndTrailingBlanks) {
  const struct {
    const char* text;
    int units;
    std::string value;
  } rows[] = {{"a b \r\nX", 3, "a b "}, {"a\r\n b\r\n", 2, "a\r\n b"}, {"a\n\tb\rc", 2, "a\n\tb"},
              {" a", -1, ""},        {"\r\n", -1, ""},           {"a", 0, "a"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    Trial t(r.text);
    const uint8_t* s = nullptr;
    xui32 len = 0;
    EXPECT_EQ(apGenRawValue(t.g(), &s, &len), r.units);
    if (r.units >= 0) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), len), r.value);
    }
  }
  Trial t("abcdef");
  const uint8_t* s = nullptr;
  xui32 len = 0;
  EXPECT_EQ(apGenRawValue(t.g(), &s, &len, 2), 2);
  EXPECT_EQ(len, 3u);
}

// Inside double quotes a line break is taken only as the fold CR LF WSP.
TEST(ApGenLex, QuotedStringTakesOnlyCrLfFolds) {
  sRunLex([](ApGlb* g) { return apGenQStr(g); },
          {{"\"ab\"x", true, 4},        {"\"a\\\"b\"", true, 6},   {"\"\"", true, 2},
           {"\"a\r\n b\"", true, 7},    {"\"a\r\n\tb\"", true, 7}, {"\"a\r\nb\"", false, 0},
           {"\"a\nb\"", false, 0},      {"\"a\rb\"", false, 0},    {"\"a\n b\"", false, 0},
           {"\"a\r b\"", false, 0},     {"\"a\\\r\"", false, 0},   {"\"a\\\x80\"", false, 0},
           {"\"\x80\xFF\"", true, 4},   {"\"a\x01\"", false, 0},   {"\"a\tb\"", true, 5},
           {"\"a\\\x01\"", true, 5},    {"\"abc", false, 0},       {"x\"\"", false, 0}});
  Trial t("\"q\\\"r\" rest");
  const uint8_t* body = nullptr;
  xui32 len = 0;
  ASSERT_EQ(apGenQStr(t.g(), &body, &len), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), len), "q\\\"r");
}

}  // namespace
