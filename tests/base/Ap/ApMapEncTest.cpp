// Table-driven encoder and trace dump: the space rule, digit formats, value
// kinds, enumeration and list checks, fixed members of caller-built
// structures, and the dump's notation and bound.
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

// A caller-built structure of the one-member grammar: `size` heap bytes
// (zeroed), the member at AP_MAP_ONE_OFFSET.
class OneRec {
 public:
  // The () value-initializes the array, so every byte starts at zero and rows that copy no bytes
  // leave the member zeroed.
  explicit OneRec(size_t size = AP_MAP_ONE_SIZE) : mBuf(new uint8_t[size]()) {}
  // Points at the member, so the buffer must be larger than AP_MAP_ONE_OFFSET; the overlong test
  // keeps this by sizing it to the offset plus its bytes.
  uint8_t* mAt() { return mBuf.get() + AP_MAP_ONE_OFFSET; }
  void* mPtr() { return mBuf.get(); }

 private:
  // Owns the structure; the array form of unique_ptr releases it with delete[] when the OneRec
  // goes out of scope.
  std::unique_ptr<uint8_t[]> mBuf;
};

// Encoding and dumping `msg` both fail with errNo.
void sBothFail(ApMapCodec& c, void* msg, xui16 errNo, const std::string& what) {
  // Starts true so that a call which leaves ok untouched fails the check. mErrNo is read after
  // each call, so each of the two calls must set it on its own.
  Boolean ok = uTrue;
  c.mEncode(msg, 64, &ok);
  EXPECT_EQ(ok, uFalse) << what;
  EXPECT_EQ(c.mGlb->mErrNo, errNo) << what;
  c.mDump(msg, 256, uTrue, &ok);
  EXPECT_EQ(ok, uFalse) << what;
  EXPECT_EQ(c.mGlb->mErrNo, errNo) << what;
}

}  // namespace

// ---------------------------------------------------------------------------
// Encoder.

TEST(ApMapEncode, WritesThatDoNotFitFailWith55AndTheWalkGoesOn) {
  // Each row holds one input: grammar name, sample text and buffer size, plus two log lines that
  // the failed walk must leave.
  struct Row {
    const char* gram;
    const char* text;
    xui16 size;
    const char* line;     // the write that did not fit
    const char* pduLine;  // bytes written when the walk ended
  };
  // In the first row, 10.2 is four characters. After 10. three bytes are used, and the one-byte 2
  // would leave no room for the NUL, so it is refused and mEncStrUsedLen stays 3. In the last row,
  // 5: takes two bytes, hello needs five of the three left, and then # and a bring the count to
  // four.
  const Row rows[] = {
      // A buffer of exactly the text length: the NUL needs one more byte.
      {"Nums", "10.2", 4, "ERROR:mEncStrAllocLen(4)mEncStrUsedLen(3)len(1)",
       "ERROR:EncodePDU(0)ErrNo(55)ErrMsg()mEncStrUsedLen(3)inMsg("},
      {"Oct", "5:hello", 4, "ERROR:mEncStrAllocLen(4)mEncStrUsedLen(2)uShort(5)",
       "mEncStrUsedLen(2)"},
      {"Enum", "x:red", 3, "ERROR:mEncStrAllocLen(3)mEncStrUsedLen(2)eleLen(3)",
       "mEncStrUsedLen(2)"},
      {"Enum", "x:red", 1, "ERROR:mEncStrAllocLen(1)mEncStrUsedLen(0)len(1)",
       "mEncStrUsedLen(0)"},
      // "5" and ":" fit, "hello" does not, "#" and "a" still do.
      {"Oct", "5:hello#a", 5, "uShort(5)", "ERROR:EncodePDU(0)ErrNo(55)ErrMsg()mEncStrUsedLen(4)"},
  };
  for (const Row& r : rows) {
    ApMapGram g = apMapGramByName(r.gram);
    ApMapCodec c(*g.mBuild);
    void* msg = c.mMust(r.text);
    ApTestLog log(L_CRIT);
    Boolean ok = uTrue;
    c.mEncode(msg, r.size, &ok);
    EXPECT_EQ(ok, uFalse) << r.text;
    EXPECT_EQ(c.mGlb->mErrNo, apMapErrNo_Write) << r.text;
    EXPECT_TRUE(log.mHas(r.line)) << r.text << "\n" << log.mText();
    EXPECT_TRUE(log.mHas(r.pduLine)) << r.text << "\n" << log.mText();
    // One byte more than the text fits it and its NUL.
    std::string text = c.mEncode(msg);
    // The bound counts the terminating NUL: for 10.2 a size of 5 succeeds where 4 failed, and the
    // result must equal the unbounded encoding.
    EXPECT_EQ(c.mEncode(msg, static_cast<xui16>(text.size() + 1), &ok), text);
    EXPECT_EQ(ok, uTrue) << r.text;
  }
}

