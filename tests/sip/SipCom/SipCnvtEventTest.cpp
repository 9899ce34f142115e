// Event, Subscription-State, Reason and Date values through the real
// grammar and the conversion dispatch; the lookup of extension parameters.
#include <cstring>
#include <string>

#include "SipCnvtRun.h"
#include "SipMsgCnvtValue.h"

namespace {

// Builds a zeroed event record with the given type. The id and its present bit are set only when
// id is non-null. strcpy has no bound, so callers pass texts that fit mType and mID.
SipEventValue sEvent(const char* type, const char* id) {
  SipEventValue e{};
  strcpy(e.mType, type);
  if (id != nullptr) {
    e.bit_mask = SipEventValue_id_present;
    strcpy(e.mID, id);
  }
  return e;
}

// Event and event read into identical records. Only "presence" of "presence.winfo" lands in mType.
// With repeated ids the last is kept, and a read without an id clears the id bit left by the
// previous read. mType takes 32 characters and mID 128; one more gives BuffOverflow.
TEST(SipCnvtEvent, Events) {
  SipCnvtRun run;
  // Both reads are compared byte for byte: the records start zero-filled
  // whole, padding included, which brace initialisation does not promise.
  SipEventValue e, f;
  // Both records start fully zeroed, so the byte compare below is meaningful.
  memset(&e, 0, sizeof(e));
  memset(&f, 0, sizeof(f));
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Event, "presence.winfo;id=7;x=1", &e), sipRtn_OK);
  EXPECT_STREQ(e.mType, "presence");
  EXPECT_EQ(e.bit_mask, 1u);
  EXPECT_STREQ(e.mID, "7");
  ASSERT_EQ(run.mReadRec(sipMsgPDU_event, "presence.winfo;id=7;x=1", &f), sipRtn_OK);
  EXPECT_EQ(memcmp(&e, &f, sizeof(e)), 0);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Event, "reg;id=1;id=2", &e), sipRtn_OK);
  EXPECT_STREQ(e.mID, "2");
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Event, "reg;x", &e), sipRtn_OK);
  EXPECT_EQ(e.bit_mask, 0u);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Event, std::string(32, 'p'), &e), sipRtn_OK);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Event, std::string(33, 'p'), &e), sipRtn_BuffOverflow);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Event, "p;id=" + std::string(129, 'i'), &e),
            sipRtn_BuffOverflow);

  const char* old = "presence.winfo;id=7;x=1";
  // Writing keeps the old ".winfo" and ";x=1". A record without an id removes the old id; a record
  // with one replaces it in place.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, old, sEvent("presence", nullptr)),
            "presence.winfo;x=1");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, old, sEvent("presence", "9")),
            "presence.winfo;id=9;x=1");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_event, nullptr, sEvent("dialog", "a1")), "dialog;id=a1");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, "reg;id=1", sEvent("reg", nullptr)), "reg");
  // A changed type drops the old ".winfo"-style tail. Both old ids collapse into one written at
  // the place of the first, and ";x" keeps its place.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, "reg;x;id=1;id=2", sEvent("conf", "3")),
            "conf;x;id=3");
  // With no old id, the new id is appended after the existing parameters.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, "reg;x", sEvent("reg", "4")), "reg;x;id=4");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, nullptr, sEvent("a.b", nullptr)), "a.b");
  // A line break inside the type is refused with rc 7 before anything is written.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, nullptr, sEvent("a\r\nb", nullptr)), "<rc 7>");
  // A member without its NUL is refused, not read past.
  SipEventValue full = sEvent("x", "y");
  memset(full.mType, 'A', sizeof(full.mType));
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, nullptr, full), "<rc 7>");
  full = sEvent("x", "y");
  memset(full.mID, 'A', sizeof(full.mID));
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Event, "x;id=1", full), "<rc 7>");
}

