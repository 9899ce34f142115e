// Transport records of outgoing messages, the UE's flow addresses and the
// SDP of a message (plain and inside a multipart body), on the test frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "Mime.h"
#include "SipMsgApi.h"
#include "TorqSipMsg.h"

namespace {

class TorqSipMedia : public ::testing::Test {
 protected:
  // One MIME entity serves the whole suite. The flow header is registered once here so the flow
  // tests can read it.
  static void SetUpTestSuite() {
    sMime = mimeInit(4, 131072, uTrue);
    // The process registers it at start-up with the other extension headers.
    ASSERT_EQ(sipMsgRegHeader("P-UE-Flow-Info"), sipRtn_OK);
  }
  static void TearDownTestSuite() {
    // mimeTerm is followed by free on the entity pointer. The null check covers a suite whose
    // set-up got no entity.
    if (sMime != nullptr) {
      mimeTerm(sMime);
      free(sMime);
      sMime = nullptr;
    }
  }
  void SetUp() override {
    // The transport functions read these local addresses and ports. The tests expect 5060 for
    // originating and 5070 for terminating.
    BcmTestFrame* f = bcmTestFrame();
    snprintf(f->mMyIP, sizeof(f->mMyIP), "192.0.2.10");
    snprintf(f->mMyIP6, sizeof(f->mMyIP6), "2001:db8::10");
    f->mMyOrigPort = 5060;
    f->mMyTermPort = 5070;
    f->mMimeEntity = sMime;
  }
  // The frame outlives the suite's entity, so its pointer is cleared before the entity is
  // released.
  void TearDown() override { bcmTestFrame()->mMimeEntity = nullptr; }
  static MimeEntity* sMime;
};
MimeEntity* TorqSipMedia::sMime = nullptr;

SipAddress addr(SipHostType t, const char* host, xui16 port) {
  // Value-initialised, so host bytes past the copied text are zero.
  SipAddress a{};
  a.mHost.mType = t;
  snprintf(a.mHost.mValue, sizeof(a.mHost.mValue), "%s", host);
  a.mPort = port;
  return a;
}

TEST_F(TorqSipMedia, TransportRecords) {
  SipAddress v6 = addr(sipHostType_IPv6, "2001:db8::99", 6000);
  SipAddress v4 = addr(sipHostType_IPv4, "198.51.100.7", 7000);
  // Send_Orig picks mMyIP6 for an IPv6 UE, while plain torqUtilMakeTp keeps mMyIP yet takes the
  // UE's host type. BCSM_DIR_max gets the terminating port. Dual picks the address by its own
  // host-type argument and still copies the UE's type.
  struct Case {
    const char* name;
    std::function<Boolean(SipTpInfo*)> fn;
    const char* host;
    SipHostType type;
    xui16 port;
  } cases[] = {
      {"send-orig to an IPv6 UE", [&](SipTpInfo* t) { return torqUtilMakeTp_Send_Orig(t, 4, &v6, sipProtocol_udp, BCSM_DIR_terminate, uFalse); },
       "2001:db8::10", sipHostType_IPv6, 5070},
      {"plain to an IPv6 UE keeps mMyIP", [&](SipTpInfo* t) { return torqUtilMakeTp(t, 4, &v6, sipProtocol_udp, BCSM_DIR_terminate, uFalse); },
       "192.0.2.10", sipHostType_IPv6, 5070},
      {"originating port", [&](SipTpInfo* t) { return torqUtilMakeTp(t, 4, &v4, sipProtocol_udp, BCSM_DIR_originate, uFalse); },
       "192.0.2.10", sipHostType_IPv4, 5060},
      {"dir max is terminating", [&](SipTpInfo* t) { return torqUtilMakeTp(t, 4, &v4, sipProtocol_udp, BCSM_DIR_max, uFalse); },
       "192.0.2.10", sipHostType_IPv4, 5070},
      {"dual by own type", [&](SipTpInfo* t) { return torqUtilMakeTp_Dual(t, 4, &v4, sipProtocol_udp, BCSM_DIR_originate, sipHostType_IPv6, uFalse); },
       "2001:db8::10", sipHostType_IPv4, 5060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SipTpInfo tp;
    // Filled with 0x5A so that a field the function leaves unset cannot pass as zero.
    memset(&tp, 0x5A, sizeof(tp));
    ASSERT_EQ(c.fn(&tp), uTrue);
    EXPECT_STREQ(tp.mLocalAddr.mHost.mValue, c.host);
    EXPECT_EQ(tp.mLocalAddr.mHost.mType, c.type);
    EXPECT_EQ(tp.mLocalAddr.mPort, c.port);
    EXPECT_EQ(tp.mClusterId, 4);
    EXPECT_EQ(tp.mProtocol, sipProtocol_udp);
    EXPECT_EQ(tp.mIsSigComp, uFalse);
  }
  SipTpInfo tp;
  SipAddress loc = addr(sipHostType_IPv4, "192.0.2.10", 5100);
  // This overload takes the local address as given, port 5100 included, together with the remote
  // address and the SigComp flag.
  ASSERT_EQ(torqUtilMakeTp(&tp, 2, &loc, &v4, sipProtocol_tcp, uTrue), uTrue);
  EXPECT_EQ(tp.mLocalAddr.mPort, 5100);
  EXPECT_STREQ(tp.mRemoteAddr.mHost.mValue, "198.51.100.7");
  EXPECT_EQ(tp.mRemoteAddr.mPort, 7000);
  EXPECT_EQ(tp.mIsSigComp, uTrue);
  EXPECT_EQ(tp.mProtocol, sipProtocol_tcp);

  SipTpInfo keep, same;  // both filled alike, holes included (a copy need not carry them)
  memset(&keep, 0x5A, sizeof(keep));
  memset(&same, 0x5A, sizeof(same));
  // A null address or null record makes each call return uFalse. The memcmp against the
  // identically filled copy shows that none of them wrote a byte.
  EXPECT_EQ(torqUtilMakeTp(&keep, 1, nullptr, sipProtocol_udp, BCSM_DIR_originate, uFalse), uFalse);
  EXPECT_EQ(torqUtilMakeTp(&keep, 1, nullptr, &v4, sipProtocol_udp, uFalse), uFalse);
  EXPECT_EQ(torqUtilMakeTp_Send_Orig(nullptr, 1, &v4, sipProtocol_udp, BCSM_DIR_originate, uFalse), uFalse);
  EXPECT_EQ(memcmp(&keep, &same, sizeof(keep)), 0);
}

struct Flow {
  // Expected outputs in call order; "k" marks a field the call must leave as preset.
  std::string src, srcPort, msrc, msrcPort, dst, dstPort;
};

TEST_F(TorqSipMedia, FlowAddressesPerMediaKind) {
  struct Case {
    const char* name;
    std::string hdr;
    BCM_UEValTypePrm prm;
    Boolean result;
    Flow out;
  } cases[] = {
      {"audio src and dst", "audio;src=\"10.0.0.1:4000\";dst=\"10.9.0.1:5000\",video;src=\"10.0.0.1:4002\"",
       BCM_maudio, uTrue, {"10.0.0.1", "4000", "k", "k", "10.9.0.1", "5000"}},
      {"video src only", "audio;src=\"10.0.0.1:4000\";dst=\"10.9.0.1:5000\",video;src=\"10.0.0.1:4002\"",
       BCM_mvideo, uTrue, {"10.0.0.1", "4002", "k", "k", "k", "k"}},
      {"no application entry", "audio;src=\"10.0.0.1:4000\"", BCM_mapplication, uFalse, {"k", "k", "k", "k", "k", "k"}},
      {"second audio entry wins", "audio;src=\"10.0.0.1:4000\",audio;src=\"10.0.0.2:4010\";msrc=\"10.0.0.3:1\"",
       BCM_maudio, uTrue, {"10.0.0.2", "4010", "10.0.0.3", "1", "k", "k"}},
      {"audio without parameters", "audio", BCM_maudio, uTrue, {"k", "k", "k", "k", "k", "k"}},
      {"bracketed IPv6 source", "audio;src=\"[2001:db8::1]:5004\"", BCM_maudio, uTrue,
       {"2001:db8::1", "5004", "k", "k", "k", "k"}},
      {"undecodable", "audios;src=\"10.0.0.1:2\"", BCM_maudio, uFalse, {"k", "k", "k", "k", "k", "k"}},
      {"no header", "", BCM_maudio, uFalse, {"k", "k", "k", "k", "k", "k"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq(c.hdr.empty() ? "" : "P-UE-Flow-Info: " + c.hdr + "\r\n"));
    // Every output starts as "k" so unwritten fields show. The entry whose media kind matches is
    // read, and a later matching entry overwrites an earlier one. Brackets are removed from an
    // IPv6 source, and a bare "audio" returns uTrue while writing nothing. A kind missing from the
    // header, or an entry the decoder rejects (audios), returns uFalse.
    char src[128] = "k", msrc[128] = "k", dst[128] = "k";
    CscfURI sp = "k", mp = "k", dp = "k";
    EXPECT_EQ(pcscfSipMsgGetLOUEIP(m.mId, src, msrc, dst, &sp, &mp, &dp, c.prm), c.result);
    EXPECT_EQ((Flow{src, sp, msrc, mp, dst, dp}.src), c.out.src);
    EXPECT_STREQ(sp, c.out.srcPort.c_str());
    EXPECT_STREQ(msrc, c.out.msrc.c_str());
    EXPECT_STREQ(mp, c.out.msrcPort.c_str());
    EXPECT_STREQ(dst, c.out.dst.c_str());
    EXPECT_STREQ(dp, c.out.dstPort.c_str());
  }
}

TEST_F(TorqSipMedia, FlowValueBoundedTo127) {
  // A host-name value is not bounded by the grammar.
  const std::string host = std::string(200, 'h') + ".example.com";
  BcmMsg m(bcmReq("P-UE-Flow-Info: audio;src=" + host + "\r\n"));
  char src[128] = "k", msrc[128] = "k", dst[128] = "k";
  CscfURI sp = "k", mp = "k", dp = "k";
  // An unquoted 212-character host fills src with its first 127 characters and the terminator,
  // within src's 128 bytes.
  EXPECT_EQ(pcscfSipMsgGetLOUEIP(m.mId, src, msrc, dst, &sp, &mp, &dp, BCM_maudio), uTrue);
  EXPECT_EQ(std::string(src), host.substr(0, 127));
}

// Pads "v=0" and its line end with 'a' to exactly n bytes.
std::string sdpOf(size_t n) {
  std::string s = "v=0\r\n";
  while (s.size() < n) s += 'a';
  return s.substr(0, n);
}

TEST_F(TorqSipMedia, SdpBodyBoundedByTheBuffer) {
  // With a 64-byte buffer, a 63-byte body is copied with its terminator, while a 64-byte one is
  // refused and logged. The Content-Type must be application/sdp or the mcptt-info type, matched
  // with letter case, and an empty SDP succeeds with length 0.
  constexpr xui32 kMax = 64;
  struct Case {
    const char* name;
    const char* type;
    std::string body;
    Boolean ok;
  } cases[] = {
      {"max - 1 accepted", "application/sdp", sdpOf(kMax - 1), uTrue},
      {"max refused", "application/sdp", sdpOf(kMax), uFalse},
      {"mcptt info", "application/vnd.3gpp.mcptt-info+xml", "<x/>", uTrue},
      {"other case refused", "Application/SDP", sdpOf(10), uFalse},
      {"text", "text/plain", "hello", uFalse},
      {"empty sdp", "application/sdp", "", uTrue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq(std::string("Content-Type: ") + c.type + "\r\n", c.body));
    char buf[kMax + 16];
    // buf is 16 bytes longer than the length passed, and a refusal must leave the byte at index
    // kMax as 'z'.
    memset(buf, 'z', sizeof(buf));
    xui32 real = 999;
    ApTestLog log(L_MIN | L_DEB3);
    EXPECT_EQ(pcscfSipMsgGetSdpBody(m.mId, buf, kMax, &real), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(buf), c.body);
      EXPECT_EQ(real, c.body.size());
    } else {
      EXPECT_EQ(buf[kMax], 'z');
    }
    if (std::string(c.name) == "max refused") {
      EXPECT_TRUE(log.mHas("pBuff size is TOO SMALL.(64) sdpBody Len.(64)")) << log.mText();
    }
    if (std::string(c.name) == "other case refused") {
      EXPECT_TRUE(log.mHas("SIP body is not SDP type(Application/SDP)")) << log.mText();
    }
  }
  BcmMsg none(bcmReq(""));
  char buf[8];
  // With no body each call returns uFalse, including those with a zero length or a null buffer.
  EXPECT_EQ(pcscfSipMsgGetSdpBody(none.mId, buf, sizeof(buf), nullptr), uFalse);
  EXPECT_EQ(pcscfSipMsgGetSdpBody(none.mId, buf, 0, nullptr), uFalse);
  EXPECT_EQ(pcscfSipMsgGetSdpBody(none.mId, nullptr, 8, nullptr), uFalse);
}

// Appends the closing delimiter after the given parts.
std::string multipart(const std::string& bnd, const std::string& parts) { return parts + "--" + bnd + "--\r\n"; }
// One part: delimiter line, Content-Type, empty line, body and CRLF.
std::string part(const std::string& bnd, const std::string& type, const std::string& body) {
  return "--" + bnd + "\r\nContent-Type: " + type + "\r\n\r\n" + body + "\r\n";
}

TEST_F(TorqSipMedia, SdpFromAMultipartBody) {
  const std::string sdp = "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nc=IN IP4 10.0.0.1\r\nm=audio 4000 RTP/AVP 0\r\n";
  const std::string bnd = "b-1.2";
  const std::string twoParts = multipart(bnd, part(bnd, "text/plain", "hello") + part(bnd, "application/sdp", sdp));
  // The SDP part is found second, after a text part, whether the boundary is quoted or not. Each
  // of these fails with its own log line: a body with no SDP part, a Content-Type without a
  // boundary, a boundary absent from the body, and a part longer than TORQ_MULTIPART_BUFF_LEN.
  struct Case {
    const char* name;
    std::string ctype;
    std::string body;
    Boolean ok;
    const char* line;
  } cases[] = {
      {"quoted boundary, sdp second", "multipart/mixed;boundary=\"" + bnd + "\"", twoParts, uTrue, nullptr},
      {"plain boundary", "multipart/mixed;boundary=" + bnd, twoParts, uTrue, nullptr},
      {"no sdp part", "multipart/mixed;boundary=" + bnd,
       multipart(bnd, part(bnd, "text/plain", "a") + part(bnd, "application/pidf+xml", "<p/>")), uFalse,
       "Multipart have no application/sdp content"},
      {"no boundary", "multipart/mixed", twoParts, uFalse, "Get boundary parameter fail."},
      {"wrong boundary", "multipart/mixed;boundary=zz", twoParts, uFalse, "mimeDecode fail.. boudary(zz)"},
      {"over the working copy", "multipart/mixed;boundary=" + bnd,
       multipart(bnd, part(bnd, "application/sdp", std::string(TORQ_MULTIPART_BUFF_LEN, 's'))), uFalse,
       "multipart body too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq("Content-Type: " + c.ctype + "\r\n", c.body));
    char buf[4096];
    xui32 real = 0;
    ApTestLog log(L_MIN);
    EXPECT_EQ(pcscfSipMsgGetSdpBody(m.mId, buf, sizeof(buf), &real), c.ok);
    if (c.ok) {
      // A part's body runs up to the line end before the next delimiter.
      EXPECT_EQ(std::string(buf, real), sdp + "\r\n");
      // strlen matching real shows that the copy is terminated right after the part.
      EXPECT_EQ(strlen(buf), real);
    }
    if (c.line != nullptr) {
      EXPECT_TRUE(log.mHas(c.line)) << log.mText();
    }
  }
  // The part is bounded by the caller's buffer too.
  BcmMsg m(bcmReq("Content-Type: multipart/mixed;boundary=" + bnd + "\r\n", twoParts));
  char small[16];
  // The SDP part is longer than 16 bytes, so the call returns uFalse.
  EXPECT_EQ(pcscfSipMsgGetSdpBody(m.mId, small, sizeof(small), nullptr), uFalse);
}

TEST(TorqSipMediaSys, NoSystemInformationMeansNoRtcp) {
  ApTestLog log(L_MIN);
  // The test process supplies no system information, so the RTCP query logs the NULL lookup and
  // answers uFalse.
  EXPECT_EQ(pcscfUtilIsSuppRTCP(), uFalse);
  EXPECT_TRUE(log.mHas("cscfDHGetSystemInfo(systemInfoType_suppRtcp) is NULL"));
}

}  // namespace
