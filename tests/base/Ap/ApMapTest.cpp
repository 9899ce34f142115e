// Table-driven grammars end to end: the five test grammars decode, encode
// back to their input and dump exactly; what each decode stores; inputs cut
// short or mutated at random never crash and always round-trip.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ApMapCodec.h"
#include "ApMapGram.h"
#include "ApMapTbl.h"
#include "ApTestLog.h"

// ---------------------------------------------------------------------------
// Round trips and dumps.

TEST(ApMapGrams, SamplesDecodeWholeAndEncodeBackToTheirText) {
  // For each grammar, every sample must be decoded to its last byte, so the used length equals the
  // text length. It must also encode back to exactly the same text. Samples are stored in the form
  // the encoder writes, so any difference means decoding or encoding changed a value.
  for (ApMapGram& g : apMapGramAll()) {
    ApMapCodec c(*g.mBuild);
    for (const std::string& text : g.mSamples) {
      void* msg = c.mMust(text);
      EXPECT_EQ(c.mGlb->mInStrUsedLen, text.size()) << g.mName << " [" << text << "]";
      EXPECT_EQ(c.mEncode(msg), text) << g.mName;
    }
  }
}

TEST(ApMapGrams, DumpsShowEveryMemberInValueNotation) {
  struct Row {
    const char* gram;
    std::string text;
    Boolean octetAsText;
    const char* dump;
  };
  // octetAsText selects how octets are dumped: as quoted text, e.g. 'hello', or as hex. In the
  // last row "ab" is the bytes 0x61 0x62, so it dumps as '6162'H. Optional members that are
  // absent, as in "1.2", are left out of the dump.
  const Row rows[] = {
      {"Nums", "10.65535-007;q=0.5", uTrue,
       "value MapNums ::=\n{\n  mMajor 10\n  mMinor 65535\n  mPatch 007\n  mRatio 0.5\n}\n"},
      {"Nums", "1.2", uTrue, "value MapNums ::=\n{\n  mMajor 1\n  mMinor 2\n}\n"},
      {"List", "ab=1,cd", uTrue,
       "pointer MapItemList ::=\n{\n  value  {\n    mName \"ab\"\n    mWeight 1\n  }\n"
       "  value  {\n    mName \"cd\"\n  }\n}\n"},
      {"Set", "c=abc;b=xy;a=12;.", uTrue,
       "value MapSet ::=\n{\n  mA 12\n  mB \"xy\"\n  mC \"abc\"\n}\n"},
      {"Enum", "x:blueish/42", uTrue,
       "value MapEnum ::=\n{\n  mMark x\n  Color_blueish\n  mNum 42\n}\n"},
      {"Enum", "y:blue@sky", uTrue,
       "value MapEnum ::=\n{\n  mMark y\n  Color_blue\n  mName \"sky\"\n}\n"},
      {"Enum", "z:grey", uTrue, "value MapEnum ::=\n{\n  mMark z\n  Color_grey\n}\n"},
      {"Oct", "5:hello#ab12", uTrue,
       "value MapOct ::=\n{\n  mLen 5\n  mData 'hello'\n  mTag 'ab12'\n}\n"},
      {"Oct", "2:ab", uFalse, "value MapOct ::=\n{\n  mLen 2\n  mData '6162'H\n}\n"},
  };
  for (const Row& r : rows) {
    ApMapGram g = apMapGramByName(r.gram);
    ApMapCodec c(*g.mBuild);
    void* msg = c.mMust(r.text);
    EXPECT_EQ(c.mDump(msg, r.octetAsText), r.dump) << r.gram << " [" << r.text << "]";
  }
}

// ---------------------------------------------------------------------------
// What each grammar stores.

TEST(ApMapNums, NumbersAndOptionalMembersLandInTheirFields) {
  ApMapGram g = apMapGramNums();
  ApMapCodec c(*g.mBuild);
  // 4294967295 is the largest u32 and 65535 the largest u16, so both edges must be accepted. The
  // three-digit patch "042" is stored as the number 42, and both presence bits are set.
  auto* n = static_cast<MapNums*>(c.mMust("4294967295.65535-042;q=2.5"));
  EXPECT_EQ(n->mMajor, 4294967295u);
  EXPECT_EQ(n->mMinor, 65535);
  EXPECT_EQ(n->mPatch, 42u);
  EXPECT_FLOAT_EQ(n->mRatio, 2.5f);
  EXPECT_EQ(n->bit_mask, MapNums_mPatch_present | MapNums_mRatio_present);
  // Without the "-patch" part only the ratio bit is set.
  n = static_cast<MapNums*>(c.mMust("7.8;q=1"));
  EXPECT_EQ(n->bit_mask, MapNums_mRatio_present);
}

