// PDUs 13, 14 and 16: Event, Subscription-State and Reason values decode,
// write back and dump; encoders and dumpers at every buffer size; damaged
// trees.
#include <string>
#include <vector>

#include "SipTrail.h"
#include "SipValueCase.h"

namespace {

// Tests the decoder, encoder and dumper for three SIP header values: Event, Subscription-State and
// Reason. Each value gets four kinds of check. A table of texts is checked for acceptance, error
// number, stopping index, written-back text and a dump fragment. A decoded tree is checked field
// by field for Event. The encoded text and the dump are cut into pieces, each tagged with its
// trail of nested type names, innermost first, and checked at every buffer size. Decoded trees are
// damaged and the reported message and trail are checked. Every check that works on r.mOut relies
// on the decode just before it.
TEST(SipEvent, EdgeCases) {
  SipCodecRun r;
  // Each row gives the input and whether it decodes. A failing row adds the mErrNo value and, for
  // 36, the index where reading stopped: 3 is the dot in "reg.", 8 the last ";" of "reg;id=1;". A
  // succeeding row adds a written-back form and a piece of the dump. The id parameter matches
  // case-sensitively and only with a value, so "ID=1", "id" and "idx=1" become generic parameters.
  // Spaces around ";" and "=" are accepted and dropped, but a leading space or dot fails with
  // error 1 at 0.
  sipCheckValueCases(
      r, FS_EventValue_PDU,
      {
          {"presence.winfo;id=abc", true, 0, 0, "",
           "  mEventType {\n    mEventPackage presence\n    mEventTemplateList {\n"
           "      mTokenNodot winfo\n    }\n  }\n  mEventParamList {\n    mEventParam {\n"
           "      mId abc\n    }\n  }\n"},
          {"reg", true, 0, 0, "", "  mEventType {\n    mEventPackage reg\n  }\n}\n"},
          {"a.b.c", true, 0, 0, "", "      mTokenNodot b\n      mTokenNodot c\n"},
          {"reg.", false, 36, 3},
          {"reg..x", false, 36, 3},
          {"reg;ID=1", true, 0, 0, "", "      mGenPrm {\n        mPrmName ID\n"},
          {"reg;id = 1", true, 0, 0, "reg;id=1", "      mId 1\n"},
          {"reg ; id=1 ; x", true, 0, 0, "reg;id=1;x", "mPrmName x\n"},
          {"reg;id", true, 0, 0, "", "mPrmName id\n"},
          {"reg;idx=1", true, 0, 0, "", "mPrmName idx\n"},
          {"reg;", false, 36, 3},
          {"reg;id=1;", false, 36, 8},
          {" reg", false, 1, 0},
          {".reg", false, 1, 0},
      });
}

TEST(SipEvent, TemplatesAndParametersInTheTree) {
  SipCodecRun r;
  // Two parameters are decoded so that both parameter choices, mId and mGenPrm, appear in one
  // list, in input order.
  ASSERT_EQ(r.mDecode(FS_EventValue_PDU, "presence.winfo;id=7;x=1"), uTrue);
  const FS_EventValue* v = static_cast<const FS_EventValue*>(r.mOut);
  EXPECT_STREQ(v->mEventType.mEventPackage, "presence");
  // Comparing the whole mask means no other optional member may be flagged.
  ASSERT_EQ(v->mEventType.bit_mask, FS_EventType_mEventTemplateList_present);
  EXPECT_STREQ(v->mEventType.mEventTemplateList->value, "winfo");
  EXPECT_EQ(v->mEventType.mEventTemplateList->next, nullptr);
  ASSERT_EQ(v->bit_mask, FS_EventValue_mEventParamList_present);
  const FS_EventParamList_* p = v->mEventParamList;
  ASSERT_EQ(p->value.choice, FS_EventParam_mId_chosen);
  EXPECT_STREQ(p->value.u.mId, "7");
  ASSERT_NE(p->next, nullptr);
  EXPECT_EQ(p->next->value.choice, FS_EventParam_mGenPrm_chosen);
  EXPECT_STREQ(p->next->value.u.mGenPrm.mPrmName, "x");
  EXPECT_EQ(p->next->next, nullptr);
}

TEST(SipEvent, EncodeAndDumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_EventValue_PDU, "a.b;id=7;x"), uTrue);
  // pl is the trail suffix shared by every piece inside the parameter list.
  const std::string pl = "EventParamList EventValue ";
  // Joined, the pieces give back "a.b;id=7;x". The package "a" is tagged EventType, "." and "b"
  // EventTemplateList, and the separating ";" only the list. The bare "x" is the one piece under
  // GenPrm.
  sipCheckEveryEncodeSize(r, FS_EventValue_PDU, r.mOut,
                          {{"a", "EventType EventValue "},
                           {".", "EventTemplateList EventType EventValue "},
                           {"b", "EventTemplateList EventType EventValue "},
                           {";", pl},
                           {"id=", "EventParam " + pl},
                           {"7", "EventParam " + pl},
                           {";", pl},
                           {"x", "GenPrm EventParam " + pl}});
  // Opening and closing dump lines take the trail of the level they open or close, and the header
  // line has an empty trail.
  sipCheckEveryTraceSize(
      r, FS_EventValue_PDU, r.mOut,
      {{"value EventValue ::\n{\n", ""},
       {"  mEventType {\n    mEventPackage a\n", "EventType EventValue "},
       {"    mEventTemplateList {\n      mTokenNodot b\n    }\n",
        "EventTemplateList EventType EventValue "},
       {"  }\n", "EventType EventValue "},
       {"  mEventParamList {\n", pl},
       {"    mEventParam {\n      mId 7\n    }\n", "EventParam " + pl},
       {"    mEventParam {\n", "EventParam " + pl},
       {"      mGenPrm {\n        mPrmName x\n      }\n", "GenPrm EventParam " + pl},
       {"    }\n", "EventParam " + pl},
       {"  }\n", pl},
       {"}\n", "EventValue "}},
      "EventValue");
}

