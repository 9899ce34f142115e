// MIME part-header grammar: what header blocks decode into (shown in value
// notation), the encoder's lines and the error trails of encode and trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../Ap/ApTestLog.h"
#include "ApGen.h"
#include "MimeMsg.h"
#include "MimeTestUtil.h"

namespace {

// Every full-grammar trace starts with this header line and opening brace and ends with kTail; the
// rows give only the member lines between them.
const std::string kHead = "value PartHeader ::\n{\n";
const std::string kTail = "}\n";

// Builds the trace of a single extension header node, which holds the name as written and the
// value bytes between quotes.
std::string sExt(const std::string& name, const std::string& value) {
  return "  mExtHdrList {\n    mExtHdr {\n      mHdrName " + name + "\n      mHdrValue '" + value +
         "'\n    }\n  }\n";
}

// mtype is the inner line of the media type choice, either a BasicMType_ enumerator or
// "mOtherMType" with the token; prms is inserted before the block's closing brace.
std::string sContType(const std::string& mtype, const std::string& sub,
                      const std::string& prms = "") {
  return "  mContType {\n    mMType {\n      " + mtype + "\n    }\n    mMSubType " + sub + "\n" +
         prms + "  }\n";
}

// Wraps the lines of one disposition parameter in an mDispPrm block at the depth it has inside
// mDispPrmList.
std::string sDispPrm(const std::string& inner) {
  return "      mDispPrm {\n" + inner + "      }\n";
}

std::string sGenPrm(const std::string& name, const std::string& value) {
  std::string s = "        mGenPrm {\n          mGenPrmName " + name + "\n";
  // An empty value leaves out the whole mGenPrmValue block, as for a parameter given without '='.
  if (!value.empty()) s += "          mGenPrmValue {\n" + value + "          }\n";
  return s + "        }\n";
}

struct DecRow {
  const char* name;
  std::string text;
  bool ok;
  int used;           // -1: the whole text
  xui16 errNo;        // error number left in the context (1 when nothing specific)
  std::string trace;  // value notation between the head and tail lines
};

}  // namespace

