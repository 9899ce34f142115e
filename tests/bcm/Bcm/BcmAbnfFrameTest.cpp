// The grammar frame: the descriptor's rows, the generic value and its
// lexical rules, P-Visited-Network-ID (PDU 0) decoded, written back and
// printed, the trails of full buffers and damaged trees, and arena
// exhaustion.
#include <gtest/gtest.h>

#include <string>

#include "BcmAbnfRun.h"
#include "BcmSipAbnf.h"

namespace {

// One expected row of BcmSipAbnf_BCM_SrcArr. Rows of kind AP_STRUCTL have size 8, the slot that
// holds the head of the decoded list. AP_STRUCT rows are as large as their record.
struct RowCase {
  xui16 mId;
  const char* mRule;
  xui16 mVarType;
  xui16 mSize;
};

// Checks the descriptor header and then each of the eight rows. Each row's own mId must equal its
// array index, since the loop reads BcmSipAbnf_BCM_SrcArr[c.mId] and then compares r.mId with
// c.mId.
TEST(BcmAbnfFrame, DescriptorRowsAreFixed) {
  const RowCase rows[] = {
      {0, "BCM_PVisitNetIDValue", AP_STRUCTL, 8},
      {1, "BCM_PChargingFnAddrValue", AP_STRUCTL, 8},
      {2, "BCM_PChargingVectorValue", AP_STRUCT, sizeof(BCM_PChargingVectorValue)},
      {3, "BCM_SecurityClient", AP_STRUCTL, 8},
      {4, "BCM_SecurityServer", AP_STRUCTL, 8},
      {5, "BCM_SecurityVerify", AP_STRUCTL, 8},
      {6, "BCM_TFeatureCapsValue", AP_STRUCT, sizeof(BCM_TFeatureCapsValue)},
      {7, "BCM_PUEFlowInfoValue", AP_STRUCTL, 8},
  };
  // A generic descriptor carries no PDU array and no element array of its own, so both pointers
  // must be null. The source and cut arrays must be the BcmSipAbnf_BCM ones.
  EXPECT_EQ(BcmSipAbnf->mGlbKind, AP_GLB_KIND_GEN);
  EXPECT_EQ(BcmSipAbnf->mSrcArr, BcmSipAbnf_BCM_SrcArr);
  EXPECT_EQ(BcmSipAbnf->mCutArr, BcmSipAbnf_BCM_CutArr);
  EXPECT_EQ(BcmSipAbnf->mPDUNum, BCM_SIP_ABNF_PDU_NUM);
  EXPECT_EQ(BcmSipAbnf->mPDUArray, nullptr);
  EXPECT_EQ(BcmSipAbnf->mGenEleArray, nullptr);
  for (const RowCase& c : rows) {
    const ApGlbSrc& r = BcmSipAbnf_BCM_SrcArr[c.mId];
    // Names the rule in any failure message, so a broken row is found by its name.
    SCOPED_TRACE(c.mRule);
    EXPECT_EQ(r.mId, c.mId);
    EXPECT_STREQ(r.mRuleName, c.mRule);
    EXPECT_EQ(r.mIsLCmp, 1);
    EXPECT_EQ(r.mVarType, c.mVarType);
    EXPECT_EQ(r.mSize, c.mSize);
  }
}

// One generic value after "v;p=": what it decodes to, or where it stops.
struct GenValCase {
  // The text placed after "v;p=", so every case decodes as one parameter named p on the token spec
  // v.
  std::string mValue;
  bool mOk;
  xui16 mErrNo;       // when not ok
  xui16 mUsed;        // when not ok: bytes of "v;p=..." matched
  xui16 mChoice;      // 1 host, 2 quoted, 3 token
  xui16 mHost;        // host choice when mChoice is 1
  std::string mText;  // the text as makeStr would copy it
};

// Wraps n 'q' bytes in double quotes. 128 inside decodes and 129 fails, which bounds the quoted
// text at 128 bytes.
std::string sQuoted(size_t n) { return "\"" + std::string(n, 'q') + "\""; }

// In these cases only texts with an inner dot, or with brackets, become hosts. "abc" and "1234"
// stay tokens, and so does "abc." with only a trailing dot.
TEST(BcmAbnfFrame, GenericValueTakesQuotedThenHostThenToken) {
  const GenValCase cases[] = {
      {"abc", true, 0, 0, 3, 0, "abc"},
      {"abc.def", true, 0, 0, 1, 3, "abc.def"},
      {"1.2.3.4", true, 0, 0, 1, 1, "1.2.3.4"},
      {"999.1.2.3", true, 0, 0, 1, 1, "999.1.2.3"},
      {"1.2.3", true, 0, 0, 1, 3, "1.2.3"},
      {"1234", true, 0, 0, 3, 0, "1234"},
      {"_x", true, 0, 0, 3, 0, "_x"},
      {"-abc", true, 0, 0, 3, 0, "-abc"},
      {"-a.b", true, 0, 0, 1, 3, "-a.b"},
      {"abc.", true, 0, 0, 3, 0, "abc."},
      {"[2001:db8::1]", true, 0, 0, 1, 2, "2001:db8::1"},
      {"[::1]", true, 0, 0, 1, 2, "::1"},
      {"[fe80::]", true, 0, 0, 1, 2, "fe80::"},
      {"\"a;b\"", true, 0, 0, 2, 0, "a;b"},
      {"\"\"", true, 0, 0, 2, 0, ""},
      {"\"a\\\"b\"", true, 0, 0, 2, 0, "a\\\"b"},
      {sQuoted(128), true, 0, 0, 2, 0, std::string(128, 'q')},
      {"\"x\" ", true, 0, 0, 2, 0, "x"},             // the closing quote takes the blank
      {"\"a\r\n b\"", true, 0, 0, 2, 0, "a\r\n b"},  // a fold inside the quotes
      // Failures: the parameter stops after its name, the "=" is left over.
      {sQuoted(129), false, 36, 3, 0, 0, ""},
      {"\"a\rb\"", false, 36, 3, 0, 0, ""},
      {"\"a\nb\"", false, 36, 3, 0, 0, ""},
      {"\"a\\", false, 36, 3, 0, 0, ""},
      {"[::ffff:10.1.1.1]", false, 36, 3, 0, 0, ""},
      {"[2001:db8::1", false, 36, 3, 0, 0, ""},
      // A matched IPv4 address is kept; what follows is left over.
      {"10.1.2.3x", false, 36, 12, 0, 0, ""},
      {"1.2.3.4.5", false, 36, 11, 0, 0, ""},
      // A value is not followed by white space.
      {"abc ", false, 36, 7, 0, 0, ""},
  };
  // One runner is reused for every case. Each check reads the result of the decode just made.
  BcmAbnfRun r;
  for (const GenValCase& c : cases) {
    std::string text = "v;p=" + c.mValue;
    SCOPED_TRACE(text);
    Boolean ok = r.mDecode(BCM_PVisitNetIDValue_PDU, text);
    // A failing case checks only the error number and the matched length. Nothing is read from the
    // output tree.
    if (!c.mOk) {
      EXPECT_EQ(ok, uFalse);
      EXPECT_EQ(r.mErrNo(), c.mErrNo);
      EXPECT_EQ(r.mUsed(), c.mUsed);
      continue;
    }
    ASSERT_EQ(ok, uTrue) << r.mErrNo();
    // The decoded value is a one-node spec list. Its only spec must carry the parameter list and
    // no other bit.
    const BCM_PVisitNetIDValue_* n = r.mList<BCM_PVisitNetIDValue_>();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->value.bit_mask, BCM_VNetworkSpec_mGenParmList_present);
    const BCM_GenPrm& p = n->value.mGenParmList->value;
    EXPECT_STREQ(p.mPrmName, "p");
    ASSERT_EQ(p.bit_mask, BCM_GenPrm_mPrmValue_present);
    const BCM_GenVal& v = p.mPrmValue;
    ASSERT_EQ(v.choice, c.mChoice);
    // Host texts are compared through the mIpv4 member for every host kind. An IPv6 literal is
    // expected without its brackets.
    if (c.mChoice == BCM_GenVal_mHostVal_chosen) {
      EXPECT_EQ(v.u.mHostVal.choice, c.mHost);
      EXPECT_STREQ(v.u.mHostVal.u.mIpv4, c.mText.c_str());
    } else if (c.mChoice == BCM_GenVal_mQStr_chosen) {
      // A quoted string is a counted byte array, so it is rebuilt from value and length. Its text
      // keeps backslash escapes and any fold, as the expected strings show.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.u.mQStr.value), v.u.mQStr.length),
                c.mText);
    } else {
      EXPECT_STREQ(v.u.mToken, c.mText.c_str());
    }
  }
}