TEST(SipEvent, DamagedTreesGiveExactTrails) {
  SipCodecRun r;
  using D = SipDamageCase<FS_EventValue>;
  // Each case gives the text to decode, a change to the decoded tree, the expected message and
  // trail, and a number. A null list pointer pairs with 1 and an out-of-range choice with 5.
  sipCheckDamage<FS_EventValue>(
      r, FS_EventValue_PDU,
      std::vector<D>{
          {"a.b", [](FS_EventValue* v) { v->mEventType.mEventTemplateList = nullptr; },
           "[eventTemplateList NULL] EventTemplateList EventType EventValue ", 1},
          {"a;x", [](FS_EventValue* v) { v->mEventParamList = nullptr; },
           "[eventParamList NULL] EventParamList EventValue ", 1},
          {"a;x", [](FS_EventValue* v) { v->mEventParamList->value.choice = 3; },
           "[EventParam choice] EventParam EventParamList EventValue ", 5},
      },
      [](void* out) { return static_cast<FS_EventValue*>(out); });
}

TEST(SipSubState, EdgeCases) {
  SipCodecRun r;
  // State names and basic reasons match ignoring case and are written back in lower case, while
  // unknown words such as "pend" or "actve" become mOtherSubStateVal. A known state followed by
  // letters, as in "actives", fails at 6, just past "active". expires takes 0 up to 4294967295;
  // 4294967296 or "abc" leaves it a generic parameter. "10x" fails at 17 (the x), and "timeouts"
  // fails at 25 (the trailing s).
  sipCheckValueCases(
      r, FS_SubStateValue_PDU,
      {
          {"TERMINATED;REASON=Timeout;Retry-After=30", true, 0, 0,
           "terminated;reason=timeout;retry-after=30",
           "  mSubStateVal {\n    BasicSSVal_terminated\n  }\n  mSubStatePrmList {\n"
           "    mSubStatePrm {\n      mSubStateReason {\n        BasicSSRsn_timeout\n      }\n"
           "    }\n    mSubStatePrm {\n      mSubStateRetryAfter 30\n    }\n  }\n"},
          {"active ; expires=3600", true, 0, 0, "active;expires=3600", "mSubStateExpires 3600\n"},
          {"active;expires = 0", true, 0, 0, "active;expires=0", "mSubStateExpires 0\n"},
          {" active", false, 1, 0},
          {"actives", false, 36, 6},
          {"activex", false, 36, 6},
          {"activated", true, 0, 0, "", "mOtherSubStateVal activated\n"},
          {"pend", true, 0, 0, "", "mOtherSubStateVal pend\n"},
          {"actve", true, 0, 0, "", "mOtherSubStateVal actve\n"},
          {"pending;reason=custom", true, 0, 0, "", "mOtherSubStateReason custom\n"},
          {"pending;reason=NoResource", true, 0, 0, "pending;reason=noresource",
           "BasicSSRsn_noresource\n"},
          {"pending;foo", true, 0, 0, "", "      mGenPrm {\n        mPrmName foo\n"},
          {"active;expires=4294967295", true, 0, 0, "", "mSubStateExpires 4294967295\n"},
          {"active;expires=4294967296", true, 0, 0, "", "mPrmName expires\n"},
          {"active;expires=abc", true, 0, 0, "", "mPrmName expires\n"},
          {"active;retry-after", true, 0, 0, "", "mPrmName retry-after\n"},
          {"active;expires=10x", false, 36, 17},
          {"terminated;reason=timeouts", false, 36, 25},
          {"active;", false, 36, 6},
      });
}