TEST(MimeMsgDecode, HeaderBlocksAndWhatTheyDecodeTo) {
  // The two strings probe the quoted-string length: 80 characters decode as a parameter value,
  // while 81 send the whole Content-Type line to the extension list.
  const std::string q80(80, 'q');
  const std::string q81(81, 'q');
  // Whenever a known field's value does not fully match its rule, the rows expect the whole line
  // to be kept as an extension header under its name as written. A length with 11 digits or above
  // 4294967295 also leaves 25 in mErrNo.
  const std::vector<DecRow> rows = {
      {"sdp", "Content-Type: application/sdp\r\n\r\nv=0\r\n", true, 33, 1,
       sContType("BasicMType_application", "sdp")},
      {"name case", "content-type: application/sdp\r\n\r\n", true, -1, 1,
       sExt("content-type", "application/sdp")},
      {"length any case", "CONTENT-LENGTH: 12\r\n\r\n", true, -1, 1, "  mContLeng 12\n"},
      {"length 10 digits", "Content-Length: 0000000012\r\n\r\n", true, -1, 1,
       "  mContLeng 12\n"},
      {"length 11 digits", "Content-Length: 00000000012\r\n\r\n", true, -1, 25,
       sExt("Content-Length", "00000000012")},
      {"length max", "Content-Length: 4294967295\r\n\r\n", true, -1, 1,
       "  mContLeng 4294967295\n"},
      {"length over", "Content-Length: 4294967296\r\n\r\n", true, -1, 25,
       sExt("Content-Length", "4294967296")},
      {"keyword case", "Content-Type: TEXT/Plain\r\n\r\n", true, -1, 1,
       sContType("BasicMType_text", "Plain")},
      {"keyword prefix", "Content-Type: textual/plain\r\n\r\n", true, -1, 1,
       sExt("Content-Type", "textual/plain")},
      {"blank before end", "Content-Type: text/plain \r\n\r\n", true, -1, 1,
       sExt("Content-Type", "text/plain ")},
      {"quoted boundary", "Content-Type: multipart/mixed;boundary=\"b 1\" \r\n\r\n", true, -1, 1,
       sContType("BasicMType_multipart", "mixed",
                 "    mMPrmList {\n      mMPrm {\n        mMAttribute boundary\n"
                 "        mMValueQStr 'b 1'\n      }\n    }\n")},
      {"token parameters", "Content-Type: a/b ; x = y;z=w\r\n\r\n", true, -1, 1,
       sContType("mOtherMType a", "b",
                 "    mMPrmList {\n      mMPrm {\n        mMAttribute x\n        mMValueToken y\n"
                 "      }\n      mMPrm {\n        mMAttribute z\n        mMValueToken w\n"
                 "      }\n    }\n")},
      {"quoted 80", "Content-Type: a/b;c=\"" + q80 + "\"\r\n\r\n", true, -1, 1,
       sContType("mOtherMType a", "b",
                 "    mMPrmList {\n      mMPrm {\n        mMAttribute c\n        mMValueQStr '" +
                     q80 + "'\n      }\n    }\n")},
      {"quoted 81", "Content-Type: a/b;c=\"" + q81 + "\"\r\n\r\n", true, -1, 1,
       sExt("Content-Type", "a/b;c=\"" + q81 + "\"")},
      {"quoted pair", "Content-Type: a/b;c=\"x\\\"y\"\r\n\r\n", true, -1, 1,
       sContType("mOtherMType a", "b",
                 "    mMPrmList {\n      mMPrm {\n        mMAttribute c\n"
                 "        mMValueQStr 'x\\\"y'\n      }\n    }\n")},
      {"parameter without =", "Content-Type: application/sdp; charset\r\n\r\n", true, -1, 1,
       sExt("Content-Type", "application/sdp; charset")},
      {"two types", "Content-Type: application/sdp\r\nContent-Type: text/plain\r\n\r\n", true,
       -1, 32, sContType("BasicMType_application", "sdp") + sExt("Content-Type", "text/plain")},
      {"handling optional", "Content-Disposition: session;handling=optional\r\n\r\n", true, -1,
       1,
       "  mContDisp {\n    mDispType {\n      BasicDispType_session\n    }\n"
       "    mDispPrmList {\n" +
           sDispPrm("        mHandlingPrm {\n          BasicHandling_optional\n        }\n") +
           "    }\n  }\n"},
      {"handling required", "content-disposition: render; handling = REQUIRED\r\n\r\n", true,
       -1, 1,
       "  mContDisp {\n    mDispType {\n      BasicDispType_render\n    }\n"
       "    mDispPrmList {\n" +
           sDispPrm("        mHandlingPrm {\n          BasicHandling_required\n        }\n") +
           "    }\n  }\n"},
      {"handling token", "Content-Disposition: early-session;handling=maybe\r\n\r\n", true, -1,
       1,
       "  mContDisp {\n    mDispType {\n      BasicDispType_early_session\n    }\n"
       "    mDispPrmList {\n" +
           sDispPrm("        mHandlingPrm {\n          mOtherHandling maybe\n        }\n") +
           "    }\n  }\n"},
      {"generic values",
       "Content-Disposition: x-y; a=b.c; d=[::ffff:192.0.2.1]; e=10.1.2.3; f=plain; g\r\n\r\n",
       true, -1, 1,
       "  mContDisp {\n    mDispType {\n      mOtherDispType x-y\n    }\n    mDispPrmList {\n" +
           sDispPrm(sGenPrm("a", "            mHostVal {\n              mHostNameVal b.c\n"
                                 "            }\n")) +
           sDispPrm(sGenPrm("d", "            mHostVal {\n              mIpv6 {\n"
                                 "                mHexPart ::ffff\n"
                                 "                mIpv4 192.0.2.1\n              }\n"
                                 "            }\n")) +
           sDispPrm(sGenPrm("e", "            mHostVal {\n              mIpv4 10.1.2.3\n"
                                 "            }\n")) +
           sDispPrm(sGenPrm("f", "            mToken plain\n")) + sDispPrm(sGenPrm("g", "")) +
           "    }\n  }\n"},
      {"ipv6 without tail", "Content-Disposition: icon;d=[::1];q=\"z\"\r\n\r\n", true, -1, 1,
       "  mContDisp {\n    mDispType {\n      BasicDispType_icon\n    }\n    mDispPrmList {\n" +
           sDispPrm(sGenPrm("d", "            mHostVal {\n              mIpv6 {\n"
                                 "                mHexPart ::1\n              }\n"
                                 "            }\n")) +
           sDispPrm(sGenPrm("q", "            mQStr 'z'\n")) + "    }\n  }\n"},
      {"encoding any case", "Content-Transfer-Encoding: BASE64\r\n\r\n", true, -1, 1,
       "  mContEnc {\n    BasicEncoding_base64\n  }\n"},
      {"encoding printbale", "Content-Transfer-Encoding: quoted-printable\r\n\r\n", true, -1, 1,
       "  mContEnc {\n    BasicEncoding_quoted_printbale\n  }\n"},
      {"encoding token", "Content-Transfer-Encoding: x-gzip\r\n\r\n", true, -1, 1,
       "  mContEnc {\n    mOtherEncoding x-gzip\n  }\n"},
      {"encoding prefix", "Content-Transfer-Encoding: 7bitx\r\n\r\n", true, -1, 1,
       sExt("Content-Transfer-Encoding", "7bitx")},
      {"encoding name case", "content-transfer-encoding: 7bit\r\n\r\n", true, -1, 1,
       sExt("content-transfer-encoding", "7bit")},
      {"description", "Content-Description: Two words\r\n\r\n", true, -1, 1,
       "  mContDesc {\n    mText 'Two words'\n  }\n"},
      {"description folded", "content-description: a\r\n\tb\r\n\r\n", true, -1, 1,
       "  mContDesc {\n    mText 'a\r\n\tb'\n  }\n"},
      {"extension folded", "X-A: one\r\n two\r\n\r\n", true, -1, 1,
       sExt("X-A", "one\r\n two")},
      {"extension empty", "X-A:\r\n\r\n", false, 0, 1, ""},
      {"extension blank", "X-A:   \r\n\r\n", false, 0, 1, ""},
      {"starts with empty line", "\r\nv=0\r\n", false, 0, 1, ""},
      {"starts with blank", " X: y\r\n\r\n", false, 0, 1, ""},
      {"no colon", "X-A one\r\n\r\n", false, 0, 1, ""},
      {"LF line ends", "Content-Length: 5\nX: y\n\nbody", true, 24, 1,
       "  mContLeng 5\n" + sExt("X", "y")},
      {"CR line ends", "Content-Length: 5\rX: y\r\rbody", true, 24, 1,
       "  mContLeng 5\n" + sExt("X", "y")},
      {"CR at the end", "X: y\r\n\r", true, -1, 1, sExt("X", "y")},
      {"folded length CRLF", "Content-Length: 12\r\n more\r\n\r\n", true, -1, 1,
       sExt("Content-Length", "12\r\n more")},
      {"folded length LF", "Content-Length: 12\n more\n\n", true, -1, 1,
       sExt("Content-Length", "12\n more")},
      {"no empty line", "Content-Length: 12\r\n", false, 0, 1, ""},
      {"no line end", "Content-Length: 12", false, 0, 1, ""},
      {"line after the block", "X: y\r\n\r\nZ: w\r\n", true, 8, 1, sExt("X", "y")},
  };
  MimeGrammarRun run(MimeMsg);
  for (const DecRow& r : rows) {
    // The capture is made inside the loop, so a new one exists for each row's log check.
    ApTestLog log(L_CRIT);
    Boolean ok = run.mDecode(r.text);
    ASSERT_EQ(ok, r.ok ? uTrue : uFalse) << r.name;
    EXPECT_EQ(run.mGlb->mErrNo, r.errNo) << r.name;
    // Only a repeated field logs at the critical level during a good decode.
    EXPECT_EQ(log.mHas("ERROR: AP_SET_OPTIONAL_DUP mContType"), r.errNo == apErrNo_OptDup)
        << r.name << log.mText();
    // A failed decode stops here; neither the used length nor the trace is checked for it.
    if (!r.ok) continue;
    // In the "LF line ends" row, 18 bytes for the length line, 5 for "X: y\n" and 1 for the empty
    // line give 24, leaving "body". The "line after the block" row stops after 8 bytes, leaving
    // "Z: w" unread.
    int used = r.used < 0 ? static_cast<int>(r.text.size()) : r.used;
    EXPECT_EQ(run.mGlb->mInStrUsedLen, used) << r.name;
    EXPECT_EQ(run.mTrace(run.mOut), kHead + r.trace + kTail) << r.name;
  }
}

