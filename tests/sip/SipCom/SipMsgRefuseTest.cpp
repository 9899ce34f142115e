// Hostile message heads: a single header given twice, a NUL that is not
// the escaped byte of a quoted-pair, a Content-Length that is no 32-bit
// number, and an identity or routing header that cannot be stored are
// decode failures (no message left, the refusal's line in the log); the
// well-formed neighbours of each still decode as before. Typed reads of
// the numeric headers refuse what is not 1*DIGIT within 32 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "SipMsgApi.h"

namespace {

using namespace std::string_literals;

// An OPTIONS with the four mandatory headers, `extra` lines and `body`.
std::string sMsg(const std::string& extra, const std::string& body = "",
                 const std::string& startLine = "OPTIONS sip:b@x SIP/2.0",
                 const std::string& callId = "c1@x") {
  return startLine + "\r\nTo: <sip:b@x>\r\nFrom: <sip:a@x>;tag=1\r\nCall-ID: " + callId +
         "\r\nCSeq: 1 OPTIONS\r\n" + extra + "\r\n" + body;
}

xui32 sHeld() {
  xui32 n = 0;
  EXPECT_EQ(sipMsgGetHoldNum(&n, nullptr), sipRtn_OK);
  return n;
}

std::string sRaw(SipMsgId id, const char* name, xui32 idx = 0) {
  SipMsgHdrValue v = {};
  if (sipMsgGetHdrValue(id, name, &v, idx) != sipRtn_OK) return "<none>";
  return std::string(v.mValue, v.mLength);
}

struct Refused {
  const char* mName;
  std::string mText;
  const char* mLine;  // a piece of the refusal's log line
};

TEST(SipMsgRefuse, HostileHeadsAreDecodeFailures) {
  const Refused rows[] = {
      {"second To, compact", sMsg("t: <sip:c@x>\r\n"), "ERROR: AP_SET_MANDATORY_DUP mTo"},
      {"second From", sMsg("From: <sip:e@x>;tag=2\r\n"), "ERROR: AP_SET_MANDATORY_DUP mFrom"},
      {"second CSeq", sMsg("CSeq: 2 OPTIONS\r\n"), "ERROR: AP_SET_MANDATORY_DUP mCSeq"},
      {"second Call-ID, compact", sMsg("i: c2@x\r\n"), "ERROR: AP_SET_MANDATORY_DUP mCallId"},
      {"second Call-ID, same value", sMsg("Call-ID: c1@x\r\n"), "ERROR: AP_SET_MANDATORY_DUP mCallId"},
      {"second Expires", sMsg("Expires: 60\r\nexpires: 60\r\n"), "ERROR: AP_SET_OPTIONAL_DUP mExpires"},
      {"second Content-Type", sMsg("Content-Type: application/sdp\r\nc: text/plain\r\n"),
       "ERROR: AP_SET_OPTIONAL_DUP mContType"},
      {"second Content-Length of another value", sMsg("Content-Length: 0\r\nl: 5\r\n", "hello"),
       "ERROR: AP_SET_OPTIONAL_DUP mContLength"},
      {"second Content-Length far below", sMsg("l: 5\r\nSubject: s\r\nContent-Length: 5\r\n", "hello"),
       "ERROR: AP_SET_OPTIONAL_DUP mContLength"},
      {"NUL in the start line", sMsg("", "", "OPTIONS sip:b@x\0y SIP/2.0"s), "NUL outside a quoted-pair"},
      {"NUL in Call-ID", sMsg("", "", "OPTIONS sip:b@x SIP/2.0", "abc\0x"s), "NUL outside a quoted-pair"},
      {"escaped NUL in Call-ID is no quoted-pair", sMsg("", "", "OPTIONS sip:b@x SIP/2.0", "a\"\\\0x\""s),
       "NUL outside a quoted-pair"},
      {"NUL in an unregistered header", sMsg("X-A: a\0b\r\n"s), "NUL outside a quoted-pair"},
      {"NUL in a folded line", sMsg("Subject: a\r\n b\0c\r\n"s), "NUL outside a quoted-pair"},
      {"unescaped NUL in a quoted string", sMsg("Contact: \"a\0b\" <sip:a@h>\r\n"s), "NUL outside a quoted-pair"},
      {"backslash NUL outside quotes", sMsg("Subject: a\\\0b\r\n"s), "NUL outside a quoted-pair"},
      {"NUL after a closed quoted string", sMsg("Contact: \"a\\\"\" <sip:a@h>;x=\0\r\n"s),
       "NUL outside a quoted-pair"},
      {"Content-Length -999", sMsg("Content-Length: -999\r\n"), "invalid Content-Length(-999)"},
      {"Content-Length +5", sMsg("Content-Length: +5\r\n", "hello"), "invalid Content-Length(+5)"},
      {"Content-Length one past 32 bits", sMsg("l: 4294967296\r\n"), "invalid Content-Length(4294967296)"},
      {"Content-Length 5x", sMsg("Content-Length: 5x\r\n", "hello"), "invalid Content-Length(5x)"},
      {"Content-Length 0x10", sMsg("Content-Length: 0x10\r\n"), "invalid Content-Length(0x10)"},
  };
  xui32 before = sHeld();
  for (const Refused& r : rows) {
    SCOPED_TRACE(r.mName);
    std::string text = r.mText;
    ApTestLog cap(L_MIN | L_CRIT | L_DEB0);
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_DecodeErr);
    EXPECT_EQ(sHeld(), before);  // nothing stored
    EXPECT_TRUE(cap.mHas(r.mLine)) << cap.mText();
  }
}