// Builds a Subscription-State record; the reason, expires and retry values default to zero, and
// mask chooses which of them count.
SipSubStateValue sState(SipSubStateVal v, xui32 mask, SipEventReasonValue reason = {},
                        xui32 expires = 0, xui32 retry = 0) {
  SipSubStateValue s{};
  s.mSubStateVal = v;
  s.bit_mask = mask;
  s.mReason = reason;
  s.mExpires = expires;
  s.mRetryAfter = retry;
  return s;
}

// Bits 6 together mark expires and retry-after, in either order of the text; bit 1 marks the
// reason. Unknown parameters and unknown reasons leave the mask 0, and an unknown state reads as
// nospec. On writing, unset fields drop their old parameters, duplicates included. Set fields
// replace in place, and new ones are appended after unknown parameters such as ";a".
TEST(SipCnvtEvent, SubscriptionStates) {
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  SipSubStateValue s{};
  for (const char* t : {"active;expires=600;retry-after=5", "active;retry-after=5;expires=600"}) {
    SCOPED_TRACE(t);
    ASSERT_EQ(run.mReadRec(sipMsgPDU_SubState, t, &s), sipRtn_OK);
    EXPECT_EQ(s.mSubStateVal, sipSubStateVal_active);
    EXPECT_EQ(s.bit_mask, 6u);
    EXPECT_EQ(s.mExpires, 600u);
    EXPECT_EQ(s.mRetryAfter, 5u);
  }
  ASSERT_EQ(run.mReadRec(sipMsgPDU_SubState, "active;foo=1", &s), sipRtn_OK);
  EXPECT_EQ(s.bit_mask, 0u);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_SubState, "custom", &s), sipRtn_OK);
  EXPECT_EQ(s.mSubStateVal, sipSubStateVal_nospec);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_SubState, "terminated;reason=noresource", &s), sipRtn_OK);
  EXPECT_EQ(s.bit_mask, 1u);
  EXPECT_EQ(s.mReason, sipEventReasonValue_noresource);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_SubState, "terminated;reason=custom", &s), sipRtn_OK);
  EXPECT_EQ(s.bit_mask, 0u);

  const char* old = "terminated;reason=timeout;foo";
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, old, sState(sipSubStateVal_terminated, 0)),
            "terminated;foo");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, old,
                         sState(sipSubStateVal_terminated, 1, sipEventReasonValue_rejected)),
            "terminated;reason=rejected;foo");
  // The old "reason=custom" is not a known reason, so it stays, and the new reason is appended
  // after it.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, "terminated;reason=custom",
                         sState(sipSubStateVal_terminated, 1, sipEventReasonValue_giveup)),
            "terminated;reason=custom;reason=giveup");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, "pending;expires=1;expires=2",
                         sState(sipSubStateVal_active, 0)),
            "active");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, "x;retry-after=9;a;expires=1",
                         sState(sipSubStateVal_pending, 7, sipEventReasonValue_probation, 30, 10)),
            "pending;retry-after=10;a;expires=30;reason=probation");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, nullptr,
                         sState(sipSubStateVal_active, 6, sipEventReasonValue_timeout, 3600, 0)),
            "active;expires=3600;retry-after=0");
  // A state the record cannot name cannot be written back.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_SubState, "custom", sState(sipSubStateVal_nospec, 0)),
            "<fail>");
  // The error trail shows that the failure comes from encoding the state choice, not from the
  // conversion step.
  EXPECT_EQ(r.mErrMsg(), "[SubStateVal choice] SubStateVal SubStateValue ");
}