// The second Content-Description and the lower-case content-length are each logged once and added
// to the extension list in input order, while the first values stay in the members.
TEST(MimeMsgDecode, RepeatedFieldIsLoggedAndKeepsTheFirstValue) {
  MimeGrammarRun run(MimeMsg);
  ApTestLog log(L_CRIT);
  ASSERT_EQ(run.mDecode("Content-Description: one\r\nContent-Description: two\r\n"
                        "Content-Length: 1\r\ncontent-length: 2\r\n\r\n"),
            uTrue);
  EXPECT_EQ(run.mGlb->mErrNo, apErrNo_OptDup);
  EXPECT_EQ(log.mCount("ERROR: AP_SET_OPTIONAL_DUP mContDesc"), 1) << log.mText();
  EXPECT_EQ(log.mCount("ERROR: AP_SET_OPTIONAL_DUP mContLeng"), 1) << log.mText();
  const MimePartHeader* h = static_cast<MimePartHeader*>(run.mOut);
  // mText is a length-counted octet string without a terminating NUL, so the string is built from
  // its length.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h->mContDesc.mText.value),
                        h->mContDesc.mText.length),
            "one");
  EXPECT_EQ(h->mContLeng, 1u);
  ASSERT_NE(h->mExtHdrList, nullptr);
  EXPECT_STREQ(h->mExtHdrList->value.mHdrName, "Content-Description");
  ASSERT_NE(h->mExtHdrList->next, nullptr);
  EXPECT_STREQ(h->mExtHdrList->next->value.mHdrName, "content-length");
  EXPECT_EQ(h->mExtHdrList->next->next, nullptr);
}