TEST(ApMapNums, ValuesBeyondTheirTypeFailWith25) {
  struct Row {
    const char* text;
    xui16 errNo;
    const char* line;
  };
  // The limit also depends on how many digits were read. "0000065535" is worth 65535 and
  // "00000000001" is worth 1, yet both fail, because their digit runs are longer than any u16 or
  // u32 number. The log line quotes the digits as read.
  const Row rows[] = {
      {"1.65535", apErrNo_None, nullptr},
      {"1.65536", apMapErrNo_Value, "ERROR:AP_USHORT value too large(65536)"},
      {"1.0000065535", apMapErrNo_Value, "ERROR:AP_USHORT value too large(0000065535)"},
      {"4294967296.1", apMapErrNo_Value, "ERROR:AP_UINT value too large(4294967296)"},
      {"00000000001.1", apMapErrNo_Value, "ERROR:AP_UINT value too large(00000000001)"},
  };
  ApMapGram g = apMapGramNums();
  ApMapCodec c(*g.mBuild);
  for (const Row& r : rows) {
    // A fresh log for each row, so mHas sees only the lines written by this row's decode.
    ApTestLog log(L_CRIT);
    void* out = nullptr;
    EXPECT_EQ(c.mDecode(r.text, &out), r.errNo == apErrNo_None ? uTrue : uFalse) << r.text;
    EXPECT_EQ(c.mGlb->mErrNo, r.errNo) << r.text;
    if (r.line != nullptr) {
      EXPECT_TRUE(log.mHas(r.line)) << log.mText();
    }
  }
}

TEST(ApMapNums, InputEndingAtALiteralWithOneFrameLeftFinishesTheDecode) {
  ApMapGram g = apMapGramNums();
  ApMapCodec c(*g.mBuild);
  // "." never comes: the program stops where the literal chain would start.
  auto* n = static_cast<MapNums*>(c.mMust("12"));
  EXPECT_EQ(c.mGlb->mInStrUsedLen, 2);
  EXPECT_EQ(n->mMajor, 12u);
  EXPECT_EQ(n->mMinor, 0);
  // Minor is mandatory in the encoder, so the stored 0 is written out and "12" comes back as
  // "12.0".
  EXPECT_EQ(c.mEncode(n), "12.0");
  // Inside an element the same end is a mismatch: the ratio is left out and
  // the whole-input rule fails the decode.
  ApTestLog log(L_CRIT);
  void* out = nullptr;
  EXPECT_EQ(c.mDecode("1.2;q", &out), uFalse);
  EXPECT_EQ(c.mGlb->mErrNo, apErrNo_NotWhole);
  // "1.2" is used. The optional ";q=" element fails at the input's end and rewinds to position 3.
  // The log line quotes the input length 5 and the used length 3, then the full and used texts.
  EXPECT_EQ(c.mGlb->mInStrUsedLen, 3);
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(36)inStrLen(5)UsedLen(3)[\n1.2;q]\n1.2]"))
      << log.mText();
}

