// Grammar codec runtime: contexts, argument checks, the kind-2 decode, encode
// and trace paths and the generated-code support routines, run through the
// tiny test grammar.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApGen.h"
#include "ApGlb.h"
#include "ApTestBuf.h"
#include "ApTestLog.h"
#include "GenSList.h"
#include "TinyGram.h"

namespace {

// Each test gets one context built from the tiny grammar's descriptor, and TearDown closes it. The
// helpers wrap decode, encode and trace so that a test checks both the returned Boolean and what
// the runtime left in the context.
class ApGlbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mGlb = apGlbInit(&TinyGram_TinyEntry);
    ASSERT_NE(mGlb, nullptr);
  }
  void TearDown() override { apGlbClose(mGlb); }

  // The input lives in mInput, not a local, so it outlives the call. Each call replaces and
  // destroys the previous input, and later checks can still read mInput->mStr() to prove the
  // decode never wrote into it.
  Boolean mDecode(xui16 pdu, const std::string& text, Arena& arena, void** out) {
    mInput = std::make_unique<ExactInput>(text);
    return apGlbDecode(mGlb, pdu, mInput->mPtr(), mInput->mSize(), arena.mData(), out);
  }
  // Encodes into a buffer of exactly `size` bytes. A successful encode must also leave a NUL right
  // after the `used` bytes, so `size` has to cover the text plus one. The encode test below shows
  // this: 13 bytes are refused for a 13-character text.
  std::string mEncode(xui16 pdu, void* msg, xui16 size, Boolean* ok) {
    std::vector<char> buf(size);
    char* p = buf.data();
    // Starts as a non-zero sentinel, so the check after a failed encode proves the runtime reset
    // the used length to 0 rather than leaving it alone.
    xui16 used = 0xFFFF;
    *ok = apGlbEncode(mGlb, pdu, msg, &p, &used, size);
    if (!*ok) {
      EXPECT_EQ(used, 0);
      return std::string();
    }
    EXPECT_EQ(buf[used], '\0');
    return std::string(buf.data(), used);
  }
  // The buffer is pre-filled with 'X' and read back up to the first NUL. Any byte the trace did
  // not write before its terminator would show up in the returned text.
  std::string mTrace(xui16 pdu, void* msg, xui16 size, Boolean octetAsText, Boolean* ok) {
    std::vector<char> buf(size, 'X');
    *ok = apGlbTrace(mGlb, pdu, msg, buf.data(), size, octetAsText);
    if (!*ok) return std::string();
    return std::string(buf.data());
  }

  ApGlb* mGlb = nullptr;
  std::unique_ptr<ExactInput> mInput;
};

}  // namespace

// ---------------------------------------------------------------------------
// Contexts and argument checks.

TEST(ApGlbInit, CopiesDescriptorAndStartsClean) {
  // The context must take its source and cut arrays straight from the descriptor. It must start
  // with the generated kind, no PDU array, no error number and no decode context.
  ApGlb* g = apGlbInit(&TinyGram_TinyEntry);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->mGlbKind, AP_GLB_KIND_GEN);
  EXPECT_EQ(g->mSrcArr, TinyGram_TinyEntry.mSrcArr);
  EXPECT_EQ(g->mCutArr, TinyGram_TinyEntry.mCutArr);
  EXPECT_EQ(g->mPDUArray, nullptr);
  EXPECT_EQ(g->mErrNo, 0);
  EXPECT_EQ(g->mDecGlb, nullptr);
  apGlbClose(g);

  // ApTestLog collects log lines while it is alive. A null descriptor must be refused by both the
  // plain and the zub init, and each must log a line naming itself.
  ApTestLog log;
  EXPECT_EQ(apGlbInit(nullptr), nullptr);
  EXPECT_EQ(apZubInit(nullptr), nullptr);
  EXPECT_TRUE(log.mHas("apGlbInit : null descriptor"));
  EXPECT_TRUE(log.mHas("apZubInit : null descriptor"));
}