TEST(MimeMsgDecode, FailedKnownFieldLeavesTheStoredMemberAlone) {
  // The second Content-Type fails its rule after its type matched; the first
  // one's values must survive untouched.
  MimeGrammarRun run(MimeMsg);
  ASSERT_EQ(run.mDecode("Content-Type: text/plain;a=b\r\nContent-Type: image/png;c\r\n\r\n"),
            uTrue);
  const MimePartHeader* h = static_cast<MimePartHeader*>(run.mOut);
  ASSERT_TRUE(h->bit_mask & MimePartHeader_mContType_present);
  // The media type, subtype and first parameter are all those of "text/plain;a=b", not of the
  // failed image/png line.
  EXPECT_EQ(h->mContType.mMType.u.mBasicMType, MimeBasicMType_text);
  EXPECT_STREQ(h->mContType.mMSubType, "plain");
  ASSERT_NE(h->mContType.mMPrmList, nullptr);
  EXPECT_STREQ(h->mContType.mMPrmList->value.mMAttribute, "a");
  EXPECT_EQ(run.mGlb->mErrNo, apErrNo_NoMatch);  // not a repeat: the rule failed
}

TEST(MimeMsgDecode, PointerSlotsLimitExtensionHeaders) {
  // Builds n header lines with distinct names X-0, X-1 and so on, followed by the empty line that
  // ends the block.
  auto block = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "X-" + std::to_string(i) + ": v\r\n";
    return s + "\r\n";
  };
  MimeGrammarRun run(MimeMsg);
  // Each extension header node uses slots from the arena's pointer table. Forty-two fit within 128
  // slots, and a 43rd makes the whole decode fail with apErrNo_NoMem rather than return a shorter
  // list.
  ASSERT_EQ(run.mDecode(block(42)), uTrue);
  int count = 0;
  for (auto* n = static_cast<MimePartHeader*>(run.mOut)->mExtHdrList; n; n = n->next) ++count;
  EXPECT_EQ(count, 42);
  EXPECT_LE(run.mPrim()->mNumOfUsedPtr, 128u);
  EXPECT_EQ(run.mDecode(block(43)), uFalse);
  EXPECT_EQ(run.mGlb->mErrNo, apErrNo_NoMem);
}

TEST(MimeMsgDecode, RuleTraceLinesAtDebugLevel) {
  MimeGrammarRun run(MimeMsg);
  ApTestLog log(L_DEB3);
  ASSERT_EQ(run.mDecode("Content-Type: text/plain\r\n\r\n"), uTrue);
  EXPECT_TRUE(log.mHas("<_xdpMimeMsg_MimePartHeader start>"));
  EXPECT_TRUE(log.mHas("<_xdpMimeMsg_MimePartHeader end suc >"));
  EXPECT_TRUE(log.mHas("<_xdMimeMsg_MimeContType start [Content-Type]>")) << log.mText();
  EXPECT_TRUE(log.mHas("<_xdMimeMsg_MimeContType end suc [\r\n]>"));
  // The media type rule ends before the '/', and the remaining input shown in brackets proves it.
  EXPECT_TRUE(log.mHas("<_xdMimeMsg_MimeMType_1 end suc [/plain\r\n\r\n]>"));
  EXPECT_TRUE(log.mHas("(MimeMsg.c"));
  log.mClear();
  // A block that starts with the empty line fails, and the top-level rule logs its end as an
  // error.
  EXPECT_EQ(run.mDecode("\r\n"), uFalse);
  EXPECT_TRUE(log.mHas("<_xdpMimeMsg_MimePartHeader end err >"));
}