// Blanks and tabs may surround ";", "=" and ",", with at most one fold: CR, LF or CRLF followed by
// a blank. A break with no blank after it fails, and so does a second fold. A leading blank or a
// trailing blank also fails.
TEST(BcmAbnfFrame, WhiteSpaceAroundSeparatorsMayHoldOneFold) {
  struct Case {
    std::string mText;
    bool mOk;
  };
  const Case cases[] = {
      {"v;a = \"x\"", true},
      {"v ; a\t=\t\"x\"", true},
      {"v;a =\r\n \"x\"", true},
      {"v;a =\n\t\"x\"", true},
      {"v;a =\r \"x\"", true},
      {"v;a =\r\n\"x\"", false},        // a line break without a blank after it
      {"v;a =\r\n \r\n \"x\"", false},  // two folds
      {"v , \"w\"", true},
      {" v", false},  // nothing is skipped before the first spec
      {"v ", false},
  };
  BcmAbnfRun r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mText);
    EXPECT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, c.mText), c.mOk ? uTrue : uFalse);
  }
  // Decodes the CRLF fold case again to show the fold is not kept in the value: the quoted "x" has
  // length 1.
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "v;a =\r\n \"x\""), uTrue);
  const BCM_GenVal& v = r.mList<BCM_PVisitNetIDValue_>()->value.mGenParmList->value.mPrmValue;
  EXPECT_EQ(v.choice, BCM_GenVal_mQStr_chosen);
  EXPECT_EQ(v.u.mQStr.length, 1);
}