// Each row passes a null pointer or a zero length to one entry point. A zero length is refused
// exactly like a null pointer. The "null buffer" row passes a valid pointer-to-pointer whose
// target is null.
TEST(ApGlbArgs, MissingOrZeroArgumentsAreRefusedWithTheirLine) {
  ApGlb* g = apGlbInit(&TinyGram_TinyEntry);
  ASSERT_NE(g, nullptr);
  // The same Arena(bytes, pointer slots) shape is used throughout. 1024 bytes with 8 slots is
  // ample here, because every call is refused before any decoding starts.
  Arena arena(1024, 8);
  char in[] = "a:1";
  void* out = nullptr;
  TinyRec rec{};
  char buf[64];
  char* pbuf = buf;
  char* nullBuf = nullptr;
  xui16 used = 0;
  struct Row {
    const char* what;
    std::function<Boolean()> call;
    const char* line;
  };
  std::vector<Row> rows = {
      {"decode glb", [&] { return apGlbDecode(nullptr, 0, in, 3, arena.mData(), &out); },
       "apGlbDecode : null input glb("},
      {"decode len 0", [&] { return apGlbDecode(g, 0, in, 0, arena.mData(), &out); },
       "apGlbDecode : null input glb("},
      {"decode sList", [&] { return apGlbDecode(g, 0, in, 3, nullptr, &out); },
       "apGlbDecode : null input glb("},
      {"decode out", [&] { return apGlbDecode(g, 0, in, 3, arena.mData(), nullptr); },
       "apGlbDecode : null input glb("},
      {"decode inStr", [&] { return apGlbDecode(g, 0, nullptr, 3, arena.mData(), &out); },
       "apGlbDecode : null input glb("},
      {"bylen", [&] { return apGlbDecodeByLenCmp(g, 0, in, 0, arena.mData(), &out, uTrue); },
       "apGlbDecodeByLenCmp : null input glb("},
      {"zub decode", [&] { return apZubDecode(g, 0, in, 0, arena.mData(), &out); },
       "apZubDecode : null input glb("},
      {"zub bylen", [&] { return apZubDecodeByLenCmp(g, 0, nullptr, 3, arena.mData(), &out, uFalse); },
       "apZubDecodeByLenCmp : null input glb("},
      {"encode len 0", [&] { return apGlbEncode(g, 0, &rec, &pbuf, &used, 0); },
       "apGlbEncode : null input glb("},
      {"encode msg", [&] { return apGlbEncode(g, 0, nullptr, &pbuf, &used, 64); },
       "apGlbEncode : null input glb("},
      {"encode used", [&] { return apGlbEncode(g, 0, &rec, &pbuf, nullptr, 64); },
       "apGlbEncode : null input glb("},
      {"encode null buffer", [&] { return apGlbEncode(g, 0, &rec, &nullBuf, &used, 64); },
       "apGlbEncode : null input glb("},
      {"zub encode", [&] { return apZubEncode(g, 0, &rec, nullptr, &used, 64); },
       "apZubEncode : null input glb("},
      {"trace len 0", [&] { return apGlbTrace(g, 0, &rec, buf, 0, uTrue); },
       "apGlbTrace : null input glb("},
      {"trace buf", [&] { return apGlbTrace(g, 0, &rec, nullptr, 64, uTrue); },
       "apGlbTrace : null input glb("},
      {"zub trace", [&] { return apZubTrace(nullptr, 0, &rec, buf, 64, uTrue); },
       "apZubTrace : null input glb("},
  };
  // A fresh log per row keeps the counts from adding up across rows. Requiring exactly one
  // matching line catches a refusal that logs twice or not at all.
  for (const Row& r : rows) {
    ApTestLog log(L_MIN);
    EXPECT_EQ(r.call(), uFalse) << r.what;
    EXPECT_EQ(log.mCount(r.line), 1) << r.what << "\n" << log.mText();
  }
  apGlbClose(g);
}