// Reason values. SIP and Q.850 are basic protocols (choice 1); any other token is stored as text
// (choice 2) up to 63 characters. Text takes up to 127 characters and keeps backslash escapes
// exactly as written. Too-long values give DecodeErr here, not BuffOverflow.
TEST(SipCnvtEvent, Reasons) {
  SipCnvtRun run;
  SipReasonValue v{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Reason, "SIP;cause=200;text=\"Call completed elsewhere\"",
                        &v),
            sipRtn_OK);
  EXPECT_EQ(v.mReasonProtocol.choice, 1);
  EXPECT_EQ(v.mReasonProtocol.u.mBasicProtocol, sipReasonBasicProt_SIP);
  EXPECT_EQ(v.bit_mask, 3u);
  EXPECT_EQ(v.mProtocolCause, 200u);
  EXPECT_STREQ(v.mReasonText, "Call completed elsewhere");
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Reason, "Q.850", &v), sipRtn_OK);
  EXPECT_EQ(v.bit_mask, 0u);
  EXPECT_EQ(v.mReasonProtocol.u.mBasicProtocol, sipReasonBasicProt_Q850);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Reason, "SIP;text=\"" + std::string(127, 't') + "\"", &v),
            sipRtn_OK);
  EXPECT_EQ(strlen(v.mReasonText), 127u);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Reason, "SIP;text=\"" + std::string(128, 't') + "\"", &v),
            sipRtn_DecodeErr);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Reason, std::string(63, 'P'), &v), sipRtn_OK);
  EXPECT_EQ(v.mReasonProtocol.choice, 2);
  EXPECT_EQ(std::string(v.mReasonProtocol.u.mOtherProtocol), std::string(63, 'P'));
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Reason, std::string(64, 'P'), &v), sipRtn_DecodeErr);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Reason, "SIP;text=\"a\\\"b\"", &v), sipRtn_OK);
  EXPECT_STREQ(v.mReasonText, "a\\\"b");

  SipReasonValue w{};
  w.mReasonProtocol.choice = 1;
  w.mReasonProtocol.u.mBasicProtocol = sipReasonBasicProt_Q850;
  w.bit_mask = 1;
  w.mProtocolCause = 16;
  // Unlike Event and Subscription-State, the old text's ";text", ";g=1" and ";cause=3" are not
  // kept: only what the record holds is written.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Reason, "SIP;text=\"x\";g=1;cause=3", w), "Q.850;cause=16");
  w.bit_mask = 3;
  strcpy(w.mReasonText, "a\\\"b");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Reason, nullptr, w), "Q.850;cause=16;text=\"a\\\"b\"");
  w.bit_mask = 0;
  w.mReasonProtocol.choice = 2;
  strcpy(w.mReasonProtocol.u.mOtherProtocol, "X-P");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Reason, "SIP;cause=1", w), "X-P");
  w.mReasonProtocol.choice = 0;
  // A protocol choice of 0 is refused with rc 6, a different code from the rc 7 for bad text.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Reason, nullptr, w), "<rc 6>");
  // A quote in the text would end the quoted string early: refused.
  w.mReasonProtocol.choice = 1;
  w.bit_mask = 2;
  strcpy(w.mReasonText, "say \"hi\"");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Reason, nullptr, w), "<rc 7>");
}

// An HTTP-style date reads into weekday, day, month, year and time fields, and writes back to the
// same text. On writing, the old date is replaced whole.
TEST(SipCnvtEvent, Dates) {
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  SipDateValue d{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Date, "Sun, 06 Nov 1994 08:49:37 GMT", &d), sipRtn_OK);
  EXPECT_EQ(d.mWkday, sipWkdayValue_Sun);
  EXPECT_EQ(d.mDay, 6u);
  EXPECT_EQ(d.mMonth, sipMonthValue_Nov);
  EXPECT_EQ(d.mYear, 1994u);
  EXPECT_EQ(d.mTime.mOclock, 8u);
  EXPECT_EQ(d.mTime.mMinute, 49u);
  EXPECT_EQ(d.mTime.mSecond, 37u);
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Date, nullptr, d), "Sun, 06 Nov 1994 08:49:37 GMT");
  d.mWkday = sipWkdayValue_Mon;  // does not fit the date: copied all the same
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Date, "Tue, 01 Jan 2030 00:00:00 GMT", d),
            "Mon, 06 Nov 1994 08:49:37 GMT");
  d.mMonth = static_cast<SipMonthValue>(12);
  // Month value 12 is refused at encoding time, and the trail names the date1 choice.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Date, nullptr, d), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[date1 choice] date1 DateValue ");
}

