// P-UE-Flow-Info through real messages (the header registered as the
// application does, without options) and the split of address texts,
// including texts longer than the work text and texts on read-only pages.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmTestMsg.h"

namespace {

// Registers P-UE-Flow-Info once for the whole suite, before any test in it runs, so that the
// messages built below carry a header the reader knows. A failure here stops the suite's setup.
class BcmSipHdrUeFlow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(sipMsgRegHeader("P-UE-Flow-Info"), sipRtn_OK); }
};

// Text at the very end of a read-only mapping whose next page is
// inaccessible: a write into it or a read past it faults.
class RoText {
 public:
  explicit RoText(const std::string& s) {
    long page = sysconf(_SC_PAGESIZE);
    size_t need = s.size() + 1;
    size_t dataPages = (need + page - 1) / page;
    mLen = (dataPages + 1) * page;
    // The mapping starts writable because the memcpy below has to fill it. It is made read-only
    // only after the copy.
    mMap = static_cast<char*>(
        mmap(nullptr, mLen, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(mMap, MAP_FAILED);
    char* guard = mMap + dataPages * page;
    mText = guard - need;
    memcpy(mText, s.c_str(), need);
    // From here on, any write into the input faults, including a temporary terminator placed
    // inside it.
    EXPECT_EQ(mprotect(mMap, dataPages * page, PROT_READ), 0);
    // The guard page makes any read past the terminator fault.
    EXPECT_EQ(mprotect(guard, page, PROT_NONE), 0);
  }
  // Unmaps the whole length, including the guard page.
  ~RoText() { munmap(mMap, mLen); }
  RoText(const RoText&) = delete;
  RoText& operator=(const RoText&) = delete;
  const char* mPtr() const { return mText; }

 private:
  char* mMap = nullptr;
  char* mText = nullptr;
  size_t mLen = 0;
};

struct SplitCase {
  std::string mAddr;
  Boolean mResult;
  std::string mIp;    // "keep" = untouched
  std::string mPort;  // "keep" = untouched
};

// Each case runs on a read-only copy, so the split may write only into ip and port and may read no
// further than the terminator. Both outputs start as "keep", so an output the call leaves alone
// stays visible.
TEST_F(BcmSipHdrUeFlow, SplitOfAddressTexts) {
  const std::string long300(300, '1');
  // Worked long cases: 200 'a', ':' and 200 'p' is 401 characters. Only the first 255 are looked
  // at, which leaves 255 - 201 = 54 'p' for the port, and the ip is cut to 127. "[" with 253 'h'
  // and "]" is exactly 255 characters, so the bracket is seen. With 254 'h' the bracket falls at
  // character 256, outside the window, and the split fails.
  const SplitCase cases[] = {
      {"192.0.2.1:49152", uTrue, "192.0.2.1", "49152"},
      {"10.0.0.1:5060:extra", uTrue, "10.0.0.1", "5060"},
      {"10.0.0.1", uTrue, "10.0.0.1", "keep"},
      {"::10.0.0.1::5060:", uTrue, "10.0.0.1", "5060"},
      {"2001:db8::1", uTrue, "2001", "db8"},
      {"", uTrue, "keep", "keep"},
      {":::", uTrue, "keep", "keep"},
      {"[2001:db8::1]:49152", uTrue, "2001:db8::1", "49152"},
      {"[2001:db8::1]", uTrue, "2001:db8::1", ""},
      {"[::1]x7", uTrue, "::1", "7"},
      {"[2001:db8::1", uFalse, "keep", "keep"},
      // Longer texts: at most 255 characters are looked at and each output
      // takes at most 127.
      {long300, uTrue, std::string(127, '1'), "keep"},
      {std::string(200, 'a') + ":" + std::string(200, 'p'), uTrue, std::string(127, 'a'),
       std::string(54, 'p')},
      {"[" + std::string(253, 'h') + "]", uTrue, std::string(127, 'h'), ""},
      {"[" + std::string(254, 'h') + "]", uFalse, "keep", "keep"},
      {"[" + std::string(100, 'h') + "]:" + std::string(200, '9'), uTrue, std::string(100, 'h'),
       std::string(127, '9')},
  };
  for (const SplitCase& c : cases) {
    // Only the first 40 characters go into the trace, which keeps the failure messages of the long
    // cases short.
    SCOPED_TRACE(c.mAddr.substr(0, 40));
    RoText ro(c.mAddr);
    CscfURI ip, port;
    snprintf(ip, sizeof(ip), "keep");
    snprintf(port, sizeof(port), "keep");
    EXPECT_EQ(getAddrIP_PORT(ro.mPtr(), ip, port), c.mResult);
    EXPECT_EQ(std::string(ip), c.mIp);
    EXPECT_EQ(std::string(port), c.mPort);
    // The input must read back unchanged after the call.
    EXPECT_EQ(std::string(ro.mPtr()), c.mAddr);
  }
  // Captures the L_MIN log so the failure line of an unclosed bracket can be checked.
  ApTestLog log(L_MIN);
  CscfURI ip, port;
  EXPECT_EQ(getAddrIP_PORT("[1::2", ip, port), uFalse);
  EXPECT_TRUE(log.mHas("<getAddrIP_PORT> : Parsing Fail([1::2)"));
  // A null input and a null ip output are each refused with uFalse.
  EXPECT_EQ(getAddrIP_PORT(nullptr, ip, port), uFalse);
  EXPECT_EQ(getAddrIP_PORT("a", nullptr, port), uFalse);
}

struct FlowCase {
  std::string mValue;  // "" for no header
  Boolean mResult;
  const char* mAIp;
  const char* mAPort;
  const char* mVIp;
  const char* mVPort;
};

// The table shows how the reader chooses: a later src in one entry replaces an earlier one, and a
// later audio entry replaces an earlier one. sig and application entries are skipped. Names match
// regardless of case. An unquoted bracketed src is split at its colons. An unquoted IPv4 src with
// a port, an unknown parameter, or a misspelt media name fails the whole call.
TEST_F(BcmSipHdrUeFlow, AudioAndVideoAddresses) {
  const FlowCase cases[] = {
      {"audio;src=\"192.0.2.1:49152\"", uTrue, "192.0.2.1", "49152", "keep", "keep"},
      {"audio;src=\"[2001:db8::1]:49152\"", uTrue, "2001:db8::1", "49152", "keep", "keep"},
      {"audio;src=\"[2001:db8::1]\"", uTrue, "2001:db8::1", "", "keep", "keep"},
      {"audio;src=\"[2001:db8::1\"", uTrue, "keep", "keep", "keep", "keep"},
      {"audio;dst=\"10.0.0.9:1\";src=\"10.0.0.1:2\";msrc=\"10.0.0.3:4\"", uTrue, "10.0.0.1", "2",
       "keep", "keep"},
      {"audio;src=\"10.0.0.1:2\";src=\"10.0.0.2:3\"", uTrue, "10.0.0.2", "3", "keep", "keep"},
      {"audio;src=\"10.0.0.1:2\",audio;src=\"10.0.0.5:6\"", uTrue, "10.0.0.5", "6", "keep", "keep"},
      {"video;src=\"10.0.0.7:8\", audio;src=\"10.0.0.1:2\"", uTrue, "10.0.0.1", "2", "10.0.0.7",
       "8"},
      {"sig;src=\"10.0.0.1:2\",application;src=\"10.0.0.3:4\"", uTrue, "keep", "keep", "keep",
       "keep"},
      {"AUDIO;SRC=\"10.0.0.1:2\",Video;src=h.example", uTrue, "10.0.0.1", "2", "h.example", "keep"},
      {"audio", uTrue, "keep", "keep", "keep", "keep"},
      {"audio;src=[2001:db8::1]", uTrue, "2001", "db8", "keep", "keep"},
      {"audios;src=\"10.0.0.1:2\"", uFalse, "keep", "keep", "keep", "keep"},
      {"audio;src=10.0.0.1:2", uFalse, "keep", "keep", "keep", "keep"},
      {"audio;foo=1", uFalse, "keep", "keep", "keep", "keep"},
      {"", uFalse, "keep", "keep", "keep", "keep"},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.mValue);
    // An empty value builds the 180 response with no P-UE-Flow-Info line at all.
    BcmMsg m(bcmRsp(c.mValue.empty() ? "" : "P-UE-Flow-Info: " + c.mValue + "\r\n", "",
                    "SIP/2.0 180 Ringing"));
    CscfURI aIp, vIp, sIp, aPort, vPort, sPort;
    // All six outputs start as "keep", so the table can tell written fields from untouched ones.
    for (char* f : {aIp, vIp, sIp, aPort, vPort, sPort}) snprintf(f, sizeof(CscfURI), "keep");
    EXPECT_EQ(bcmSipMsgGetLOUEIP(m.mId, aIp, vIp, sIp, &aPort, &vPort, &sPort, 1), c.mResult);
    EXPECT_STREQ(aIp, c.mAIp);
    EXPECT_STREQ(aPort, c.mAPort);
    EXPECT_STREQ(vIp, c.mVIp);
    EXPECT_STREQ(vPort, c.mVPort);
    // The third pair is never filled.
    EXPECT_STREQ(sIp, "keep");
    EXPECT_STREQ(sPort, "keep");
  }
}

TEST_F(BcmSipHdrUeFlow, LogLinesOfTheReading) {
  BcmMsg m(bcmReq("P-UE-Flow-Info: sig;src=a,audio;src=\"[1::2\",video;src=\"v:1\"\r\n"));
  ApTestLog log(L_MIN | L_DEB0);
  // The outputs start empty here, because only the log lines are checked.
  CscfURI aIp = "", vIp = "", sIp = "", aPort = "", vPort = "", sPort = "";
  EXPECT_EQ(bcmSipMsgGetLOUEIP(m.mId, aIp, vIp, sIp, &aPort, &vPort, &sPort, 1), uTrue);
  EXPECT_TRUE(log.mHas("sig ==="));
  EXPECT_TRUE(log.mHas("audio ==="));
  EXPECT_TRUE(log.mHas("<getAddrIP_PORT> : Parsing Fail([1::2)"));
  // The video src "v:1" is split into ip "v" and port "1". The unclosed audio bracket only logs a
  // failure and does not fail the call.
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetLOUEIP> : mVideo Buf(IP : v) (PORT : 1)"));
  BcmMsg none(bcmReq(""));
  EXPECT_EQ(bcmSipMsgGetLOUEIP(none.mId, aIp, vIp, sIp, &aPort, &vPort, &sPort, 1), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetLOUEIP> : LO UE Flow Header no Found"));
  BcmMsg bad(bcmReq("P-UE-Flow-Info: audios\r\n"));
  EXPECT_EQ(bcmSipMsgGetLOUEIP(bad.mId, aIp, vIp, sIp, &aPort, &vPort, &sPort, 1), uFalse);
  // The decode-failure line carries the error code and how many characters were consumed, here 5
  // for "audios".
  EXPECT_TRUE(
      log.mHas("<bcmSipMsgGetLOUEIP> : P-UE-Flow-Info(audios) decode fail. err(36:) "
               "usedLen(5)"));
  // A null audio ip output is refused with uFalse.
  EXPECT_EQ(bcmSipMsgGetLOUEIP(m.mId, nullptr, vIp, sIp, &aPort, &vPort, &sPort, 1), uFalse);
}

}  // namespace
