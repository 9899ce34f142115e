// The agent interface's texts, and the message-log writers compared line by
// line: received packs (refused, short, whole), requests and responses of
// each library, and records too large for the buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OalLogWrite.h"
#include "OaUtil.h"
#include "OalText.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

// Unknown values print as "Unknown[n]" with square brackets and signed decimal n, up to INT_MAX,
// unlike the parentheses of the agent-manager texts.
TEST(OalText, KnownAndUnknownValues) {
  const struct {
    std::string mGot;
    const char* mWant;
  } cases[] = {
      {oalRtn2Str(oalRtn_AlreadyExist), "AlreadyExist"},
      {oalRtn2Str(static_cast<OalRtn>(7)), "Unknown[7]"},
      {oalLib2Str(oalLib_Msrmt), "Msrmt"},
      {oalLib2Str(oalLib_Test), "Test"},
      {oalLib2Str(static_cast<OalLib>(-1)), "Unknown[-1]"},
      {oalNotify2Str(oalNotify_StatusChanged), "StatusChanged"},
      {oalStatus2Str(oalStatus_OutOfService), "OutOfService"},
      {oalConfSrc2Str(oalConfSrcFlagCSSI), "FlagCSSI"},
      {oalTraceChoice2Str(OalTraceReqChoice_Unreg), "Unreg"},
      {oalTraceChoice2Str(static_cast<OalTraceReqChoice>(2147483647)), "Unknown[2147483647]"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mGot, c.mWant);
}

class OalLogWrite : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory and an OaLog writing T_OAL.log there, so records
  // are read back from a file that no other test touches.
  void SetUp() override {
    char dir[] = "/tmp/oallogXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mLog.reset(new OaLog);
    ASSERT_EQ(mLog->mSetLogFileName(0, (mDir + "/T_OAL.log").c_str()), uTrue);
    ASSERT_EQ(mLog->mOpenLogFile(0, uTrue), uTrue);
  }
  void TearDown() override {
    // The log is released before the directory is removed, so its file is closed first.
    mLog.reset();
    oamtest::removeTree(mDir);
  }
  // The lines of the last record, without its time stamp.
  std::vector<std::string> lastRecord() {
    std::string all = oamtest::readFile(mDir + "/T_OAL.log");
    // Records start with "\nMMDD hh:mm:ss.uuuuuu ": find the last such start.
    size_t start = std::string::npos;
    for (size_t p = all.find('\n'); p != std::string::npos; p = all.find('\n', p + 1))
      if (all.size() > p + 22 && all[p + 5] == ' ' && all[p + 8] == ':' && all[p + 14] == '.' && all[p + 21] == ' ') start = p;
    std::vector<std::string> lines;
    // A file with no stamped record gives an empty list.
    if (start == std::string::npos) return lines;
    std::istringstream in(all.substr(start + 22));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  size_t records() {
    std::string all = oamtest::readFile(mDir + "/T_OAL.log");
    size_t n = 0;
    // Only incoming records count: they put "IN>" on a line of its own, while responses open with
    // "OUT>".
    for (size_t p = all.find("IN>\n"); p != std::string::npos; p = all.find("IN>\n", p + 1)) ++n;
    return n;
  }
  std::string mDir;
  std::unique_ptr<OaLog> mLog;
};

// A pack of messages with the given body sizes (bodies of 0xAB bytes).
std::vector<uint8_t> pack(const std::vector<xui32>& bodies, xui32 fsn = 9) {
  // Each message goes from the trace manager's module to the trace agent's module, and its body is
  // made of 0xAB bytes.
  std::vector<uint8_t> b(OA_MSG_PACK_HEAD_LEN, 0);
  for (xui32 size : bodies) {
    OaMsgHeader h{};
    h.mType = oaMsgTypeRequest;
    h.mSrcId.mMod = oaModIdAmTrc;
    h.mDstId.mMod = oaModIdAlTrc;
    h.mBodySize = size;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
    b.insert(b.end(), p, p + sizeof(h));
    b.insert(b.end(), size, 0xAB);
  }
  // The head holds the message count, the bytes after the 16-byte pack head, and the sequence id
  // as fsn with bsn 0.
  OaMsgPackHeader ph{static_cast<xui32>(bodies.size()), static_cast<xui32>(b.size() - OA_MSG_PACK_HEAD_LEN), {fsn, 0}};
  memcpy(b.data(), &ph, sizeof(ph));
  return b;
}

TEST_F(OalLogWrite, RefusedPacksLeaveNoRecord) {
  LogCapture log;
  std::vector<uint8_t> ten(10, 0);
  // 10 bytes are fewer than a pack head, so nothing is read.
  EXPECT_EQ(oalRecvMsgLogWrite(ten.data(), 10, mLog.get()), oalRtn_Fail);
  EXPECT_TRUE(log.has("invlaid parameter(buffLen:10)"));
  std::vector<uint8_t> p = pack({4});
  // mMsgNum is the head's first field. Its value 1 sits in the first byte on a little-endian host,
  // so clearing that byte makes the count 0.
  p[0] = 0;  // mMsgNum 0
  EXPECT_EQ(oalRecvMsgLogWrite(p.data(), static_cast<xui32>(p.size()), mLog.get()), oalRtn_Fail);
  EXPECT_TRUE(log.has("invalid msg count(0)"));
  p = pack({4});
  // pack({4}) is 16 + 24 + 4 = 44 bytes and announces 28 after its head. Handing over 43 bytes
  // leaves 27.
  EXPECT_EQ(oalRecvMsgLogWrite(p.data(), static_cast<xui32>(p.size() - 1), mLog.get()), oalRtn_Fail);
  EXPECT_TRUE(log.has("invalid msg size(pack:28!=recv:27)"));
  // None of the three refused packs writes a record.
  EXPECT_EQ(records(), 0u);
  // A null buffer is reported as NullPointer, apart from the Fail of the checks above.
  EXPECT_EQ(oalRecvMsgLogWrite(nullptr, 20, mLog.get()), oalRtn_NullPointer);
  EXPECT_TRUE(log.has("Invalid NULL input"));
}

TEST_F(OalLogWrite, ReceivedPackIsWrittenMessageByMessage) {
  // Three announced, two present (the second of odd length, so the third
  // head would sit unaligned).
  std::vector<uint8_t> p = pack({4, 3}, 77);
  // Only mMsgNum is raised to 3; mMsgSize still counts the two messages present, 28 + 27 = 55.
  OaMsgPackHeader ph;
  memcpy(&ph, p.data(), sizeof(ph));
  ph.mMsgNum = 3;
  memcpy(p.data(), &ph, sizeof(ph));
  LogCapture log;
  // The missing third message is logged as a 0-byte shortfall, yet the call succeeds and records
  // the two messages present.
  ASSERT_EQ(oalRecvMsgLogWrite(p.data(), static_cast<xui32>(p.size()), mLog.get()), oalRtn_Success);
  EXPECT_TRUE(log.has("not enougnt msg-len(bufflen:0<msgheader:24)"));
  std::vector<std::string> l = lastRecord();
  // The record is four pack lines, then six per message: type, source, destination, body size,
  // dump heading and hex.
  ASSERT_EQ(l.size(), 4u + 2u * 6u);
  EXPECT_EQ(l[0], "IN>");
  EXPECT_EQ(l[1], "pack.mMsgNum:3");
  EXPECT_EQ(l[2], "pack.mMsgSize:55");
  EXPECT_EQ(l[3], "pack.mSeqId:fsn(77), bsn(0)");
  EXPECT_EQ(l[4], std::string("msg.mType:") + oaUtilMsgType2Str(oaMsgTypeRequest));
  EXPECT_EQ(l[5].rfind("msg.mSrcId(blk:", 0), 0u);
  EXPECT_NE(l[5].find(std::string("mod:") + oaUtilModId2Str(oaModIdAmTrc) + ")"), std::string::npos);
  EXPECT_EQ(l[7], "msg.mBodySize:4");
  EXPECT_EQ(l[8], "msg.mBody(Dump):Hex Len (4)");
  // Body bytes print as lowercase hex with no separators.
  EXPECT_EQ(l[9], "abababab");
  EXPECT_EQ(l[13], "msg.mBodySize:3");
  EXPECT_EQ(l[15], "ababab");
}

TEST_F(OalLogWrite, RequestsOfMeasurementAndConfigurationInFull) {
  LogCapture log;
  std::unique_ptr<OalReq> r(new OalReq);
  memset(r.get(), 0, sizeof(OalReq));
  r->mId = 4;
  r->u.mMsrmtReqInfo.mKeyList.mNum = 3;
  r->u.mMsrmtReqInfo.mKeyList.mKey[0] = 5;
  r->u.mMsrmtReqInfo.mKeyList.mKey[1] = 9;
  r->u.mMsrmtReqInfo.mKeyList.mKey[2] = 12;
  // 15 bytes copy the 14 digits together with their NUL.
  memcpy(r->u.mMsrmtReqInfo.mStime, "20261212120000", 15);
  ASSERT_EQ(oalReqLogWrite(oalLib_Msrmt, r.get(), mLog.get()), oalRtn_Success);
  // Keys print one per line, in order, after their count and before the start time.
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"IN>", "- request Id:4", "- key num:3", "- key data[5]",
                                                    "- key data[9]", "- key data[12]", "- stime:20261212120000"}));
  memset(r.get(), 0, sizeof(OalReq));
  r->u.mConfReqInfo.mCmdNum = 12;
  r->u.mConfReqInfo.mSrcFlag = oalConfSrcFlagGUI;
  r->u.mConfReqInfo.mParaList.mNum = 1;
  strcpy(r->u.mConfReqInfo.mParaList.mPara[0].mName, "MAXREG");
  memset(r->u.mConfReqInfo.mParaList.mPara[0].mVal, 'v', 512);  // no NUL inside the field
  ASSERT_EQ(oalReqLogWrite(oalLib_Conf, r.get(), mLog.get()), oalRtn_Success);
  // The value appears as exactly the field's 512 bytes, so the writer bounds it by the field size,
  // not by a NUL.
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"IN>", "- request Id:0", "- cmd num:12", "- src flag:FlagGUI",
                                                    "- para num:1", "- para name :[MAXREG]",
                                                    "- para value:[" + std::string(512, 'v') + "]"}));
  // The test library has no request layout: only the opening lines are written, and the call still
  // succeeds.
  ASSERT_EQ(oalReqLogWrite(oalLib_Test, r.get(), mLog.get()), oalRtn_Success);
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"IN>", "- request Id:0"}));
  EXPECT_TRUE(log.has("no log libType(Test)"));
  // A count beyond the array is clamped.
  r->u.mMsrmtReqInfo.mKeyList.mNum = 1000;
  // r still holds the configuration data in the union, and only mNum is set. The 1000 is cut to
  // the 20 key slots, so the record has 2 opening lines, the count, 20 keys and the start time: 24
  // in all.
  ASSERT_EQ(oalReqLogWrite(oalLib_Msrmt, r.get(), mLog.get()), oalRtn_Success);
  EXPECT_EQ(lastRecord().size(), 2u + 1u + 20u + 1u);
}