// ---------------------------------------------------------------------------
// Encoding.

namespace {

// A header built by hand, with its strings in static storage.
struct Built {
  // One media parameter node, up to three disposition parameter nodes and one extension header
  // node; the tests link them into the header by pointer.
  MimePartHeader h{};
  MimeMPrmList_ prm{};
  MimeDispPrmList_ disp[3]{};
  MimeExtHdrList_ ext{};
};

// Copies the bytes without a NUL into the quoted string's value and sets its length.
void sSetQStr(MimeQStr* q, const char* s) {
  q->length = static_cast<xui16>(strlen(s));
  memcpy(q->value, s, q->length);
}

}  // namespace

TEST(MimeMsgEncode, LinesInFixedOrder) {
  MimeGrammarRun run(MimeMsg);
  Built b;
  b.h.bit_mask = MimePartHeader_mContType_present | MimePartHeader_mContLeng_present;
  b.h.mContType.mMType.choice = MimeMType_mBasicMType_chosen;
  b.h.mContType.mMType.u.mBasicMType = MimeBasicMType_application;
  b.h.mContType.mMSubType = const_cast<char*>("sdp");
  b.h.mContLeng = 3;
  // Only the content type and the length are present. The subtype follows a slash, and the type
  // line comes before the length line whatever order the members were set in.
  EXPECT_EQ(run.mEncode(&b.h), "Content-Type:application/sdp\r\nContent-Length:3\r\n\r\n");

  // Every member at once.
  b.h.bit_mask = 0xFC;
  b.h.mContType.bit_mask = MimeContType_mMPrmList_present;
  b.h.mContType.mMPrmList = &b.prm;
  b.prm.value.mMAttribute = const_cast<char*>("boundary");
  b.prm.value.choice = MimeMPrm_mMValueQStr_chosen;
  sSetQStr(&b.prm.value.u.mMValueQStr, "abc");
  b.h.mContEnc.choice = MimeContEnc_mOtherEncoding_chosen;
  b.h.mContEnc.u.mOtherEncoding = const_cast<char*>("x-gzip");
  // The description bytes contain a CRLF and a blank, and the encoder writes them verbatim as a
  // folded line.
  static uint8_t desc[] = {'d', '\r', '\n', ' ', 'e'};
  b.h.mContDesc.mText.value = desc;
  b.h.mContDesc.mText.length = sizeof(desc);
  b.h.mContDisp.bit_mask = MimeContDisp_mDispPrmList_present;
  b.h.mContDisp.mDispType.choice = MimeDispType_mBasicDispType_chosen;
  b.h.mContDisp.mDispType.u.mBasicDispType = MimeBasicDispType_early_session;
  // The three disposition nodes are chained through next; disp[2].next stays null from
  // value-initialisation, which ends the list.
  b.h.mContDisp.mDispPrmList = &b.disp[0];
  b.disp[0].next = &b.disp[1];
  b.disp[0].value.choice = MimeDispPrm_mHandlingPrm_chosen;
  b.disp[0].value.u.mHandlingPrm.choice = MimeHandlingPrm_mBasicHandling_chosen;
  b.disp[0].value.u.mHandlingPrm.u.mBasicHandling = MimeBasicHandling_required;
  b.disp[1].next = &b.disp[2];
  b.disp[1].value.choice = MimeDispPrm_mGenPrm_chosen;
  // This generic parameter has no value bit set, so it is written as the bare name "name".
  b.disp[1].value.u.mGenPrm.mGenPrmName = const_cast<char*>("name");
  b.disp[2].value.choice = MimeDispPrm_mGenPrm_chosen;
  MimeGenPrm& gp = b.disp[2].value.u.mGenPrm;
  gp.bit_mask = MimeGenPrm_mGenPrmValue_present;
  gp.mGenPrmName = const_cast<char*>("h");
  gp.mGenPrmValue.choice = MimeGenVal_mHostVal_chosen;
  gp.mGenPrmValue.u.mHostVal.choice = MimeHostVal_mIpv6_chosen;
  // With the mIpv4 bit set, the address is written as the hex part and the IPv4 tail joined by a
  // colon inside brackets.
  gp.mGenPrmValue.u.mHostVal.u.mIpv6.bit_mask = MimeIpv6_mIpv4_present;
  gp.mGenPrmValue.u.mHostVal.u.mIpv6.mHexPart = const_cast<char*>("::ffff");
  gp.mGenPrmValue.u.mHostVal.u.mIpv6.mIpv4 = const_cast<char*>("1.2.3.4");
  // A zero length is still written as "Content-Length:0", because presence comes from bit_mask,
  // not from the value.
  b.h.mContLeng = 0;
  b.h.mExtHdrList = &b.ext;
  b.ext.value.mHdrName = const_cast<char*>("X-Y");
  static uint8_t xv[] = {'z'};
  b.ext.value.mHdrValue.value = xv;
  b.ext.value.mHdrValue.length = 1;
  const std::string text =
      "Content-Type:application/sdp;boundary=\"abc\"\r\n"
      "Content-Transfer-Encoding:x-gzip\r\n"
      "Content-Description:d\r\n e\r\n"
      "Content-Disposition:early-session;handling=required;name;h=[::ffff:1.2.3.4]\r\n"
      "Content-Length:0\r\n"
      "X-Y:z\r\n"
      "\r\n";
  EXPECT_EQ(run.mEncode(&b.h), text);

  // What the encoder writes decodes to the same record, and writes again the same.
  ASSERT_EQ(run.mDecode(text), uTrue);
  // Decoding the encoder's text consumes all of it, since the block ends with its empty line.
  EXPECT_EQ(run.mGlb->mInStrUsedLen, text.size());
  // The trace of the hand-built header must equal the trace of the decoded one, showing that both
  // records hold the same values.
  std::string trace1 = run.mTrace(&b.h);
  EXPECT_EQ(run.mTrace(run.mOut), trace1);
  EXPECT_EQ(run.mEncode(run.mOut), text);

  // Exactly the text's size leaves no room for the NUL; one byte short of the
  // closing empty line fails inside the part header itself.
  EXPECT_EQ(run.mEncode(&b.h, static_cast<xui16>(text.size() + 1)), text);
  EXPECT_EQ(run.mEncode(&b.h, static_cast<xui16>(text.size())), "<fail>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Enc Space too small] ");
  EXPECT_EQ(run.mEncode(&b.h, static_cast<xui16>(text.size() - 1)), "<fail>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Buffer Space too small] PartHeader ");
  // Both short-buffer failures leave apErrNo_Space, whether they are caught at the top level or
  // inside the part header.
  EXPECT_EQ(run.mGlb->mErrNo, apErrNo_Space);
}

