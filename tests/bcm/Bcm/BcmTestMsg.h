// SIP messages of the tests: a message of the message model decoded from a
// text that the fixture keeps alive (a body points into it), deleted at the
// end; the corpus files under data/; a minimal request and response with
// extra header lines.
#ifndef BCMTESTMSG_H
#define BCMTESTMSG_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SipMsgApi.h"

class BcmMsg {
 public:
  explicit BcmMsg(const std::string& text) : mText(text) {
    mRtn = sipMsgDecode(&mId, &mText[0], static_cast<xui32>(mText.size()));
    EXPECT_EQ(mRtn, sipRtn_OK) << mText;
    if (mRtn != sipRtn_OK) mId = 0;
  }
  ~BcmMsg() {
    if (mId != 0) sipMsgDelete(mId);
  }
  BcmMsg(const BcmMsg&) = delete;
  BcmMsg& operator=(const BcmMsg&) = delete;

  // The whole message as the model writes it.
  std::string mEncode() const {
    std::vector<char> buf(65536);
    xui32 used = 0;
    SipRtn r = sipMsgEncode(mId, buf.data(), static_cast<xui32>(buf.size()), &used);
    EXPECT_EQ(r, sipRtn_OK);
    return r == sipRtn_OK ? std::string(buf.data(), used) : std::string("<fail>");
  }
  // Every raw value of a header, in order.
  std::vector<std::string> mValues(const char* hdr) const {
    std::vector<std::string> v;
    xui32 n = 0;
    if (sipMsgGetHdrValueCount(mId, hdr, &n) != sipRtn_OK) return v;
    for (xui32 i = 0; i < n; ++i) {
      SipMsgHdrValue h{};
      if (sipMsgGetHdrValue(mId, hdr, &h, i) == sipRtn_OK) v.emplace_back(h.mValue, h.mLength);
    }
    return v;
  }

  std::string mText;
  SipMsgId mId = 0;
  SipRtn mRtn = sipRtn_OK;
};

// A request with the mandatory headers and `extra` header lines (each ended
// with CRLF by the caller), then the empty line and `body`.
inline std::string bcmReq(const std::string& extra, const std::string& body = "",
                          const std::string& line = "INVITE sip:bob@example.com SIP/2.0") {
  return line +
         "\r\n"
         "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-1\r\n"
         "Max-Forwards: 70\r\n"
         "To: <sip:bob@example.com>\r\n"
         "From: \"Alice\" <sip:alice@example.com>;tag=a1\r\n"
         "Call-ID: c1@10.0.0.1\r\n"
         "CSeq: 1 INVITE\r\n" +
         extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
inline std::string bcmRsp(const std::string& extra, const std::string& body = "",
                          const std::string& line = "SIP/2.0 200 OK") {
  return line +
         "\r\n"
         "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-1\r\n"
         "To: <sip:bob@example.com>;tag=b1\r\n"
         "From: \"Alice\" <sip:alice@example.com>;tag=a1\r\n"
         "Call-ID: c1@10.0.0.1\r\n"
         "CSeq: 1 INVITE\r\n" +
         extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A corpus file (bytes as stored; lines end in CRLF).
inline std::string bcmTestData(const std::string& name) {
  std::ifstream f(std::string(BCM_DATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

#endif  // BCMTESTMSG_H