TEST(ApMapEncode, FixedDigitCountsPadWithZerosOrBlanks) {
  struct Row {
    xui16 kind;
    xui16 min, max;
    std::string enc;
    const char* dumpLine;
  };
  // Padding appears only where mMin equals mMax. AP_UINT pads to 3 or 9 digits with zeros and to
  // 10 with blanks, but 11 and the range 2..3 leave 7 bare. AP_USHORT pads to 5 and leaves 6 and
  // 10 bare.
  const Row rows[] = {
      {AP_UINT, 3, 3, "<007>", "  mV 007\n"},
      {AP_UINT, 10, 10, "<         7>", "  mV          7\n"},
      {AP_UINT, 9, 9, "<000000007>", "  mV 000000007\n"},
      {AP_UINT, 1, 1, "<7>", "  mV 7\n"},
      {AP_UINT, 2, 3, "<7>", "  mV 7\n"},
      {AP_UINT, 11, 11, "<7>", "  mV 7\n"},
      {AP_USHORT, 5, 5, "<00007>", "  mV 00007\n"},
      {AP_USHORT, 6, 6, "<7>", "  mV 7\n"},
      {AP_USHORT, 10, 10, "<7>", "  mV 7\n"},
  };
  for (const Row& r : rows) {
    ApMapOneSpec spec;
    spec.mVarType = r.kind;
    spec.mMin = r.min;
    spec.mMax = r.max;
    auto b = apMapGramOne(spec);
    ApMapCodec c(*b);
    OneRec rec;
    // The value 7 is written in the width of the kind's type: xui32 for AP_UINT, xui16 for
    // AP_USHORT.
    if (r.kind == AP_UINT) {
      xui32 v = 7;
      memcpy(rec.mAt(), &v, sizeof(v));
    } else {
      xui16 v = 7;
      memcpy(rec.mAt(), &v, sizeof(v));
    }
    EXPECT_EQ(c.mEncode(rec.mPtr()), r.enc) << r.kind << " " << r.min << " " << r.max;
    // The dump names the rule after value, then prints one indented line per present member inside
    // braces; the padded digits appear there too.
    EXPECT_EQ(c.mDump(rec.mPtr()), std::string("value MapOne ::=\n{\n") + r.dumpLine + "}\n");
  }
}

TEST(ApMapEncode, AListPduWithoutNodesIsTheEmptyText) {
  ApMapGram g = apMapGramList();
  ApMapCodec c(*g.mBuild);
  // The PDU is a pointer to the first node, and null means a list with no nodes.
  MapItem_* cell = nullptr;
  // Starts false so the check proves that the encoder reports success for the empty text.
  Boolean ok = uFalse;
  EXPECT_EQ(c.mEncode(&cell, 16, &ok), "");
  EXPECT_EQ(ok, uTrue);
  // A pointer PDU dumps under pointer instead of value, with nothing between the braces.
  EXPECT_EQ(c.mDump(&cell), "pointer MapItemList ::=\n{\n}\n");
}