TEST(ApMapList, NodesAreLinkedInOrderAndEveryCellIsRecorded) {
  ApMapGram g = apMapGramList();
  ApMapCodec c(*g.mBuild);
  void* msg = c.mMust("ab=1,cd,e=7");
  std::vector<std::string> names;
  std::vector<int> weights;
  // The message holds a pointer to the first node, and following next visits the items in input
  // order. An absent weight is recorded as -1.
  for (MapItem_* n = *static_cast<MapItem_**>(msg); n != nullptr; n = n->next) {
    names.push_back(n->value.mName);
    weights.push_back((n->value.bit_mask & MapItem_mWeight_present) ? int(n->value.mWeight) : -1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ab", "cd", "e"}));
  EXPECT_EQ(weights, (std::vector<int>{1, -1, 7}));
  // mStructlIdx ends at the number of nodes taken, here 3.
  EXPECT_EQ(c.mGlb->mStructlIdx, 3);
  EXPECT_EQ(c.mGlb->mLstNth, 1);
  // Three nodes and three names: six pointer cells, each re-based with a copy.
  EXPECT_EQ(c.mArena.mPrim()->mNumOfUsedPtr, 6u);
  // The used part of the arena is copied. The original's data past mSlistOffset is then zeroed, so
  // anything still pointing into it would read zeros. genSlistModifyOffset re-bases the copy's
  // pointer cells to the copy's own address, and encoding the copy proves all cells were moved.
  xui32 used = genSlistGetUsedSize(c.mArena.mData());
  std::vector<char> copy(1u << 16);
  memcpy(copy.data(), c.mArena.mData(), used);
  memset(c.mArena.mData() + c.mArena.mPrim()->mSlistOffset, 0,
         used - c.mArena.mPrim()->mSlistOffset);
  ASSERT_NE(genSlistModifyOffset(copy.data(), 1u << 16, uTrue), nullptr) << errorData.string;
  void* moved = genSlistGetDataPtr(copy.data(), 0);
  EXPECT_EQ(c.mEncode(moved), "ab=1,cd,e=7");
}

TEST(ApMapList, ListsLongerThanTheEightBitOccurrenceCountDecode) {
  ApMapGram g = apMapGramList();
  ApMapCodec c(*g.mBuild);
  // Counts around and past 255 show the item count is not held in 8 bits; for example 256 would
  // wrap to 0. Each text is count copies of "a" joined by ",".
  for (int count : {255, 256, 257, 300, 512}) {
    std::string text = "a";
    for (int i = 1; i < count; ++i) text += ",a";
    void* msg = c.mMust(text);
    int n = 0;
    for (MapItem_* p = *static_cast<MapItem_**>(msg); p != nullptr; p = p->next) ++n;
    EXPECT_EQ(n, count);
  }
}

TEST(ApMapList, ATrailingSeparatorIsLeftUnused) {
  ApMapGram g = apMapGramList();
  ApMapCodec c(*g.mBuild);
  ApTestLog log(L_CRIT);
  void* out = nullptr;
  // Each text stops after "ab". A separator is taken only together with a following item, so used
  // length stays 2 and only one node is taken. The whole-input rule then fails with NotWhole.
  for (const char* text : {"ab,", "ab,,", "ab,=1"}) {
    EXPECT_EQ(c.mDecode(text, &out), uFalse) << text;
    EXPECT_EQ(c.mGlb->mErrNo, apErrNo_NotWhole) << text;
    EXPECT_EQ(c.mGlb->mInStrUsedLen, 2) << text;
    // The node step tests the separator's follower before it takes a node.
    EXPECT_EQ(c.mGlb->mStructlIdx, 1) << text;
  }
}

TEST(ApMapSet, MembersInAnyOrderEachAtMostOnce) {
  ApMapGram g = apMapGramSet();
  ApMapCodec c(*g.mBuild);
  // Three orders of the same members decode to the same record. Each encodes in the grammar's
  // fixed order a, b, c.
  for (const char* text : {"a=12;b=xy;c=abc;.", "c=abc;a=12;b=xy;.", "b=xy;c=abc;a=12;."}) {
    auto* s = static_cast<MapSet*>(c.mMust(text));
    EXPECT_EQ(s->mA, 12u);
    EXPECT_STREQ(s->mB, "xy");
    EXPECT_STREQ(s->mC, "abc");
    EXPECT_EQ(s->bit_mask, MapSet_mB_present | MapSet_mC_present);
    EXPECT_EQ(c.mEncode(s), "a=12;b=xy;c=abc;.");
  }
  struct Row {
    const char* text;
    xui16 errNo;
    const char* line;
  };
  // The rows cover a repeated optional member, a repeated mandatory one, a missing mandatory "a="
  // and an unknown key "d=". The last row has a c value of 8 bytes, one more than mC's char[8]
  // keeps. val() in the log lines is the member's bit: 80 for mB, 40 for mC, 1 for mA.
  const Row rows[] = {
      {"b=x;a=1;b=y;.", apMapErrNo_OptDup, "ERROR: AP_SET_OPTIONAL_DUP mB pos(0)val(80)"},
      {"c=x;c=y;a=1;.", apMapErrNo_OptDup, "ERROR: AP_SET_OPTIONAL_DUP mC pos(0)val(40)"},
      {"a=1;a=2;.", apMapErrNo_ManDup, "ERROR: AP_SET_MANDATORY_DUP mA pos(0)val(1)"},
      {"b=x;.", apMapErrNo_ManMissing, "ERROR:AP_SET_MANDATORY_MISSING mBraMan(0) Val(1)"},
      {"a=1;d=2;.", apMapErrNo_NoStack, "ERROR:NO Stack"},
      {"a=1;c=12345678;.", apMapErrNo_CharNum, "ERROR:AP_CHARNUM_Has_LargeData"},
  };
  for (const Row& r : rows) {
    ApTestLog log(L_CRIT);
    void* out = nullptr;
    EXPECT_EQ(c.mDecode(r.text, &out), uFalse) << r.text;
    EXPECT_EQ(c.mGlb->mErrNo, r.errNo) << r.text;
    EXPECT_TRUE(log.mHas(r.line)) << r.text << "\n" << log.mText();
  }
}

TEST(ApMapEnum, WordsBecomeEnumeratorsAndTheChoiceIsMarked) {
  ApMapGram g = apMapGramEnum();
  ApMapCodec c(*g.mBuild);
  struct Row {
    const char* text;
    xui32 color;
    xui16 choice;
  };
  // choice 0 means no tail, 1 a number and 2 a name. "blue" and "blueish" share a prefix, and each
  // must still decode to its own enumerator.
  const Row rows[] = {
      {"a:red", MapColor_red, 0},          {"a:green/5", MapColor_green, 1},
      {"a:grey@g", MapColor_grey, 2},      {"a:blue", MapColor_blue, 0},
      {"a:blueish", MapColor_blueish, 0},  {"a:blue/1", MapColor_blue, 1},
      {"a:blueish@b", MapColor_blueish, 2},
  };
  for (const Row& r : rows) {
    auto* e = static_cast<MapEnum*>(c.mMust(r.text));
    EXPECT_EQ(e->mMark, 'a');
    EXPECT_EQ(e->mColor, r.color) << r.text;
    EXPECT_EQ(e->mTail.choice, r.choice) << r.text;
    EXPECT_EQ(c.mEncode(e), r.text);
  }
  ApTestLog log(L_CRIT);
  void* out = nullptr;
  // "bluex" is not "blueish", so look-ahead settles on blue and the trailing "x" is left unused.
  // out still points at the partly filled message, which is why its color can be read after the
  // failure.
  EXPECT_EQ(c.mDecode("a:bluex", &out), uFalse);
  EXPECT_EQ(c.mGlb->mErrNo, apErrNo_NotWhole);
  EXPECT_EQ(static_cast<MapEnum*>(out)->mColor, xui32(MapColor_blue));
  // "blu" matches no color word. "ab:red" fails because the mark must be exactly one character.
  EXPECT_EQ(c.mDecode("a:blu", &out), uFalse);
  EXPECT_EQ(c.mGlb->mErrNo, apMapErrNo_NoStack);
  EXPECT_EQ(c.mDecode("ab:red", &out), uFalse);
  EXPECT_EQ(c.mGlb->mErrNo, apMapErrNo_Value);
  EXPECT_TRUE(log.mHas("ERROR:AP_CHAR_UCHAR_Has_NOTDataOne")) << log.mText();
}

TEST(ApMapOct, TheCountGivesTheLengthOfTheOctetsBehindIt) {
  ApMapGram g = apMapGramOct();
  ApMapCodec c(*g.mBuild);
  // The count 5 takes "he#lo" whole, so the "#" inside it is not read as the tag separator. The
  // rest, "#ab12", is the tag. The skip flag is cleared once the counted octets are done.
  auto* o = static_cast<MapOct*>(c.mMust("5:he#lo#ab12"));
  EXPECT_EQ(o->mLen, 5u);
  ASSERT_EQ(o->mData.length, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(o->mData.value), 5), "he#lo");
  EXPECT_EQ(o->bit_mask, MapOct_mTag_present);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(o->mTag.value), o->mTag.length), "ab12");
  EXPECT_FALSE(c.mGlb->mIsPresentSkipNum);

  // A count beyond the input takes the rest and the decode is done there.
  o = static_cast<MapOct*>(c.mMust("9:abc#x"));
  // All 7 bytes are used. The 5 bytes left after "9:" are fewer than 9, so mData stays empty and
  // the encoder writes only the count and ":".
  EXPECT_EQ(c.mGlb->mInStrUsedLen, 7);
  EXPECT_EQ(o->mLen, 9u);
  EXPECT_EQ(o->mData.value, nullptr);
  EXPECT_EQ(c.mEncode(o), "9:");

  ApTestLog log(L_CRIT);
  void* out = nullptr;
  // The tag keeps at most 8 octets in place. "123456789" has 9, so the decode fails with OctetNum
  // and logs the selected length 9.
  EXPECT_EQ(c.mDecode("1:a#123456789", &out), uFalse);
  EXPECT_EQ(c.mGlb->mErrNo, apMapErrNo_OctetNum);
  EXPECT_TRUE(log.mHas("ERROR:AP_OCTETNUM_Has_LargeData mAstEleArray[3].mTypeNum(8) mSelLen(9)"))
      << log.mText();
}