// The tiny grammar has three PDUs, per the logged pduCount(3), so number 3 is the first one out of
// range and 0xFFFF is logged as 65535. A refused decode must leave the caller's `out` sentinel in
// place and take no bytes from the arena.
TEST(ApGlbArgs, PduNumberOutsideTheGrammarIsRefused) {
  ApGlb* g = apGlbInit(&TinyGram_TinyEntry);
  ASSERT_NE(g, nullptr);
  Arena arena(1024, 8);
  char in[] = "a:1";
  void* out = reinterpret_cast<void*>(0x1);
  TinyRec rec{};
  char buf[64];
  char* pbuf = buf;
  xui16 used = 0;
  ApTestLog log(L_MIN);
  EXPECT_EQ(apGlbDecode(g, 3, in, 3, arena.mData(), &out), uFalse);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
  EXPECT_EQ(genSlistGetOffset(arena.mData()), 0u);
  EXPECT_EQ(apGlbEncode(g, 7, &rec, &pbuf, &used, 64), uFalse);
  EXPECT_EQ(apGlbTrace(g, 0xFFFF, &rec, buf, 64, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("apGlbDecode : invalid pduNum(3) pduCount(3)"));
  EXPECT_TRUE(log.mHas("apGlbEncode : invalid pduNum(7) pduCount(3)"));
  EXPECT_TRUE(log.mHas("apGlbTrace : invalid pduNum(65535) pduCount(3)"));
  apGlbClose(g);
}

TEST(ApGlbKind, UnknownKindsFailEveryOperationWithoutALogLine) {
  // Contexts whose descriptors have kinds 0 and 3 fail decode, by-length decode, encode and trace
  // alike. They leave `out` null and write no log line, even with every level enabled.
  for (ApGlbEntry* e : {&TinyGram_Kind0Entry, &TinyGram_Kind3Entry}) {
    ApGlb* g = apZubInit(e);
    ASSERT_NE(g, nullptr);
    Arena arena(1024, 8);
    char in[] = "a:1";
    void* out = nullptr;
    TinyRec rec{};
    char buf[64];
    char* pbuf = buf;
    xui16 used = 0;
    ApTestLog log(0xFFFF00u);  // every level
    EXPECT_EQ(apZubDecode(g, 0, in, 3, arena.mData(), &out), uFalse);
    EXPECT_EQ(apZubDecodeByLenCmp(g, 0, in, 3, arena.mData(), &out, uFalse), uFalse);
    EXPECT_EQ(apZubEncode(g, 0, &rec, &pbuf, &used, 64), uFalse);
    EXPECT_EQ(apZubTrace(g, 0, &rec, buf, 64, uTrue), uFalse);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(log.mText(), "");
    apZubClose(g);
  }
}

// ---------------------------------------------------------------------------
// Decoding.

TEST_F(ApGlbFixture, PrefixMatchUnderTheWholeInputRule) {
  Arena arena(1024, 16);
  void* out = nullptr;
  {
    ApTestLog log(L_CRIT);
    // "abc:12xyz" matches the record rule for 6 bytes and stops at 'x'. The decode still fails,
    // with NotWhole (36 in the log line), because the whole input was not used. Even so, `out` is
    // set and holds the parsed name and number. The log line shows the full input and then the
    // used prefix.
    EXPECT_EQ(mDecode(TinyRec_PDU, "abc:12xyz", arena, &out), uFalse);
    EXPECT_EQ(mGlb->mErrNo, apErrNo_NotWhole);
    EXPECT_EQ(mGlb->mInStrUsedLen, 6);
    ASSERT_NE(out, nullptr);
    const TinyRec* r = static_cast<TinyRec*>(out);
    EXPECT_STREQ(r->mName, "abc");
    EXPECT_EQ(r->mNumber, 12u);
    EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(36)inStrLen(9)UsedLen(6)[\nabc:12xyz]\nabc:12]"))
        << log.mText();
  }
  // The caller's rule instead of the PDU's.
  genSlistClean(arena.mData());
  mInput = std::make_unique<ExactInput>("abc:12xyz");
  // With uFalse the by-length decode accepts the same 6-byte prefix and reports success.
  EXPECT_EQ(apGlbDecodeByLenCmp(mGlb, TinyRec_PDU, mInput->mPtr(), mInput->mSize(),
                                arena.mData(), &out, uFalse),
            uTrue);
  EXPECT_EQ(mGlb->mInStrUsedLen, 6);
  // A list PDU allows a prefix by its own rule, not under the caller's.
  genSlistClean(arena.mData());
  // The list PDU stops at ';' after "ab,cd" (5 bytes), and a plain decode accepts that. The
  // by-length zub decode with uTrue demands the whole input and refuses with NotWhole.
  EXPECT_EQ(mDecode(TinyList_PDU, "ab,cd;rest", arena, &out), uTrue);
  EXPECT_EQ(mGlb->mInStrUsedLen, 5);
  genSlistClean(arena.mData());
  mInput = std::make_unique<ExactInput>("ab,cd;rest");
  EXPECT_EQ(apZubDecodeByLenCmp(mGlb, TinyList_PDU, mInput->mPtr(), mInput->mSize(),
                                arena.mData(), &out, uTrue),
            uFalse);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_NotWhole);
}

TEST_F(ApGlbFixture, FailedRuleStillHandsOutTheStructure) {
  Arena arena(1024, 16);
  void* out = nullptr;
  ApTestLog log(L_CRIT);
  // ';' stands where ':' is expected, so the match fails with NoMatch (1 in the log line) and a
  // used length of 0. The record at data offset 0 is still handed out. The arena offset exceeds
  // sizeof(TinyRec) because the name text taken before the failure is not given back.
  EXPECT_EQ(mDecode(TinyRec_PDU, "abc;12", arena, &out), uFalse);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_NoMatch);
  EXPECT_EQ(mGlb->mInStrUsedLen, 0);
  EXPECT_EQ(out, genSlistGetDataPtr(arena.mData(), 0));
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(1)inStrLen(6)UsedLen(0)[\nabc;12]")) << log.mText();
  // What the failed rule took stays in the arena.
  EXPECT_GT(genSlistGetOffset(arena.mData()), sizeof(TinyRec));
}