// Each row starts from a header that encodes correctly, then changes one value, or only shrinks
// the buffer, and checks the trail of rule names the failure leaves.
TEST(MimeMsgEncode, ErrorTrails) {
  struct Row {
    const char* name;
    void (*spoil)(Built*);
    xui16 size;
    const char* trail;
  };
  const Row rows[] = {
      {"media type 7", [](Built* b) { b->h.mContType.mMType.u.mBasicMType = MimeBasicMType(7); },
       4096, "[MType choice] MType ContType PartHeader "},
      {"media choice", [](Built* b) { b->h.mContType.mMType.choice = 0; }, 4096,
       "[MType choice] MType ContType PartHeader "},
      {"parameter choice", [](Built* b) { b->prm.value.choice = 3; }, 4096,
       "[MPrm choice] MPrm MPrmList ContType PartHeader "},
      {"parameter list", [](Built* b) { b->h.mContType.mMPrmList = nullptr; }, 4096,
       "[mPrmList NULL] MPrmList ContType PartHeader "},
      {"quoted parameter short", [](Built*) {}, 40,
       "[Buffer Space too small] MPrm MPrmList ContType PartHeader "},
      {"encoding", [](Built* b) { b->h.mContEnc.u.mBasicEncoding = MimeBasicEncoding(5); }, 4096,
       "[ContEnc choice] ContEnc PartHeader "},
      {"description short", [](Built*) {}, 100, "[Buffer Space too small] ContDesc PartHeader "},
      {"disposition type", [](Built* b) { b->h.mContDisp.mDispType.choice = 9; }, 4096,
       "[DispType choice] DispType ContDisp PartHeader "},
      {"disposition list",
       [](Built* b) { b->h.mContDisp.mDispPrmList = nullptr; }, 4096,
       "[dispPrmList NULL] DispPrmList ContDisp PartHeader "},
      {"disposition parameter", [](Built* b) { b->disp[0].value.choice = 0; }, 4096,
       "[DispPrm choice] DispPrm DispPrmList ContDisp PartHeader "},
      {"handling",
       [](Built* b) { b->disp[0].value.u.mHandlingPrm.u.mBasicHandling = MimeBasicHandling(2); },
       4096, "[HandlingPrm choice] HandlingPrm DispPrm DispPrmList ContDisp PartHeader "},
      {"generic value", [](Built* b) { b->disp[1].value.u.mGenPrm.mGenPrmValue.choice = 4; },
       4096, "[GenVal choice] GenVal GenPrm DispPrm DispPrmList ContDisp PartHeader "},
      {"host value",
       [](Built* b) { b->disp[1].value.u.mGenPrm.mGenPrmValue.u.mHostVal.choice = 0; }, 4096,
       "[HostVal choice] HostVal GenVal GenPrm DispPrm DispPrmList ContDisp PartHeader "},
      {"extension list", [](Built* b) { b->h.mExtHdrList = nullptr; }, 4096,
       "[extHdrList NULL] ExtHdrList PartHeader "},
  };
  // A new Built is made for each row, so a change made by one row never carries into the next.
  for (const Row& r : rows) {
    Built b;
    b.h.bit_mask = MimePartHeader_mContType_present | MimePartHeader_mContEnc_present |
                   MimePartHeader_mContDesc_present | MimePartHeader_mContDisp_present |
                   MimePartHeader_mExtHdrList_present;
    b.h.mContType.bit_mask = MimeContType_mMPrmList_present;
    b.h.mContType.mMType.choice = MimeMType_mBasicMType_chosen;
    b.h.mContType.mMType.u.mBasicMType = MimeBasicMType_multipart;
    b.h.mContType.mMSubType = const_cast<char*>("mixed");
    b.h.mContType.mMPrmList = &b.prm;
    b.prm.value.mMAttribute = const_cast<char*>("boundary");
    b.prm.value.choice = MimeMPrm_mMValueQStr_chosen;
    // The boundary is 10 bytes and is written with quotes.
    sSetQStr(&b.prm.value.u.mMValueQStr, "0123456789");
    b.h.mContEnc.choice = MimeContEnc_mBasicEncoding_chosen;
    b.h.mContEnc.u.mBasicEncoding = MimeBasicEncoding_binary;
    // The array includes its NUL, so one is subtracted from its size to get the text length.
    static uint8_t desc[] = "a rather long description";
    b.h.mContDesc.mText.value = desc;
    b.h.mContDesc.mText.length = sizeof(desc) - 1;
    b.h.mContDisp.bit_mask = MimeContDisp_mDispPrmList_present;
    b.h.mContDisp.mDispType.choice = MimeDispType_mBasicDispType_chosen;
    b.h.mContDisp.mDispType.u.mBasicDispType = MimeBasicDispType_alert;
    b.h.mContDisp.mDispPrmList = &b.disp[0];
    b.disp[0].next = &b.disp[1];
    b.disp[0].value.choice = MimeDispPrm_mHandlingPrm_chosen;
    // The handling enumerator is left at zero from value-initialisation unless a row changes it.
    b.disp[0].value.u.mHandlingPrm.choice = MimeHandlingPrm_mBasicHandling_chosen;
    b.disp[1].value.choice = MimeDispPrm_mGenPrm_chosen;
    MimeGenPrm& gp = b.disp[1].value.u.mGenPrm;
    gp.bit_mask = MimeGenPrm_mGenPrmValue_present;
    gp.mGenPrmName = const_cast<char*>("a");
    gp.mGenPrmValue.choice = MimeGenVal_mHostVal_chosen;
    gp.mGenPrmValue.u.mHostVal.choice = MimeHostVal_mIpv4_chosen;
    gp.mGenPrmValue.u.mHostVal.u.mIpv4 = const_cast<char*>("1.2.3.4");
    b.h.mExtHdrList = &b.ext;
    b.ext.value.mHdrName = const_cast<char*>("X");
    r.spoil(&b);

    MimeGrammarRun run(MimeMsg);
    ApTestLog log(L_CRIT);
    EXPECT_EQ(run.mEncode(&b.h, r.size), "<fail>") << r.name;
    EXPECT_STREQ(run.mGlb->mErrMsg, r.trail) << r.name;
    // Rows whose trail reports a null list expect apErrNo_NoMatch, and all other rows, choice
    // errors included, expect apErrNo_Space.
    bool isNull = strstr(r.trail, "NULL]") != nullptr;
    EXPECT_EQ(run.mGlb->mErrNo, isNull ? apErrNo_NoMatch : apErrNo_Space) << r.name;
    EXPECT_TRUE(log.mHas(std::string("ErrMsg(") + r.trail + ")")) << r.name;
    // The trace printer refuses the same broken values with the same trail.
    if (r.size == 4096) {
      EXPECT_EQ(run.mTrace(&b.h), "<trace failed>") << r.name;
      EXPECT_STREQ(run.mGlb->mErrMsg, r.trail) << r.name;
    }
  }
}