TEST(SipMsgRefuse, WellFormedNeighboursStillDecode) {
  struct Row {
    const char* mName;
    std::string mText;
    const char* mHeader;  // a header whose raw value is checked
    std::string mValue;
  };
  const Row rows[] = {
      {"escaped NUL in a quoted display name", sMsg("Contact: \"a\\\0\" <sip:a@h>\r\n"s), "Contact",
       "\"a\\\0\" <sip:a@h>"s},
      {"escaped NUL in a comment", sMsg("User-Agent: ua (x \\\0)\r\n"s), "User-Agent", "ua (x \\\0)"s},
      {"escaped NUL in a nested comment", sMsg("Server: s (a (b\\\0) c)\r\n"s), "Server", "s (a (b\\\0) c)"s},
      {"NUL in the body", sMsg("Content-Length: 3\r\n", "a\0b"s), "Content-Length", "3"},
      {"Content-Length at 32 bits", sMsg("Content-Length: 4294967295\r\n"), "Content-Length", "4294967295"},
      {"Content-Length with leading zeros", sMsg("Content-Length: 005\r\n", "hello"), "Content-Length", "005"},
      {"Content-Length with a trailing blank", sMsg("Content-Length: 0 \r\n"), "Content-Length", "0 "},
      {"one Content-Length line beside Content-Type", sMsg("c: text/plain\r\nl: 0\r\n"), "Content-Type",
       "text/plain"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mName);
    std::string text = r.mText;
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
    EXPECT_EQ(sRaw(id, r.mHeader), r.mValue);
    EXPECT_EQ(sRaw(id, "Call-ID"), "c1@x");
    EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
}

// The typed reads of Content-Length and Expires take 1*DIGIT within 32 bits
// (trailing blanks allowed) and refuse anything else; CSeq's number has the
// same bound in its grammar.
TEST(SipMsgRefuse, TypedNumbersAreDigitsWithin32Bits) {
  struct Row {
    std::string mText;
    SipRtn mRtn;
    xui32 mValue;
  };
  const Row rows[] = {
      {"0", sipRtn_OK, 0},           {"4294967295", sipRtn_OK, 4294967295u}, {"0004294967295", sipRtn_OK, 4294967295u},
      {"60\t ", sipRtn_OK, 60},      {"4294967296", sipRtn_DecodeErr, 0},   {"99999999999", sipRtn_DecodeErr, 0},
      {"-1", sipRtn_DecodeErr, 0},   {"-999", sipRtn_DecodeErr, 0},         {"+1", sipRtn_DecodeErr, 0},
      {"1x", sipRtn_DecodeErr, 0},   {" 1", sipRtn_DecodeErr, 0},           {"1 2", sipRtn_DecodeErr, 0},
      {"", sipRtn_DecodeErr, 0},     {std::string(33, '1'), sipRtn_BuffOverflow, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mText);
    for (SipMsgPDU pdu : {sipMsgPDU_Expires, sipMsgPDU_ContLength}) {
      std::string t = r.mText;
      SipMsgHdrValue in = {&t[0], static_cast<xui32>(t.size())};
      xui32 out = 7;
      EXPECT_EQ(sipMsgDecodePDU(in, pdu, &out, sizeof(out)), r.mRtn);
      EXPECT_EQ(out, r.mRtn == sipRtn_OK ? r.mValue : 7u);
    }
  }
  // Stored in a message: an Expires that is no number decodes (nothing but
  // Content-Length is read at decode time) and is refused by the read.
  std::string text = sMsg("Expires: -1\r\n");
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
  SipExpiresValue e = 7;
  EXPECT_EQ(sipMsgGetValue(id, sipMsgPDU_Expires, &e, sizeof(e), 0), sipRtn_DecodeErr);
  EXPECT_EQ(e, 7u);
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
}

// Values the layers above identify a dialog or route by fail the decode
// when the arena cannot hold them; any other value is left out as before.
// The grammar's copies of the padding and of the big value fit the 32768
// byte arena; the store's second copy of the big value does not.
TEST(SipMsgRefuse, UnstoredIdentityOrRouteFailsTheDecode) {
  const std::string pad = "X-Pad: " + std::string(11000, 'p') + "\r\n";
  const std::string big(11000, 'r');
  struct Row {
    const char* mName;
    std::string mLine;
    SipRtn mRtn;
    const char* mStoreLine;
  };
  const Row rows[] = {
      {"Route", "Route: <sip:" + big + "@x;lr>\r\n", sipRtn_DecodeErr, "mUpdateHeaderUId : Route not stored"},
      {"Record-Route", "Record-Route: <sip:" + big + "@x;lr>\r\n", sipRtn_DecodeErr,
       "mUpdateHeaderUId : Record-Route not stored"},
      {"Contact", "Contact: <sip:" + big + "@x>\r\n", sipRtn_DecodeErr, "mUpdateHeaderUId : Contact not stored"},
      {"Via", "Via: SIP/2.0/UDP " + big + ";branch=z9hG4bK1\r\n", sipRtn_DecodeErr,
       "mUpdateHeaderUId : Via not stored"},
      {"Subject (left out)", "Subject: " + big + "\r\n", sipRtn_OK, "mInsertValue : assign memory"},
  };
  xui32 before = sHeld();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mName);
    std::string text = sMsg(r.mLine + pad);
    ApTestLog cap(L_MIN | L_CRIT | L_DEB0);
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), r.mRtn);
    EXPECT_TRUE(cap.mHas(r.mStoreLine)) << cap.mText().substr(0, 2000);
    if (r.mRtn == sipRtn_OK) {
      xui32 n = 9;
      EXPECT_EQ(sipMsgGetHdrValueCount(id, "Subject", &n), sipRtn_OK);
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(sRaw(id, "Call-ID"), "c1@x");
      EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
    }
    EXPECT_EQ(sHeld(), before);
  }
  // The same message with a short value decodes whole.
  std::string text = sMsg(pad + "Route: <sip:r@x;lr>\r\n");
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
  EXPECT_EQ(sRaw(id, "Route"), "<sip:r@x;lr>");
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
}