// ---------------------------------------------------------------------------
// Cut and mutated inputs.

namespace {

// Decodes `text`; when it succeeds, the encoded text must decode again to
// the same dump. Returns whether the first decode succeeded.
bool sRoundTrip(ApMapCodec& c, const std::string& text, const char* gram) {
  void* out = nullptr;
  if (c.mDecode(text, &out) != uTrue) return false;
  // A successful decode must also have used every byte.
  EXPECT_EQ(c.mGlb->mInStrUsedLen, text.size());
  std::string first = c.mDump(out);
  Boolean ok = uFalse;
  // Encodes into at most 65535 bytes. If encoding fails, the failure is recorded but the first
  // decode still counts as a success.
  std::string again = c.mEncode(out, 65535, &ok);
  EXPECT_EQ(ok, uTrue) << gram << " [" << text << "]";
  if (!ok) return true;
  void* out2 = nullptr;
  // The re-encoded text must decode again and dump the same as the first decode. This catches
  // encoder output that the decoder reads differently.
  EXPECT_EQ(c.mDecode(again, &out2), uTrue)
      << gram << " [" << text << "] -> [" << again << "] errNo " << c.mGlb->mErrNo;
  if (out2 != nullptr) {
    EXPECT_EQ(c.mDump(out2), first) << gram << " [" << text << "]";
  }
  return true;
}

}  // namespace