TEST(MimeMsgTrace, LayoutAndShortBuffers) {
  MimeGrammarRun run(MimeMsg);
  MimePartHeader h{};
  h.bit_mask = MimePartHeader_mContLeng_present;
  h.mContLeng = 0;
  // A length of zero is still printed, because the present bit in bit_mask decides what appears.
  EXPECT_EQ(run.mTrace(&h), "value PartHeader ::\n{\n  mContLeng 0\n}\n");

  ASSERT_EQ(run.mDecode("Content-Description: ab\r\n\r\n"), uTrue);
  EXPECT_EQ(run.mTrace(run.mOut, uFalse),
            "value PartHeader ::\n{\n  mContDesc {\n    mText '6162'H\n  }\n}\n");
  const std::string full = run.mTrace(run.mOut);
  // The trace buffer needs one byte beyond the text for the NUL; the exact size fails at the top
  // level.
  EXPECT_EQ(run.mTrace(run.mOut, uTrue, static_cast<xui16>(full.size() + 1)), full);
  EXPECT_EQ(run.mTrace(run.mOut, uTrue, static_cast<xui16>(full.size())), "<trace failed>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Trace Space too small] PartHeader ");
  // The 22-byte head plus the 14-byte opening line of mContDesc exceed 30, so the trail starts at
  // ContDesc.
  EXPECT_EQ(run.mTrace(run.mOut, uTrue, 30), "<trace failed>");
  EXPECT_STREQ(run.mGlb->mErrMsg, "[Trace Space too small] ContDesc PartHeader ");
}

