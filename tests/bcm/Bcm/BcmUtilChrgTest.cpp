// The SIP part of charging records filled from the message corpus (the
// record types that take P-Asserted-Identity, a request and a response,
// message id 0, a message that cannot be typed, texts cut to their fields),
// the frozen record layout, the cause text, the disconnect reasons, the
// time text, the event accessors over every class and selector, and the
// printers of the restoration data and the charging function addresses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestMsg.h"
#include "BcmUtilChrg.h"

namespace {

// A record whose every byte is 'Z': what the fill leaves alone stays so.
struct Record {
  // Every byte starts as 'Z', so any field the fill does not write still reads as 'Z' bytes. A
  // 32-bit field then reads 0x5A5A5A5A, and a 64-bit field reads 0x5A5A5A5A5A5A5A5A.
  Record() { memset(&mR, 'Z', sizeof(mR)); }
  CSCF_ChargingInfo_NF mR;
};

// Message id 0 names no message, so the fill only empties the SIP texts and zeroes the SIP counts.
// The media kind and the application's fields keep what they held.
TEST(BcmChrgFill, MessageIdZeroOnlyClears) {
  Record rec;
  CSCF_ChargingInfo_NF& r = rec.mR;
  // The media kind is set beforehand so the test can show that a clearing fill does not reset it.
  r.mSdpMediaType = MediaType_Image;
  bcmUtilFillCDRSipInfo(&r, CallTicketType_START, 0);
  for (const char* t : {r.mSIPMethod, r.mEvent, r.mContentType, r.mContentDisposition, r.mReqUri, r.mUserSessionID,
                        r.mFrom, r.mTo, r.mContact, r.mPKTUEIP, r.mCallingPAssertedID[0], r.mCallingPAssertedID[1],
                        r.mCalledPAssertedID[0], r.mCalledPAssertedID[1], r.mPAssociatedURI[0],
                        r.mPAssociatedURI[1], r.mPAssociatedURI[2], r.mPAccessNetworkInfo, r.mAcceptContact, r.mSdp}) {
    EXPECT_STREQ(t, "");
  }
  for (xui32 n : {r.mSIPResponse, r.mExpires, r.mContentLength, r.mCallingPAssertedIDNum, r.mCalledPAssertedIDNum,
                  r.mPAssociatedURINum}) {
    EXPECT_EQ(n, 0u);
  }
  EXPECT_EQ(r.mSdpMediaType, MediaType_Image);
  // The application's part is untouched.
  EXPECT_EQ(r.mRxCallingPartyNum[0], 'Z');
  // This field is four 'Z' bytes read as one word, so it proves the fill never wrote it.
  EXPECT_EQ(r.mPCRFRejectCode, 0x5A5A5A5Au);
  EXPECT_EQ(r.mCvInfo.mICID[0], 'Z');
  EXPECT_EQ(r.mTrcJob.callTime, 0x5A5A5A5A5A5A5A5Aull);
  // Nothing for a null record.
  ApTestLog log(L_DEB2);
  // A null record is refused before anything is read; the refusal shows only as a DEB2 log line.
  bcmUtilFillCDRSipInfo(nullptr, CallTicketType_START, 0);
  EXPECT_TRUE(log.mHas("pCharInfo is NULL")) << log.mText();
}

// The 200 answer to an INVITE carries three P-Asserted-Identity values. For START they all land on
// the called side, and the count records all three even though only the first two slots are
// checked.
TEST(BcmChrgFill, AnswerWithThreeAssertedIdentities) {
  BcmMsg m(bcmTestData("ok_invite_pai3.sip"));
  Record rec;
  CSCF_ChargingInfo_NF& r = rec.mR;
  bcmUtilFillCDRSipInfo(&r, CallTicketType_START, m.mId);
  EXPECT_STREQ(r.mSIPMethod, "INVITE");
  EXPECT_EQ(r.mSIPResponse, 200u);
  // The Request-URI comes only from a request line, so a response leaves the field empty.
  EXPECT_STREQ(r.mReqUri, "");  // a response has none
  EXPECT_STREQ(r.mUserSessionID, "3848276298220188511@192.0.2.10");
  EXPECT_STREQ(r.mFrom, "sip:alice@ims.example.com");
  EXPECT_STREQ(r.mTo, "sip:bob@ims.example.com");
  EXPECT_STREQ(r.mContact, "sip:bob@192.0.2.20:5062");
  EXPECT_STREQ(r.mPKTUEIP, "192.0.2.20");  // no P-KT-UE-IP: the Contact's host
  EXPECT_STREQ(r.mContentType, "application/sdp");
  EXPECT_EQ(r.mContentLength, 134u);
  EXPECT_EQ(r.mCalledPAssertedIDNum, 3u);
  EXPECT_STREQ(r.mCalledPAssertedID[0], "\"Bob\" <sip:bob@ims.example.com>");
  EXPECT_STREQ(r.mCalledPAssertedID[1], "<tel:+821099998888>");
  EXPECT_EQ(r.mCallingPAssertedIDNum, 0u);
  EXPECT_STREQ(r.mCallingPAssertedID[0], "");
  EXPECT_EQ(r.mPAssociatedURINum, 0u);
  EXPECT_STREQ(r.mEvent, "");
  EXPECT_EQ(r.mExpires, 0u);
  // The SDP is copied from its first byte; 134 characters equal the Content-Length, so nothing is
  // cut here.
  EXPECT_EQ(std::string(r.mSdp).substr(0, 6), "v=0\r\no");
  EXPECT_EQ(strlen(r.mSdp), 134u);
  EXPECT_EQ(r.mSdpMediaType, MediaType_Video);

  // The same answer in other record types: the identities go to the
  // calling side for ATTEMPT, nowhere for the others.
  struct Side {
    B_CallTicketType mType;
    xui32 mCalling;
    xui32 mCalled;
  };
  // Each row gives the calling and called counts expected for one record type. For the same
  // answer, only ATTEMPT and START place the identities, on opposite sides.
  const Side sides[] = {
      {CallTicketType_ATTEMPT, 3, 0}, {CallTicketType_EVENT, 0, 0},  {CallTicketType_INTERIM, 0, 0},
      {CallTicketType_STOP, 0, 0},    {CallTicketType_CANCEL, 0, 0}, {CallTicketType_START, 0, 3},
  };
  for (const Side& s : sides) {
    SCOPED_TRACE(s.mType);
    // One record is reused for every type, so the empty strings and zero counts also prove that
    // each fill clears the side the previous type had filled.
    bcmUtilFillCDRSipInfo(&r, s.mType, m.mId);
    EXPECT_EQ(r.mCallingPAssertedIDNum, s.mCalling);
    EXPECT_EQ(r.mCalledPAssertedIDNum, s.mCalled);
    // Slot 1 holds the second identity, which shows that several values are kept in header order.
    EXPECT_STREQ(r.mCallingPAssertedID[1], s.mCalling != 0 ? "<tel:+821099998888>" : "");
    EXPECT_STREQ(r.mCalledPAssertedID[0], s.mCalled != 0 ? "\"Bob\" <sip:bob@ims.example.com>" : "");
  }
}

TEST(BcmChrgFill, RequestsOfTheCorpus) {
  struct Case {
    const char* mFile;
    B_CallTicketType mType;
    const char* mMethod;
    const char* mReqUri;
    const char* mContact;
    const char* mUeIp;
    xui32 mExpires;
    xui32 mCallingNum;
    const char* mCalling0;
    B_MediaType mMedia;
  };
  const Case cases[] = {
            // The message model keeps only the URI parameters it knows.
      {"invite_tel_rn.sip", CallTicketType_ATTEMPT, "INVITE", "tel:+821012345678",
       "sip:alice@192.0.2.10:5060", "192.0.2.99", 0, 1, "<sip:+821055551234@ims.example.com>", MediaType_Video},
      {"register_star.sip", CallTicketType_EVENT, "REGISTER", "sip:ims.example.com", "*", "", 0, 0, "",
       MediaType_NONE},
      {"register_contact.sip", CallTicketType_EVENT, "REGISTER", "sip:ims.example.com", "sip:alice@[2001:db8::1]:5060",
       "2001:db8::1", 0, 0, "", MediaType_NONE},
      {"invite_multipart.sip", CallTicketType_ATTEMPT, "INVITE", "sip:conf@ims.example.com",
       "sip:alice@192.0.2.10", "192.0.2.10", 0, 0, "", MediaType_Audio},
      {"subscribe_reg.sip", CallTicketType_EVENT, "SUBSCRIBE", "sip:alice@ims.example.com",
       "sip:pcscf.ims.example.com:5060", "pcscf.ims.example.com", 600000, 0, "", MediaType_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mFile);
    BcmMsg m(bcmTestData(c.mFile));
    Record rec;
    CSCF_ChargingInfo_NF& r = rec.mR;
    bcmUtilFillCDRSipInfo(&r, c.mType, m.mId);
    EXPECT_STREQ(r.mSIPMethod, c.mMethod);
    EXPECT_EQ(r.mSIPResponse, 0u);
    EXPECT_STREQ(r.mReqUri, c.mReqUri);
    EXPECT_STREQ(r.mContact, c.mContact);
    EXPECT_STREQ(r.mPKTUEIP, c.mUeIp);
    // The Expires value is taken as written in the message: 600000 for the subscription, 600 for
    // the registration answer below.
    EXPECT_EQ(r.mExpires, c.mExpires);
    EXPECT_EQ(r.mCallingPAssertedIDNum, c.mCallingNum);
    EXPECT_STREQ(r.mCallingPAssertedID[0], c.mCalling0);
    EXPECT_EQ(r.mCalledPAssertedIDNum, 0u);
    EXPECT_EQ(r.mSdpMediaType, c.mMedia);
    // The SDP text is non-empty exactly when the fill found a media kind, so MediaType_NONE and an
    // empty mSdp go together.
    EXPECT_EQ(r.mSdp[0] != '\0', c.mMedia != MediaType_NONE);
  }

  // The subscription's single headers, each cut to its field.
  BcmMsg sub(bcmTestData("subscribe_reg.sip"));
  Record rec;
  CSCF_ChargingInfo_NF& r = rec.mR;
  bcmUtilFillCDRSipInfo(&r, CallTicketType_EVENT, sub.mId);
  // Keeping 19 characters pins the width of the Event field, so a change to that field's size
  // changes this text.
  EXPECT_STREQ(r.mEvent, "presence.winfo;id=0");  // 19 of 28 characters
  EXPECT_STREQ(r.mAcceptContact, "*;+g.3gpp.icsi-ref=\"urn%3Aurn-7%3A3gpp-service.ims.icsi.mmtel\"");
  EXPECT_STREQ(r.mPAccessNetworkInfo, "3GPP-E-UTRAN-FDD;utran-cell-id-3gpp=45005000100000001");
  EXPECT_STREQ(r.mContentDisposition, "session;handling=optional");
  EXPECT_STREQ(r.mFrom, "sip:pcscf.ims.example.com");
  EXPECT_EQ(r.mContentLength, 0u);

  // Four P-Associated-URI values in three header lines: all counted, three
  // kept.
  BcmMsg reg(bcmTestData("ok_register_assoc.sip"));
  // The same record is filled again without being reset, so fields this message lacks must be
  // emptied by the fill itself.
  bcmUtilFillCDRSipInfo(&r, CallTicketType_EVENT, reg.mId);
  EXPECT_STREQ(r.mSIPMethod, "REGISTER");
  EXPECT_EQ(r.mSIPResponse, 200u);
  EXPECT_EQ(r.mExpires, 600u);
  // Four values come from three header lines, so a header line holding two comma-separated values
  // counts twice. The count keeps growing after the three slots are full.
  EXPECT_EQ(r.mPAssociatedURINum, 4u);
  EXPECT_STREQ(r.mPAssociatedURI[0], "<sip:alice@ims.example.com>");
  EXPECT_STREQ(r.mPAssociatedURI[1], "<tel:+821055551234>");
  EXPECT_STREQ(r.mPAssociatedURI[2], "<sip:alice.work@ims.example.com>");
  EXPECT_STREQ(r.mEvent, "");  // cleared from the record before
}

TEST(BcmChrgFill, LongTextsAreCutAndAnUntypableMessageOnlyClears) {
  // A session description longer than its field is cut, not dropped.
  std::string sdp = "v=0\r\nm=audio 4000 RTP/AVP 0\r\n";
  while (sdp.size() < 5000) sdp += "a=x-padding:0123456789abcdef\r\n";
  // A Call-ID longer than its field is cut as well.
  const std::string callId = std::string(200, 'c') + "@h";
  std::string text = bcmReq("Content-Type: application/sdp\r\nContact: <sip:" + std::string(80, 'u') + "@10.0.0.1>\r\n",
                            sdp, "INVITE sip:bob@example.com SIP/2.0");
  const std::string kCallId = "Call-ID: c1@10.0.0.1";
  // This relies on the request built by bcmReq containing this exact Call-ID line. If it did not,
  // find would return npos and replace would throw std::out_of_range.
  text.replace(text.find(kCallId), kCallId.size(), "Call-ID: " + callId);
  BcmMsg m(text);
  Record rec;
  CSCF_ChargingInfo_NF& r = rec.mR;
  bcmUtilFillCDRSipInfo(&r, CallTicketType_ATTEMPT, m.mId);
  // The cut keeps sizeof(mSdp)-1 characters plus a terminator, so the field ends full and
  // terminated.
  EXPECT_EQ(strlen(r.mSdp), sizeof(r.mSdp) - 1);
  EXPECT_EQ(std::string(r.mSdp), sdp.substr(0, sizeof(r.mSdp) - 1));
  EXPECT_EQ(r.mSdpMediaType, MediaType_Audio);
  EXPECT_EQ(std::string(r.mContact), ("sip:" + std::string(80, 'u')).substr(0, 63));
  // The Content-Length reflects the whole body, not the cut copy, so it equals sdp.size() and
  // exceeds what mSdp kept.
  EXPECT_EQ(r.mContentLength, sdp.size());
  EXPECT_EQ(std::string(r.mUserSessionID), callId.substr(0, sizeof(r.mUserSessionID) - 1));

  // A message that no longer exists: cleared fields, a MIN line, the media
  // kind left as it was.
  SipMsgId gone = 0;
  {
    BcmMsg tmp(bcmReq(""));
    gone = tmp.mId;
  }
  ApTestLog log(L_MIN);
  // The media kind is set just before the fill to show that a message that cannot be typed leaves
  // it unchanged, as message id 0 does.
  r.mSdpMediaType = MediaType_Image;
  bcmUtilFillCDRSipInfo(&r, CallTicketType_ATTEMPT, gone);
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetType() rtn(")) << log.mText();
  EXPECT_STREQ(r.mSdp, "");
  EXPECT_STREQ(r.mSIPMethod, "");
  EXPECT_EQ(r.mContentLength, 0u);
  EXPECT_EQ(r.mSdpMediaType, MediaType_Image);
}

// These figures change whenever a field is added, removed or resized ahead of the fields measured,
// so a layout change fails here first.
TEST(BcmChrgFill, RecordOffsetsAsTheChargingBlockReadsThem) {
  // The layout is fixed at compile time; this pins the figures the peer
  // uses in one place a reader can find.
  EXPECT_EQ(sizeof(CSCF_ChargingInfo_NF), 11848u);
  EXPECT_EQ(offsetof(CSCF_ChargingInfo_NF, mSIPMethod), 840u);
  EXPECT_EQ(offsetof(CSCF_ChargingInfo_NF, mSdp), 2756u);
  EXPECT_EQ(offsetof(CSCF_ChargingInfo_NF, mTrcJob), 11832u);
  EXPECT_EQ(sizeof(CscfRestorInfo), 3716u);
  EXPECT_EQ(sizeof(T_capaInfo), 1356u);
}

TEST(BcmRelCause, TextOfCauseAndDisconnectReason) {
  BcmRelCauseInd c;
  memset(&c, 0, sizeof(c));
  // A zeroed cause prints the names of the zero value of every part.
  EXPECT_STREQ(STR_BcmRelCauseInd(&c),
               "type:causeType_unknown loc1:causeLoc1_unknown loc2:causeLoc2_unknown sipStatusCode:SC_undefined "
               "failCode:FC_normal_release q850:CS_UNDEFINED_CAUSE");
  c.mType = causeType_sipAndQ850;
  c.mLoc1 = causeLoc1_cdUser;
  c.mLoc2 = static_cast<B_causeLoc2>(9);
  c.mSipStatusCode = SC_486_Busy_Here;
  c.mFailCode = FC_called_busy;
  c.mQ850 = CS_USER_BUSY;
  // Two qualifiers without a name each keep their own value.
  EXPECT_STREQ(STR_BcmRelCauseInd(&c),
               "type:0x00000004 loc1:causeLoc1_cdUser loc2:0x00000009 sipStatusCode:SC_486_Busy_Here "
               "failCode:FC_called_busy q850:CS_USER_BUSY");
  c.mSipStatusCode = static_cast<B_sipStatusCode>(299);
  c.mQ850 = static_cast<B_q850Cause>(126);
  EXPECT_NE(std::string(STR_BcmRelCauseInd(&c)).find("sipStatusCode:Unknown SIP statusCode"), std::string::npos);
  EXPECT_NE(std::string(STR_BcmRelCauseInd(&c)).find("q850:Unknown Q850 cause"), std::string::npos);
  EXPECT_STREQ(STR_BcmRelCauseInd(nullptr), "");

  // Each location maps to one disconnect reason. remoteSys, the unnamed 9 and the negative -1 all
  // fall back to DisconResType_Unknown.
  const std::pair<int, B_DisconResType> rsn[] = {
      {causeLoc1_unknown, DisconResType_Unknown},
      {causeLoc1_cgUser, DisconResType_Orig_Recovery},
      {causeLoc1_cdUser, DisconResType_Term_Recovery},
      {causeLoc1_abnCall, DisconResType_Unusual_Termintion},
      {causeLoc1_oam, DisconResType_Operator_Recovery},
      {causeLoc1_localSys, DisconResType_Sys_Recovery},
      {causeLoc1_remoteSys, DisconResType_Unknown},
      {causeLoc1_svc, DisconResType_Svc},
      {causeLoc1_qos, DisconResType_QoS},
      {9, DisconResType_Unknown},
      {-1, DisconResType_Unknown},
  };
  for (const auto& p : rsn) EXPECT_EQ(bcmUtilGetDisconRsn(static_cast<B_causeLoc1>(p.first)), p.second) << p.first;
}

// Runs a test body in UTC and restores the zone.
class Utc {
 public:
  // The TZ value is copied into a std::string because the pointer getenv returns may not stay
  // valid after setenv. tzset makes the C time functions pick up the new zone right away.
  Utc() {
    const char* tz = getenv("TZ");
    mHad = tz != nullptr;
    if (mHad) mOld = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // The destructor puts back the earlier TZ, or removes it if there was none, then calls tzset
  // again so later tests see the host zone.
  ~Utc() {
    if (mHad) {
      setenv("TZ", mOld.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool mHad = false;
  std::string mOld;
};

TEST(BcmUtilTime, TimeText) {
  Utc utc;
  struct Case {
    long mSec;
    long mUsec;
    const char* mText;
  };
  // A zero second prints "-" even when microseconds are present. Milliseconds are truncated, not
  // rounded: 999999 us gives .999 and 1500 us gives .001.
  const Case cases[] = {
      {0, 500000, "-"},
      {1, 0, "1970-01-01 00:00:01.000"},
      {1797120000, 999999, "2026-12-13 00:00:00.999"},
      {1797120000, 1500, "2026-12-13 00:00:00.001"},
  };
  for (const Case& c : cases) {
    struct timeval tv = {c.mSec, c.mUsec};
    char buf[BCM_TIME_STR_LEN];
    // The buffer is filled with 'x' first, so a text that is not terminated, or was never written,
    // would fail the comparison.
    memset(buf, 'x', sizeof(buf));
    // With a caller buffer the function returns that same pointer. With nullptr it returns text of
    // its own, checked on the next line.
    EXPECT_EQ(bcmUtilGetTimeStr(tv, buf), buf);
    EXPECT_STREQ(buf, c.mText);
    EXPECT_STREQ(bcmUtilGetTimeStr(tv, nullptr), c.mText);
  }
  // A year of five digits does not overrun a caller's 24 bytes; a second
  // without a calendar date prints "-".
  struct timeval far = {253402300800L, 0};  // 10000-01-01
  char guard[BCM_TIME_STR_LEN + 8];
  memset(guard, 'g', sizeof(guard));
  bcmUtilGetTimeStr(far, guard);
  // The five-digit year makes the text 24 characters, but only BCM_TIME_STR_LEN-1 characters and a
  // terminator reach the buffer. The 'g' after them proves nothing was written past it.
  EXPECT_EQ(strlen(guard), BCM_TIME_STR_LEN - 1);
  EXPECT_EQ(guard[BCM_TIME_STR_LEN], 'g');
  // Without a caller buffer the same time prints in full, so the cut applies only to a buffer the
  // caller supplies.
  EXPECT_STREQ(bcmUtilGetTimeStr(far, nullptr), "10000-01-01 00:00:00.000");
  struct timeval huge = {0x7fffffffffffffffL, 0};
  EXPECT_STREQ(bcmUtilGetTimeStr(huge, nullptr), "-");
}

TEST(BcmUtilPrint, RestorationDataAndChargingAddresses) {
  CscfRestorInfo info;
  memset(&info, 0, sizeof(info));
  snprintf(info.mPRID, sizeof(info.mPRID), "sip:alice@ims.example.com");
  snprintf(info.mPath, sizeof(info.mPath), "<sip:pcscf.ims.example.com;lr>");
  snprintf(info.mContact, sizeof(info.mContact), "<sip:alice@192.0.2.10>");
  snprintf(info.mSubsInfo.mCallID, sizeof(info.mSubsInfo.mCallID), "sub-1");
  EXPECT_STREQ(STR_CscfRestorInfo(&info),
               "PRID(sip:alice@ims.example.com) Path(<sip:pcscf.ims.example.com;lr>) Contact(<sip:alice@192.0.2.10>)");
  // The SubsInfo line, written after a newline and a tab, is printed only when its flag is set in
  // bit_mask. Empty fields print as empty parentheses.
  info.bit_mask = CscfRestorInfo_mSubsInfo_present;
  EXPECT_STREQ(STR_CscfRestorInfo(&info),
               "PRID(sip:alice@ims.example.com) Path(<sip:pcscf.ims.example.com;lr>) Contact(<sip:alice@192.0.2.10>)"
               "\n\tSubsInfo : Call-ID(sub-1) From() To() RR() Contact()");
  // Full fields without a terminator are read within their sizes and the
  // text is cut to the buffer.
  memset(&info, 'r', sizeof(info));
  std::string s = STR_CscfRestorInfo(&info);
  EXPECT_EQ(s.size(), 1023u);
  EXPECT_EQ(s.substr(0, 5 + 128 + 2), "PRID(" + std::string(128, 'r') + ") ");
  EXPECT_STREQ(STR_CscfRestorInfo(nullptr), "");

  CscfChrgAddr a;
  memset(&a, 0, sizeof(a));
  snprintf(a.mPriEvtChrgFnc, sizeof(a.mPriEvtChrgFnc), "ecf1.example.com");
  snprintf(a.mSecChrgCollFnc, sizeof(a.mSecChrgCollFnc), "ccf2.example.com");
  // All four addresses print under their field names. Empty ones show nothing after the colon, and
  // one space separates each pair.
  EXPECT_STREQ(STR_CscfChrgAddr(&a),
               "mPriEvtChrgFnc:ecf1.example.com mSecEvtChrgFnc: mPriChrgCollFnc: mSecChrgCollFnc:ccf2.example.com");
  EXPECT_STREQ(STR_CscfChrgAddr(nullptr), "");
}

// An event of class cls whose info has selector chosen; every SIP member
// carries the same ids, so the selector alone decides what is read.
struct Evt {
  // The selector alone picks which union member is filled. In each member the first value is the
  // transaction or call id and the second is the message id. mEvt.mEvtInfo points into this same
  // object, so a copied Evt would point at the original's info.
  Evt(xui64 cls, xui32 chosen) {
    memset(&mInfo, 0, sizeof(mInfo));
    mInfo.mChosen = chosen;
    switch (chosen) {
      case bcmEvtInfo_SipTr_Chosen:
        mInfo.u.mSipTr = {0x71, 0x61, nullptr, sipMethod_MESSAGE, 0, sipRspCls_none};
        break;
      case bcmEvtInfo_SipReg_Chosen:
        mInfo.u.mSipReg = {0x72, 0x62, nullptr, sipMethod_REGISTER, 0, sipRspCls_none};
        break;
      case bcmEvtInfo_SipCall_Chosen:
        mInfo.u.mSipCall = {0x73, 0x63, nullptr, sipMethod_INVITE, 0, sipRspCls_none, nullptr};
        break;
      case bcmEvtInfo_SipSubs_Chosen:
        mInfo.u.mSipSubs = {0x74, 0x64, nullptr, sipMethod_SUBSCRIBE, 0, sipRspCls_none, nullptr, 0};
        break;
      default:
        break;
    }
    memset(&mEvt, 0, sizeof(mEvt));
    // The event id is built from the class and the sequence 5; the log lines later print this id.
    mEvt.mEvtId = bcmEvtMake(cls, 5);
    mEvt.mEvtInfo = &mInfo;
  }
  BcmEvtInfo_ mInfo;
  BcsmEvent_ mEvt;
};

TEST(BcmEvtAccess, IdsAndMethodByClassAndSelector) {
  struct Case {
    xui64 mCls;
    xui32 mChosen;
    SipMsgId mMsgId;
    SipCallId mCallId;
    SipTrsId mTrsId;
    SipMethod mMethod;
  };
  const SipMethod kExt = sipMethod_EXTENSION;
  // The message id comes from any SIP member, whatever the class, except for IPSEC_EVT. The call
  // id comes only from CALL_EVT with the call member, and the transaction id only from TR_EVT with
  // the transaction member. The method comes only from CALL_EVT with a SIP member; otherwise it is
  // sipMethod_EXTENSION.
  const Case cases[] = {
      {TR_EVT, bcmEvtInfo_SipTr_Chosen, 0x61, 0, 0x71, kExt},
      {REG_EVT, bcmEvtInfo_SipReg_Chosen, 0x62, 0, 0, kExt},
      {CALL_EVT, bcmEvtInfo_SipCall_Chosen, 0x63, 0x73, 0, sipMethod_INVITE},
      {SUBS_EVT, bcmEvtInfo_SipSubs_Chosen, 0x64, 0, 0, kExt},
      // A call event with another SIP member still gives that member's
      // message id and method, but no call id.
      {CALL_EVT, bcmEvtInfo_SipTr_Chosen, 0x61, 0, 0, sipMethod_MESSAGE},
      {CALL_EVT, bcmEvtInfo_SipSubs_Chosen, 0x64, 0, 0, sipMethod_SUBSCRIBE},
      // The IPsec manager's answer travels with the transaction info.
      {IPSEC_EVT, bcmEvtInfo_SipTr_Chosen, 0, 0, 0, kExt},
      {TR_EVT, bcmEvtInfo_SipCall_Chosen, 0x63, 0, 0, kExt},
      {TR_EVT, bcmEvtInfo_Nrc_Chosen, 0, 0, 0, kExt},
      {CALL_EVT, bcmEvtInfo_Qm_Chosen, 0, 0, 0, kExt},
      {TIMER_EVT, 0, 0, 0, 0, kExt},
      {ALG_EVT, bcmEvtInfo_Alg_Chosen, 0, 0, 0, kExt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mCls) + "/" + std::to_string(c.mChosen));
    Evt e(c.mCls, c.mChosen);
    EXPECT_EQ(bcmUtilGetMsgId(&e.mEvt), c.mMsgId);
    EXPECT_EQ(bcmUtilGetCallId(&e.mEvt), c.mCallId);
    EXPECT_EQ(bcmUtilGetTrsId(&e.mEvt), c.mTrsId);
    EXPECT_EQ(bcmUtilGetMethod(&e.mEvt), c.mMethod);
  }
}

TEST(BcmEvtAccess, RefusalLines) {
  // Both levels are captured because the refusals are logged at different levels.
  ApTestLog log(L_MIN | L_DEB2);
  Evt tr(TR_EVT, bcmEvtInfo_SipTr_Chosen);
  EXPECT_EQ(bcmUtilGetMethod(&tr.mEvt), sipMethod_EXTENSION);
  EXPECT_TRUE(log.mHas("<bcmUtilGetMethod> : this event(100000005) is not CALL_EVT")) << log.mText();
  EXPECT_EQ(bcmUtilGetCallId(&tr.mEvt), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetCallId> : this event(100000005) is not CALL_EVT"));
  Evt timer(TIMER_EVT, 0);
  EXPECT_EQ(bcmUtilGetMsgId(&timer.mEvt), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetMsgId> : this event(2000000005) is not SIP_EVT"));
  Evt call(CALL_EVT, bcmEvtInfo_SipCall_Chosen);
  EXPECT_EQ(bcmUtilGetTrsId(&call.mEvt), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrsId> : this event(800000005) is not TR_EVT"));
  Evt trCall(TR_EVT, bcmEvtInfo_SipCall_Chosen);
  EXPECT_EQ(bcmUtilGetTrsId(&trCall.mEvt), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrsId> : EvtInfo->mChosen(3) != bcmEvtInfo_SipTr_Chosen"));
  Evt callTr(CALL_EVT, bcmEvtInfo_SipTr_Chosen);
  EXPECT_EQ(bcmUtilGetCallId(&callTr.mEvt), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetCallId> : EvtInfo->mChosen(1) != bcmEvtInfo_SipCall_Chosen"));
  Evt regNrc(REG_EVT, bcmEvtInfo_Nrc_Chosen);
  EXPECT_EQ(bcmUtilGetMsgId(&regNrc.mEvt), 0u);
  EXPECT_TRUE(log.mHas("<bcmUtilGetMsgId> : EvtInfo->mChosen(5) !=SipType_chosen"));
  Evt callAlg(CALL_EVT, bcmEvtInfo_Alg_Chosen);
  EXPECT_EQ(bcmUtilGetMethod(&callAlg.mEvt), sipMethod_EXTENSION);
  EXPECT_TRUE(log.mHas("<bcmUtilGetMethod> : invalid chosend(a)"));

  // A missing event or info.
  log.mClear();
  EXPECT_EQ(bcmUtilGetMsgId(nullptr), 0u);
  EXPECT_EQ(bcmUtilGetCallId(nullptr), 0u);
  EXPECT_EQ(bcmUtilGetTrsId(nullptr), 0u);
  EXPECT_EQ(bcmUtilGetMethod(nullptr), sipMethod_EXTENSION);
  // Each of the four accessors logs its own null-event line, so exactly four appear after the
  // clear.
  EXPECT_EQ(log.mCount("pEvt is NULL"), 4) << log.mText();
  call.mEvt.mEvtInfo = nullptr;
  EXPECT_EQ(bcmUtilGetMsgId(&call.mEvt), 0u);
  EXPECT_EQ(bcmUtilGetCallId(&call.mEvt), 0u);
  EXPECT_EQ(bcmUtilGetMethod(&call.mEvt), sipMethod_EXTENSION);
  // Three calls are made with the info removed, and exactly two log this line, which pins which
  // accessors report it.
  EXPECT_EQ(log.mCount("pInfo is NULL"), 2);
}

}  // namespace
