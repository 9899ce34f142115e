// First-pass MIME part-header grammar: raw values of the known fields, name
// matching, the encoder and the trace printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Ap/ApTestLog.h"
#include "MimeMsg1st.h"
#include "MimeTestUtil.h"

namespace {

// Every first-pass trace starts with this header line and opening brace and ends with kTail, so
// each row lists only the member lines between them.
const std::string kHead = "value PartHeaderPL ::\n{\n";
const std::string kTail = "}\n";

// Builds the trace lines for a known field that the first pass keeps as raw bytes in mPayload,
// indented two spaces as a member of the part header.
std::string sRaw(const std::string& member, const std::string& value) {
  return "  " + member + " {\n    mPayload '" + value + "'\n  }\n";
}

// Builds the trace lines for a single extension header node; the first pass uses one for a known
// name in a case it does not match, and for a value it cannot store in the member, such as a
// length above 4294967295.
std::string sExt(const std::string& name, const std::string& value) {
  return "  mExtHdrListPL {\n    mExtHdr1St {\n      mHdrName " + name +
         "\n      mHdrValue '" + value + "'\n    }\n  }\n";
}

}  // namespace

TEST(MimeMsg1stDecode, HeaderBlocksAndWhatTheyDecodeTo) {
  struct Row {
    const char* name;
    std::string text;
    bool ok;
    int used;  // -1: the whole text
    xui16 errNo;
    std::string trace;
  };
  // The rows show that Content-Type and Content-Description are matched only as spelled, while
  // Content-Length and Content-Disposition are matched in other cases; value bytes, folding and
  // trailing blank included, are kept as they stand.
  const std::vector<Row> rows = {
      {"sdp", "Content-Type: application/sdp\r\n\r\nv=0\r\n", true, 33, 1,
       sRaw("mContTypePL", "application/sdp")},
      {"type name case", "content-type: text/plain\r\n\r\n", true, -1, 1,
       sExt("content-type", "text/plain")},
      {"length any case", "CONTENT-LENGTH: 12\r\n\r\n", true, -1, 1, "  mContLengPL 12\n"},
      {"length max", "Content-Length: 4294967295\r\n\r\n", true, -1, 1,
       "  mContLengPL 4294967295\n"},
      {"length over", "Content-Length: 4294967296\r\n\r\n", true, -1, 25,
       sExt("Content-Length", "4294967296")},
      {"folded value", "Content-Type: multipart/mixed;\r\n boundary=b\r\n\r\n", true, -1, 1,
       sRaw("mContTypePL", "multipart/mixed;\r\n boundary=b")},
      {"trailing blank", "Content-Type: text/plain \r\n\r\n", true, -1, 1,
       sRaw("mContTypePL", "text/plain ")},
      {"unparsed value", "Content-Transfer-Encoding: 7bitx\r\n\r\n", true, -1, 1,
       sRaw("mContEncPL", "7bitx")},
      {"description exact", "Content-Description: d\r\n\r\n", true, -1, 1,
       sRaw("mContDescPL", "d")},
      {"description case", "content-description: d\r\n\r\n", true, -1, 1,
       sExt("content-description", "d")},
      {"disposition case", "CONTENT-disposition: session\r\n\r\n", true, -1, 1,
       sRaw("mContDispPL", "session")},
      {"two types", "Content-Type: a/b\r\nContent-Type: c/d\r\n\r\n", true, -1, 32,
       sRaw("mContTypePL", "a/b") + sExt("Content-Type", "c/d")},
      {"empty value", "Content-Type:\r\n\r\n", false, 0, 1, ""},
      {"starts with empty line", "\r\nv=0", false, 0, 1, ""},
      {"no empty line", "Content-Type: a/b\r\n", false, 0, 1, ""},
  };
  MimeGrammarRun run(MimeMsg1st);
  for (const Row& r : rows) {
    ApTestLog log(L_CRIT);
    // ASSERT ends the test on a wrong result, because the checks after it read the decoded tree.
    ASSERT_EQ(run.mDecode(r.text), r.ok ? uTrue : uFalse) << r.name;
    EXPECT_EQ(run.mGlb->mErrNo, r.errNo) << r.name;
    // Only a row expecting apErrNo_OptDup must log the repeat; in that row the second Content-Type
    // is added to the extension list and the first value stays.
    if (r.errNo == apErrNo_OptDup) {
      EXPECT_TRUE(log.mHas("ERROR: AP_SET_OPTIONAL_DUP mContTypePL")) << log.mText();
    }
    if (!r.ok) continue;
    // For the "sdp" row, the 13-byte name with its colon, one blank, the 15-byte type and two
    // CRLFs give 33; the "v=0\r\n" after the empty line is left unread.
    int used = r.used < 0 ? static_cast<int>(r.text.size()) : r.used;
    EXPECT_EQ(run.mGlb->mInStrUsedLen, used) << r.name;
    EXPECT_EQ(run.mTrace(run.mOut), kHead + r.trace + kTail) << r.name;
  }
}