TEST(MimeMsg, EnumeratorNames) {
  EXPECT_STREQ(STR_MimeBasicMType(MimeBasicMType_multipart), "MimeBasicMType_multipart");
  EXPECT_STREQ(STR_MimeBasicEncoding(MimeBasicEncoding_quoted_printbale),
               "MimeBasicEncoding_quoted_printbale");
  EXPECT_STREQ(STR_MimeBasicDispType(MimeBasicDispType_early_session),
               "MimeBasicDispType_early_session");
  // A value outside the enumeration is named "unknown[" followed by the number and "]".
  EXPECT_STREQ(STR_MimeBasicHandling(7), "unknown[7]");
}

// A part header copied to another buffer and re-based there dumps as the
// original did (the last trial of each parameter list took a node and
// failed: its list still ends in null after the copy).
TEST(MimeMsgDecode, CopiedArenaKeepsTheTree) {
  MimeGrammarRun run(MimeMsg);
  ASSERT_EQ(run.mDecode("Content-Type: text/plain;a=b;c=\"d\"\r\n"
                        "Content-Disposition: render;handling=optional;x=[::1]\r\n"
                        "X-A: 1\r\n\r\n"),
            uTrue);
  std::string dump = run.mTrace(run.mOut);
  // The arena header is copied so its slist offset is still available after the original bytes are
  // overwritten.
  GenSlistPrim h = *run.mPrim();
  xui32 used = genSlistGetUsedSize(run.mArena.data());
  // off is the decoded header's position relative to the start of the slist data, which is the
  // form genSlistGetDataPtr takes.
  xui32 off = static_cast<xui32>(static_cast<char*>(run.mOut) - (run.mArena.data() + h.mSlistOffset));
  std::vector<char> copy(run.mArena.size());
  // Only the used bytes are copied; the rest of the copy stays zero.
  memcpy(copy.data(), run.mArena.data(), used);
  // Overwriting the original's data region with 0xA5 makes any pointer still aimed at it produce a
  // different dump.
  memset(run.mArena.data() + h.mSlistOffset, 0xA5, run.mArena.size() - h.mSlistOffset);
  // The copy must be re-based before use; a null return would mean its pointers could not be
  // adjusted.
  ASSERT_NE(genSlistModifyOffset(copy.data(), static_cast<xui32>(copy.size()), uTrue), nullptr);
  EXPECT_EQ(run.mTrace(genSlistGetDataPtr(copy.data(), off)), dump);
}