// Specs are a quoted string or a token, each with optional ";" parameters, and commas separate the
// specs.
TEST(BcmAbnfFrame, VisitedNetworkSpecs) {
  BcmAbnfRun r;
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "\"Visited Net\";tag=1"), uTrue);
  const BCM_PVisitNetIDValue_* n = r.mList<BCM_PVisitNetIDValue_>();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->next, nullptr);
  EXPECT_EQ(n->value.choice, BCM_VNetworkSpec_mQStr_chosen);
  // "Visited Net" gives 11 bytes; the quotes are not counted.
  EXPECT_EQ(n->value.u.mQStr.length, 11);
  ASSERT_EQ(n->value.bit_mask, BCM_VNetworkSpec_mGenParmList_present);
  EXPECT_STREQ(n->value.mGenParmList->value.mPrmName, "tag");
  EXPECT_EQ(n->value.mGenParmList->next, nullptr);

  // The first spec "a" has no parameters, so its bit mask is 0 and its list is null. In
  // "b;x;y=..." the first parameter, x, has no value bit.
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "\"a\" , b;x;y=\"z\""), uTrue);
  n = r.mList<BCM_PVisitNetIDValue_>();
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(n->value.bit_mask, 0);
  EXPECT_EQ(n->value.mGenParmList, nullptr);
  EXPECT_EQ(n->next->value.choice, BCM_VNetworkSpec_mToken_chosen);
  EXPECT_STREQ(n->next->value.u.mToken, "b");
  const BCM_GenParmList_* p = n->next->value.mGenParmList;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value.bit_mask, 0);
  ASSERT_NE(p->next, nullptr);
  EXPECT_EQ(p->next->value.bit_mask, BCM_GenPrm_mPrmValue_present);

  // Percent escapes are kept as written, not decoded: the token still reads %41.
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "vis%41ited"), uTrue);
  EXPECT_STREQ(r.mList<BCM_PVisitNetIDValue_>()->value.u.mToken, "vis%41ited");

  // No spec can begin with another character, and an empty value is refused
  // by the runtime before any rule runs.
  EXPECT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "@x"), uFalse);
  EXPECT_EQ(r.mErrNo(), 1);
  EXPECT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, ""), uFalse);
  // "a," fails after matching only "a", because a comma must be followed by another spec.
  EXPECT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "a,"), uFalse);
  EXPECT_EQ(r.mErrNo(), 36);
  EXPECT_EQ(r.mUsed(), 1);
}