TEST_F(ApGlbFixture, ArenaTooSmallForThePduLeavesDecMsgUntouched) {
  // Of the 48 bytes, only 8 are data area, so the record itself cannot be placed. The decode fails
  // with PduNoMem (60 in the log line), the used length stays 0 and `out` keeps its sentinel.
  Arena arena(48, 0);  // 8-byte data area; the record needs more
  void* out = reinterpret_cast<void*>(0x5a5a);
  ApTestLog log(L_CRIT);
  EXPECT_EQ(mDecode(TinyRec_PDU, "abc:12", arena, &out), uFalse);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_PduNoMem);
  EXPECT_EQ(out, reinterpret_cast<void*>(0x5a5a));
  EXPECT_EQ(mGlb->mInStrUsedLen, 0);
  EXPECT_TRUE(log.mHas("ERROR:DecodePDU(0)Errno(60)inStrLen(6)UsedLen(0)[\nabc:12]")) << log.mText();
}

TEST_F(ApGlbFixture, ArenaWithoutPointerSlotsFailsTheFirstPointerCell) {
  // With zero pointer slots the record fits, but recording its first pointer cell (the name) fails
  // with NoMem.
  Arena arena(1024, 0);
  void* out = nullptr;
  EXPECT_EQ(mDecode(TinyRec_PDU, "abc:12", arena, &out), uFalse);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_NoMem);
}

// Digits are limited by count, not only by value. "0000000012" (10 digits) decodes as 12, while
// "00000000012" (11 digits) fails with Range. "4294967296" fails because it exceeds the 32-bit
// range. Each input ends exactly at the number.
TEST_F(ApGlbFixture, NumbersAtTheEndOfExactSizeInputs) {
  struct Row {
    const char* text;
    Boolean ok;
    xui32 value;
    xui16 errNo;
  };
  const Row rows[] = {
      {"x:4294967295", uTrue, 4294967295u, 0},
      {"x:4294967296", uFalse, 0, apErrNo_Range},
      {"x:0000000012", uTrue, 12, 0},
      {"x:00000000012", uFalse, 0, apErrNo_Range},
      {"x:99999999999", uFalse, 0, apErrNo_Range},
      {"x:5", uTrue, 5, 0},
      {"x:0", uTrue, 0, 0},
  };
  for (const Row& r : rows) {
    Arena arena(1024, 16);
    void* out = nullptr;
    Boolean ok = mDecode(TinyRec_PDU, r.text, arena, &out);
    EXPECT_EQ(ok, r.ok) << r.text;
    // The input is never written, not even while converting the digits.
    EXPECT_EQ(mInput->mStr(), r.text);
    if (r.ok) {
      EXPECT_EQ(static_cast<TinyRec*>(out)->mNumber, r.value) << r.text;
      // A successful row must have used every byte of its input.
      EXPECT_EQ(mGlb->mInStrUsedLen, strlen(r.text));
    } else {
      EXPECT_EQ(mGlb->mErrNo, r.errNo) << r.text;
    }
  }
}

// A decode never touches the error text. After an encode into 4 bytes fails, its message survives
// a failed decode. After a successful encode has emptied the text, a failed decode leaves it
// empty.
TEST_F(ApGlbFixture, DecodeLeavesTheLastEncodeErrorTextAlone) {
  Arena arena(1024, 16);
  void* out = nullptr;
  ASSERT_EQ(mDecode(TinyRec_PDU, "abc:12", arena, &out), uTrue);
  Boolean ok = uTrue;
  mEncode(TinyRec_PDU, out, 4, &ok);
  ASSERT_EQ(ok, uFalse);
  std::string err = mGlb->mErrMsg;
  EXPECT_EQ(err, "[Buffer Space too small] Rec ");
  genSlistClean(arena.mData());
  EXPECT_EQ(mDecode(TinyRec_PDU, "?", arena, &out), uFalse);
  EXPECT_EQ(std::string(mGlb->mErrMsg), err);
  // A successful encode empties the text; a failed decode keeps it empty.
  genSlistClean(arena.mData());
  ASSERT_EQ(mDecode(TinyRec_PDU, "abc:12", arena, &out), uTrue);
  mEncode(TinyRec_PDU, out, 64, &ok);
  ASSERT_EQ(ok, uTrue);
  genSlistClean(arena.mData());
  EXPECT_EQ(mDecode(TinyRec_PDU, "?", arena, &out), uFalse);
  EXPECT_STREQ(mGlb->mErrMsg, "");
}