TEST_F(OalLogWrite, ResponsesByLibrary) {
  LogCapture log;
  std::unique_ptr<OalRes> r(new OalRes);
  memset(r.get(), 0, sizeof(OalRes));
  r->mId = 2;
  r->mIsLast = uTrue;
  // Trace with an unknown choice keeps the lines so far.
  r->u.mTraceResInfo.mTraceChoice = static_cast<OalTraceResChoice>(3);
  // An unknown trace choice keeps the four lines already written, and the call still returns
  // success.
  ASSERT_EQ(oalResLogWrite(oalLib_Trace, r.get(), mLog.get()), oalRtn_Success);
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"OUT>", "- response Id:2", "- isLast:1", "- trace choice:3"}));
  EXPECT_TRUE(log.has("invalid mTraceChoice(3)"));
  // Trace registration answer: error fields whatever the result.
  char err[] = "no room";
  r->u.mTraceResInfo.mTraceChoice = OalTraceResChoice_Reg;
  // errorInfoLen 7 is the length of "no room", so the whole text prints.
  r->u.mTraceResInfo.u.mRes = {17, uTrue, 5, 7, err};
  ASSERT_EQ(oalResLogWrite(oalLib_Trace, r.get(), mLog.get()), oalRtn_Success);
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"OUT>", "- response Id:2", "- isLast:1", "- trace choice:0",
                                                    "- jobId:17", "- result:1", "- errorCode:5", "- errorInfoLen:7",
                                                    "- errorInfo:no room"}));
  // A test response: the first lines only.
  ASSERT_EQ(oalResLogWrite(oalLib_Test, r.get(), mLog.get()), oalRtn_Success);
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"OUT>", "- response Id:2", "- isLast:1"}));
  EXPECT_TRUE(log.has("no log libType(Test)"));
  // Measurement values by their lengths.
  memset(r.get(), 0, sizeof(OalRes));
  char v[] = "12345";
  r->u.mMsrmtResInfo.mNum = 2;
  // Each value prints only up to its length: length 3 of "12345" gives "123", and length 0 with a
  // null pointer gives empty brackets.
  r->u.mMsrmtResInfo.mData[0] = {3, v};
  r->u.mMsrmtResInfo.mData[1] = {0, nullptr};
  ASSERT_EQ(oalResLogWrite(oalLib_Msrmt, r.get(), mLog.get()), oalRtn_Success);
  EXPECT_EQ(lastRecord(), (std::vector<std::string>{"OUT>", "- response Id:0", "- isLast:0", "- data num:2",
                                                    "- data[123]", "- data[]"}));
  // An event: no id lines.
  memset(r.get(), 0, sizeof(OalRes));
  char info[] = "disk";
  r->u.mEventResInfo.mEventId = 1001;
  r->u.mEventResInfo.mThresholdVal = 90;
  r->u.mEventResInfo.mIsAlarmOn = uTrue;
  r->u.mEventResInfo.mInfoLen = 4;
  r->u.mEventResInfo.mInfo = info;
  r->u.mEventResInfo.mVClusterId = 2;
  ASSERT_EQ(oalResLogWrite(oalLib_Event, r.get(), mLog.get()), oalRtn_Success);
  std::vector<std::string> l = lastRecord();
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[0], "OUT>");
  EXPECT_EQ(l[1], "- event id:  1001");
  EXPECT_EQ(l[2], "- threshold: 90");
  EXPECT_EQ(l[5], "- info:[disk]");
  EXPECT_EQ(l[7], "- proc key:[]");
  EXPECT_EQ(l[8].rfind("- occurTime: 0 (", 0), 0u);
  EXPECT_EQ(l[9], "- vCluster id: 2");
}

