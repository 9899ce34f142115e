// Typed header access through the message store: every kind read from one
// message, caches (also after raw writes), writes that keep parameters,
// extension parameters, size checks and the mended limits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "SipMsgApi.h"

namespace {

// One line of each kind the typed tests read. keep=1 on Via and p=1 on To let the write tests
// check that unknown parameters survive a record write. "Event" and "event" are separate names,
// each read through its own kind.
const char kAll[] =
    "INVITE sip:bob@example.com SIP/2.0\r\n"
    "Via: SIP/2.0/UDP pc.example.com:5060;branch=z9hG4bKabc;keep=1\r\n"
    "To: \"Bob\" <sip:bob@example.com>;p=1\r\n"
    "From: <sip:alice@example.com>;tag=ff\r\n"
    "Call-ID: call-1@pc\r\n"
    "CSeq: 7 INVITE\r\n"
    "Contact: <sip:alice@10.0.0.1:5070>;expires=60\r\n"
    "Route: <sip:p1.example.com;lr>\r\n"
    "Record-Route: <sip:p2.example.com;lr>\r\n"
    "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"
    "Proxy-Authenticate: Digest realm=\"r2\", nonce=\"n2\"\r\n"
    "Authorization: Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"sip:x\", "
    "response=\"0123456789abcdef0123456789abcdef\"\r\n"
    "Proxy-Authorization: Digest username=\"u2\", realm=\"r2\", nonce=\"n2\", uri=\"sip:x\", "
    "response=\"0123456789abcdef0123456789abcdef\"\r\n"
    "Expires: 3600\r\n"
    "Content-Type: application/sdp\r\n"
    "RAck: 1 7 INVITE\r\n"
    "Event: presence;id=5\r\n"
    "Subscription-State: active;expires=30\r\n"
    "Date: Sat, 13 Nov 2010 23:29:00 GMT\r\n"
    "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\r\n"
    "event: dialog\r\n"
    "Content-Length: 0\r\n"
    "\r\n";

// SetUp decodes kAll into a new message for every test and TearDown deletes it, so each test
// starts from the same text. The text is a member, so the decode gets a writable buffer that lives
// for the whole test.
class SipMsgTyped : public ::testing::Test {
 protected:
  std::string mText = kAll;
  SipMsgId mId = 0;
  void SetUp() override { ASSERT_EQ(sipMsgDecode(&mId, &mText[0], static_cast<xui32>(mText.size())), sipRtn_OK); }
  void TearDown() override { sipMsgDelete(mId); }
  std::string raw(const char* name, xui32 idx = 0) {
    SipMsgHdrValue v = {};
    if (sipMsgGetHdrValue(mId, name, &v, idx) != sipRtn_OK) return "<none>";
    return std::string(v.mValue, v.mLength);
  }
 public:
  // Wraps a C string as a header value without copying it. The cast is needed because the struct
  // holds a non-const pointer.
  static SipMsgHdrValue hv(const char* s) { return SipMsgHdrValue{const_cast<char*>(s), static_cast<xui32>(strlen(s))}; }
};

// Zeroes the whole record first, so fields the read leaves alone compare as empty. sizeof(T) is
// passed as the record size, which the store checks against the kind.
template <typename T>
SipRtn sRead(SipMsgId id, SipMsgPDU pdu, T* rec, xui32 idx = 0) {
  memset(static_cast<void*>(rec), 0, sizeof(T));
  return sipMsgGetValue(id, pdu, rec, sizeof(T), idx);
}

// Every kind is read from the one fixture message, and one or two fields are checked for each.
// RAck "1 7 INVITE" gives mCSeq 7, the second number. sipMsgPDU_Event reads "Event: presence;id=5"
// and sipMsgPDU_event reads "event: dialog".
TEST_F(SipMsgTyped, EveryKindReads) {
  SipStartLineValue sl;
  ASSERT_EQ(sRead(mId, sipMsgPDU_StartLine, &sl), sipRtn_OK);
  EXPECT_EQ(sl.choice, SipStartLineValue_mRequest_chosen);
  EXPECT_EQ(sl.u.mRequest.mMethod, sipMethod_INVITE);
  EXPECT_STREQ(sl.u.mRequest.mUri.mUserInfo, "bob");
  SipToValue to;
  ASSERT_EQ(sRead(mId, sipMsgPDU_To, &to), sipRtn_OK);
  EXPECT_STREQ(to.mUri.mDisplayName, "Bob");
  EXPECT_STREQ(to.mUri.mAddress.mHost.mValue, "example.com");
  SipFromValue from;
  ASSERT_EQ(sRead(mId, sipMsgPDU_From, &from), sipRtn_OK);
  EXPECT_STREQ(from.mTag, "ff");
  SipViaValue via;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Via, &via), sipRtn_OK);
  EXPECT_STREQ(via.mBranch, "z9hG4bKabc");
  EXPECT_EQ(via.mSentBy.mPort, 5060);
  SipCSeqValue cseq;
  ASSERT_EQ(sRead(mId, sipMsgPDU_CSeq, &cseq), sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 7u);
  EXPECT_EQ(cseq.mMethod, sipMethod_INVITE);
  SipCallIdValue callId;
  ASSERT_EQ(sRead(mId, sipMsgPDU_CallId, &callId), sipRtn_OK);
  EXPECT_STREQ(callId, "call-1@pc");
  SipContactValue contact;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Contact, &contact), sipRtn_OK);
  EXPECT_EQ(contact.mUri.mAddress.mPort, 5070);
  EXPECT_EQ(contact.mExpires, 60u);
  SipRouteValue route;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Route, &route), sipRtn_OK);
  EXPECT_STREQ(route.mAddress.mHost.mValue, "p1.example.com");
  SipRecRouteValue rr;
  ASSERT_EQ(sRead(mId, sipMsgPDU_RecRoute, &rr), sipRtn_OK);
  EXPECT_STREQ(rr.mAddress.mHost.mValue, "p2.example.com");
  SipDigestChallenge ch;
  ASSERT_EQ(sRead(mId, sipMsgPDU_WwwAuthenticate, &ch), sipRtn_OK);
  EXPECT_STREQ(ch.mRealm, "r");
  ASSERT_EQ(sRead(mId, sipMsgPDU_ProxyAuthenticate, &ch), sipRtn_OK);
  EXPECT_STREQ(ch.mNonce, "n2");
  SipDigestCredential cr;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Authorization, &cr), sipRtn_OK);
  EXPECT_STREQ(cr.mUserName, "u");
  ASSERT_EQ(sRead(mId, sipMsgPDU_ProxyAuthorization, &cr), sipRtn_OK);
  EXPECT_STREQ(cr.mUserName, "u2");
  SipExpiresValue exp;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Expires, &exp), sipRtn_OK);
  EXPECT_EQ(exp, 3600u);
  SipContLengthValue cl;
  ASSERT_EQ(sRead(mId, sipMsgPDU_ContLength, &cl), sipRtn_OK);
  EXPECT_EQ(cl, 0u);
  SipContTypeValue ct;
  ASSERT_EQ(sRead(mId, sipMsgPDU_ContType, &ct), sipRtn_OK);
  SipRAckValue rack;
  ASSERT_EQ(sRead(mId, sipMsgPDU_RAck, &rack), sipRtn_OK);
  EXPECT_EQ(rack.mCSeq, 7u);
  SipEventValue ev;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Event, &ev), sipRtn_OK);
  EXPECT_STREQ(ev.mType, "presence");
  EXPECT_STREQ(ev.mID, "5");
  ASSERT_EQ(sRead(mId, sipMsgPDU_event, &ev), sipRtn_OK);
  EXPECT_STREQ(ev.mType, "dialog");
  SipSubStateValue ss;
  ASSERT_EQ(sRead(mId, sipMsgPDU_SubState, &ss), sipRtn_OK);
  EXPECT_EQ(ss.mSubStateVal, sipSubStateVal_active);
  EXPECT_EQ(ss.mExpires, 30u);
  SipDateValue date;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Date, &date), sipRtn_OK);
  EXPECT_EQ(date.mYear, 2010u);
  EXPECT_EQ(date.mMonth, sipMonthValue_Nov);
  SipReasonValue reason;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Reason, &reason), sipRtn_OK);
  EXPECT_EQ(reason.mProtocolCause, 200u);
  EXPECT_STREQ(reason.mReasonText, "Call completed elsewhere");
  xui32 n = 0;
  // kAll has one Via line, so the count is 1.
  ASSERT_EQ(sipMsgGetValueCount(mId, sipMsgPDU_Via, &n), sipRtn_OK);
  EXPECT_EQ(n, 1u);
}