TEST(ApMapGrams, EveryPrefixOfEverySampleDecodesSafely) {
  // No level bits are wanted, so the many expected failures do not fill a log.
  ApTestLog quiet(0);
  for (ApMapGram& g : apMapGramAll()) {
    ApMapCodec c(*g.mBuild);
    for (const std::string& text : g.mSamples) {
      // Every prefix from one byte to the whole sample is tried. A failed decode is accepted; only
      // a successful one is checked further.
      for (size_t n = 1; n <= text.size(); ++n) sRoundTrip(c, text.substr(0, n), g.mName);
    }
  }
}

TEST(ApMapGrams, RandomInputsNeverCrashAndSuccessesRoundTrip) {
  ApTestLog quiet(0);
  // A fixed seed makes every run draw the same inputs, so a failure can be reproduced.
  std::mt19937 rng(20240611);
  for (ApMapGram& g : apMapGramAll()) {
    ApMapCodec c(*g.mBuild);
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
      std::string text;
      if (i % 2 == 0) {
        // Bytes of the grammar's alphabet, now and then any byte.
        size_t len = 1 + rng() % 24;
        for (size_t k = 0; k < len; ++k) {
          // About one byte in 16 is drawn from the full 0–255 range instead of the alphabet.
          text += rng() % 16 == 0 ? static_cast<char>(rng() % 256)
                                  : g.mAlphabet[rng() % g.mAlphabet.size()];
        }
      } else {
        // A sample with a few bytes replaced, inserted or removed.
        text = g.mSamples[rng() % g.mSamples.size()];
        // One to three edits. Editing stops early if the text has become empty.
        for (int edits = 1 + rng() % 3; edits > 0 && !text.empty(); --edits) {
          size_t at = rng() % text.size();
          char ch = g.mAlphabet[rng() % g.mAlphabet.size()];
          switch (rng() % 3) {
            case 0: text[at] = ch; break;
            case 1: text.insert(text.begin() + static_cast<long>(at), ch); break;
            default: text.erase(at, 1); break;
          }
        }
        // An input emptied by removals is replaced by "0", so each iteration decodes at least one
        // byte.
        if (text.empty()) text = "0";
      }
      // decoded counts successes. The check below needs more than 50 of the 3000 per grammar.
      if (sRoundTrip(c, text, g.mName)) ++decoded;
    }
    // The inputs reach the successful paths too, not only the failures.
    EXPECT_GT(decoded, 50) << g.mName;
  }
}