TEST(ApMapEncode, ValueKindsOfCallerStructures) {
  struct Row {
    xui16 kind;
    std::vector<uint8_t> bytes;  // at the member
    std::string enc;
    const char* dumpHex;  // octets in hexadecimal
    const char* dumpText;
  };
  // The float's bytes are copied into the row so the member holds 0.25 in the host's
  // representation.
  float quarter = 0.25f;
  std::vector<uint8_t> f(sizeof(float));
  memcpy(f.data(), &quarter, sizeof(float));
  // mTypeNum 4 sizes the fixed kinds. AP_WORDCHAR and AP_WORD encode the member's element name
  // WORD, set by apMapGramOne, while the dump prints the stored character. For AP_OCTETNUM the
  // bytes 2, 0 give the length and a, b the octets, shown as '6162'H in hex mode and 'ab' in text
  // mode. AP_NOTHING drops even the < and > literals.
  const Row rows[] = {
      {AP_CHAR, {'k'}, "<k>", "  mV k\n", "  mV k\n"},
      {AP_WORDCHAR, {'k'}, "<WORD>", "  mV k\n", "  mV k\n"},
      {AP_WORD, {}, "<WORD>", "  mV\n", "  mV\n"},
      {AP_FLOAT, f, "<0.25>", "  mV 0.25\n", "  mV 0.25\n"},
      {AP_COUNT, {0x07, 0, 0, 0}, "<7>", "  mV 7\n", "  mV 7\n"},
      {AP_OCTETNUM, {2, 0, 'a', 'b'}, "<ab>", "  mV '6162'H\n", "  mV 'ab'\n"},
      {AP_CHARNUM, {'a', 'b', 0}, "<ab>", "  mV \"ab\"\n", "  mV \"ab\"\n"},
      // A null reference prints no value (the element's literals stay).
      {AP_STRING, {}, "<>", "", ""},
      {AP_OCTETS, {}, "<>", "", ""},
      {AP_NOTHING, {}, "", "", ""},
  };
  for (const Row& r : rows) {
    ApMapOneSpec spec;
    spec.mVarType = r.kind;
    spec.mTypeNum = 4;
    auto b = apMapGramOne(spec);
    ApMapCodec c(*b);
    OneRec rec;
    if (!r.bytes.empty()) memcpy(rec.mAt(), r.bytes.data(), r.bytes.size());
    EXPECT_EQ(c.mEncode(rec.mPtr()), r.enc) << r.kind;
    std::string head = "value MapOne ::=\n{\n";
    // The third argument picks how octets print: uFalse gives the hexadecimal column and uTrue the
    // text column.
    EXPECT_EQ(c.mDump(rec.mPtr(), uFalse), head + r.dumpHex + "}\n") << r.kind;
    EXPECT_EQ(c.mDump(rec.mPtr(), uTrue), head + r.dumpText + "}\n") << r.kind;
  }
}

TEST(ApMapEncode, UnknownKindsAndRulesFailWithTheirNumbers) {
  // None of these kind numbers is handled. Encode and dump each fail with apMapErrNo_Write and log
  // the VarType line once, two lines in all.
  for (xui16 kind : {0, 1, 2, 20}) {
    ApMapOneSpec spec;
    spec.mVarType = kind;
    auto b = apMapGramOne(spec);
    ApMapCodec c(*b);
    OneRec rec;
    ApTestLog log(L_CRIT);
    sBothFail(c, rec.mPtr(), apMapErrNo_Write, std::to_string(kind));
    std::string line = "ERROR:VarType(" + std::to_string(kind) + ") must be imulemented";
    EXPECT_EQ(log.mCount(line), 2) << log.mText();
  }
  // A hand-built grammar whose PDU rule, rule 1, has the kind AP_UINT rather than a structure
  // kind; its only step is a PTE to itself.
  ApMapBuild b;
  xui16 rule = b.mRule("Odd", 8, AP_UINT);
  xui16 top = b.mStep();
  b.mPte(top, top);
  b.mPdu(top, rule, false);
  ApMapCodec c(b);
  OneRec rec;
  ApTestLog log(L_CRIT);
  Boolean ok = uTrue;
  c.mEncode(rec.mPtr(), 64, &ok);
  EXPECT_EQ(ok, uFalse);
  // The walk refuses the rule itself with apMapErrNo_RuleKind, and the message names the
  // operation: encode here and dump below.
  EXPECT_EQ(c.mGlb->mErrNo, apMapErrNo_RuleKind);
  EXPECT_STREQ(c.mGlb->mErrMsg, "ruleId(1) VarType(5) not support encode");
  c.mDump(rec.mPtr(), 64, uTrue, &ok);
  EXPECT_EQ(ok, uFalse);
  EXPECT_STREQ(c.mGlb->mErrMsg, "ruleId(1) VarType(5) not support dump");
  EXPECT_TRUE(log.mHas("ERROR:EncodePDU(0)ErrNo(56)ErrMsg(ruleId(1) VarType(5) not support encode)"))
      << log.mText();
  EXPECT_TRUE(log.mHas("ERROR:DumpPDU(0)ErrNo(56)ErrMsg(ruleId(1) VarType(5) not support dump)"))
      << log.mText();
}