// Encoding drops the blanks around separators. It keeps parameter names in their own case ("B"),
// the brackets on IPv6 literals and the quotes on quoted values.
TEST(BcmAbnfFrame, VisitedNetworkWritesBackAndPrints) {
  BcmAbnfRun r;
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU,
                      "tok ,\"Visited Net\" ; a = 1;B=[::1];c=\"q s\";d=h.example;e"),
            uTrue);
  EXPECT_EQ(r.mEncode(BCM_PVisitNetIDValue_PDU, r.mOut),
            "tok,\"Visited Net\";a=1;B=[::1];c=\"q s\";d=h.example;e");

  // The dump nests each spec in mVNetworkSpec and each parameter in mGenPrm, in input order. The
  // value "1" prints as a token.
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "visited.example;tag=1,\"Visited Net\""), uTrue);
  const std::string asText =
      "pointer PVisitNetIDValue ::\n"
      "{\n"
      "  mVNetworkSpec {\n"
      "    mToken visited.example\n"
      "    mGenParmList {\n"
      "      mGenPrm {\n"
      "        mPrmName tag\n"
      "        mPrmValue {\n"
      "          mToken 1\n"
      "        }\n"
      "      }\n"
      "    }\n"
      "  }\n"
      "  mVNetworkSpec {\n"
      "    mQStr 'Visited Net'\n"
      "  }\n"
      "}\n";
  EXPECT_EQ(r.mTrace(BCM_PVisitNetIDValue_PDU, r.mOut), asText);
  // The 13 characters replaced are the quotes plus the 11 bytes of the quoted value. Passing
  // uFalse as the last argument prints those bytes as an H-suffixed hex literal instead.
  std::string asHex = asText;
  asHex.replace(asHex.find("'Visited Net'"), 13, "'56697369746564204E6574'H");
  EXPECT_EQ(r.mTrace(BCM_PVisitNetIDValue_PDU, r.mOut, 0xFFFF, uFalse), asHex);

  // One parameter of each host kind shows the member the printer names for it: mIpv4,
  // mHostNameVal, and mIpv6literal without brackets.
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "a;p=1.2.3.4;q=h.x;r=[::2]"), uTrue);
  EXPECT_EQ(r.mTrace(BCM_PVisitNetIDValue_PDU, r.mOut),
            "pointer PVisitNetIDValue ::\n{\n  mVNetworkSpec {\n    mToken a\n"
            "    mGenParmList {\n"
            "      mGenPrm {\n        mPrmName p\n        mPrmValue {\n          mHostVal {\n"
            "            mIpv4 1.2.3.4\n          }\n        }\n      }\n"
            "      mGenPrm {\n        mPrmName q\n        mPrmValue {\n          mHostVal {\n"
            "            mHostNameVal h.x\n          }\n        }\n      }\n"
            "      mGenPrm {\n        mPrmName r\n        mPrmValue {\n          mHostVal {\n"
            "            mIpv6literal ::2\n          }\n        }\n      }\n"
            "    }\n  }\n}\n");
}