// A SipUri differs in size from SipToValue, so the To read refuses it with BadArg while the right
// size succeeds. sipMsgPDU_Max gives InternalErr, BadArg or InvalParam depending on the call.
// Index 1 of the single Via, and an id 500 past the fixture's, are both BadArg.
TEST_F(SipMsgTyped, SizesAndKindsAreChecked) {
  SipUri uri;
  EXPECT_EQ(sipMsgGetValue(mId, sipMsgPDU_To, &uri, sizeof(uri), 0), sipRtn_BadArg);
  SipToValue to;
  EXPECT_EQ(sipMsgGetValue(mId, sipMsgPDU_To, &to, sizeof(to), 0), sipRtn_OK);
  EXPECT_EQ(sipMsgGetValue(mId, sipMsgPDU_To, nullptr, sizeof(to), 0), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgGetValue(mId, sipMsgPDU_Max, &to, sizeof(to), 0), sipRtn_InternalErr);
  xui32 n = 0;
  EXPECT_EQ(sipMsgGetValueCount(mId, sipMsgPDU_Max, &n), sipRtn_BadArg);
  EXPECT_EQ(sipMsgGetValueCount(mId, static_cast<SipMsgPDU>(0), &n), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgDelValue(mId, sipMsgPDU_Max, 0), sipRtn_InvalParam);
  SipViaValue via;
  EXPECT_EQ(sipMsgGetValue(mId, sipMsgPDU_Via, &via, sizeof(via), 1), sipRtn_BadArg);
  EXPECT_EQ(sipMsgGetValue(mId + 500, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_BadArg);
}

// Each raw write by header name must reach the next typed read: a change of From, a change of the
// start line, a delete of To by its compact name "t", and an add.
TEST_F(SipMsgTyped, CachedReadsFollowEveryWrite) {
  SipFromValue from;
  ASSERT_EQ(sRead(mId, sipMsgPDU_From, &from), sipRtn_OK);
  ASSERT_EQ(sRead(mId, sipMsgPDU_From, &from, 5), sipRtn_OK);  // cached: the index is not consulted
  // A raw change is seen by the next typed read.
  ASSERT_EQ(sipMsgChgHdrValue(mId, "From", hv("<sip:carol@example.org>;tag=zz"), 0), sipRtn_OK);
  ASSERT_EQ(sRead(mId, sipMsgPDU_From, &from), sipRtn_OK);
  EXPECT_STREQ(from.mTag, "zz");
  SipStartLineValue sl;
  ASSERT_EQ(sRead(mId, sipMsgPDU_StartLine, &sl), sipRtn_OK);
  ASSERT_EQ(sipMsgChgHdrValue(mId, "StartLine", hv("BYE sip:bob@example.com SIP/2.0"), 0), sipRtn_OK);
  ASSERT_EQ(sRead(mId, sipMsgPDU_StartLine, &sl), sipRtn_OK);
  EXPECT_EQ(sl.u.mRequest.mMethod, sipMethod_BYE);
  // Raw delete and add of To.
  SipToValue to;
  ASSERT_EQ(sRead(mId, sipMsgPDU_To, &to), sipRtn_OK);
  ASSERT_EQ(sipMsgDelHdrValue(mId, "t", 0), sipRtn_OK);
  EXPECT_EQ(sRead(mId, sipMsgPDU_To, &to), sipRtn_BadArg);  // count 0
  ASSERT_EQ(sipMsgAddHdrValue(mId, "To", hv("<sip:dan@example.net>"), uTrue), sipRtn_OK);
  ASSERT_EQ(sRead(mId, sipMsgPDU_To, &to), sipRtn_OK);
  EXPECT_STREQ(to.mUri.mUserInfo, "dan");
}

// A typed read may hand back the tree of an earlier read of the same stored
// value; it must never outlive a change of that value, another index,
// another message or a reused slot.
TEST(SipMsgTypedKept, RepeatedReadsFollowTheStore) {
  // Builds a request whose top Via branch is top and whose second branch is z9hG4bKlow<n>. The
  // From tag and Call-ID carry n and the CSeq count is n+1, so ids[1] starts at 2.
  auto text = [](int n, const char* top) {
    return std::string("INVITE sip:b@example.com SIP/2.0\r\nVia: SIP/2.0/UDP h") + std::to_string(n) +
           ".example.com;branch=" + top + "\r\nVia: SIP/2.0/UDP low.example.com;branch=z9hG4bKlow" +
           std::to_string(n) + "\r\nTo: <sip:b@example.com>\r\nFrom: <sip:a@example.com>;tag=" +
           std::to_string(n) + "\r\nCall-ID: c" + std::to_string(n) + "\r\nCSeq: " + std::to_string(n + 1) +
           " INVITE\r\nContent-Length: 0\r\n\r\n";
  };
  // Any failed read returns "<fail>", so a wrong status shows up as a text mismatch.
  auto branch = [](SipMsgId id, xui32 idx) {
    SipViaValue via;
    memset(&via, 0, sizeof(via));
    return sipMsgGetValue(id, sipMsgPDU_Via, &via, sizeof(via), idx) == sipRtn_OK ? std::string(via.mBranch)
                                                                                  : std::string("<fail>");
  };
  // More messages than kept trees, read in turns, both indexes.
  std::string texts[6];
  SipMsgId ids[6] = {};
  // Each message decodes from its own buffer in texts, and the buffers stay alive until the slots
  // are freed.
  for (int i = 0; i < 6; ++i) {
    texts[i] = text(i, ("z9hG4bKtop" + std::to_string(i)).c_str());
    ASSERT_EQ(sipMsgDecode(&ids[i], &texts[i][0], static_cast<xui32>(texts[i].size())), sipRtn_OK);
  }
  // Three rounds over six messages, reading index 0, then 1, then 0 again. A read of one index
  // must never return the tree of the other index or of another message.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(branch(ids[i], 0), "z9hG4bKtop" + std::to_string(i));
      EXPECT_EQ(branch(ids[i], 1), "z9hG4bKlow" + std::to_string(i));
      EXPECT_EQ(branch(ids[i], 0), "z9hG4bKtop" + std::to_string(i));
    }
  }
  SipMsgId id = ids[0];
  // A raw change, a typed change (which works on the decoded tree) and a
  // head insertion are each seen by the next read, and by the one after.
  ASSERT_EQ(sipMsgChgHdrValue(id, "Via", SipMsgTyped::hv("SIP/2.0/UDP h.example.com;branch=z9hG4bKraw"), 0), sipRtn_OK);
  // The raw change of index 0 is seen at once.
  EXPECT_EQ(branch(id, 0), "z9hG4bKraw");
  SipViaValue via;
  memset(&via, 0, sizeof(via));
  ASSERT_EQ(sipMsgGetValue(id, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
  // Only the branch of the last read's record is changed, and the record is written back twice
  // with no read between the two writes.
  strcpy(via.mBranch, "z9hG4bKtyped");
  ASSERT_EQ(sipMsgChgValue(id, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
  strcpy(via.mBranch, "z9hG4bKagain");
  ASSERT_EQ(sipMsgChgValue(id, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
  EXPECT_EQ(branch(id, 0), "z9hG4bKagain");
  EXPECT_EQ(branch(id, 0), "z9hG4bKagain");
  strcpy(via.mBranch, "z9hG4bKfront");
  // uFalse puts the new Via at the head. It becomes index 0, the old top moves to index 1, and
  // deleting index 0 brings the old top back.
  ASSERT_EQ(sipMsgAddValue(id, sipMsgPDU_Via, &via, sizeof(via), uFalse), sipRtn_OK);
  EXPECT_EQ(branch(id, 0), "z9hG4bKfront");
  EXPECT_EQ(branch(id, 1), "z9hG4bKagain");
  ASSERT_EQ(sipMsgDelValue(id, sipMsgPDU_Via, 0), sipRtn_OK);
  EXPECT_EQ(branch(id, 0), "z9hG4bKagain");
  // CSeq (no record cache of its own) after a raw change; the extension
  // parameter read uses the same kept tree.
  SipCSeqValue cseq;
  // ids[1] was built with n = 1, so its CSeq count is 2.
  ASSERT_EQ(sipMsgGetValue(ids[1], sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 2u);
  ASSERT_EQ(sipMsgChgHdrValue(ids[1], "CSeq", SipMsgTyped::hv("9 INVITE"), 0), sipRtn_OK);
  ASSERT_EQ(sipMsgGetValue(ids[1], sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 9u);
  // A kept tree survives changes of other headers only: Via changes between
  // two CSeq reads, then a raw CSeq change is still seen.
  ASSERT_EQ(sipMsgGetValue(ids[1], sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
  ASSERT_EQ(sipMsgChgHdrValue(ids[1], "Via", SipMsgTyped::hv("SIP/2.0/UDP v.example.com;branch=z9hG4bKv"), 0),
            sipRtn_OK);
  // The count is still 9 after the Via write, and the Via read that follows gives the new branch.
  ASSERT_EQ(sipMsgGetValue(ids[1], sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 9u);
  EXPECT_EQ(branch(ids[1], 0), "z9hG4bKv");
  ASSERT_EQ(sipMsgChgHdrValue(ids[1], "CSeq", SipMsgTyped::hv("11 INVITE"), 0), sipRtn_OK);
  ASSERT_EQ(sipMsgGetValue(ids[1], sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 11u);
  // Removing a header's only value and adding another in its place.
  ASSERT_EQ(sipMsgDelHdrValue(ids[1], "CSeq", 0), sipRtn_OK);
  // uTrue appends. With the only CSeq removed, the new value is the one read next.
  ASSERT_EQ(sipMsgAddHdrValue(ids[1], "CSeq", SipMsgTyped::hv("12 INVITE"), uTrue), sipRtn_OK);
  ASSERT_EQ(sipMsgGetValue(ids[1], sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0), sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 12u);
  const char* pv = nullptr;
  xui32 pl = 0;
  EXPECT_EQ(branch(ids[2], 0), "z9hG4bKtop2");
  // branch is a named Via field, not an extension parameter, so the extension lookup returns
  // NotExist even though the branch reads.
  ASSERT_EQ(sipMsgGetExtParm(ids[2], sipMsgPDU_Via, "branch", &pv, &pl, 0), sipRtn_NotExist);
  // Slots freed and taken again by other texts read as the new texts.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(sipMsgDelete(ids[i]), sipRtn_OK);
  // New texts with n from 10 to 15 and new branches are decoded into the freed slots, and each
  // must read its own branch. The type starts as Response, so the Request result shows it was
  // written.
  for (int i = 0; i < 6; ++i) {
    texts[i] = text(i + 10, ("z9hG4bKnew" + std::to_string(i)).c_str());
    ASSERT_EQ(sipMsgDecode(&ids[i], &texts[i][0], static_cast<xui32>(texts[i].size())), sipRtn_OK);
    EXPECT_EQ(branch(ids[i], 0), "z9hG4bKnew" + std::to_string(i));
    SipMsgType type = sipMsgType_Response;
    ASSERT_EQ(sipMsgGetMsgType(ids[i], &type), sipRtn_OK);
    EXPECT_EQ(type, sipMsgType_Request);
  }
  // Cleanup; the return values are not checked.
  for (int i = 0; i < 6; ++i) sipMsgDelete(ids[i]);
}

// The top Via of message id, read into records pre-filled with each
// pattern, equals byte for byte a decode of the text `via` into the same
// fill: every byte of the record is written or left alike.
void sExpectTopViaReadsAsDecoded(SipMsgId id, const std::string& via, std::initializer_list<int> patterns) {
  // Both records are filled with each pattern. One is read from the store, the other is decoded
  // from the text with sipMsgDecodePDU, and memcmp compares the whole records, padding and string
  // tails included. Only the first pattern can give a first read; later patterns repeat it.
  for (int pattern : patterns) {
    SipViaValue got, want;
    memset(&got, pattern, sizeof(got));
    memset(&want, pattern, sizeof(want));
    ASSERT_EQ(sipMsgGetValue(id, sipMsgPDU_Via, &got, sizeof(got), 0), sipRtn_OK);
    std::string v = via;
    ASSERT_EQ(sipMsgDecodePDU(SipMsgHdrValue{&v[0], static_cast<xui32>(v.size())}, sipMsgPDU_Via, &want, sizeof(want)),
              sipRtn_OK);
    EXPECT_EQ(memcmp(&got, &want, sizeof(got)), 0) << "pattern " << pattern;
  }
}

// A repeated read of the top Via writes what a conversion writes and no
// other byte of the caller's record: every byte of a patterned record is
// what a decode of the same text into the same pattern leaves, for Vias
// with and without each parameter.
TEST(SipMsgTypedKept, RepeatedTopViaReadsLeaveTheCallersOtherBytes) {
  // The cases are a plain Via; one with port, received and rport values; an IPv6 host with a
  // valueless rport, ttl, maddr and an extension parameter; and one with no parameters at all.
  for (const char* via : {"SIP/2.0/UDP h.example.com;branch=z9hG4bK1",
                          "SIP/2.0/TCP 10.0.0.1:5070;branch=z9hG4bK2;received=10.9.8.7;rport=5071",
                          "SIP/2.0/UDP [2001:db8::1];rport;ttl=3;maddr=m.example.com;x=y",
                          "SIP/2.0/TLS h.example.com"}) {
    SCOPED_TRACE(via);
    std::string text = std::string("OPTIONS sip:b@example.com SIP/2.0\r\nVia: ") + via +
                       "\r\nTo: <sip:b@example.com>\r\nFrom: <sip:a@example.com>;tag=1\r\nCall-ID: c\r\n"
                       "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
    // If the read and the decode left different bytes untouched, at least one of the four fills
    // would show the difference.
    sExpectTopViaReadsAsDecoded(id, via, {0x11, 0x5A, 0x00, 0xFF});
    sipMsgDelete(id);
  }
}

// A copy of a message whose top Via was read reads its own top Via: what a
// decode of the copy's text gives, byte for byte, whatever was read or
// written in the source before or after the copy, and whatever is written
// in the copy after it.
TEST(SipMsgTypedKept, ACopyReadsItsOwnTopVia) {
  // kOld and kNew differ in transport, host form, port and parameters, so a read that returned the
  // wrong one would differ in many bytes.
  const std::string kOld = "SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bK-old;rport";
  const std::string kNew = "SIP/2.0/TCP [2001:db8::9]:5072;branch=z9hG4bK-new;received=10.9.8.7";
  // setTop changes the top value in place. addTop inserts the text at the head, since uFalse puts
  // it in front.
  auto setTop = [](SipMsgId id, const std::string& via) {
    std::string v = via;
    return sipMsgChgHdrValue(id, "Via", SipMsgHdrValue{&v[0], static_cast<xui32>(v.size())}, 0);
  };
  auto addTop = [](SipMsgId id, const std::string& via) {
    std::string v = via;
    return sipMsgAddHdrValue(id, "Via", SipMsgHdrValue{&v[0], static_cast<xui32>(v.size())}, uFalse);
  };
  // Each case runs one write, either before or after the copy, and names the top Via each message
  // must then read. An empty mSourceTop means the source is gone and is not read.
  struct Case {
    const char* mName;
    std::function<SipRtn(SipMsgId)> mBefore;  // on the source, after its read, before the copy
    std::function<SipRtn(SipMsgId, SipMsgId)> mAfter;  // on source and copy, after the copy
    std::string mCopyTop;
    std::string mSourceTop;
  };
  // A write before the copy shows in both messages; a write after it shows only in the message
  // written. Removing the source's top leaves the second Via on top of both, and deleting the
  // source must not change the copy.
  const Case cases[] = {
      {"nothing written", nullptr, nullptr, kOld, kOld},
      {"source changed before the copy", [&](SipMsgId s) { return setTop(s, kNew); }, nullptr, kNew, kNew},
      {"source given a new top before the copy", [&](SipMsgId s) { return addTop(s, kNew); }, nullptr, kNew, kNew},
      {"source top removed before the copy", [](SipMsgId s) { return sipMsgDelHdrValue(s, "Via", 0); }, nullptr,
       "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK-second", "SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK-second"},
      {"source changed after the copy", nullptr, [&](SipMsgId s, SipMsgId) { return setTop(s, kNew); }, kOld, kNew},
      {"copy changed", nullptr, [&](SipMsgId, SipMsgId c) { return setTop(c, kNew); }, kNew, kOld},
      {"copy given a new top", nullptr, [&](SipMsgId, SipMsgId c) { return addTop(c, kNew); }, kNew, kOld},
      {"source deleted", nullptr, [](SipMsgId s, SipMsgId) { return sipMsgDelete(s); }, kOld, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    std::string text = "REGISTER sip:ims.example.net SIP/2.0\r\nVia: " + kOld +
                       "\r\nVia: SIP/2.0/UDP 192.0.2.1;branch=z9hG4bK-second\r\nTo: <sip:a@example.com>\r\n"
                       "From: <sip:a@example.com>;tag=1\r\nCall-ID: c\r\nCSeq: 1 REGISTER\r\n"
                       "Content-Length: 0\r\n\r\n";
    SipMsgId src = 0, copy = 0;
    ASSERT_EQ(sipMsgDecode(&src, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
    SipViaValue first;
    ASSERT_EQ(sipMsgGetValue(src, sipMsgPDU_Via, &first, sizeof(first), 0), sipRtn_OK);  // kept
    if (c.mBefore) {
      ASSERT_EQ(c.mBefore(src), sipRtn_OK);
    }
    ASSERT_EQ(sipMsgCopy(src, &copy), sipRtn_OK);
    if (c.mAfter) {
      ASSERT_EQ(c.mAfter(src, copy), sipRtn_OK);
    }
    // The copy is checked first, and a deleted source is skipped by the empty test below.
    for (SipMsgId id : {copy, src}) {
      const std::string& top = id == copy ? c.mCopyTop : c.mSourceTop;
      if (top.empty()) continue;
      SCOPED_TRACE(id == copy ? "copy" : "source");
      sExpectTopViaReadsAsDecoded(id, top, {0x11, 0x00, 0xFF});
    }
    sipMsgDelete(copy);
    // A source already deleted by its case is not deleted again.
    if (!c.mSourceTop.empty()) sipMsgDelete(src);
  }
}

// A value decoded once is handed to a decode of the same bytes outside the
// store (a copy, as the transaction layer keeps the top Via): never to
// other bytes of the same length, never after the tree was given out for a
// change, never once the source changed.
TEST(SipMsgTypedKept, SameBytesElsewhere) {
  auto text = [](const char* via) {
    return std::string("INVITE sip:b@example.com SIP/2.0\r\nVia: ") + via +
           "\r\nTo: <sip:b@example.com>\r\nFrom: <sip:a@example.com>;tag=1\r\nCall-ID: c1\r\n"
           "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
  };
  // Branch, host, port and received, joined by |, as read from the store.
  auto read = [](SipMsgId id) {
    SipViaValue v;
    memset(&v, 0, sizeof(v));
    if (sipMsgGetValue(id, sipMsgPDU_Via, &v, sizeof(v), 0) != sipRtn_OK) return std::string("<fail>");
    return std::string(v.mBranch) + "|" + v.mSentBy.mHost.mValue + "|" + std::to_string(v.mSentBy.mPort) + "|" +
           v.mReceived;
  };
  // The same fields from a decode of the text outside the store. t is taken by value, so each
  // decode works on its own buffer.
  auto readText = [](std::string t) {
    SipViaValue v;
    memset(&v, 0, sizeof(v));
    if (sipMsgDecodePDU(SipMsgHdrValue{&t[0], static_cast<xui32>(t.size())}, sipMsgPDU_Via, &v, sizeof(v)) !=
        sipRtn_OK)
      return std::string("<fail>");
    return std::string(v.mBranch) + "|" + v.mSentBy.mHost.mValue + "|" + std::to_string(v.mSentBy.mPort) + "|" +
           v.mReceived;
  };
  const char* via = "SIP/2.0/UDP h1.example.com:5070;branch=z9hG4bKsame1;received=10.0.0.1";
  const char* twin = "SIP/2.0/UDP h2.example.com:5071;branch=z9hG4bKsame2;received=10.0.0.2";  // same length
  ASSERT_EQ(strlen(via), strlen(twin));
  // Two messages from byte-equal texts, each in its own buffer.
  std::string ta = text(via), tb = text(via);
  SipMsgId a = 0, b = 0;
  ASSERT_EQ(sipMsgDecode(&a, &ta[0], static_cast<xui32>(ta.size())), sipRtn_OK);
  ASSERT_EQ(sipMsgDecode(&b, &tb[0], static_cast<xui32>(tb.size())), sipRtn_OK);
  const std::string want = "z9hG4bKsame1|h1.example.com|5070|10.0.0.1";
  // a is read first, so the decodes that follow come after a kept read. The same bytes must give
  // want, and the twin of equal length must give its own values.
  EXPECT_EQ(read(a), want);
  EXPECT_EQ(readText(via), want);
  EXPECT_EQ(readText(twin), "z9hG4bKsame2|h2.example.com|5071|10.0.0.2");
  // b's bytes equal a's, so b reads want.
  EXPECT_EQ(read(b), want);
  // Call-ID reads (no grammar) between Via reads.
  SipCallIdValue cid;
  ASSERT_EQ(sipMsgGetValue(a, sipMsgPDU_CallId, &cid, sizeof(cid), 0), sipRtn_OK);
  EXPECT_STREQ(cid, "c1");
  // After the Call-ID read, the text still decodes as itself.
  EXPECT_EQ(readText(via), want);
  // A typed change of b works on the tree its read kept: the copy still
  // reads as itself, and so does a.
  SipViaValue v;
  memset(&v, 0, sizeof(v));
  // This read hands b its kept tree, and the typed change below works on that tree.
  ASSERT_EQ(sipMsgGetValue(b, sipMsgPDU_Via, &v, sizeof(v), 0), sipRtn_OK);
  EXPECT_EQ(readText(via), want);
  strcpy(v.mBranch, "z9hG4bKchanged");
  ASSERT_EQ(sipMsgChgValue(b, sipMsgPDU_Via, &v, sizeof(v), 0), sipRtn_OK);
  EXPECT_EQ(readText(via), want);
  // Only the branch changed; host, port and received still come from the old text.
  EXPECT_EQ(read(b), "z9hG4bKchanged|h1.example.com|5070|10.0.0.1");
  EXPECT_EQ(read(a), want);
  EXPECT_EQ(readText(via), want);
  // The source changed or gone: the text still reads as itself.
  ASSERT_EQ(sipMsgChgHdrValue(a, "Via", SipMsgTyped::hv(twin), 0), sipRtn_OK);
  EXPECT_EQ(readText(via), want);
  // a now reads the twin's values.
  EXPECT_EQ(read(a), "z9hG4bKsame2|h2.example.com|5071|10.0.0.2");
  ASSERT_EQ(sipMsgDelete(a), sipRtn_OK);
  // After a is deleted, both texts still decode to their own values.
  EXPECT_EQ(readText(twin), "z9hG4bKsame2|h2.example.com|5071|10.0.0.2");
  EXPECT_EQ(readText(via), want);
  sipMsgDelete(b);
}

// To, From and the start line read in turns over more messages than kept
// trees (first read, read again from a kept tree or a new decode, then from
// the message's record cache), and after raw changes.
TEST(SipMsgTypedKept, RecordReadsInTurns) {
  // Six responses with codes 200 to 205 and distinct To and From users and tags.
  std::string texts[6];
  SipMsgId ids[6] = {};
  auto name = [](SipMsgId id, SipMsgPDU pdu) {
    SipToValue to;  // To and From share the record
    memset(&to, 0, sizeof(to));
    if (sipMsgGetValue(id, pdu, &to, sizeof(to), 0) != sipRtn_OK) return std::string("<fail>");
    // The user part and the tag, joined by |.
    return std::string(to.mUri.mUserInfo) + "|" + to.mTag;
  };
  auto code = [](SipMsgId id) {
    SipStartLineValue sl;
    memset(&sl, 0, sizeof(sl));
    if (sipMsgGetValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), 0) != sipRtn_OK) return -1;
    // The messages are responses, so the code comes from the response branch of the union.
    return static_cast<int>(sl.u.mResponse.mStatusCode);
  };
  for (int i = 0; i < 6; ++i) {
    std::string n = std::to_string(i);
    texts[i] = "SIP/2.0 " + std::to_string(200 + i) + " OK\r\nVia: SIP/2.0/UDP h.example.com;branch=z9hG4bK" + n +
               "\r\nTo: <sip:to" + n + "@example.com>;tag=t" + n + "\r\nFrom: <sip:from" + n +
               "@example.com>;tag=f" + n + "\r\nCall-ID: c" + n + "\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
    ASSERT_EQ(sipMsgDecode(&ids[i], &texts[i][0], static_cast<xui32>(texts[i].size())), sipRtn_OK);
  }
  // Four rounds. The first round's reads decode; later rounds may come from kept trees or from the
  // record cache.
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 6; ++i) {
      std::string n = std::to_string(i);
      EXPECT_EQ(name(ids[i], sipMsgPDU_To), "to" + n + "|t" + n);
      EXPECT_EQ(name(ids[i], sipMsgPDU_From), "from" + n + "|f" + n);
      EXPECT_EQ(code(ids[i]), 200 + i);
    }
    // After round 1, raw writes store the same To text on ids[2] and the same status on ids[3].
    // Later rounds expect the same values, read back after a write.
    if (round == 1) {
      ASSERT_EQ(sipMsgChgHdrValue(ids[2], "To", SipMsgTyped::hv("<sip:to2@example.com>;tag=t2"), 0), sipRtn_OK);
      ASSERT_EQ(sipMsgChgHdrValue(ids[3], "StartLine", SipMsgTyped::hv("SIP/2.0 203 OK"), 0), sipRtn_OK);
    }
  }
  // A raw change to a different To is followed by two reads, and both must see the new user and
  // tag. The start line of ids[5] is checked the same way with 486.
  ASSERT_EQ(sipMsgChgHdrValue(ids[4], "To", SipMsgTyped::hv("<sip:other@example.com>;tag=x"), 0), sipRtn_OK);
  EXPECT_EQ(name(ids[4], sipMsgPDU_To), "other|x");
  EXPECT_EQ(name(ids[4], sipMsgPDU_To), "other|x");
  ASSERT_EQ(sipMsgChgHdrValue(ids[5], "StartLine", SipMsgTyped::hv("SIP/2.0 486 Busy Here"), 0), sipRtn_OK);
  EXPECT_EQ(code(ids[5]), 486);
  EXPECT_EQ(code(ids[5]), 486);
  for (SipMsgId id : ids) sipMsgDelete(id);
}

// The To record from a read gets a new user part and tag t1, and the written value keeps p=1 and
// the host. To allows only one value, so adding a second gives NotAlloc until the first is
// deleted.
TEST_F(SipMsgTyped, WritesKeepParametersAndRespectOnlyOne) {
  SipToValue to;
  ASSERT_EQ(sRead(mId, sipMsgPDU_To, &to), sipRtn_OK);
  strcpy(to.mUri.mUserInfo, "robert");
  to.bit_mask |= SipFromTo_tag_present;
  strcpy(to.mTag, "t1");
  ASSERT_EQ(sipMsgChgValue(mId, sipMsgPDU_To, &to, sizeof(to), 0), sipRtn_OK);
  std::string t = raw("To");
  EXPECT_NE(t.find("robert@example.com"), std::string::npos) << t;
  EXPECT_NE(t.find("p=1"), std::string::npos) << t;
  EXPECT_NE(t.find("tag=t1"), std::string::npos) << t;
  EXPECT_EQ(sipMsgAddValue(mId, sipMsgPDU_To, &to, sizeof(to), uTrue), sipRtn_NotAlloc);
  ASSERT_EQ(sipMsgDelValue(mId, sipMsgPDU_To, 0), sipRtn_OK);
  strcpy(to.mTag, "t2");
  ASSERT_EQ(sipMsgAddValue(mId, sipMsgPDU_To, &to, sizeof(to), uTrue), sipRtn_OK);
  SipToValue back;
  ASSERT_EQ(sRead(mId, sipMsgPDU_To, &back), sipRtn_OK);
  EXPECT_STREQ(back.mTag, "t2");
  // Via added in front becomes index 0.
  SipViaValue via;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Via, &via), sipRtn_OK);
  strcpy(via.mBranch, "z9hG4bKnew");
  ASSERT_EQ(sipMsgAddValue(mId, sipMsgPDU_Via, &via, sizeof(via), uFalse), sipRtn_OK);
  EXPECT_NE(raw("Via", 0).find("z9hG4bKnew"), std::string::npos);
  EXPECT_NE(raw("Via", 1).find("keep=1"), std::string::npos);
  // Numbers and Call-ID.
  SipExpiresValue e = 7200;
  // 7200 is written back as the plain text "7200".
  ASSERT_EQ(sipMsgChgValue(mId, sipMsgPDU_Expires, &e, sizeof(e), 0), sipRtn_OK);
  EXPECT_EQ(raw("Expires"), "7200");
  // The 33 digits are stored raw, and the typed read of the number then fails with BuffOverflow.
  ASSERT_EQ(sipMsgChgHdrValue(mId, "Expires", hv("123456789012345678901234567890123"), 0), sipRtn_OK);
  EXPECT_EQ(sRead(mId, sipMsgPDU_Expires, &e), sipRtn_BuffOverflow);
  SipCallIdValue cid;
  memset(cid, 'x', sizeof(cid));  // no NUL within the field
  EXPECT_EQ(sipMsgChgValue(mId, sipMsgPDU_CallId, &cid, sizeof(cid), 0), sipRtn_InvalParam);
  cid[0] = '\0';
  // An empty Call-ID is refused as well.
  EXPECT_EQ(sipMsgChgValue(mId, sipMsgPDU_CallId, &cid, sizeof(cid), 0), sipRtn_InvalParam);
  strcpy(cid, "new-call@x");
  ASSERT_EQ(sipMsgChgValue(mId, sipMsgPDU_CallId, &cid, sizeof(cid), 0), sipRtn_OK);
  EXPECT_EQ(raw("Call-ID"), "new-call@x");
}

// A maddr read from an IPv6 reference comes without its brackets; a write
// of the record puts them back, so the value stays readable (it was stored
// bare, and every later read of the header failed). A text given in
// brackets, a host name and an IPv4 address are written as they stand.
TEST(SipMsgTypedMaddr, IPv6ReferenceSurvivesAWrite) {
  struct Case {
    const char* mVia;    // maddr as received
    const char* mWrite;  // maddr written (null: as read)
    const char* mStored;
    const char* mRead;
  };
  // A bracketed IPv6 maddr reads bare and is written back in brackets. A bare IPv6 write gets
  // brackets, and a bracketed one is stored as given. IPv4 and a host name are stored and read
  // unchanged.
  const Case cases[] = {
      {"maddr=[2001:db8::7]", nullptr, "maddr=[2001:db8::7]", "2001:db8::7"},
      {"maddr=[::1]", nullptr, "maddr=[::1]", "::1"},
      {"maddr=h.example.com", "[2001:db8::8]", "maddr=[2001:db8::8]", "2001:db8::8"},
      {"maddr=h.example.com", "fe80::1", "maddr=[fe80::1]", "fe80::1"},
      {"maddr=224.2.0.1", nullptr, "maddr=224.2.0.1", "224.2.0.1"},
      {"maddr=h.example.com", nullptr, "maddr=h.example.com", "h.example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mVia) + " / " + (c.mWrite != nullptr ? c.mWrite : "as read"));
    // The same maddr is placed in the Via and in the Route URI, so both record writers are
    // checked.
    std::string text = std::string("INVITE sip:b@example.com SIP/2.0\r\nVia: SIP/2.0/UDP h.example.com;branch=z9hG4bKm;") +
                       c.mVia + "\r\nRoute: <sip:p.example.com;lr;" + c.mVia +
                       ">\r\nTo: <sip:b@example.com>\r\nFrom: <sip:a@example.com>;tag=1\r\nCall-ID: c1\r\n"
                       "CSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
    SipViaValue via;
    ASSERT_EQ(sRead(id, sipMsgPDU_Via, &via), sipRtn_OK);
    // A null mWrite writes the record back exactly as it was read.
    if (c.mWrite != nullptr) strcpy(via.mMaddr, c.mWrite);
    ASSERT_EQ(sipMsgChgValue(id, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
    SipUri route;
    ASSERT_EQ(sRead(id, sipMsgPDU_Route, &route), sipRtn_OK);
    if (c.mWrite != nullptr) strcpy(route.mMaddr, c.mWrite);
    ASSERT_EQ(sipMsgChgValue(id, sipMsgPDU_Route, &route, sizeof(route), 0), sipRtn_OK);
    // The stored texts must contain mStored, and the next typed reads must give mRead.
    SipMsgHdrValue raw = {};
    ASSERT_EQ(sipMsgGetHdrValue(id, "Via", &raw, 0), sipRtn_OK);
    EXPECT_NE(std::string(raw.mValue, raw.mLength).find(c.mStored), std::string::npos)
        << std::string(raw.mValue, raw.mLength);
    ASSERT_EQ(sipMsgGetHdrValue(id, "Route", &raw, 0), sipRtn_OK);
    EXPECT_NE(std::string(raw.mValue, raw.mLength).find(c.mStored), std::string::npos)
        << std::string(raw.mValue, raw.mLength);
    ASSERT_EQ(sRead(id, sipMsgPDU_Via, &via), sipRtn_OK);
    EXPECT_STREQ(via.mMaddr, c.mRead);
    ASSERT_EQ(sRead(id, sipMsgPDU_Route, &route), sipRtn_OK);
    EXPECT_STREQ(route.mMaddr, c.mRead);
    sipMsgDelete(id);
  }
}

// Names match case-sensitively. CSeq takes no extension parameters (NotSupport, as KindTables
// expects), and kind 0 gives BadArg. sipMsgSetExtParm appends ";name=value" at the end of the
// value. Its last argument quotes the value, and a null value writes the bare name. Reading back
// drops the quotes, and a bare name gives a null pointer and length 0.
TEST_F(SipMsgTyped, ExtensionParameters) {
  const char* v = nullptr;
  // len starts at 9, so the result 1 shows it was written.
  xui32 len = 9;
  ASSERT_EQ(sipMsgGetExtParm(mId, sipMsgPDU_Via, "keep", &v, &len, 0), sipRtn_OK);
  EXPECT_EQ(std::string(v, len), "1");
  EXPECT_EQ(sipMsgGetExtParm(mId, sipMsgPDU_Via, "KEEP", &v, &len, 0), sipRtn_NotExist);
  EXPECT_EQ(sipMsgGetExtParm(mId, sipMsgPDU_CSeq, "x", &v, &len, 0), sipRtn_NotSupport);
  EXPECT_EQ(sipMsgGetExtParm(mId, static_cast<SipMsgPDU>(0), "x", &v, &len, 0), sipRtn_BadArg);
  ASSERT_EQ(sipMsgSetExtParm(mId, sipMsgPDU_Via, "x", "1", 1, 0, uFalse), sipRtn_OK);
  EXPECT_EQ(raw("Via"), "SIP/2.0/UDP pc.example.com:5060;branch=z9hG4bKabc;keep=1;x=1");
  ASSERT_EQ(sipMsgSetExtParm(mId, sipMsgPDU_Via, "q", "a b", 3, 0, uTrue), sipRtn_OK);
  ASSERT_EQ(sipMsgSetExtParm(mId, sipMsgPDU_Via, "flag", nullptr, 0, 0, uFalse), sipRtn_OK);
  EXPECT_EQ(raw("Via"), "SIP/2.0/UDP pc.example.com:5060;branch=z9hG4bKabc;keep=1;x=1;q=\"a b\";flag");
  ASSERT_EQ(sipMsgGetExtParm(mId, sipMsgPDU_Via, "q", &v, &len, 0), sipRtn_OK);
  EXPECT_EQ(std::string(v, len), "a b");  // without its quotes
  ASSERT_EQ(sipMsgGetExtParm(mId, sipMsgPDU_Via, "flag", &v, &len, 0), sipRtn_OK);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(len, 0u);
  // A change through the record keeps the appended parameters.
  SipViaValue via;
  ASSERT_EQ(sRead(mId, sipMsgPDU_Via, &via), sipRtn_OK);
  strcpy(via.mBranch, "z9hG4bKchg");
  ASSERT_EQ(sipMsgChgValue(mId, sipMsgPDU_Via, &via, sizeof(via), 0), sipRtn_OK);
  EXPECT_NE(raw("Via").find("flag"), std::string::npos) << raw("Via");
  EXPECT_NE(raw("Via").find("z9hG4bKchg"), std::string::npos);
  // Injection and size.
  EXPECT_EQ(sipMsgSetExtParm(mId, sipMsgPDU_Via, "y", "1\r\nX-Evil: 1", 12, 0, uFalse), sipRtn_InvalParam);
  std::string big(18432, 'a');
  // A value of 18400 bytes is refused with BuffOverflow.
  EXPECT_EQ(sipMsgSetExtParm(mId, sipMsgPDU_Via, "y", big.data(), 18400, 0, uFalse), sipRtn_BuffOverflow);
}

// sipMsgDecodePDU and sipMsgDecode2SipUri work on text outside any message.
TEST(SipMsgTypedFree, DecodeValuesAndUris) {
  SipCSeqValue cseq;
  ASSERT_EQ(sipMsgDecodePDU(SipMsgHdrValue{const_cast<char*>("12 BYE"), 6}, sipMsgPDU_CSeq, &cseq, sizeof(cseq)),
            sipRtn_OK);
  EXPECT_EQ(cseq.mCount, 12u);
  EXPECT_EQ(sipMsgDecodePDU(SipMsgHdrValue{const_cast<char*>("x BYE"), 5}, sipMsgPDU_CSeq, &cseq, sizeof(cseq)),
            sipRtn_DecodeErr);
  // A text over 65535 bytes is refused whole, never judged by a prefix.
  std::string longCseq = "12 BYE" + std::string(65536, ' ');
  // 6 + 65536 = 65542 bytes, which is above 65535, even though the "12 BYE" prefix would decode on
  // its own.
  EXPECT_EQ(sipMsgDecodePDU(SipMsgHdrValue{&longCseq[0], static_cast<xui32>(longCseq.size())}, sipMsgPDU_CSeq,
                            &cseq, sizeof(cseq)),
            sipRtn_DecodeErr);
  // A bare URI, one in angle brackets and one with a display name all give the same host.
  const char* uris[] = {"sip:a@b.example", "<sip:a@b.example>", "\"A\" <sip:a@b.example>"};
  for (const char* u : uris) {
    SCOPED_TRACE(u);
    SipUri uri;
    ASSERT_EQ(sipMsgDecode2SipUri(u, static_cast<xui32>(strlen(u)), &uri), sipRtn_OK);
    EXPECT_STREQ(uri.mAddress.mHost.mValue, "b.example");
  }
  std::string longUri = "sip:a@b.example" + std::string(65536, 'x');
  SipUri uri;
  // 15 + 65536 bytes is refused, though the first 15 form a whole URI.
  EXPECT_EQ(sipMsgDecode2SipUri(longUri.c_str(), 65536 + 15, &uri), sipRtn_DecodeErr);
  // A null text gives InvalParam even with a non-zero length.
  EXPECT_EQ(sipMsgDecode2SipUri(nullptr, 3, &uri), sipRtn_InvalParam);
}

}  // namespace

#include "SipMsgText.h"

namespace {

// A request's type has no class and code 0. The outputs start at other values (ACK, 6xx, 9), so
// each check shows a write.
TEST(SipMsgStartLine, TypeCacheFollowsWrites) {
  std::string req = "INVITE sip:bob@example.com SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\nCall-ID: 1\r\n"
                    "CSeq: 4 INVITE\r\n\r\n";
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgDecode(&id, &req[0], static_cast<xui32>(req.size())), sipRtn_OK);
  SipMethod m = sipMethod_ACK;
  SipRspCls cls = sipRspCls_6xx;
  xui16 code = 9;
  ASSERT_EQ(sipMsgGetType(id, &m, &cls, &code), sipRtn_OK);
  EXPECT_EQ(m, sipMethod_INVITE);
  EXPECT_EQ(cls, sipRspCls_none);
  EXPECT_EQ(code, 0);
  char uri[64];
  xui32 used = 0;
  ASSERT_EQ(sipMsgGetReqLine(id, &m, uri, sizeof(uri), &used), sipRtn_OK);
  EXPECT_STREQ(uri, "sip:bob@example.com");
  EXPECT_EQ(used, 19u);
  EXPECT_EQ(sipMsgGetReqLine(id, &m, uri, 19, &used), sipRtn_BadArg);
  // Rewriting the request line is seen by every later query.
  ASSERT_EQ(sipMsgSetReqLine(id, sipMethod_SUBSCRIBE, "sip:carol@example.org"), sipRtn_OK);
  ASSERT_EQ(sipMsgGetType(id, &m, nullptr, nullptr), sipRtn_OK);
  EXPECT_EQ(m, sipMethod_SUBSCRIBE);
  ASSERT_EQ(sipMsgGetReqLine(id, &m, uri, sizeof(uri), nullptr), sipRtn_OK);
  EXPECT_STREQ(uri, "sip:carol@example.org");
  // CR LF in the URI is refused, and so is a 129-byte URI.
  EXPECT_EQ(sipMsgSetReqLine(id, sipMethod_BYE, "sip:a@b SIP/2.0\r\nX: 1"), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgSetReqLine(id, sipMethod_BYE, std::string(129, 'a').c_str()), sipRtn_BadArg);
  // A raw change into a status line turns the message into a response whose
  // method comes from CSeq.
  SipMsgHdrValue st = {const_cast<char*>("SIP/2.0 486 Busy Here"), 21};
  // The raw status line makes the message a response. Class 4xx and code 486 come from the line,
  // and the method, INVITE, comes from CSeq. The request-line calls then give BadArg.
  ASSERT_EQ(sipMsgChgHdrValue(id, "StartLine", st, 0), sipRtn_OK);
  SipMsgType type;
  ASSERT_EQ(sipMsgGetMsgType(id, &type), sipRtn_OK);
  EXPECT_EQ(type, sipMsgType_Response);
  ASSERT_EQ(sipMsgGetType(id, &m, &cls, &code), sipRtn_OK);
  EXPECT_EQ(m, sipMethod_INVITE);
  EXPECT_EQ(cls, sipRspCls_4xx);
  EXPECT_EQ(code, 486);
  EXPECT_EQ(sipMsgGetReqLine(id, &m, uri, sizeof(uri), nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipMsgSetReqLine(id, sipMethod_BYE, "sip:x"), sipRtn_BadArg);
  SipMsgHdrValue cs = {const_cast<char*>("4 CANCEL"), 8};
  // Changing CSeq to CANCEL changes the method the type reports.
  ASSERT_EQ(sipMsgChgHdrValue(id, "CSeq", cs, 0), sipRtn_OK);
  ASSERT_EQ(sipMsgGetType(id, &m, nullptr, nullptr), sipRtn_OK);
  EXPECT_EQ(m, sipMethod_CANCEL);
  // Over-long fields of a stored line are refused, never copied.
  std::string longLine = "INVITE sip:u@x;foo=" + std::string(130, 'a') + " SIP/2.0";
  // The raw change stores the line; only the request-line read refuses it, with InternalErr.
  ASSERT_EQ(sipMsgChgHdrValue(id, "StartLine", SipMsgHdrValue{&longLine[0], static_cast<xui32>(longLine.size())}, 0),
            sipRtn_OK);
  EXPECT_EQ(sipMsgGetReqLine(id, &m, uri, sizeof(uri), nullptr), sipRtn_InternalErr);
  ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
  // A message without start line gets one at the head.
  ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
  ASSERT_EQ(sipMsgSetReqLine(id, sipMethod_OPTIONS, "sip:x@y"), sipRtn_OK);
  SipMsgHdrValue v = {};
  ASSERT_EQ(sipMsgGetHdrValue(id, "StartLine", &v, 0), sipRtn_OK);
  EXPECT_EQ(std::string(v.mValue, v.mLength), "OPTIONS sip:x@y SIP/2.0");
  ASSERT_EQ(sipMsgDelete(id), sipRtn_OK);
}

// A response built with typed writes answers its type from the records
// written; every answer must be the one a decode of its text gives.
TEST(SipMsgStartLine, BuiltResponseTypeMatchesItsText) {
  // Covers every method from REGISTER through PING with code 200, plus two extension methods, each
  // with CSeq written both before and after the start line. The type the built message reports is
  // compared with the type a decode of its encoded text reports.
  struct Case {
    SipMethod method;
    const char* ext;  // extension text (bit_mask 1), or null
    xui16 code;
  };
  std::vector<Case> cases;
  // Loops over every method value from REGISTER to PING.
  for (xui32 m = sipMethod_REGISTER; m <= sipMethod_PING; ++m)
    cases.push_back({static_cast<SipMethod>(m), nullptr, 200});
  cases.push_back({sipMethod_EXTENSION, "FOO", 486});
  cases.push_back({sipMethod_EXTENSION, "INVITE", 183});  // reads back as the base method
  for (const Case& c : cases) {
    for (bool cseqFirst : {false, true}) {
      SCOPED_TRACE(std::to_string(c.method) + (c.ext != nullptr ? c.ext : "") + (cseqFirst ? " CSeq first" : ""));
      SipMsgId id = 0;
      ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
      SipStartLineValue sl;
      memset(&sl, 0, sizeof(sl));
      sl.choice = SipStartLineValue_mResponse_chosen;
      sl.u.mResponse.mStatusCode = c.code;
      strcpy(sl.u.mResponse.mReason, "R");
      SipCSeqValue cseq;
      memset(&cseq, 0, sizeof(cseq));
      cseq.mCount = 5;
      cseq.mMethod = c.method;
      if (c.ext != nullptr) {
        // bit_mask 1 makes the write use the text in mExt.
        cseq.bit_mask = 1;
        strcpy(cseq.mExt, c.ext);
      }
      // Both orders: the transaction layer writes CSeq before the start line.
      if (cseqFirst) {
        ASSERT_EQ(sipMsgAddValue(id, sipMsgPDU_CSeq, &cseq, sizeof(cseq), uTrue), sipRtn_OK);
      }
      // The start line goes in front (uFalse) and CSeq is appended (uTrue), so the start line
      // stays first in either order.
      ASSERT_EQ(sipMsgAddValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), uFalse), sipRtn_OK);
      if (!cseqFirst) {
        ASSERT_EQ(sipMsgAddValue(id, sipMsgPDU_CSeq, &cseq, sizeof(cseq), uTrue), sipRtn_OK);
      }
      SipMethod built = sipMethod_ACK;
      SipRspCls builtCls = sipRspCls_none;
      xui16 builtCode = 0;
      ASSERT_EQ(sipMsgGetType(id, &built, &builtCls, &builtCode), sipRtn_OK);
      // To, From and Call-ID are added raw, completing the headers a decode of the text needs.
      ASSERT_EQ(sipMsgAddHdrValue(id, "To", SipMsgTyped::hv("<sip:b@x>"), uTrue), sipRtn_OK);
      ASSERT_EQ(sipMsgAddHdrValue(id, "From", SipMsgTyped::hv("<sip:a@x>;tag=1"), uTrue), sipRtn_OK);
      ASSERT_EQ(sipMsgAddHdrValue(id, "Call-ID", SipMsgTyped::hv("c1@x"), uTrue), sipRtn_OK);
      char buf[256];
      xui32 n = 0;
      // The encoding fills buf with n bytes, which are then decoded into a second message, dec.
      ASSERT_EQ(sipMsgEncode(id, buf, sizeof(buf), &n), sipRtn_OK);
      std::string text(buf, n);
      SipMsgId dec = 0;
      ASSERT_EQ(sipMsgDecode(&dec, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
      SipMethod read = sipMethod_ACK;
      SipRspCls readCls = sipRspCls_none;
      xui16 readCode = 0;
      ASSERT_EQ(sipMsgGetType(dec, &read, &readCls, &readCode), sipRtn_OK);
      EXPECT_EQ(built, read);
      EXPECT_EQ(builtCls, readCls);
      EXPECT_EQ(builtCode, readCode);
      SipMsgType type = sipMsgType_Request;
      ASSERT_EQ(sipMsgGetMsgType(id, &type), sipRtn_OK);
      EXPECT_EQ(type, sipMsgType_Response);
      // A later start line drops what the CSeq write left.
      sl.u.mResponse.mStatusCode = 603;
      // 603 gives class 6xx, and the method stays the one the decode gave.
      ASSERT_EQ(sipMsgChgValue(id, sipMsgPDU_StartLine, &sl, sizeof(sl), 0), sipRtn_OK);
      ASSERT_EQ(sipMsgGetType(id, &built, &builtCls, &builtCode), sipRtn_OK);
      EXPECT_EQ(builtCode, 603);
      EXPECT_EQ(builtCls, sipRspCls_6xx);
      EXPECT_EQ(built, read);
      // A raw CSeq write is read again for the type.
      ASSERT_EQ(sipMsgChgHdrValue(id, "CSeq", SipMsgTyped::hv("5 BYE"), 0), sipRtn_OK);
      ASSERT_EQ(sipMsgGetType(id, &built, nullptr, nullptr), sipRtn_OK);
      EXPECT_EQ(built, sipMethod_BYE);
      sipMsgDelete(dec);
      sipMsgDelete(id);
    }
  }
}

// With uTrue, STR_SipMethod gives the method name; with uFalse, the enum identifier. Values
// outside an enum give "unknown[n]" with n in unsigned decimal, so 0xFFFFFFFF prints as
// 4294967295.
TEST(SipMsgText, EnumTexts) {
  EXPECT_STREQ(STR_SipMethod(sipMethod_SUBSCRIBE, uTrue), "SUBSCRIBE");
  EXPECT_STREQ(STR_SipMethod(sipMethod_SUBSCRIBE, uFalse), "sipMethod_SUBSCRIBE");
  EXPECT_STREQ(STR_SipMethod(static_cast<SipMethod>(0), uTrue), "unknown[0]");
  EXPECT_STREQ(STR_SipMethod(static_cast<SipMethod>(17), uFalse), "unknown[17]");
  EXPECT_STREQ(STR_SipRspCls(sipRspCls_6xx), "sipRspCls_6xx");
  EXPECT_STREQ(STR_SipMsgType(static_cast<SipMsgType>(2)), "unknown[2]");
  EXPECT_STREQ(STR_SipUriScheme(static_cast<SipUriScheme>(0xFFFFFFFFu)), "unknown[4294967295]");
  EXPECT_STREQ(STR_SipProtocol(sipProtocol_sctp), "sipProtocol_sctp");
  EXPECT_STREQ(STR_SipSubStateVal(sipSubStateVal_nospec), "sipSubStateVal_nospec");
  EXPECT_STREQ(STR_SipEventReasonValue(sipEventReasonValue_noresource), "sipEventReasonValue_noresource");
  EXPECT_STREQ(STR_SipMonthValue(sipMonthValue_Dec), "sipMonthValue_Dec");
  EXPECT_STREQ(STR_SipWkdayValue(static_cast<SipWkdayValue>(7)), "unknown[7]");
}

}  // namespace

#include "SipMsgPrint.h"

namespace {

// With no buffer, STR_SipUri returns its own text. With a 64-byte buffer it writes the first 63
// characters and a NUL. The phone-present bit adds a "Uri parameter :" line, and the text then
// ends at its colon.
TEST(SipMsgText, RecordTexts) {
  SipUri uri = {};
  uri.mScheme = sipUriScheme_sip;
  strcpy(uri.mUserInfo, "alice");
  uri.mAddress.mHost.mType = sipHostType_Domain;
  strcpy(uri.mAddress.mHost.mValue, "atlanta.example.com");
  uri.mAddress.mPort = 5060;
  EXPECT_STREQ(STR_SipUri(&uri, nullptr, 0),
               "sipUriScheme_sip Display[] UserInfo[alice] sipHostType_Domain[atlanta.example.com] port(5060)");
  char small[64];
  STR_SipUri(&uri, small, sizeof(small));
  EXPECT_EQ(strlen(small), 63u);
  EXPECT_EQ(std::string(small), std::string(STR_SipUri(&uri, nullptr, 0)).substr(0, 63));
  uri.bit_mask = SipUri_phone_present;
  EXPECT_NE(std::string(STR_SipUri(&uri, nullptr, 0)).find("port(5060)\nUri parameter :"), std::string::npos);
  EXPECT_EQ(std::string(STR_SipUri(&uri, nullptr, 0)).back(), ':');
  // A field without NUL prints cut within the field.
  memset(uri.mUserInfo, 'u', sizeof(uri.mUserInfo));
  EXPECT_NE(std::string(STR_SipUri(&uri, nullptr, 0)).find("UserInfo[" + std::string(129, 'u') + "]"),
            std::string::npos);
  SipContactValue c = {};
  c.mUri.mScheme = sipUriScheme_sip;
  c.bit_mask = SipContactValue_q_present;
  c.mQ = 0.5f;
  // q prints with six decimals, so 0.5 gives 0.500000.
  EXPECT_NE(std::string(STR_SipMsgPDUValue(sipMsgPDU_Contact, &c, sizeof(c), nullptr, 0)).find(" q(0.500000)"),
            std::string::npos);
  SipReasonValue r = {};
  r.mReasonProtocol.choice = SipReasonProtocol_mBasicProtocol_chosen;
  r.mReasonProtocol.u.mBasicProtocol = sipReasonBasicProt_Q850;
  r.bit_mask = SipReasonValue_cause_present;
  r.mProtocolCause = 16;
  // The Q.850 basic protocol and cause 16 print with no blank between the two parts.
  EXPECT_STREQ(STR_SipMsgPDUValue(sipMsgPDU_Reason, &r, sizeof(r), nullptr, 0), "BasicProtocol[Q850]ProtocolCause[16]");
  // A SipUri passed as a Via, and an all-zero RAck, both print as empty text.
  EXPECT_STREQ(STR_SipMsgPDUValue(sipMsgPDU_Via, &uri, sizeof(uri), nullptr, 0), "");
  SipRAckValue rack = {};
  EXPECT_STREQ(STR_SipMsgPDUValue(sipMsgPDU_RAck, &rack, sizeof(rack), nullptr, 0), "");
  // Count 7, BYE and an empty extension are written into the 32-byte out as "7 sipMethod_BYE".
  SipCSeqValue cs = {7, sipMethod_BYE, 0, ""};
  char out[32];
  EXPECT_STREQ(STR_SipMsgPDUValue(sipMsgPDU_CSeq, &cs, sizeof(cs), out, sizeof(out)), "7 sipMethod_BYE");
}

}  // namespace