TEST(ApMapEncode, EnumerationValueWithoutItsAlternativeFailsWith51) {
  ApMapGram g = apMapGramEnum();
  ApMapCodec c(*g.mBuild);
  // Zero-initialized, so the tail's choice stays 0, no trailing alternative is written, and
  // x:blueish is the whole text.
  MapEnum e{};
  e.mMark = 'x';
  e.mColor = MapColor_blueish;
  EXPECT_EQ(c.mEncode(&e), "x:blueish");
  // Valid enumerators run from 0 to 4, so 5 is the first with no alternative. Both calls log the
  // enumeration, its offset 4 and enumId 5.
  e.mColor = 5;  // the number of alternatives
  ApTestLog log(L_CRIT);
  sBothFail(c, &e, apMapErrNo_EnumValue, "5");
  EXPECT_EQ(log.mCount("ERROR:Enum(MapColor)offset(4)GenRule(2)mAstEleArray[7].mEleName(mColor) "
                       "mVal(0) enumId(5)"),
            2)
      << log.mText();
}

TEST(ApMapEncode, EnumerationAndListRulesOfTheWrongShapeFail) {
  // The member's rule is added after the one-member grammar as rule 2.
  struct Row {
    const char* what;
    xui16 kind;
    // Adds the members and forms of rule q, the rule that the member refers to through mRefId 2.
    std::function<void(ApMapBuild&, xui16 rule)> shape;
    xui16 errNo;
    const char* line;
  };
  // Each row breaks one rule. An enumeration needs a single choice form. A list needs the two
  // forms that apMapGramList gives its list rule: the first node and the later nodes.
  const Row rows[] = {
      {"enumeration of two members", AP_ENUM,
       [](ApMapBuild& b, xui16 q) {
         xui16 w = b.mMember(ApGlbAstEle{"w", "w", 0, 0, 0, 0, AP_WORD, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0});
         b.mRuleMembers(q, {b.mGenChoice(0, 0, {{w, 0}}), b.mGenChoice(0, 0, {{w, 0}})});
       },
       apMapErrNo_Forms, "ERROR:eleLen(2)"},
      {"enumeration member that is no choice", AP_ENUM,
       [](ApMapBuild& b, xui16 q) {
         xui16 w = b.mMember(ApGlbAstEle{"w", "w", 0, 0, 0, 0, AP_WORD, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0});
         b.mRuleMembers(q, {b.mGenSingle(w, 0)});
       },
       apMapErrNo_EnumNotChoice, "].mChoice(1)"},
      {"list of three forms", AP_STRUCTL,
       [](ApMapBuild& b, xui16 q) {
         xui16 w = b.mMember(ApGlbAstEle{"w", "w", 0, 0, 0, 0, AP_WORD, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0});
         xui16 f = b.mGenSingle(w, 8);
         b.mRuleMembers(q, {f, f, f});
       },
       apMapErrNo_Forms, "ERROR:Structl(Q)offset(8)GenRule(2)eleLenId("},
  };
  for (const Row& r : rows) {
    ApMapOneSpec spec;
    spec.mVarType = r.kind;
    spec.mRefId = 2;
    auto b = apMapGramOne(spec);
    // An enumeration refers to a structure rule and a list to a list rule; q must come out as 2 to
    // match mRefId.
    xui16 q = b->mRule("Q", 16, r.kind == AP_ENUM ? AP_STRUCT : AP_STRUCTL);
    ASSERT_EQ(q, 2);
    r.shape(*b, q);
    ApMapCodec c(*b);
    // A zeroed node for the list row. The member holds a pointer to it, so the walk reaches the
    // list rule and its forms.
    uint8_t node[16] = {};
    OneRec rec;
    uint8_t* p = node;
    // Only the list member is a reference; the enumeration member stays 0.
    if (r.kind == AP_STRUCTL) memcpy(rec.mAt(), &p, sizeof(p));
    ApTestLog log(L_CRIT);
    sBothFail(c, rec.mPtr(), r.errNo, r.what);
    // Each line is counted twice: once for the encode and once for the dump.
    EXPECT_EQ(log.mCount(r.line), 2) << r.what << "\n" << log.mText();
  }
}

