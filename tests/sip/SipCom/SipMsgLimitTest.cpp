// The grammar's numeric and length limits, each at the limit and one past
// it, read through the typed interface the stack uses: IPv4 octets, ports,
// status codes, CSeq numbers, q-values, header-name and URI lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SipMsgApi.h"
#include "SipMsgFork.h"

namespace {

template <typename T>
SipRtn sRead(SipMsgPDU pdu, const std::string& text, T* rec) {
  std::string t = text + '\0';  // the byte after the text may be read and written
  memset(rec, 0, sizeof(T));
  return sipMsgDecodePDU(SipMsgHdrValue{&t[0], static_cast<xui32>(text.size())}, pdu, rec, sizeof(T));
}

SipRtn sUri(const std::string& text, SipUri* uri) {
  std::string t = text + '\0';
  memset(uri, 0, sizeof(*uri));
  return sipMsgDecode2SipUri(&t[0], static_cast<xui32>(text.size()), uri);
}

// A dotted address is four groups of one to three digits; a fourth digit
// in the last group ends the address early (the URI fails with text left),
// in an earlier group it makes the host a name. Group values are not
// checked.
TEST(SipMsgLimit, Ipv4Groups) {
  const struct {
    const char* mUri;
    SipRtn mRtn;
    SipHostType mType;
    const char* mHost;
  } rows[] = {
      {"sip:1.2.3.123", sipRtn_OK, sipHostType_IPv4, "1.2.3.123"},
      {"sip:1.2.3.1234", sipRtn_DecodeErr, sipHostType_unspec, ""},
      {"sip:123.2.3.4", sipRtn_OK, sipHostType_IPv4, "123.2.3.4"},
      {"sip:1234.2.3.4", sipRtn_OK, sipHostType_Domain, "1234.2.3.4"},
      {"sip:1.234.3.4", sipRtn_OK, sipHostType_IPv4, "1.234.3.4"},
      {"sip:1.2345.3.4", sipRtn_OK, sipHostType_Domain, "1.2345.3.4"},
      {"sip:999.999.999.999", sipRtn_OK, sipHostType_IPv4, "999.999.999.999"},
      {"sip:u@1.2.3.4:5060", sipRtn_OK, sipHostType_IPv4, "1.2.3.4"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mUri);
    SipUri u;
    ASSERT_EQ(sUri(r.mUri, &u), r.mRtn);
    if (r.mRtn != sipRtn_OK) continue;
    EXPECT_EQ(u.mAddress.mHost.mType, r.mType);
    EXPECT_STREQ(u.mAddress.mHost.mValue, r.mHost);
  }
}

// The grammar takes a port up to 4294967295; the record keeps its low 16
// bits, so 65535 is the last port that reads as itself.
TEST(SipMsgLimit, Ports) {
  const struct {
    const char* mUri;
    SipRtn mRtn;
    xui16 mPort;
  } rows[] = {
      {"sip:h:65535", sipRtn_OK, 65535},       {"sip:h:65536", sipRtn_OK, 0},
      {"sip:h:0000005060", sipRtn_OK, 5060},   {"sip:h:4294967295", sipRtn_OK, 65535},
      {"sip:h:4294967296", sipRtn_DecodeErr, 0}, {"sip:h:00000000001", sipRtn_DecodeErr, 0},
      {"sip:h:", sipRtn_DecodeErr, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mUri);
    SipUri u;
    ASSERT_EQ(sUri(r.mUri, &u), r.mRtn);
    if (r.mRtn == sipRtn_OK) {
      EXPECT_EQ(u.mAddress.mPort, r.mPort);
    }
  }
  SipViaValue via;
  ASSERT_EQ(sRead(sipMsgPDU_Via, "SIP/2.0/UDP h:65535;rport=65535;branch=z9hG4bK1", &via), sipRtn_OK);
  EXPECT_EQ(via.mSentBy.mPort, 65535);
  EXPECT_EQ(via.mRPort, 65535);
  EXPECT_EQ(sRead(sipMsgPDU_Via, "SIP/2.0/UDP h:4294967296;branch=z9hG4bK1", &via), sipRtn_DecodeErr);
}

// A status code is exactly three digits; a CSeq number 1*DIGIT within 32
// bits.
TEST(SipMsgLimit, StatusCodesAndCSeq) {
  const struct {
    const char* mLine;
    SipRtn mRtn;
    xui16 mCode;
  } lines[] = {
      {"SIP/2.0 100 Trying", sipRtn_OK, 100}, {"SIP/2.0 999 Odd", sipRtn_OK, 999},
      {"SIP/2.0 000 Odd", sipRtn_OK, 0},      {"SIP/2.0 1000 Odd", sipRtn_DecodeErr, 0},
      {"SIP/2.0 99 Odd", sipRtn_DecodeErr, 0}, {"SIP/2.0 -99 Odd", sipRtn_DecodeErr, 0},
  };
  for (const auto& r : lines) {
    SCOPED_TRACE(r.mLine);
    SipStartLineValue v;
    ASSERT_EQ(sRead(sipMsgPDU_StartLine, r.mLine, &v), r.mRtn);
    if (r.mRtn != sipRtn_OK) continue;
    EXPECT_EQ(v.choice, SipStartLineValue_mResponse_chosen);
    EXPECT_EQ(v.u.mResponse.mStatusCode, r.mCode);
  }
  const struct {
    const char* mText;
    SipRtn mRtn;
    xui32 mCount;
  } cseqs[] = {
      {"4294967295 INVITE", sipRtn_OK, 4294967295u}, {"04294967295 INVITE", sipRtn_DecodeErr, 0},
      {"4294967296 INVITE", sipRtn_DecodeErr, 0},    {"0 INVITE", sipRtn_OK, 0},
      {"-1 INVITE", sipRtn_DecodeErr, 0},            {"+1 INVITE", sipRtn_DecodeErr, 0},
  };
  for (const auto& r : cseqs) {
    SCOPED_TRACE(r.mText);
    SipCSeqValue v;
    ASSERT_EQ(sRead(sipMsgPDU_CSeq, r.mText, &v), r.mRtn);
    if (r.mRtn == sipRtn_OK) {
      EXPECT_EQ(v.mCount, r.mCount);
    }
  }
}

// A q-value is 0 with at most three decimals, or 1 with at most three
// zeros; anything beyond fails the value, a q of 2 is a generic parameter.
TEST(SipMsgLimit, QValues) {
  const struct {
    const char* mText;
    SipRtn mRtn;
    bool mHasQ;
    float mQ;
  } rows[] = {
      {"<sip:a@h>;q=0.999", sipRtn_OK, true, 0.999f}, {"<sip:a@h>;q=0.9999", sipRtn_DecodeErr, false, 0},
      {"<sip:a@h>;q=1.000", sipRtn_OK, true, 1.0f},   {"<sip:a@h>;q=1.0000", sipRtn_DecodeErr, false, 0},
      {"<sip:a@h>;q=1.001", sipRtn_DecodeErr, false, 0}, {"<sip:a@h>;q=0", sipRtn_OK, true, 0.0f},
      {"<sip:a@h>;q=2", sipRtn_OK, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mText);
    SipContactValue v;
    ASSERT_EQ(sRead(sipMsgPDU_Contact, r.mText, &v), r.mRtn);
    if (r.mRtn != sipRtn_OK) continue;
    EXPECT_EQ((v.bit_mask & SipContactValue_q_present) != 0, r.mHasQ);
    if (r.mHasQ) {
      EXPECT_FLOAT_EQ(v.mQ, r.mQ);
    }
  }
}

// Texts of the URI record: user info and display name hold 128 characters,
// a host 64; one more is refused, never cut.
TEST(SipMsgLimit, UriLengths) {
  enum Field { kUser, kHost, kDisplay };
  const struct {
    std::string mUri;
    SipRtn mRtn;
    Field mField;
  } rows[] = {
      {"sip:" + std::string(128, 'u') + "@h", sipRtn_OK, kUser},
      {"sip:" + std::string(129, 'u') + "@h", sipRtn_BuffOverflow, kUser},
      {"sip:u@" + std::string(64, 'h'), sipRtn_OK, kHost},
      {"sip:u@" + std::string(65, 'h'), sipRtn_BuffOverflow, kHost},
      {"\"" + std::string(128, 'd') + "\" <sip:u@h>", sipRtn_OK, kDisplay},
      {"\"" + std::string(129, 'd') + "\" <sip:u@h>", sipRtn_BuffOverflow, kDisplay},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mUri.substr(0, 20) + "... " + std::to_string(r.mUri.size()));
    SipUri u;
    ASSERT_EQ(sUri(r.mUri, &u), r.mRtn);
    if (r.mRtn != sipRtn_OK) continue;
    const char* got = r.mField == kUser ? u.mUserInfo : r.mField == kHost ? u.mAddress.mHost.mValue : u.mDisplayName;
    EXPECT_EQ(strlen(got), r.mField == kHost ? 64u : 128u);
  }
}

// Header names are registry keys of at most 64 bytes.
TEST(SipMsgLimit, HeaderNameLength) {
  sipMsgInChild([] {
    EXPECT_EQ(sipMsgRegHeader(std::string(64, 'N').c_str()), sipRtn_OK);
    EXPECT_EQ(sipMsgRegHeader(std::string(65, 'M').c_str()), sipRtn_InternalErr);
    // A decoded header of the 64-byte name is stored under it; one of 65
    // bytes stays an unregistered header.
    std::string text = "OPTIONS sip:b@x SIP/2.0\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\nCall-ID: c\r\n"
                       "CSeq: 1 OPTIONS\r\n" +
                       std::string(64, 'N') + ": v64\r\n" + std::string(65, 'M') + ": v65\r\n\r\n";
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
    SipMsgHdrValue v = {};
    ASSERT_EQ(sipMsgGetHdrValue(id, std::string(64, 'N').c_str(), &v, 0), sipRtn_OK);
    EXPECT_EQ(std::string(v.mValue, v.mLength), "v64");
    EXPECT_EQ(sipMsgGetHdrValue(id, std::string(65, 'M').c_str(), &v, 0), sipRtn_BadArg);
  });
}

}  // namespace