TEST(SipSubState, EncodeAndDumpAtEverySize) {
  SipCodecRun r;
  // One text carries a reason, both numeric parameters and a generic one, so every parameter
  // choice is covered by both passes.
  ASSERT_EQ(r.mDecode(FS_SubStateValue_PDU, "pending;reason=x;expires=5;retry-after=7;f"),
            uTrue);
  const std::string pl = "SubStatePrmList SubStateValue ";
  const std::string pp = "SubStatePrm " + pl;
  // The numbers 5 and 7 carry 10, room for the ten digits a 32-bit value such as 4294967295 can
  // need. "reason=" already takes the SubStateReason trail, whereas "expires=" and "retry-after="
  // take only the parameter trail.
  sipCheckEveryEncodeSize(r, FS_SubStateValue_PDU, r.mOut,
                          {{"pending", "SubStateVal SubStateValue "},
                           {";", pl},
                           {"reason=", "SubStateReason " + pp},
                           {"x", "SubStateReason " + pp},
                           {";", pl},
                           {"expires=", pp},
                           {"5", pp, 10},
                           {";", pl},
                           {"retry-after=", pp},
                           {"7", pp, 10},
                           {";", pl},
                           {"f", "GenPrm " + pp}});
  // One piece closes the reason parameter and opens and closes the expires one, so pieces need not
  // line up with tree levels.
  sipCheckEveryTraceSize(
      r, FS_SubStateValue_PDU, r.mOut,
      {{"value SubStateValue ::\n{\n", ""},
       {"  mSubStateVal {\n", "SubStateVal SubStateValue "},
       {"    BasicSSVal_pending\n", "SubStateVal SubStateValue "},
       {"  }\n", "SubStateVal SubStateValue "},
       {"  mSubStatePrmList {\n", pl},
       {"    mSubStatePrm {\n", pp},
       {"      mSubStateReason {\n        mOtherSubStateReason x\n      }\n",
        "SubStateReason " + pp},
       {"    }\n    mSubStatePrm {\n      mSubStateExpires 5\n    }\n", pp},
       {"    mSubStatePrm {\n      mSubStateRetryAfter 7\n    }\n", pp},
       {"    mSubStatePrm {\n", pp},
       {"      mGenPrm {\n        mPrmName f\n      }\n", "GenPrm " + pp},
       {"    }\n", pp},
       {"  }\n", pl},
       {"}\n", "SubStateValue "}},
      "SubStateValue");
}