// A fixed text without its NUL, or fixed octets whose length exceeds the
// array, in a caller's structure that ends right after the array: measured
// within the array and refused, never read past it.
TEST(ApMapEncode, OverlongFixedMembersOfCallerStructuresFailWith54) {
  struct Row {
    xui16 kind;
    std::vector<uint8_t> bytes;
    const char* encLine;
    const char* dumpLine;
  };
  // abcd fills all four bytes with no NUL. For AP_OCTETNUM, the leading 5 claims more octets than
  // the four-byte array holds. The encoder's line has a blank after ERROR: and the dump's has
  // none.
  const Row rows[] = {
      {AP_CHARNUM, {'a', 'b', 'c', 'd'}, "ERROR: len(4) mAstEleArray[1].mTypeNum(4)",
       "ERROR:len(4) mAstEleArray[1].mTypeNum(4)"},
      {AP_OCTETNUM, {5, 0, 'a', 'b', 'c', 'd'}, "ERROR: len(5) mAstEleArray[1].mTypeNum(4)",
       "ERROR:len(5) mAstEleArray[1].mTypeNum(4)"},
  };
  for (const Row& r : rows) {
    ApMapOneSpec spec;
    spec.mVarType = r.kind;
    spec.mTypeNum = 4;
    auto b = apMapGramOne(spec);
    ApMapCodec c(*b);
    // The buffer ends exactly at the array's last byte, so the check must stop within the four
    // bytes of mTypeNum.
    OneRec rec(AP_MAP_ONE_OFFSET + r.bytes.size());
    memcpy(rec.mAt(), r.bytes.data(), r.bytes.size());
    ApTestLog log(L_CRIT);
    sBothFail(c, rec.mPtr(), apMapErrNo_TooLong, r.encLine);
    EXPECT_TRUE(log.mHas(r.encLine)) << log.mText();
    EXPECT_TRUE(log.mHas(r.dumpLine)) << log.mText();
  }
}

TEST(ApMapEncode, DescriptorsWithoutTheirTablesAreRefused) {
  ApMapGram g = apMapGramNums();
  // A copy of the Nums descriptor with both table pointers cleared. apGlbInit still accepts it,
  // and each entry point must refuse it.
  ApGlbEntry e = *g.mBuild->mEntry();
  e.mGenEleArray = nullptr;
  e.mByteArray = nullptr;
  ApGlb* glb = apGlbInit(&e);
  ASSERT_NE(glb, nullptr);
  // Supplies, through mData, the memory the decoder would write its PDU into.
  Arena arena(1024, 8);
  MapNums n{};
  char buf[64];
  char* p = buf;
  // Preset to 7 so the check proves that a refused encode resets the used length to 0.
  xui16 used = 7;
  void* out = nullptr;
  char in[] = "1.2";
  ApTestLog log(L_MIN);
  EXPECT_EQ(apGlbDecode(glb, 0, in, 3, arena.mData(), &out), uFalse);
  EXPECT_EQ(apGlbEncode(glb, 0, &n, &p, &used, 64), uFalse);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(apGlbTrace(glb, 0, &n, buf, 64, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("apDecByMap : grammar without decoder tables, pduNum(0)")) << log.mText();
  EXPECT_TRUE(log.mHas("apEncByMap : grammar without encoder tables, pduNum(0)"));
  EXPECT_TRUE(log.mHas("apDumpByMap : grammar without encoder tables, pduNum(0)"));
  // Releases the handle that apGlbInit returned.
  apGlbClose(glb);
}

// ---------------------------------------------------------------------------
// Dump.

TEST(ApMapDump, TheBufferCutsTheDumpAndTheTraceStillSucceeds) {
  ApMapGram g = apMapGramSet();
  ApMapCodec c(*g.mBuild);
  void* msg = c.mMust("a=12;b=xy;c=abc;.");
  const std::string full = c.mDump(msg);
  // A buffer of size n keeps n - 1 characters and its NUL. Size 1 yields the empty text,
  // full.size() cuts the last character, and full.size() + 1 fits all of it. Cutting is no
  // failure, so ok stays true.
  for (size_t size : {size_t(1), size_t(2), size_t(20), size_t(33), full.size(),
                      full.size() + 1}) {
    Boolean ok = uFalse;
    std::string cut = c.mDump(msg, static_cast<xui16>(size), uTrue, &ok);
    EXPECT_EQ(ok, uTrue) << size;
    EXPECT_EQ(cut, full.substr(0, size - 1)) << size;
  }
  // Elements left out are not checked either.
  ApMapGram ge = apMapGramEnum();
  ApMapCodec ce(*ge.mBuild);
  MapEnum e{};
  // 9 has no alternative, so the full dump below fails.
  e.mColor = 9;
  Boolean ok = uTrue;
  ApTestLog log(L_CRIT);
  ce.mDump(&e, 256, uTrue, &ok);
  EXPECT_EQ(ok, uFalse);
  // 19 bytes hold the 18-character header and its NUL. The color line is cut away, so its bad
  // value is never reached and the dump succeeds.
  EXPECT_EQ(ce.mDump(&e, 19, uTrue, &ok), "value MapEnum ::=\n");
  EXPECT_EQ(ok, uTrue);
}