TEST_F(OalLogWrite, ARecordTooLargeForTheBufferIsCutWithItsMarker) {
  // Ninety-six parameters of 511-character values: about 53 KB of values,
  // plus a big error text through the error lines of the configuration.
  std::unique_ptr<OalRes> r(new OalRes);
  memset(r.get(), 0, sizeof(OalRes));
  std::string bigErr(30000, 'e');
  // 96 x 511 = 49056 bytes of values plus 30000 of error text go far past the 65535-byte record
  // cap.
  r->u.mConfResInfo.mResult = uFalse;
  r->u.mConfResInfo.mErrorInfoLen = static_cast<xui32>(bigErr.size());
  r->u.mConfResInfo.mErrorInfo = &bigErr[0];
  r->u.mConfResInfo.mParaList.mNum = 96;
  // Every slot of the array is filled, not only the first mNum.
  for (auto& p : r->u.mConfResInfo.mParaList.mPara) {
    strcpy(p.mName, "N");
    memset(p.mVal, 'x', 511);
  }
  ASSERT_EQ(oalResLogWrite(oalLib_Conf, r.get(), mLog.get()), oalRtn_Success);
  std::vector<std::string> l = lastRecord();
  ASSERT_FALSE(l.empty());
  // A record that hits the cap ends with this marker line.
  EXPECT_EQ(l.back(), "(record cut at 65535 bytes)");
  size_t total = 0;
  // Each line counts with its newline; the time stamp before the first line lies outside this sum.
  for (const auto& s : l) total += s.size() + 1;
  EXPECT_LE(total, static_cast<size_t>(OAL_LOG_RECORD_MAX));
}

}  // namespace