// At debug level, each rule's start and end lines name the first-pass function and show the input
// still left, with a tag for the source file.
TEST(MimeMsg1stDecode, RuleTraceLinesNameTheFirstPassUnit) {
  MimeGrammarRun run(MimeMsg1st);
  ApTestLog log(L_DEB3);
  ASSERT_EQ(run.mDecode("Content-Type: a/b\r\n\r\n"), uTrue);
  EXPECT_TRUE(log.mHas("(MimeMsg1st.c")) << log.mText();
  EXPECT_TRUE(log.mHas("<_xdMimeMsg1st_Mime1stContTypePL start [Content-Type]>"));
  EXPECT_TRUE(log.mHas("<_xdMimeMsg1st_Mime1stLWS end suc [a/b\r\n\r\n]>"));
  EXPECT_TRUE(log.mHas("<_xdpMimeMsg1st_Mime1stPartHeaderPL end suc >"));
}

TEST(MimeMsg1stEncode, RawValuesGoOutByteForByte) {
  MimeGrammarRun run(MimeMsg1st);
  ASSERT_EQ(run.mDecode("Content-Type: application/sdp\r\n\r\n"), uTrue);
  // The encoder drops the blank after the colon and writes the raw value bytes unchanged.
  EXPECT_EQ(run.mEncode(run.mOut), "Content-Type:application/sdp\r\n\r\n");
  // Known fields come first, extension headers after them in input order.
  ASSERT_EQ(run.mDecode("X-A: 1\r\ncontent-length: 7\r\nX-B:2\r\n\r\n"), uTrue);
  // A length matched in lower case is written back as "Content-Length", ahead of both extension
  // headers.
  EXPECT_EQ(run.mEncode(run.mOut), "Content-Length:7\r\nX-A:1\r\nX-B:2\r\n\r\n");

  const std::string all =
      "Content-Type:multipart/mixed;\r\n boundary=b\r\n"
      "Content-Transfer-Encoding:8bit\r\n"
      "Content-Description:x y\r\n"
      "Content-Disposition:render\r\n"
      "Content-Length:99\r\n"
      "X-A:1\r\n"
      "X-B:2\r\n"
      "\r\n";
  ASSERT_EQ(run.mDecode(all), uTrue);
  EXPECT_EQ(run.mEncode(run.mOut), all);
  // A buffer exactly the text's size holds every line but not the terminating NUL, so it fails at
  // the top level rather than inside a rule.
  EXPECT_EQ(run.mEncode(run.mOut, static_cast<xui16>(all.size())), "<fail>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Enc Space too small] ");
  EXPECT_EQ(run.mGlb->mErrNo, apErrNo_Space);
}