TEST_F(ApGlbFixture, RecordedPointerCellsRebaseInACopiedArena) {
  Arena arena(1024, 16);
  // Something before the PDU so that its data-area offset is not 0.
  ASSERT_NE(genSlistNextPtr(arena.mData(), 24), nullptr);
  void* out = nullptr;
  ASSERT_EQ(mDecode(TinyRec_PDU, "name:7;tag=xyz", arena, &out), uTrue);
  EXPECT_EQ(mGlb->mPDUOffset, 24);
  // Two recorded cells, the name and the tag's value pointer, are what genSlistModifyOffset must
  // rewrite.
  EXPECT_EQ(arena.mPrim()->mNumOfUsedPtr, 2u);
  xui32 used = genSlistGetUsedSize(arena.mData());
  std::vector<char> copy(2048);
  memcpy(copy.data(), arena.mData(), used);
  // Wipe the original so that stale pointers would show.
  memset(arena.mData() + arena.mPrim()->mSlistOffset, 0, used - arena.mPrim()->mSlistOffset);
  ASSERT_NE(genSlistModifyOffset(copy.data(), 2048, uTrue), nullptr) << errorData.string;
  // After the re-base, the record is read from the copy at offset 24, and genSlistChkValidity must
  // place both rewritten pointers inside the copy.
  TinyRec* r = static_cast<TinyRec*>(genSlistGetDataPtr(copy.data(), 24));
  EXPECT_STREQ(r->mName, "name");
  EXPECT_EQ(r->mNumber, 7u);
  ASSERT_EQ(r->mTag.length, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r->mTag.value), 3), "xyz");
  EXPECT_TRUE(genSlistChkValidity(copy.data(), r->mName));
  EXPECT_TRUE(genSlistChkValidity(copy.data(), r->mTag.value));
}

TEST_F(ApGlbFixture, DecodeTraceLinesShowAtMostTwelveInputBytes) {
  Arena arena(1024, 16);
  void* out = nullptr;
  ApTestLog log(L_DEB3);
  // At L_DEB3 each rule logs a start and an end line. The start line shows at most 12 bytes of the
  // remaining input: "abcdefghijklmnop:1" gives "abcdefghijkl". The end line shows nothing left
  // after success.
  ASSERT_EQ(mDecode(TinyRec_PDU, "abcdefghijklmnop:1", arena, &out), uTrue);
  EXPECT_TRUE(log.mHas("<_xdTinyGram_TinyRec start [abcdefghijkl]>")) << log.mText();
  EXPECT_TRUE(log.mHas("<_xdTinyGram_TinyRec end suc []>")) << log.mText();
}

// ---------------------------------------------------------------------------
// Lists.

TEST_F(ApGlbFixture, ListPduDecodesEncodesAndTraces) {
  Arena arena(4096, 64);
  void* out = nullptr;
  ASSERT_EQ(mDecode(TinyList_PDU, "ab,cd,ef", arena, &out), uTrue);
  // For the list PDU, `out` is the head cell, so one dereference gives the first node.
  TinyList_* n = *static_cast<TinyList_**>(out);
  std::vector<std::string> items;
  for (; n != nullptr; n = n->next) items.push_back(n->value);
  EXPECT_EQ(items, (std::vector<std::string>{"ab", "cd", "ef"}));
  Boolean ok = uFalse;
  EXPECT_EQ(mEncode(TinyList_PDU, out, 64, &ok), "ab,cd,ef");
  EXPECT_EQ(ok, uTrue);
  // A list traces under a "pointer List" heading, with one mItem line per node, where a record
  // traces as "value Rec".
  EXPECT_EQ(mTrace(TinyList_PDU, out, 256, uTrue, &ok),
            "pointer List ::\n{\n  mItem ab\n  mItem cd\n  mItem ef\n}\n");
}

TEST_F(ApGlbFixture, EncodingAnEmptyListCellLeavesTheNullTrail) {
  TinyList_* cell = nullptr;
  ApTestLog log(L_CRIT);
  Boolean ok = uTrue;
  // A null head cell fails the encode with NoMatch and the trail "[value NULL] List ". The CRIT
  // line reports 0 bytes used. The trace that follows fails with the same trail under a DumpPDU
  // line.
  mEncode(TinyList_PDU, &cell, 64, &ok);
  EXPECT_EQ(ok, uFalse);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_NoMatch);
  EXPECT_STREQ(mGlb->mErrMsg, "[value NULL] List ");
  EXPECT_TRUE(log.mHas("ERROR:EncodePDU(1)ErrNo(1)ErrMsg([value NULL] List )mEncStrUsedLen(0)"))
      << log.mText();
  mTrace(TinyList_PDU, &cell, 64, uTrue, &ok);
  EXPECT_EQ(ok, uFalse);
  EXPECT_STREQ(mGlb->mErrMsg, "[value NULL] List ");
  EXPECT_TRUE(log.mHas("ERROR:DumpPDU(1)ErrNo(1)ErrMsg([value NULL] List )")) << log.mText();
}

TEST_F(ApGlbFixture, UnboundedRepetitionStopsAt9999Elements) {
  std::string text = "a";
  // The text is 10000 elements "a" joined by commas. Each element takes a node and a text record,
  // so the arena gets 20010 slots, above the 19998 needed for 9999 elements.
  for (int i = 1; i < 10000; ++i) text += ",a";
  std::vector<char> big(600000);
  ASSERT_TRUE(genSlistInit(big.data(), static_cast<xui32>(big.size()), 20010));
  mInput = std::make_unique<ExactInput>(text);
  void* out = nullptr;
  ASSERT_EQ(apGlbDecode(mGlb, TinyList_PDU, mInput->mPtr(), mInput->mSize(), big.data(), &out),
            uTrue);
  int count = 0;
  for (TinyList_* n = *static_cast<TinyList_**>(out); n != nullptr; n = n->next) ++count;
  // Repetition stops after 9999 elements and the decode still succeeds, since the list PDU accepts
  // a prefix. The used length 9999*2-1 = 19997 counts 9999 letters and 9998 commas.
  EXPECT_EQ(count, 9999);
  EXPECT_EQ(mGlb->mRptIdx, 9999);
  EXPECT_EQ(mGlb->mInStrUsedLen, 9999 * 2 - 1);
}

