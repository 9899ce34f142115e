// The result encoders against hand-written item sequences: field order,
// optional texts, the cleared error of a successful configuration result,
// the resource result in the measurement layout, the trace image without
// addresses or stale bytes, and the refusals (room, counts, kinds).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AlMsgCodec.h"
#include "CodecBytes.h"
#include "OamTestUtil.h"

using codectest::Bytes;
using oamtest::LogCapture;

namespace {

// Encodes into an exact-size buffer of `room` bytes; the written bytes.
template <class Rec>
std::vector<uint8_t> encode(Rec* rec, xui32 room, OaRtn want = oaRtnSuccess) {
  std::vector<uint8_t> buf(room, 0xEE);
  xui32 len = room;
  OaRtn r = alMsgEncode(rec, buf.data(), &len);
  EXPECT_EQ(r, want) << oaRtnSuccess;
  if (r != oaRtnSuccess) {
    EXPECT_EQ(len, room);  // unchanged on failure
    return {};
  }
  buf.resize(len);
  return buf;
}

// With mResult uTrue the encoder writes error code 0 and error length 0 and no error text,
// whatever the record holds, and it also clears those fields in the record itself.
TEST(AlMsgEncode, ConfigurationResultSuccessClearsTheError) {
  // The record is heap-allocated and zeroed field by field, so every name and value not set below
  // is an empty text.
  OalConfResInfo* r = new OalConfResInfo;
  memset(r, 0, sizeof(*r));
  char err[] = "boom";
  r->mResult = uTrue;
  r->mErrorCode = 7;
  r->mErrorInfoLen = 4;
  r->mErrorInfo = err;
  r->mParaType = oalParaType_ParaList;
  r->mParaList.mNum = 2;
  strcpy(r->mParaList.mPara[0].mName, "MAX_CALLS");
  strcpy(r->mParaList.mPara[0].mVal, "100");
  strcpy(r->mParaList.mPara[1].mVal, "v");  // empty name: L = 1
  Bytes want;
  // The words in order are result 1, code 0, error length 0, parameter type, count 2, and then the
  // name and value of each parameter; with length 0 no error text item follows.
  want.num(1).num(0).num(0).num(0).num(2).text("MAX_CALLS").text("100").text("").text("v");
  EXPECT_EQ(encode(r, 4096), want.get());
  // Success writes back into the record: the code, the length and the pointer are all cleared
  // after encoding.
  EXPECT_EQ(r->mErrorCode, 0u);
  EXPECT_EQ(r->mErrorInfoLen, 0u);
  EXPECT_EQ(r->mErrorInfo, nullptr);
  delete r;
}

// A failed result keeps its error, and the big-parameter form sends the name and value directly
// after the type word, with no count.
TEST(AlMsgEncode, ConfigurationResultFailureAndBigParameter) {
  OalConfResInfo* r = new OalConfResInfo;
  memset(r, 0, sizeof(*r));
  char err[] = "badXXX";  // only mErrorInfoLen characters are taken
  r->mResult = uFalse;
  r->mErrorCode = 7;
  r->mErrorInfoLen = 3;
  r->mErrorInfo = err;
  r->mParaType = oalParaType_BigPara;
  strcpy(r->mParaList.mBigPara.mName, "BIG");
  memset(r->mParaList.mBigPara.mVal, 'z', 8191);
  Bytes want;
  // The error text takes mErrorInfoLen characters plus a NUL (item length 4), and the value item
  // is 4 + 8192 bytes. The whole sequence is 8 x 5 + 8 + 8196 = 8244 bytes, inside the 9000 of
  // room.
  want.num(0).num(7).num(3).text("bad").num(1).text("BIG").text(std::string(8191, 'z'));
  EXPECT_EQ(encode(r, 9000), want.get());
  // Failure leaves the record's error code as it was given.
  EXPECT_EQ(r->mErrorCode, 7u);
  // A value that fills its whole field without a NUL is sent cut to the
  // field's text width.
  memset(r->mParaList.mBigPara.mVal, 'y', sizeof(r->mParaList.mBigPara.mVal));
  // The value field now has no NUL anywhere, yet the item still ends with one after 8191
  // characters, as the expected bytes show.
  std::vector<uint8_t> got = encode(r, 9000);
  Bytes cut;
  cut.num(0).num(7).num(3).text("bad").num(1).text("BIG").text(std::string(8191, 'y'));
  EXPECT_EQ(got, cut.get());
  delete r;
}

TEST(AlMsgEncode, ConfigurationResultRefusals) {
  LogCapture log;
  OalConfResInfo* r = new OalConfResInfo;
  memset(r, 0, sizeof(*r));
  r->mResult = uTrue;
  r->mParaType = static_cast<OalParaType>(5);
  // An unknown parameter type is refused with oaRtnFail, not oaRtnInvalidParm.
  encode(r, 256, oaRtnFail);
  EXPECT_TRUE(log.has("paraType(5) is invalid"));
  r->mParaType = oalParaType_ParaList;
  r->mParaList.mNum = 97;
  // A count of 97 is refused with oaRtnInvalidParm here, while the decoder answers the same count
  // with oaRtnFail.
  encode(r, 65536, oaRtnInvalidParm);
  EXPECT_TRUE(log.has("mParaList.mNum(97) too big(<96)"));
  // 96 is the largest count accepted; the memset left every name and value empty, so each text
  // item is 4 + 1 bytes.
  r->mParaList.mNum = 96;
  // 96 parameters of empty texts: 5 words + 96 x 2 one-byte texts.
  EXPECT_EQ(encode(r, 65536).size(), 5u * 8 + 96u * 2 * 5);
  // Room for everything but the last byte.
  encode(r, 5 * 8 + 96 * 2 * 5 - 1, oaRtnNotEnoughtMemory);
  // The overflow is logged as the end the last item would reach against the room. The cursor at
  // 995 plus the last 5-byte text gives 1000 > 999.
  EXPECT_TRUE(log.has("buffer size overflow(1000>999)"));
  EXPECT_TRUE(log.has("encode fail(oaRtnNotEnoughtMemory)"));
  delete r;
}

TEST(AlMsgEncode, MeasurementAndResourceResults) {
  OalMsrmtResInfo m;
  memset(&m, 0, sizeof(m));
  char e[] = "no table";
  char v[] = "12345";
  m.mResult = uFalse;
  m.mErrorCode = 3;
  m.mErrorInfoLen = 8;
  m.mErrorInfo = e;
  m.mNum = 2;
  m.mData[0].mLen = 0;
  m.mData[1].mLen = 5;
  m.mData[1].mData = v;
  Bytes want;
  // The error text "no table" goes out as a 9-byte item. Each data entry is its length word,
  // followed by a text only when the length is not 0, so the first entry is num(0) alone.
  want.num(0).num(3).num(8).text("no table").num(2).num(0).num(5).text("12345");
  EXPECT_EQ(encode(&m, 512), want.get());
  EXPECT_EQ(m.mErrorCode, 3u);  // nothing cleared

  OalRscmtResInfo r;
  memset(&r, 0, sizeof(r));
  r.mNum = 1;
  r.mData[0].mLen = 5;
  r.mData[0].mData = v;
  Bytes rwant;
  // From an all-zero record, the resource result comes out in the measurement layout with result
  // word 1, code 0 and error length 0 before its count.
  rwant.num(1).num(0).num(0).num(1).num(5).text("12345");
  EXPECT_EQ(encode(&r, 512), rwant.get());

  LogCapture log;
  m.mNum = 21;
  encode(&m, 4096, oaRtnInvalidParm);
  r.mNum = 21;
  encode(&r, 4096, oaRtnInvalidParm);
  // Both encoders refuse 21 entries with the same message, so the capture holds it twice.
  EXPECT_EQ(log.count("mNum(21) too big(<20)"), 2);
}

TEST(AlMsgEncode, TestResultAndEvent) {
  OalTestResInfo t;
  t.mTestChoice = OalTestChoice_Entity;
  t.u.mEntity.mIsAnswered = uTrue;
  t.u.mEntity.mFailReason = OalCallFailReason_No_Answer;
  Bytes tw;
  // The test result is one item of 12 bytes holding the choice, the answered flag and the fail
  // reason as raw words.
  tw.word(12).word(2).word(1).word(609);
  EXPECT_EQ(encode(&t, 16), tw.get());
  // 16 bytes is exactly the item length word plus its 12 bytes, so one byte less is refused.
  encode(&t, 15, oaRtnNotEnoughtMemory);

  OalEventResInfo ev;
  memset(&ev, 0, sizeof(ev));
  char info[] = "cpu high";
  char key[] = "TORQ0";
  ev.mEventId = 4001;
  ev.mThresholdVal = -5;
  ev.mIsAlarmOn = uTrue;
  ev.mInfoLen = 8;
  ev.mInfo = info;
  ev.mProcKeyLen = 0;
  ev.mProcKey = key;  // not sent: its length is 0
  ev.mOccurTime = 0x0000000165F0A1B2ull;
  ev.mVClusterId = 2;
  Bytes ew;
  // The threshold -5 goes out as its 32-bit two's complement, and the zero-length process key is
  // only num(0) with no text. The time is an 8-byte item with its low word first.
  ew.num(4001).num(0xFFFFFFFB).num(1).num(8).text("cpu high").num(0).num64(0x0000000165F0A1B2ull).num(2);
  EXPECT_EQ(encode(&ev, 256), ew.get());
}

TEST(AlMsgEncode, TraceImagesCarryNoAddressesOrStaleBytes) {
  OalTraceResInfo* r = new OalTraceResInfo;
  // Filling with 0xAB makes any byte the encoder copies from the record, instead of writing
  // itself, show up in the image comparison.
  memset(r, 0xAB, sizeof(*r));
  char err[] = "job busy";
  r->mTraceChoice = OalTraceResChoice_Unreg;
  r->u.mRes.mJobId = 3000005;
  r->u.mRes.mResult = uFalse;
  r->u.mRes.mErrorCode = 9;
  r->u.mRes.mErrorInfoLen = 8;
  r->u.mRes.mErrorInfo = err;
  std::vector<uint8_t> img(880, 0);
  xui32 w[] = {1, 0, 3000005, 0, 9, 8};  // choice, padding, job, result, code, length
  memcpy(img.data(), w, sizeof(w));
  Bytes want;
  // The trace image is always an 880-byte item, and the error text follows it as a separate text
  // item rather than as a pointer inside the image.
  want.item(img.data(), 880).text("job busy");
  EXPECT_EQ(encode(r, 1024), want.get());

  memset(r, 0xCD, sizeof(*r));
  char detail[] = "INVITE sip:b@x SIP/2.0\r\n";
  r->mTraceChoice = OalTraceResChoice_Protocol;
  r->u.mProtocol.mMsgDetailLen = static_cast<xui32>(strlen(detail));
  r->u.mProtocol.mMsgDetail = detail;
  std::vector<uint8_t> got = encode(r, 2048);
  // The expected size is 4 for the item length, plus the 880-byte image, plus 4 for the detail
  // length, plus 24 characters and a NUL.
  ASSERT_EQ(got.size(), 4u + 880 + 4 + strlen(detail) + 1);
  const uint8_t* pimg = got.data() + 4;
  EXPECT_EQ(pimg[0], OalTraceResChoice_Protocol);
  for (int i : {4, 5, 6, 7, 868, 869, 870, 871}) EXPECT_EQ(pimg[i], 0) << "padding at " << i;
  // Bytes 872 to 879 of the image are zero even though the record there held 0xCD.
  for (int i = 872; i < 880; ++i) EXPECT_EQ(pimg[i], 0) << "address slot at " << i;
  EXPECT_EQ(pimg[8], 0xCD);    // the fields themselves are sent as given
  EXPECT_EQ(pimg[863], 0xCD);  // last byte of mMsgBrief
  // The length word at 864 holds 24; its low byte is checked.
  EXPECT_EQ(pimg[864], strlen(detail));
  // 888 = 4 + 880 + 4, the first byte of the detail text item's bytes.
  EXPECT_EQ(0, memcmp(got.data() + 888, detail, strlen(detail) + 1));

  r->mTraceChoice = OalTraceResChoice_JobReq;
  r->u.mJobReq.mSysId = 77;
  Bytes jw;
  std::vector<uint8_t> jimg(880, 0);
  xui32 jwords[] = {3, 0, 77};
  memcpy(jimg.data(), jwords, sizeof(jwords));
  jw.item(jimg.data(), 880);
  // After the job request's words, the rest of the image is zero although the record was filled
  // with 0xCD, and no text item follows.
  EXPECT_EQ(encode(r, 1024), jw.get());

  LogCapture log;
  r->mTraceChoice = static_cast<OalTraceResChoice>(4);
  // Choice 4 is outside the known trace kinds and gives oaRtnFail.
  encode(r, 1024, oaRtnFail);
  EXPECT_TRUE(log.has("traceChoice(4) is invalid"));
  delete r;
}

TEST(AlMsgEncode, ArgumentAndRoomChecks) {
  LogCapture log;
  OalTestResInfo t = {};
  uint8_t buf[16];
  xui32 len = sizeof(buf);
  EXPECT_EQ(alMsgEncode(static_cast<OalTestResInfo*>(nullptr), buf, &len), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pResInfo=null)"));
  EXPECT_EQ(alMsgEncode(&t, nullptr, &len), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pBuffer=null)"));
  EXPECT_EQ(alMsgEncode(&t, buf, nullptr), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pBuffLen=null)"));
  len = 0;
  EXPECT_EQ(alMsgEncode(&t, buf, &len), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("dataSize=0"));
  EXPECT_TRUE(log.has("gMsgMgr init fail(oaRtnInvalidParm)"));
  // A zero room is refused before anything is written, and len stays 0.
  EXPECT_EQ(len, 0u);
}

}  // namespace