TEST(MimeMsg1stEncode, ErrorTrails) {
  // The header is built by hand with zeroed members; the encoder writes only the members whose
  // bits are set in bit_mask.
  Mime1stPartHeaderPL h{};
  static uint8_t v[] = {'a', '/', 'b'};
  h.bit_mask = Mime1stPartHeaderPL_mContTypePL_present | Mime1stPartHeaderPL_mContLengPL_present;
  h.mContTypePL.mPayload.value = v;
  h.mContTypePL.mPayload.length = 3;
  h.mContLengPL = 5;
  MimeGrammarRun run(MimeMsg1st);
  // "Content-Type:a/b\r\n" is 18 bytes, "Content-Length:5\r\n" 18 more.
  struct Row {
    xui16 size;
    const char* trail;
  };
  // Sizes 10 and 17 run out inside the 18-byte type line, so the trail names ContTypePL. Sizes 20
  // and 37 run out on the length line or the closing empty line, which are reported at
  // PartHeaderPL. Size 38 holds all 38 bytes but not the NUL, and 39 succeeds.
  const Row rows[] = {
      {10, "[Buffer Space too small] ContTypePL PartHeaderPL "},
      {17, "[Buffer Space too small] ContTypePL PartHeaderPL "},
      {20, "[Buffer Space too small] PartHeaderPL "},
      {37, "[Buffer Space too small] PartHeaderPL "},
      {38, "[Enc Space too small] "},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(run.mEncode(&h, r.size), "<fail>") << r.size;
    EXPECT_STREQ(run.mGlb->mErrMsg, r.trail) << r.size;
  }
  EXPECT_EQ(run.mEncode(&h, 39), "Content-Type:a/b\r\nContent-Length:5\r\n\r\n");

  // With the present bit set and mExtHdrListPL still null, both the encoder and the trace printer
  // fail with the same trail and apErrNo_NoMatch.
  h.bit_mask |= Mime1stPartHeaderPL_mExtHdrListPL_present;
  EXPECT_EQ(run.mEncode(&h), "<fail>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[extHdrListPL NULL] ExtHdrListPL PartHeaderPL ");
  EXPECT_EQ(run.mGlb->mErrNo, apErrNo_NoMatch);
  EXPECT_EQ(run.mTrace(&h), "<trace failed>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[extHdrListPL NULL] ExtHdrListPL PartHeaderPL ");

  // The node stays zero-initialised apart from its name. With 40 bytes, the two known lines take
  // 38 and too little is left for the extension line, so the trail starts at ExtHdr1St.
  Mime1stExtHdrListPL_ node{};
  node.value.mHdrName = const_cast<char*>("X-Long");
  h.mExtHdrListPL = &node;
  EXPECT_EQ(run.mEncode(&h, 40), "<fail>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Buffer Space too small] ExtHdr1St ExtHdrListPL PartHeaderPL ");
}

TEST(MimeMsg1stTrace, OctetsAsHexAndShortBuffers) {
  MimeGrammarRun run(MimeMsg1st);
  ASSERT_EQ(run.mDecode("Content-Type: ab\r\nX: c\r\n\r\n"), uTrue);
  // With uFalse, octet strings print as hex pairs, such as '6162'H for "ab".
  EXPECT_EQ(run.mTrace(run.mOut, uFalse),
            kHead + "  mContTypePL {\n    mPayload '6162'H\n  }\n" +
                "  mExtHdrListPL {\n    mExtHdr1St {\n      mHdrName X\n"
                "      mHdrValue '63'H\n    }\n  }\n" +
                kTail);
  // The 24-byte head plus the 16-byte opening line of mContTypePL already exceed 30, so printing
  // fails inside ContTypePL.
  EXPECT_EQ(run.mTrace(run.mOut, uTrue, 30), "<trace failed>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Trace Space too small] ContTypePL PartHeaderPL ");
  // With 90 bytes the content type block fits, and the space runs out inside the extension header
  // node.
  EXPECT_EQ(run.mTrace(run.mOut, uTrue, 90), "<trace failed>");
  EXPECT_STREQ(run.mGlb->mErrMsg,
               "[Trace Space too small] ExtHdr1St ExtHdrListPL PartHeaderPL ");
}