// ---------------------------------------------------------------------------
// Encoding and tracing.

TEST_F(ApGlbFixture, EncodeNeedsRoomForTheTextAndItsNul) {
  Arena arena(1024, 16);
  void* out = nullptr;
  // "abc:12;tag=xy" is 13 characters, so 14 bytes are needed with the NUL.
  ASSERT_EQ(mDecode(TinyRec_PDU, "abc:12;tag=xy", arena, &out), uTrue);
  struct Row {
    xui16 size;
    const char* err;
  };
  // 13 bytes hold the text but not its NUL, and this fails with no rule trail. With 12 or 6 bytes
  // the failure arises inside Tag, after "abc:12" is written. With 5 or 1 bytes it arises earlier,
  // inside Rec.
  const Row rows[] = {
      {13, "[Enc Space too small] "},
      {12, "[Buffer Space too small] Tag Rec "},
      {6, "[Buffer Space too small] Tag Rec "},
      {5, "[Buffer Space too small] Rec "},
      {1, "[Buffer Space too small] Rec "},
  };
  for (const Row& r : rows) {
    Boolean ok = uTrue;
    mEncode(TinyRec_PDU, out, r.size, &ok);
    EXPECT_EQ(ok, uFalse) << r.size;
    EXPECT_EQ(mGlb->mErrNo, apErrNo_Space) << r.size;
    EXPECT_STREQ(mGlb->mErrMsg, r.err) << r.size;
  }
  Boolean ok = uFalse;
  EXPECT_EQ(mEncode(TinyRec_PDU, out, 14, &ok), "abc:12;tag=xy");
  EXPECT_EQ(ok, uTrue);
  // The used length excludes the NUL, and a successful encode empties the error text.
  EXPECT_EQ(mGlb->mEncStrUsedLen, 13);
  EXPECT_STREQ(mGlb->mErrMsg, "");
}

TEST_F(ApGlbFixture, TraceValueNotationWithOctetsAsTextOrHex) {
  Arena arena(1024, 16);
  void* out = nullptr;
  ASSERT_EQ(mDecode(TinyRec_PDU, "abc:12;tag=ab", arena, &out), uTrue);
  Boolean ok = uFalse;
  const std::string asText = "value Rec ::\n{\n  mName abc\n  mNumber 12\n  mTag 'ab'\n}\n";
  // Octet strings trace as quoted text ('ab') or, with uFalse, as hex digits with an H suffix
  // ('6162'H).
  EXPECT_EQ(mTrace(TinyRec_PDU, out, 512, uTrue, &ok), asText);
  EXPECT_EQ(mTrace(TinyRec_PDU, out, 512, uFalse, &ok),
            "value Rec ::\n{\n  mName abc\n  mNumber 12\n  mTag '6162'H\n}\n");
  // The text and its NUL must fit.
  EXPECT_EQ(mTrace(TinyRec_PDU, out, static_cast<xui16>(asText.size() + 1), uTrue, &ok), asText);
  ApTestLog log(L_CRIT);
  // One byte short of text plus NUL fails with Space (5 in the DumpPDU line).
  mTrace(TinyRec_PDU, out, static_cast<xui16>(asText.size()), uTrue, &ok);
  EXPECT_EQ(ok, uFalse);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_Space);
  EXPECT_STREQ(mGlb->mErrMsg, "[Trace Space too small] Rec ");
  EXPECT_TRUE(log.mHas("ERROR:DumpPDU(0)ErrNo(5)ErrMsg([Trace Space too small] Rec )")) << log.mText();
}

// ---------------------------------------------------------------------------
// Sets.

