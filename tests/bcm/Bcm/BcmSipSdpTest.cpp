// Session descriptions in real messages: set, change, read at the buffer
// limits, recognise; the multipart boundary; and the media classifier.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmSipSdp.h"
#include "BcmTestMsg.h"

namespace {

// A minimal session description with a single audio line; its strlen is the value the setter must
// write into Content-Length.
const char kSdp[] =
    "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=-\r\nc=IN IP4 192.0.2.1\r\nt=0 0\r\n"
    "m=audio 49170 RTP/AVP 0\r\n";

// A request without Content-Type and Content-Length (as one the framework
// builds), then the extra lines.
std::string sBare(const std::string& extra = "", const std::string& body = "") {
  // The headers end with the blank line and then the body, so with the default arguments the
  // request has neither Content-Type nor Content-Length nor a body. That lets bcmSipMsgSetSdpBody
  // add both headers, while bcmSipMsgChgSdpBody finds nothing to change.
  return "INVITE sip:mrf@ims.example.com SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-1\r\n"
         "Max-Forwards: 70\r\n"
         "To: <sip:mrf@ims.example.com>\r\n"
         "From: <sip:pcscf@ims.example.com>;tag=p1\r\n"
         "Call-ID: ann-1@10.0.0.1\r\n"
         "CSeq: 1 INVITE\r\n" +
         extra + "\r\n" + body;
}

// Set adds both headers, get returns the body and its length, and change swaps the body, updates
// Content-Length and keeps a single Content-Type.
TEST(BcmSipSdp, SetChangeAndReadBack) {
  BcmMsg m(sBare());
  ASSERT_EQ(bcmSipMsgSetSdpBody(m.mId, kSdp), uTrue);
  EXPECT_EQ(m.mValues("Content-Type"), std::vector<std::string>{"application/sdp"});
  // Content-Length holds the decimal byte count of kSdp, not counting any terminator.
  EXPECT_EQ(m.mValues("Content-Length"), std::vector<std::string>{std::to_string(strlen(kSdp))});
  char buf[512];
  xui32 real = 0;
  // The 512-byte buffer is larger than kSdp, so the copy succeeds and real receives strlen(kSdp).
  ASSERT_EQ(bcmSipMsgGetSdpBody(m.mId, buf, sizeof(buf), &real), uTrue);
  EXPECT_STREQ(buf, kSdp);
  EXPECT_EQ(real, strlen(kSdp));
  EXPECT_EQ(bcmSipMsgIsSdpBody(m.mId), uTrue);
  std::string enc = m.mEncode();
  EXPECT_NE(enc.find("Content-Type: application/sdp\r\n"), std::string::npos);
  // The encoded text ends with the body exactly as set, so the body follows the headers unchanged.
  EXPECT_EQ(enc.substr(enc.size() - strlen(kSdp)), kSdp);

  const char other[] = "v=0\r\nm=video 5 RTP/AVP 34\r\n";
  ASSERT_EQ(bcmSipMsgChgSdpBody(m.mId, other), uTrue);
  EXPECT_EQ(m.mValues("Content-Length"), std::vector<std::string>{std::to_string(strlen(other))});
  // Change replaced the value rather than adding one, so Content-Type still has a single value.
  EXPECT_EQ(m.mValues("Content-Type").size(), 1u);
  // The out-pointer for the real length may be null.
  ASSERT_EQ(bcmSipMsgGetSdpBody(m.mId, buf, sizeof(buf), nullptr), uTrue);
  EXPECT_STREQ(buf, other);

  // Only lines logged from here on, at these levels, are captured for the checks below.
  ApTestLog log(L_MIN | L_DEB2);
  // A single Content-Type is there already: the add is refused.
  EXPECT_EQ(bcmSipMsgSetSdpBody(m.mId, kSdp), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetSdpBody> : sipMsgAddHdrValue(")) << log.mText();
  // Message id 0 is refused.
  EXPECT_EQ(bcmSipMsgSetSdpBody(0, kSdp), uFalse);
  // A null SDP is refused and logged as "pSDP is NULL".
  EXPECT_EQ(bcmSipMsgChgSdpBody(m.mId, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("pSDP is NULL"));
  // A message without the headers to change.
  BcmMsg bare(sBare());
  // The bare request has no Content-Type or Content-Length, so the change fails at
  // sipMsgChgHdrValue.
  EXPECT_EQ(bcmSipMsgChgSdpBody(bare.mId, kSdp), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgChgSdpBody> : sipMsgChgHdrValue("));
}

// The buffer must hold the body plus its terminator: 101 bytes suffice for a 100-byte body, 100
// bytes are refused.
TEST(BcmSipSdp, BodyCopiedOnlyWhenShorterThanTheBuffer) {
  const std::string body(100, 'b');
  BcmMsg m(bcmReq("Content-Type: application/sdp\r\n", body));
  // The 'x' fill would expose a partial copy or a missing terminator.
  std::vector<char> buf(body.size() + 1, 'x');
  ASSERT_EQ(bcmSipMsgGetSdpBody(m.mId, buf.data(), static_cast<xui32>(buf.size()), nullptr), uTrue);
  EXPECT_EQ(std::string(buf.data()), body);
  std::fill(buf.begin(), buf.end(), 'x');
  ApTestLog log(L_MIN);
  xui32 real = 7;
  // A size of 100 for a 100-byte body is refused and both numbers are logged. Neither the buffer
  // nor the real length is touched (7 stays 7).
  EXPECT_EQ(bcmSipMsgGetSdpBody(m.mId, buf.data(), static_cast<xui32>(body.size()), &real), uFalse);
  EXPECT_TRUE(log.mHas("pBuff size is TOO SMALL.(100) sdpBody Len.(100)"));
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(real, 7u);
  // A zero size and a null buffer are refused as well.
  EXPECT_EQ(bcmSipMsgGetSdpBody(m.mId, buf.data(), 0, nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgGetSdpBody(m.mId, nullptr, 10, nullptr), uFalse);

  // A request with an SDP Content-Type but no body still counts as SDP. A 1-byte buffer then
  // receives only the terminator, and real becomes 0.
  BcmMsg empty(bcmReq("Content-Type: application/sdp\r\n"));
  EXPECT_EQ(bcmSipMsgIsSdpBody(empty.mId), uTrue);
  char one[1] = {'x'};
  real = 9;
  EXPECT_EQ(bcmSipMsgGetSdpBody(empty.mId, one, sizeof(one), &real), uTrue);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(real, 0u);
}

// The media type is matched case-sensitively. A multipart body without a boundary parameter fails
// in both the getter and the check, and each logs the failure exactly once.
TEST(BcmSipSdp, ContentTypesAndBoundaries) {
  ApTestLog log(L_MIN | L_DEB3);
  char buf[256];
  char bound[BCM_SDP_BOUNDARY_LEN];
  BcmMsg caps(bcmReq("Content-Type: Application/SDP\r\n", "v=0\r\n"));
  EXPECT_EQ(bcmSipMsgGetSdpBody(caps.mId, buf, sizeof(buf), nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgIsSdpBody(caps.mId), uFalse);
  EXPECT_TRUE(log.mHas("SIP body is not SDP type(Application/SDP)"));

  BcmMsg noBound(bcmReq("Content-Type: multipart/mixed\r\n", "--x\r\n"));
  EXPECT_EQ(bcmSipMsgGetSdpBody(noBound.mId, buf, sizeof(buf), nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgIsSdpBody(noBound.mId), uFalse);
  EXPECT_EQ(log.mCount("<bcmSipMsgGetSdpBody> : Get boundary parameter fail. err(1:"), 1)
      << log.mText();
  EXPECT_EQ(log.mCount("<bcmSipMsgIsSdpBody> : Get boundary parameter fail. err(1:"), 1);

  const std::string multi = bcmTestData("invite_multipart.sip");
  BcmMsg mp(multi);
  // The 'x' fill makes the STREQ prove that a terminator was written into bound.
  memset(bound, 'x', sizeof(bound));
  ASSERT_EQ(bcmSipMsgGetSdpBody_ORVEX(mp.mId, buf, sizeof(buf), bound, nullptr), uTrue);
  EXPECT_STREQ(bound, "boundary42");
  // The whole multipart body is returned: everything after the first blank line that ends the
  // headers.
  EXPECT_EQ(std::string(buf), multi.substr(multi.find("\r\n\r\n") + 4));

  // A boundary holds at most 70 characters.
  const std::string b70(70, 'q');
  // An unquoted 70-character boundary fits. A quoted 71-character one is refused by the _ORVEX
  // getter, which stores the boundary.
  BcmMsg ok70(bcmReq("Content-Type: multipart/mixed;boundary=" + b70 + "\r\n", "--x\r\n"));
  ASSERT_EQ(bcmSipMsgGetSdpBody_ORVEX(ok70.mId, buf, sizeof(buf), bound, nullptr), uTrue);
  EXPECT_EQ(std::string(bound), b70);
  BcmMsg long71(bcmReq("Content-Type: multipart/mixed;boundary=\"" + b70 + "q\"\r\n", "--x\r\n"));
  EXPECT_EQ(bcmSipMsgGetSdpBody_ORVEX(long71.mId, buf, sizeof(buf), bound, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("boundary of 71 characters is longer than 70"));
  // The plain getter does not keep the boundary, so it takes any length.
  EXPECT_EQ(bcmSipMsgGetSdpBody(long71.mId, buf, sizeof(buf), nullptr), uTrue);

  // text/plain, a request with no Content-Type at all, and message id 0 are all reported as not
  // SDP.
  BcmMsg text(bcmReq("Content-Type: text/plain\r\n", "hi"));
  EXPECT_EQ(bcmSipMsgIsSdpBody(text.mId), uFalse);
  BcmMsg none(bcmReq(""));
  EXPECT_EQ(bcmSipMsgIsSdpBody(none.mId), uFalse);
  EXPECT_EQ(bcmSipMsgIsSdpBody(0), uFalse);
}

// One classifier case: a trace name, the SDP text and the expected media type.
struct MediaCase {
  const char* mName;
  std::string mSdp;
  B_MediaType mType;
};

TEST(BcmSipSdp, MediaClassifier) {
  // A 1000-character token makes the media or protocol field of an m= line give NONE, while the
  // same token as an rtpmap encoding still gives Audio.
  const std::string longTok(1000, 'T');
  // The cases fix these rules: a dynamic payload such as 97 counts only when its rtpmap follows
  // under the same m= line; port 0 disables video; and lines may end with a bare LF.
  const MediaCase cases[] = {
      {"image", "v=0\r\nm=image 5 udptl t38\r\n", MediaType_Image},
      {"image before the decision", "m=audio 1 RTP/AVP 0\r\nm=image 0 udptl t38\r\n",
       MediaType_Image},
      {"audio and video", "m=audio 1 RTP/AVP 0\r\nm=video 2 RTP/AVP 34\r\nm=image 3 udptl t38\r\n",
       MediaType_Video},
      {"video port 0", "m=audio 1 RTP/AVP 0\r\nm=video 0 RTP/AVP 34\r\n", MediaType_Audio},
      {"audio port 0", "m=audio 0 RTP/AVP 0\r\nm=video 2 RTP/AVP 34\r\n", MediaType_Audio},
      {"dynamic audio with its rtpmap",
       "m=audio 1 RTP/AVP 97 0\r\na=sendrecv\r\na=rtpmap:97 AMR/8000\r\n", MediaType_Audio},
      {"dynamic audio without rtpmap", "m=audio 1 RTP/AVP 97\r\na=rtpmap:98 AMR/8000\r\n",
       MediaType_NONE},
      {"dynamic video and audio by rtpmap",
       "m=video 2 RTP/AVP 99\r\na=rtpmap:99 H264/90000\r\nm=audio 1 RTP/AVP 96\r\n"
       "a=rtpmap:96 AMR/8000\r\n",
       MediaType_Video},
      {"only video", "m=video 2 RTP/AVP 34\r\n", MediaType_Audio},
      {"no media lines", "v=0\r\nc=IN IP4 1.2.3.4\r\n", MediaType_NONE},
      {"a second audio line is ignored",
       "m=audio 1 RTP/AVP 97\r\nm=audio 3 RTP/AVP 0\r\na=rtpmap:97 AMR/8000\r\n", MediaType_NONE},
      {"rtpmap under another medium",
       "m=audio 1 RTP/AVP 97\r\nm=text 4 RTP/AVP 98\r\n"
       "a=rtpmap:97 AMR/8000\r\n",
       MediaType_NONE},
      {"a media line without payload", "m=audio 1 RTP/AVP\r\n", MediaType_NONE},
      {"lines without CR", "m=audio 1 RTP/AVP 0\nm=video 2 RTP/AVP 34", MediaType_Video},
      {"long media token", "m=audio" + longTok + " 1 RTP/AVP 0\r\n", MediaType_NONE},
      {"long protocol token", "m=audio 1 " + longTok + " 0\r\n", MediaType_NONE},
      {"long encoding token", "m=audio 1 RTP/AVP 97\r\na=rtpmap:97 " + longTok + "\r\n",
       MediaType_Audio},
      {"empty", "", MediaType_NONE},
  };
  // Each case runs under its own trace name, so a failure names the case.
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // The text in a heap block of exactly its size.
    std::unique_ptr<char[]> text(new char[c.mSdp.size() + 1]);
    // The block is exactly size plus one, and the length passed excludes the terminator, so any
    // read past the text leaves the allocation.
    memcpy(text.get(), c.mSdp.c_str(), c.mSdp.size() + 1);
    EXPECT_EQ(bcmSipMsgGetMediaType(text.get(), static_cast<xui32>(c.mSdp.size())), c.mType);
  }
  ApTestLog log(L_MIN | L_DEB0 | L_DEB1);
  // A null text gives NONE.
  EXPECT_EQ(bcmSipMsgGetMediaType(nullptr, 0), MediaType_NONE);
  // Text with no m= line gives NONE, and the text itself is logged after the message.
  EXPECT_EQ(bcmSipMsgGetMediaType("v=0\r\n", 5), MediaType_NONE);
  EXPECT_TRUE(
      log.mHas("<bcmSipMsgGetMediaType> : Media Desc NOT Present or something wrong..\n"
               "v=0"));
  // A video line with port 0 is logged as disabled, and the result falls back to Audio.
  EXPECT_EQ(bcmSipMsgGetMediaType("m=audio 1 RTP/AVP 0\r\nm=video 0 RTP/AVP 34\r\n", 40),
            MediaType_Audio);
  EXPECT_TRUE(
      log.mHas("<bcmSipMsgGetMediaType> : videoRtpPort(0) Disabled. [m=video 0 RTP/AVP 34]"));
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetMediaType> : MediaType_Audio"));
}

// The pointer steps past "\r\n". On a last line without a line end it stops at the terminator, and
// null returns null.
TEST(BcmSipSdp, NextLine) {
  const char two[] = "ab\r\ncd";
  EXPECT_EQ(fn_getNextLine(two), two + 4);
  EXPECT_EQ(fn_getNextLine(two + 4), two + 6);
  EXPECT_EQ(*fn_getNextLine(two + 4), '\0');
  EXPECT_EQ(fn_getNextLine(nullptr), nullptr);
}

}  // namespace