TEST(SipSubState, DamagedTreesGiveExactTrails) {
  SipCodecRun r;
  using D = SipDamageCase<FS_SubStateValue>;
  const std::string pp = "SubStatePrm SubStatePrmList SubStateValue ";
  sipCheckDamage<FS_SubStateValue>(
      r, FS_SubStateValue_PDU,
      std::vector<D>{
          {"active", [](FS_SubStateValue* v) { v->mSubStateVal.choice = 3; },
           "[SubStateVal choice] SubStateVal SubStateValue ", 5},
          {"active",
           [](FS_SubStateValue* v) {
             // The enumerator inside a valid choice is checked as well as the tag; 3 in either
             // place gives the same SubStateVal message.
             v->mSubStateVal.u.mBasicSubStateVal = static_cast<FS_BasicSubStateVal>(3);
           },
           "[SubStateVal choice] SubStateVal SubStateValue ", 5},
          {"active;x", [](FS_SubStateValue* v) { v->mSubStatePrmList = nullptr; },
           "[subStatePrmList NULL] SubStatePrmList SubStateValue ", 1},
          {"active;x", [](FS_SubStateValue* v) { v->mSubStatePrmList->value.choice = 5; },
           "[SubStatePrm choice] " + pp, 5},
          {"active;reason=giveup",
           [](FS_SubStateValue* v) {
             // A basic reason of 6 and a reason choice of 0 both give the SubStateReason message.
             v->mSubStatePrmList->value.u.mSubStateReason.u.mBasicSubStateReason =
                 static_cast<FS_BasicSubStateReason>(6);
           },
           "[SubStateReason choice] SubStateReason " + pp, 5},
          {"active;reason=giveup",
           [](FS_SubStateValue* v) { v->mSubStatePrmList->value.u.mSubStateReason.choice = 0; },
           "[SubStateReason choice] SubStateReason " + pp, 5},
      },
      [](void* out) { return static_cast<FS_SubStateValue*>(out); });
}

TEST(SipReason, EdgeCases) {
  SipCodecRun r;
  // 256 bytes is the longest text the rows below still accept as mReasonText.
  const std::string text256(256, 't');
  // Known protocols match ignoring case and are written back in a fixed spelling, so "q.850"
  // becomes "Q.850". "Q.85" is another protocol, but "SIPS" and "Q.8501" fail at 3 and 5, just
  // past the known name. Spaces after a closing quote are dropped, yet one after "cause=1" fails
  // at 11. A cause that is not a number, or above 4294967295, turns generic. An unclosed quote
  // fails at 8, the "=" after "text".
  sipCheckValueCases(
      r, FS_ReasonValue_PDU,
      {
          {"SIP;cause=200;text=\"Call completed elsewhere\"", true, 0, 0, "",
           "  mReasonProtocol {\n    BasicRsnProt_SIP\n  }\n  mReasonPrmList {\n"
           "    mReasonPrm {\n      mProtocolCause 200\n    }\n    mReasonPrm {\n"
           "      mReasonText 'Call completed elsewhere'\n    }\n  }\n"},
          {"q.850;CAUSE=16", true, 0, 0, "Q.850;cause=16", "BasicRsnProt_Q850\n"},
          {"X-Proto;cause=1", true, 0, 0, "", "mOtherRsnProt X-Proto\n"},
          {"Q.85", true, 0, 0, "", "mOtherRsnProt Q.85\n"},
          {"SIPS", false, 36, 3},
          {"Q.8501", false, 36, 5},
          {"SIP;text=\"" + text256 + "\"", true, 0, 0, "", "mReasonText '" + text256 + "'"},
          {"SIP;text=\"a\\\"b\"", true, 0, 0, "", "mReasonText 'a\\\"b'\n"},
          {"SIP;text=\"x\"  ", true, 0, 0, "SIP;text=\"x\"", "mReasonText 'x'\n"},
          {"SIP;cause=1 ", false, 36, 11},
          {"SIP;cause=abc", true, 0, 0, "", "mPrmName cause\n"},
          {"SIP;cause=4294967296", true, 0, 0, "", "mPrmName cause\n"},
          {"SIP;text=\"x", false, 36, 8},
          {"SIP", true, 0, 0, "", "  mReasonProtocol {\n    BasicRsnProt_SIP\n  }\n}\n"},
          {" SIP", false, 1, 0},
      });
  // A text of 257 bytes is no text parameter; a generic parameter then takes
  // what it can.
  std::string t257 = "SIP;text=\"" + std::string(257, 't') + "\"";
  // Only the error number is checked here, not a stopping index.
  ASSERT_EQ(r.mDecode(FS_ReasonValue_PDU, t257), uFalse);
  EXPECT_EQ(r.mErrNo(), 36);
}