TEST_F(ApGlbFixture, SetMembersInAnyOrderEachAtMostOnce) {
  struct Row {
    const char* text;
    Boolean ok;
    xui16 errNo;
    const char* logLine;  // CRIT line expected, or null
    const char* trace;    // expected value notation when ok
  };
  // In the first row, members arrive in any order, the unknown Z goes to the extension list and
  // the trace lists A, B and C in their declared order. A duplicated optional B or mandatory A
  // also goes to the extension list: the decode succeeds, but sets OptDup or ManDup and logs one
  // CRIT line. A missing A fails with ManMissing. Input without the closing blank line fails with
  // NoMatch.
  const Row rows[] = {
      {"Z=q\nC=2\nB=x\nA=1\n\n", uTrue, apErrNo_NoMatch, nullptr,
       "value Set ::\n{\n  mA 1\n  mB x\n  mC 2\n  mExtList {\n    mExt {\n      mName Z\n"
       "      mValue q\n    }\n  }\n}\n"},
      {"A=1\nB=x\nB=y\n\n", uTrue, apErrNo_OptDup, "ERROR: AP_SET_OPTIONAL_DUP mB",
       "value Set ::\n{\n  mA 1\n  mB x\n  mExtList {\n    mExt {\n      mName B\n"
       "      mValue y\n    }\n  }\n}\n"},
      {"A=1\nA=2\n\n", uTrue, apErrNo_ManDup, "ERROR: AP_SET_MANDATORY_DUP mA",
       "value Set ::\n{\n  mA 1\n  mExtList {\n    mExt {\n      mName A\n      mValue 2\n"
       "    }\n  }\n}\n"},
      {"B=x\n\n", uFalse, apErrNo_ManMissing, "ERROR:AP_SET_MANDATORY_MISSING", nullptr},
      {"A=1\n", uFalse, apErrNo_NoMatch, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    Arena arena(4096, 64);
    void* out = nullptr;
    ApTestLog log(L_CRIT);
    EXPECT_EQ(mDecode(TinySet_PDU, r.text, arena, &out), r.ok) << r.text;
    // mErrNo keeps a value even on success; the first row ends with NoMatch. Only the returned
    // Boolean tells success from failure.
    EXPECT_EQ(mGlb->mErrNo, r.errNo) << r.text;
    if (r.logLine != nullptr) {
      EXPECT_EQ(log.mCount(r.logLine), 1) << r.text << log.mText();
    }
    if (r.ok) {
      Boolean ok = uFalse;
      EXPECT_EQ(mTrace(TinySet_PDU, out, 1024, uTrue, &ok), r.trace) << r.text;
    }
  }
}

TEST_F(ApGlbFixture, SetEntryGuardRefusesANestedSet) {
  Arena arena(4096, 64);
  void* out = nullptr;
  ASSERT_EQ(mDecode(TinySet_PDU, "A=1\n\n", arena, &out), uTrue);
  // The set stays open until the next decode starts.
  EXPECT_EQ(mGlb->mBraCur, 1);
  ApTestLog log(L_CRIT);
  EXPECT_EQ(apGenSetEnter(mGlb, "TinyGram.c"), 1);
  EXPECT_EQ(mGlb->mErrNo, apErrNo_BraCur);
  EXPECT_TRUE(log.mHas("ERROR:BRACUR_IS_ZERO"));
  // The runtime clears the set state before every decode.
  genSlistClean(arena.mData());
  EXPECT_EQ(mDecode(TinySet_PDU, "A=2\n\n", arena, &out), uTrue);
}

// ---------------------------------------------------------------------------
// Support routines.

TEST(ApGen, ChangeEscDecodesHexPairsInPrintableRange) {
  struct Row {
    const char* in;
    const char* out;
  };
  // A %XX pair is replaced only when its value lies from 0x20 to 0x7F: %20 and %7F decode, while
  // %0A and %80 stay. Non-hex or cut-off pairs stay as written. In "%%41" the first '%' has no
  // pair and is kept, so the result is "%A". An empty input returns 0.
  const Row rows[] = {
      {"%41", "A"},         {"%4A", "J"},          {"%4a", "J"},       {"a%41%42b", "aABb"},
      {"%0A", "%0A"},       {"%zz", "%zz"},        {"%4", "%4"},       {"ab%4", "ab%4"},
      {"%7F", "\x7f"},      {"%80", "%80"},        {"%20x", " x"},     {"%%41", "%A"},
      {"", ""},
  };
  for (const Row& r : rows) {
    std::string s = r.in;
    std::vector<uint8_t> buf(s.begin(), s.end());
    buf.push_back(0);
    xui16 n = apDecChangeEsc(buf.data(), static_cast<xui16>(s.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), n), r.out) << r.in;
  }
}