// The helper gets a value that uses every spec and value kind, plus the root name that each trail
// must end with.
TEST(BcmAbnfFrame, EveryBufferSizeFailsWithItsTrail) {
  BcmAbnfRun r;
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU,
                      "tok;a=1.2.3.4;b=\"q s\";c=[::1];d=h.example;e=t,\"V N\";tag=1"),
            uTrue);
  bcmAbnfEverySize(r, BCM_PVisitNetIDValue_PDU, r.mOut, "PVisitNetIDValue");

  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "a;p=h.example"), uTrue);
  // "a;p=h.example" needs 13 bytes. With 6, space runs out inside the host value. The trail lists
  // rules from the innermost, HostVal, out to the root, each followed by a blank.
  EXPECT_EQ(r.mEncode(BCM_PVisitNetIDValue_PDU, r.mOut, 6), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[Buffer Space too small] HostVal GenVal GenPrm GenParmList VNetworkSpec "
            "PVisitNetIDValue ");
  // With 1 byte only "a" can fit, so the failure is met at the parameter list.
  EXPECT_EQ(r.mEncode(BCM_PVisitNetIDValue_PDU, r.mOut, 1), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[Buffer Space too small] GenParmList VNetworkSpec PVisitNetIDValue ");
  // The printer has its own reason text. 10 bytes cannot hold even the root's header line, so only
  // the root is in the trail.
  EXPECT_EQ(r.mTrace(BCM_PVisitNetIDValue_PDU, r.mOut, 10), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[Trace Space too small] PVisitNetIDValue ");
}

TEST(BcmAbnfFrame, DamagedTreesFailWithTheirReason) {
  BcmAbnfRun r;
  struct Case {
    const char* mName;
    void (*mBreak)(BCM_PVisitNetIDValue_* n);
    const char* mEncTrail;
    const char* mTrcTrail;
  };
  const Case cases[] = {
      {"spec choice", [](BCM_PVisitNetIDValue_* n) { n->value.choice = 7; },
       "[VNetworkSpec choice] VNetworkSpec PVisitNetIDValue ",
       "[VNetworkSpec choice] VNetworkSpec PVisitNetIDValue "},
      {"list bit without list", [](BCM_PVisitNetIDValue_* n) { n->value.mGenParmList = nullptr; },
       "[genParmList NULL] GenParmList VNetworkSpec PVisitNetIDValue ",
       "[genParmList NULL] GenParmList VNetworkSpec PVisitNetIDValue "},
      {"value choice",
       [](BCM_PVisitNetIDValue_* n) { n->value.mGenParmList->value.mPrmValue.choice = 9; },
       "[GenVal choice] GenVal GenPrm GenParmList VNetworkSpec PVisitNetIDValue ",
       "[GenVal choice] GenVal GenPrm GenParmList VNetworkSpec PVisitNetIDValue "},
      {"host choice",
       [](BCM_PVisitNetIDValue_* n) {
         // Host choice 0 lies outside the kinds 1 to 3 that the decoder produces.
         n->value.mGenParmList->value.mPrmValue.u.mHostVal.choice = 0;
       },
       "[HostVal choice] HostVal GenVal GenPrm GenParmList VNetworkSpec PVisitNetIDValue ",
       "[HostVal choice] HostVal GenVal GenPrm GenParmList VNetworkSpec PVisitNetIDValue "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "a;p=1.2.3.4"), uTrue);
    c.mBreak(r.mList<BCM_PVisitNetIDValue_>());
    EXPECT_EQ(r.mEncode(BCM_PVisitNetIDValue_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    EXPECT_EQ(r.mErrMsg(), c.mEncTrail);
    EXPECT_EQ(r.mTrace(BCM_PVisitNetIDValue_PDU, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    EXPECT_EQ(r.mErrMsg(), c.mTrcTrail);
  }
  // A slot holding a null head is refused at the root instead of being followed.
  BCM_PVisitNetIDValue_* none = nullptr;
  EXPECT_EQ(r.mEncode(BCM_PVisitNetIDValue_PDU, &none), "<fail>");
  EXPECT_EQ(r.mErrNo(), 5);
  EXPECT_EQ(r.mErrMsg(), "[pVisitNetIDValue NULL] PVisitNetIDValue ");
  EXPECT_EQ(r.mTrace(BCM_PVisitNetIDValue_PDU, &none), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[pVisitNetIDValue NULL] PVisitNetIDValue ");

  // A damaged quoted-string length is refused, never read past its array.
  ASSERT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, "\"x\""), uTrue);
  // Decoding caps quoted text at 128 bytes, so a length of 400 can never come from the decoder.
  // The encoder checks the length before it copies.
  r.mList<BCM_PVisitNetIDValue_>()->value.u.mQStr.length = 400;
  EXPECT_EQ(r.mEncode(BCM_PVisitNetIDValue_PDU, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[QStr length] VNetworkSpec PVisitNetIDValue ");
}

// "a" plus 400 copies of ",a" is 401 specs in 801 bytes. That exhausts the default arena, and the
// decode fails with errNo 20.
TEST(BcmAbnfFrame, ArenaExhaustionFailsTheDecode) {
  std::string many = "a";
  for (int i = 0; i < 400; ++i) many += ",a";
  BcmAbnfRun r;
  EXPECT_EQ(r.mDecode(BCM_PVisitNetIDValue_PDU, many), uFalse);
  EXPECT_EQ(r.mErrNo(), 20);
  // The same text fits a larger arena.
  BcmAbnfRun big(1 << 17);
  EXPECT_EQ(big.mDecode(BCM_PVisitNetIDValue_PDU, many), uTrue);
  // An arena with room for the slot only, and one without room for it.
  BcmAbnfRun tiny(48);
  EXPECT_EQ(tiny.mDecode(BCM_PVisitNetIDValue_PDU, "a"), uFalse);
  EXPECT_EQ(tiny.mErrNo(), 20);
  // Resets the arena and takes 8 bytes from it, leaving too little for the slot itself. The
  // runtime is then called directly so that this pre-filled arena is used, and it reports 60
  // instead of 20.
  genSlistClean(tiny.mArena.data());
  ASSERT_NE(genSlistNextPtr(tiny.mArena.data(), 8), nullptr);
  char a = 'a';
  void* out = nullptr;
  EXPECT_EQ(apGlbDecode(tiny.mGlb, BCM_PVisitNetIDValue_PDU, &a, 1, tiny.mArena.data(), &out),
            uFalse);
  EXPECT_EQ(tiny.mErrNo(), 60);
}

}  // namespace