TEST(SipReason, EncodeAndDumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_ReasonValue_PDU, "Q.850;cause=16;text=\"ab\";g"), uTrue);
  const std::string pl = "ReasonPrmList ReasonValue ";
  const std::string pp = "ReasonPrm " + pl;
  // Quoted text splits into three pieces: the opening text=", the content and the closing quote,
  // all under the parameter trail. Only "16" needs ten digits of room.
  sipCheckEveryEncodeSize(r, FS_ReasonValue_PDU, r.mOut,
                          {{"Q.850", "ReasonProtocol ReasonValue "},
                           {";", pl},
                           {"cause=", pp},
                           {"16", pp, 10},
                           {";", pl},
                           {"text=\"", pp},
                           {"ab", pp},
                           {"\"", pp},
                           {";", pl},
                           {"g", "GenPrm " + pp}});
  // With uFalse as the last argument the text appears as '6162'H, the hex bytes of "ab", not the
  // quoted form the edge cases dump.
  sipCheckEveryTraceSize(
      r, FS_ReasonValue_PDU, r.mOut,
      {{"value ReasonValue ::\n{\n", ""},
       {"  mReasonProtocol {\n    BasicRsnProt_Q850\n  }\n", "ReasonProtocol ReasonValue "},
       {"  mReasonPrmList {\n", pl},
       {"    mReasonPrm {\n      mProtocolCause 16\n    }\n", pp},
       {"    mReasonPrm {\n      mReasonText '6162'H\n    }\n", pp},
       {"    mReasonPrm {\n", pp},
       {"      mGenPrm {\n        mPrmName g\n      }\n", "GenPrm " + pp},
       {"    }\n", pp},
       {"  }\n", pl},
       {"}\n", "ReasonValue "}},
      "ReasonValue", uFalse);
}

TEST(SipReason, DamagedTreesGiveExactTrails) {
  SipCodecRun r;
  using D = SipDamageCase<FS_ReasonValue>;
  const std::string pp = "ReasonPrm ReasonPrmList ReasonValue ";
  // Besides bad choices and a null list, a text length of 257 is rejected as "[QStr length]"; that
  // is one past the 256 bytes decoding accepts.
  sipCheckDamage<FS_ReasonValue>(
      r, FS_ReasonValue_PDU,
      std::vector<D>{
          {"SIP", [](FS_ReasonValue* v) { v->mReasonProtocol.choice = 3; },
           "[ReasonProtocol choice] ReasonProtocol ReasonValue ", 5},
          {"SIP",
           [](FS_ReasonValue* v) {
             v->mReasonProtocol.u.mBasicRsnProt = static_cast<FS_BasicRsnProt>(2);
           },
           "[ReasonProtocol choice] ReasonProtocol ReasonValue ", 5},
          {"SIP;cause=1", [](FS_ReasonValue* v) { v->mReasonPrmList = nullptr; },
           "[reasonPrmList NULL] ReasonPrmList ReasonValue ", 1},
          {"SIP;cause=1", [](FS_ReasonValue* v) { v->mReasonPrmList->value.choice = 4; },
           "[ReasonPrm choice] " + pp, 5},
          {"SIP;text=\"a\"",
           [](FS_ReasonValue* v) { v->mReasonPrmList->value.u.mReasonText.length = 257; },
           "[QStr length] " + pp, 5},
      },
      [](void* out) { return static_cast<FS_ReasonValue*>(out); });
}

}  // namespace