TEST(ApGen, NumberConversionLimits) {
  ApGlb g{};
  struct Row {
    const char* digits;
    xui16 rc32;
    xui16 rc16;
  };
  // The 32-bit conversion takes at most 10 digits with a value up to 4294967295. The 16-bit one
  // refuses "65536" by value and "000001" (6 digits) by count, even though its value is 1. Only a
  // 32-bit refusal is checked to set Range.
  const Row rows[] = {
      {"65535", 0, 0},       {"65536", 0, 1},       {"000001", 0, 1},
      {"4294967295", 0, 1},  {"4294967296", 1, 1},  {"12345678901", 1, 1},
  };
  for (const Row& r : rows) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r.digits);
    xui32 v32 = 0;
    xui16 v16 = 0;
    g.mErrNo = 0;
    EXPECT_EQ(apGenDecU32(&g, p, static_cast<xui32>(strlen(r.digits)), &v32), r.rc32) << r.digits;
    EXPECT_EQ(g.mErrNo, r.rc32 ? apErrNo_Range : 0) << r.digits;
    if (r.rc32 == 0) {
      EXPECT_EQ(std::to_string(v32), std::to_string(std::stoull(r.digits)));
    }
    g.mErrNo = 0;
    EXPECT_EQ(apGenDecU16(&g, p, static_cast<xui32>(strlen(r.digits)), &v16), r.rc16) << r.digits;
  }
  float f = 0;
  // The float conversion reads exactly the given length: 3 bytes "0.5" convert, but 4 bytes
  // include 'x' and are refused.
  EXPECT_EQ(apGenDecFloat(&g, reinterpret_cast<const uint8_t*>("0.5x"), 3, &f), 0);
  EXPECT_FLOAT_EQ(f, 0.5f);
  EXPECT_EQ(apGenDecFloat(&g, reinterpret_cast<const uint8_t*>("0.5x"), 4, &f), 1);
}

TEST(ApGen, CutPoolLayout) {
  constexpr std::string_view lits[] = {"ab", "c", ""};
  constexpr size_t n = apGenPoolSize(lits);
  constexpr ApGenPool<n> pool = apGenPoolMake<n>(lits);
  // The pool starts with a 0 byte, then each literal as a length byte followed by its bytes: 1 +
  // (1+2) + (1+1) + (1+0) = 7. The empty literal adds only its length byte.
  const uint8_t expect[] = {0, 2, 'a', 'b', 1, 'c', 0};
  ASSERT_EQ(n, sizeof(expect));
  EXPECT_EQ(memcmp(pool.m, expect, n), 0);
  // A literal's offset points at its first byte, past the length byte: "ab" at 2, "c" at 5.
  EXPECT_EQ(apGenPoolOff(lits, 0), 2);
  EXPECT_EQ(apGenPoolOff(lits, 1), 5);

  // An encoder copies a literal by its offset.
  ApGlb g{};
  char buf[8];
  g.mCutArr = pool.m;
  g.mEncPtr = g.mEncStr = buf;
  g.mEncEnd = buf + sizeof(buf);
  EXPECT_EQ(apGenEncCut(&g, apGenPoolOff(lits, 0)), 0);
  EXPECT_EQ(apGenEncCut(&g, apGenPoolOff(lits, 1)), 0);
  EXPECT_EQ(std::string(buf, g.mEncPtr - buf), "abc");
}

TEST(ApGen, ErrorTrailStaysInsideItsBuffer) {
  ApGlb* g = apGlbInit(&TinyGram_TinyEntry);
  ASSERT_NE(g, nullptr);
  g->mErrPtr = g->mErrMsg;
  g->mErrMsg[0] = '\0';
  // Appending a rule name 500 times would overrun the message buffer if unchecked. The text must
  // stop at sizeof(mErrMsg)-1 characters, with mErrPtr on the final byte.
  for (int i = 0; i < 500; ++i) apGenFail(g, "SomeRuleName");
  EXPECT_EQ(strlen(g->mErrMsg), sizeof(g->mErrMsg) - 1);
  EXPECT_EQ(g->mErrPtr, g->mErrMsg + sizeof(g->mErrMsg) - 1);
  apGlbClose(g);
}

TEST(ApGlb, VersionTexts) {
  char rel[28];
  char ver[28];
  char tim[20];
  libApVer(rel, ver, tim);
  EXPECT_STREQ(rel, "this release is for testing");
  EXPECT_STREQ(ver, "this version is for testing");
  // "Mmm dd yyyyhh:mm:ss"
  const std::string t = tim;
  ASSERT_EQ(t.size(), 19u) << t;
  // Pattern: A upper-case, a lower-case, 9 digit, _ blank or digit, others literal.
  const std::string shape = "Aaa _9 999999:99:99";
  for (size_t i = 0; i < shape.size(); ++i) {
    char c = t[i];
    bool ok = false;
    switch (shape[i]) {
      case 'A': ok = c >= 'A' && c <= 'Z'; break;
      case 'a': ok = c >= 'a' && c <= 'z'; break;
      case '9': ok = c >= '0' && c <= '9'; break;
      case '_': ok = c == ' ' || (c >= '0' && c <= '9'); break;
      default: ok = c == shape[i]; break;
    }
    EXPECT_TRUE(ok) << t << " at " << i;
  }
}

TEST(ApGlb, ErrNoNames) {
  EXPECT_STREQ(STR_ApErrNo(apErrNo_NotWhole), "apErrNo_NotWhole");
  // A value with no name gives "unknown[n]", here "unknown[999]".
  EXPECT_STREQ(STR_ApErrNo(999), "unknown[999]");
}