// Leaves bytes other than zero where the next call's frames will lie.
__attribute__((noinline)) void sDirtyStack() {
  volatile char dirt[16384];
  for (size_t i = 0; i < sizeof(dirt); ++i) dirt[i] = static_cast<char>(0xA5);
}

// The message type read caches the whole start-line record: a second
// message in the same slot, read the same way, caches the same bytes as a
// fresh read into a zeroed record (nothing left from earlier stacks).
TEST(SipMsgRefuse, TypeReadCachesAClearedStartLine) {
  std::string text = sMsg("");
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgDecode(&id, &text[0], static_cast<xui32>(text.size())), sipRtn_OK);
  sDirtyStack();
  SipMethod method = sipMethod_EXTENSION;
  ASSERT_EQ(sipMsgGetType(id, &method, nullptr, nullptr), sipRtn_OK);
  EXPECT_EQ(method, sipMethod_OPTIONS);
  SipMsg* m = nullptr;
  ASSERT_EQ(SipMsgFactory::sGetInstance()->mFindMsg(id, &m), sipRtn_OK);
  SipStartLineValue fresh;
  memset(&fresh, 0, sizeof(fresh));
  ASSERT_EQ(sipMsgDecodePDU(SipMsgHdrValue{&text[0], static_cast<xui32>(text.find('\r'))}, sipMsgPDU_StartLine, &fresh,
                            sizeof(fresh)),
            sipRtn_OK);
  EXPECT_EQ(memcmp(&m->mStartLine, &fresh, sizeof(fresh)), 0);
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
}

}  // namespace