// ---------------------------------------------------------------------------
// Extension parameters.

struct ExtCase {
  // The PDU whose decoded tree is searched.
  xui16 pdu;
  const char* text;
  // The parameter name looked up; matching is exact, as the "Mixed"/"mixed" row shows.
  const char* name;
  // The expected return; on anything but OK, the outputs must be left as they were.
  SipRtn rc;
  const char* value;  // null: no value (null pointer, length 0)
};

// Only generic parameters are found. Named ones (tag, q, expires, branch, realm, id, cause, lr in
// a Route URI) give NotExist. With repeats, the first value is returned. Quotes and IPv6 brackets
// are stripped from the returned text, and a valueless parameter gives a null pointer with length
// 0. URI parameters count only in a request line with a sip or tel URI. CSeq, RAck, Date and PDU
// numbers 0 and 17 give InvalParam.
TEST(SipCnvtExtParm, FindsOnlyGenericParameters) {
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  const ExtCase cases[] = {
      {FS_ContactValue_PDU, "<sip:a@b>;+sip.instance=\"<urn:x>\";q=0.5", "+sip.instance",
       sipRtn_OK, "<urn:x>"},
      {FS_ContactValue_PDU, "<sip:a@b>;video;expires=5", "video", sipRtn_OK, nullptr},
      {FS_ContactValue_PDU, "<sip:a@b>;expires=5;q=1", "expires", sipRtn_NotExist, ""},
      {FS_ContactValue_PDU, "<sip:a@b>;q=1", "q", sipRtn_NotExist, ""},
      {FS_ContactValue_PDU, "*", "x", sipRtn_NotExist, ""},
      {FS_ContactValue_PDU, "<sip:a@b>;Mixed=1", "mixed", sipRtn_NotExist, ""},
      {FS_ContactValue_PDU, "<sip:a@b>;x=1;x=2", "x", sipRtn_OK, "1"},
      {FS_FromTo_PDU, "<sip:a@b>;tag=1;p=h.example.com", "p", sipRtn_OK, "h.example.com"},
      {FS_FromTo_PDU, "<sip:a@b>;tag=1", "tag", sipRtn_NotExist, ""},
      {FS_FromTo_PDU, "<sip:a@b;u=1>", "u", sipRtn_NotExist, ""},
      {FS_ViaValue_PDU, "SIP/2.0/UDP h;branch=z9hG4bK1;v6=[::1]", "v6", sipRtn_OK, "::1"},
      {FS_ViaValue_PDU, "SIP/2.0/UDP h;branch=z9hG4bK1", "branch", sipRtn_NotExist, ""},
      {FS_RouteValue_PDU, "<sip:p;lr>;ip=10.0.0.1", "ip", sipRtn_OK, "10.0.0.1"},
      {FS_RouteValue_PDU, "<sip:p;lr>;ip=10.0.0.1", "lr", sipRtn_NotExist, ""},
      {FS_RecRouteValue_PDU, "<sip:p;lr>;x", "x", sipRtn_OK, nullptr},
      {FS_DigestChallenge_PDU, "Digest realm=\"r\", nonce=\"n\", p=\"q v\"", "p", sipRtn_OK,
       "q v"},
      {FS_DigestChallenge_PDU, "Digest realm=\"r\", nonce=\"n\"", "realm", sipRtn_NotExist, ""},
      {FS_DigestCredential_PDU, "Digest username=\"u\", t=tok", "t", sipRtn_OK, "tok"},
      {FS_StartLineValue_PDU, "INVITE sip:a@b;lr;ob;k=v SIP/2.0", "ob", sipRtn_OK, nullptr},
      {FS_StartLineValue_PDU, "INVITE sip:a@b;lr;ob;k=v SIP/2.0", "k", sipRtn_OK, "v"},
      {FS_StartLineValue_PDU, "INVITE sip:a@b;lr SIP/2.0", "lr", sipRtn_NotExist, ""},
      {FS_StartLineValue_PDU, "INVITE tel:+1234;k=v SIP/2.0", "k", sipRtn_OK, "v"},
      {FS_StartLineValue_PDU, "INVITE abc:x;k=v SIP/2.0", "k", sipRtn_NotExist, ""},
      {FS_StartLineValue_PDU, "SIP/2.0 200 OK", "k", sipRtn_NotExist, ""},
      {FS_ContTypeValue_PDU, "multipart/mixed;boundary=\"b 1\"", "boundary", sipRtn_OK, "b 1"},
      {FS_EventValue_PDU, "reg;id=1;x=y", "x", sipRtn_OK, "y"},
      {FS_EventValue_PDU, "reg;id=1;x=y", "id", sipRtn_NotExist, ""},
      {FS_SubStateValue_PDU, "active;expires=5;e=\"\"", "e", sipRtn_OK, ""},
      {FS_SubStateValue_PDU, "active;expires=5", "expires", sipRtn_NotExist, ""},
      {FS_ReasonValue_PDU, "SIP;cause=1;g=h", "g", sipRtn_OK, "h"},
      {FS_ReasonValue_PDU, "SIP;cause=1;g=h", "cause", sipRtn_NotExist, ""},
      {FS_CSeqValue_PDU, "1 INVITE", "x", sipRtn_InvalParam, ""},
      {FS_RAckValue_PDU, "1 1 INVITE", "x", sipRtn_InvalParam, ""},
      {FS_DateValue_PDU, "Sun, 06 Nov 1994 08:49:37 GMT", "x", sipRtn_InvalParam, ""},
  };
  for (const ExtCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.name);
    ASSERT_EQ(r.mDecode(c.pdu, c.text), uTrue) << r.mErrNo();
    // Sentinel values; a failed lookup must leave both exactly as they are.
    const char* seen = "untouched";
    xui32 len = 12345;
    ASSERT_EQ(sipMsgGetFS_ExtParm(c.pdu, r.mOut, c.name, &seen, &len), c.rc);
    if (c.rc != sipRtn_OK) {
      EXPECT_STREQ(seen, "untouched");
      EXPECT_EQ(len, 12345u);
    } else if (c.value == nullptr) {
      EXPECT_EQ(seen, nullptr);
      EXPECT_EQ(len, 0u);
    } else {
      EXPECT_EQ(std::string(seen, len), c.value);
      // The pointer lies in the arena, not in a copy.
      EXPECT_GE(seen, r.mArena.data());
      EXPECT_LT(seen, r.mArena.data() + r.mArena.size());
    }
  }
  const char* seen = nullptr;
  xui32 len = 0;
  EXPECT_EQ(sipMsgGetFS_ExtParm(0, r.mOut, "x", &seen, &len), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgGetFS_ExtParm(17, r.mOut, "x", &seen, &len), sipRtn_InvalParam);
}

// The first x gets a damaged value choice. The lookup skips it and still returns the second x's
// value "2" with OK, rather than failing the whole search.
TEST(SipCnvtExtParm, ARefusedValueLetsTheWalkGoOn) {
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  ASSERT_EQ(r.mDecode(FS_ReasonValue_PDU, "SIP;x=1;x=2"), uTrue);
  FS_ReasonValue* v = static_cast<FS_ReasonValue*>(r.mOut);
  v->mReasonPrmList->value.u.mGenPrm.mPrmValue.choice = 9;
  const char* seen = nullptr;
  xui32 len = 0;
  ASSERT_EQ(sipMsgGetFS_ExtParm(FS_ReasonValue_PDU, v, "x", &seen, &len), sipRtn_OK);
  EXPECT_EQ(std::string(seen, len), "2");
}

}  // namespace
