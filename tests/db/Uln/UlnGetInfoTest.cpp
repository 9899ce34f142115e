// Driver information: information answers by kind, text truncation, refused
// types, the function lists of both ODBC versions, and the success trace of
// answers that stored fewer bytes than their length.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "ulnGetInfo.h"
#include "ulnTraceLog.h"

namespace fs = std::filesystem;

namespace {

// Information is asked of a connected connection.
class GetInfo : public ulntest::Family {
 protected:
  // Family's own set-up runs first, since connected() works on the environment and connection it
  // leaves in mEnv and mDbc.
  void SetUp() override {
    Family::SetUp();
    connected();
  }
  // Gives an empty string when the connection holds no diagnostic record, so a state check after a
  // call that posted nothing fails with a readable value.
  std::string state() { return ulntest::diagCount(mDbc) > 0 ? ulntest::diagOf(SQL_HANDLE_DBC, mDbc).mState : ""; }
  template <typename T>
  T number(acp_uint16_t aType, acp_sint16_t* aLength) {
    // Zeroed so that any byte the driver leaves unwritten reads as 0; the buffer length passed is
    // 0, and aLength receives the width the driver reports.
    T v = 0;
    EXPECT_EQ(SQL_SUCCESS, ulnGetInfo(mDbc, aType, &v, 0, aLength)) << aType;
    return v;
  }
  std::string text(acp_uint16_t aType, acp_sint16_t aSize = 2048, acp_sint16_t* aLength = nullptr,
                   SQLRETURN aExpect = SQL_SUCCESS) {
    // One byte past aSize, all 'x', so that bytes the driver did not write stay visible; the
    // std::string made on return stops at the first NUL the driver stored.
    std::vector<char> sOut(static_cast<size_t>(aSize) + 1, 'x');
    // Starts at -1 so that a length the driver never wrote differs from a reported 0.
    acp_sint16_t sLength = -1;
    EXPECT_EQ(aExpect, ulnGetInfo(mDbc, aType, sOut.data(), aSize, &sLength)) << aType;
    if (aLength != nullptr) *aLength = sLength;
    return sOut.data();
  }
};

TEST_F(GetInfo, AnswersByKind) {
  acp_sint16_t sLength = 0;
  EXPECT_EQ(40, number<acp_uint16_t>(30, &sLength));
  // A 16-bit answer reports a width of 2 bytes; the 32-bit answers below report 4.
  EXPECT_EQ(2, sLength);
  EXPECT_EQ(1024, number<acp_uint16_t>(101, &sLength));
  EXPECT_EQ(3, number<acp_uint16_t>(46, &sLength));
  EXPECT_EQ(191u, number<acp_uint32_t>(8, &sLength));
  EXPECT_EQ(4, sLength);
  EXPECT_EQ(0x8120Fu, number<acp_uint32_t>(167, &sLength));
  EXPECT_EQ(0xBFFFFFu, number<acp_uint32_t>(126, &sLength));
  EXPECT_EQ(0xF01C58u, number<acp_uint32_t>(50, &sLength));
  EXPECT_EQ(0u, number<acp_uint32_t>(10022, &sLength));
  EXPECT_EQ("Vuvuzure", text(17));
  EXPECT_EQ("libvuvuzure_odbc-64bit-ul32.so", text(6));
  EXPECT_EQ("03.51", text(77));
  EXPECT_EQ("03.52.0000.0000", text(171));
  EXPECT_EQ("7.1.3", text(2040));
  EXPECT_EQ("N", text(10003));
  EXPECT_EQ("Y", text(111));
  EXPECT_EQ(" ", text(29));
  // An empty text answer still succeeds, with a stored length of 0 in a 16-byte buffer.
  EXPECT_EQ("", text(41, 16, &sLength));
  EXPECT_EQ(0, sLength);
  const std::string sKeywords = text(89);
  // The keyword list must start with ABSOLUTE at offset 0 and end with ZEROFILL: its last
  // occurrence sits at the size minus 8, so no separator follows it.
  EXPECT_EQ(0u, sKeywords.find("ABSOLUTE, ADD, ALL, "));
  EXPECT_NE(std::string::npos, sKeywords.find(", MEDIMUMBLOB, MEDIUMINT, "));
  EXPECT_NE(std::string::npos, sKeywords.find(", TINTTEXT, TINYBLOB, "));
  EXPECT_EQ(sKeywords.size() - std::strlen("ZEROFILL"), sKeywords.rfind("ZEROFILL"));
  // The connection's own texts.
  acp_char_t* sSaved[3] = {mDbc->mDSN, mDbc->mUserName, mDbc->mServerPackageVersion};
  // The three connection fields are pointed at stack arrays and put back at the end, so none is
  // left pointing at memory that goes out of scope.
  acp_char_t sDsn[] = "site_a";
  acp_char_t sUser[] = "SYS";
  acp_char_t sVersion[] = "7.1.0.3.2";
  mDbc->mDSN = sDsn;
  mDbc->mUserName = sUser;
  mDbc->mServerPackageVersion = sVersion;
  EXPECT_EQ("site_a", text(2));
  EXPECT_EQ("SYS", text(47));
  EXPECT_EQ("7.1.0.3.2", text(18));
  mDbc->mDSN = sSaved[0];
  mDbc->mUserName = sSaved[1];
  mDbc->mServerPackageVersion = sSaved[2];
}

TEST_F(GetInfo, TruncationAndRefusals) {
  acp_sint16_t sLength = 0;
  // A 5-byte buffer keeps 4 characters and the terminator, while the length still reports all 8
  // characters of the full answer.
  EXPECT_EQ("Vuvu", text(17, 5, &sLength, SQL_SUCCESS_WITH_INFO));
  EXPECT_EQ(8, sLength);
  EXPECT_EQ("01004", state());
  // No value buffer: a number still tells its width; a text is truncated.
  sLength = 0;
  EXPECT_EQ(SQL_SUCCESS, ulnGetInfo(mDbc, 30, nullptr, 0, &sLength));
  EXPECT_EQ(2, sLength);
  // The reported length, 8, is the same as with the cut 5-byte buffer above.
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetInfo(mDbc, 17, nullptr, 0, &sLength));
  EXPECT_EQ(8, sLength);
  // Refused types store nothing.
  for (const acp_uint16_t sType : {3, 4, 5, 12, 76, 135, 10000, 2041}) {
    // Both outputs start from sentinels, so a refused type is seen to write neither the value nor
    // the length.
    sLength = 77;
    acp_uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(SQL_ERROR, ulnGetInfo(mDbc, sType, &v, 4, &sLength)) << sType;
    EXPECT_EQ("HY096", state()) << sType;
    EXPECT_EQ(0xDEADBEEFu, v);
    EXPECT_EQ(77, sLength);
  }
  // A negative length before the type is looked at.
  EXPECT_EQ(SQL_ERROR, ulnGetInfo(mDbc, 3, &sLength, -1, nullptr));
  EXPECT_EQ("HY090", state());
}

TEST_F(GetInfo, FunctionsOfBothVersions) {
  // Starts at 9 so that every stored 0 or 1 is visible.
  acp_uint16_t sAnswer = 9;
  for (const acp_uint32_t sVersion : {2u, 3u}) {
    // The environment's version decides the answer for ids 1 and 1002: 1 under version 2, 0 under
    // version 3, while id 13 answers 1 under both.
    mEnv->mOdbcVersion = sVersion;
    EXPECT_EQ(SQL_SUCCESS, ulnGetFunctions(mDbc, 1, &sAnswer));
    EXPECT_EQ(sVersion == 2 ? 1 : 0, sAnswer) << sVersion;
    EXPECT_EQ(SQL_SUCCESS, ulnGetFunctions(mDbc, 1002, &sAnswer));
    EXPECT_EQ(sVersion == 2 ? 1 : 0, sAnswer) << sVersion;
    EXPECT_EQ(SQL_SUCCESS, ulnGetFunctions(mDbc, 13, &sAnswer));
    EXPECT_EQ(1, sAnswer);
    EXPECT_EQ(SQL_SUCCESS, ulnGetFunctions(mDbc, 55, &sAnswer));  // SQLTablePrivileges is 70; 55 is none
    EXPECT_EQ(0, sAnswer);
    // Id 0 fills one entry per function id across 100 entries; they start at 7 so that each entry
    // the driver writes shows as 0 or 1.
    std::vector<acp_uint16_t> sAll(100, 7);
    EXPECT_EQ(SQL_SUCCESS, ulnGetFunctions(mDbc, 0, sAll.data()));
    EXPECT_EQ(1, sAll[1]);
    EXPECT_EQ(1, sAll[4]);
    EXPECT_EQ(1, sAll[69]);
    EXPECT_EQ(0, sAll[0]);
    EXPECT_EQ(0, sAll[55]);
  }
  // Id 999 fills a bitmap: function n is bit n % 16 of word n / 16. The words start at 0xFFFF so
  // that cleared bits show.
  std::vector<acp_uint16_t> sBits(250, 0xFFFF);
  EXPECT_EQ(SQL_SUCCESS, ulnGetFunctions(mDbc, 999, sBits.data()));
  EXPECT_NE(0, sBits[62] & (1 << 9));  // 1001 = 62 x 16 + 9
  // The loop left the environment at version 3, so bit 1 of word 0 is clear.
  EXPECT_EQ(0, sBits[0] & (1 << 1));   // an ODBC 2 function
  int sCount = 0;
  // The bits set across all 250 words must equal the number of supported functions, so the bitmap
  // marks nothing beyond them.
  for (acp_uint16_t w : sBits) sCount += __builtin_popcount(w);
  EXPECT_EQ(static_cast<int>(ULN_SUPPORTED_FUNCTIONS_COUNT), sCount);
  for (const acp_uint16_t sId : {25, 39, 74, 1013, 1015, 1022}) {
    EXPECT_EQ(SQL_ERROR, ulnGetFunctions(mDbc, sId, &sAnswer)) << sId;
    EXPECT_EQ("HY095", state());
  }
  // A null output pointer gives HY009 even for id 13, which is supported.
  EXPECT_EQ(SQL_ERROR, ulnGetFunctions(mDbc, 13, nullptr));
  EXPECT_EQ("HY009", state());
}

// At trace level 2 the success record dumps only the bytes stored: none
// without a value buffer, the kept part of a cut text (ASan sees any read
// beyond the 3-byte buffer).
TEST_F(GetInfo, SuccessTraceDumpsOnlyWhatWasStored) {
  char sTemplate[] = "/tmp/uln_getinfo_XXXXXX";
  // The trace is written into a fresh directory, so only this test's records are read back.
  ASSERT_NE(nullptr, mkdtemp(sTemplate));
  const std::string sDir = sTemplate;
  const acp_uint32_t sSaved = gTraceLogFile.mLevel;
  std::snprintf(gTraceLogFile.mFileNamePrefix, sizeof(gTraceLogFile.mFileNamePrefix), "%s/cli", sDir.c_str());
  // Level and file prefix are process-wide, so both are put back before the trace is read,
  // pointing the prefix away from the directory that is about to be removed.
  gTraceLogFile.mLevel = ULN_TRACE_LOG_MID;
  acp_sint16_t sLength = 0;
  // No value buffer: the record for type 8 is expected to carry the length 4, although no value
  // was stored.
  EXPECT_EQ(SQL_SUCCESS, ulnGetInfo(mDbc, 8, nullptr, 0, &sLength));
  // A heap buffer of exactly 3 bytes, so that the sanitizer reports any dump that reads past the
  // part of the keyword text kept in it.
  std::vector<char>* sSmall = new std::vector<char>(3);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ulnGetInfo(mDbc, 89, sSmall->data(), 3, &sLength));
  delete sSmall;
  gTraceLogFile.mLevel = sSaved;
  std::snprintf(gTraceLogFile.mFileNamePrefix, sizeof(gTraceLogFile.mFileNamePrefix), "%s", "vuvuzure_cli");
  std::string sText;
  // Every file in the directory is concatenated, since the test does not fix the name the trace
  // log gives its file.
  for (const auto& e : fs::directory_iterator(sDir)) {
    std::ifstream sIn(e.path());
    std::stringstream s;
    s << sIn.rdbuf();
    sText += s.str();
  }
  fs::remove_all(sDir);
  EXPECT_NE(std::string::npos, sText.find("ulnGetInfo        | [ 8]  4:")) << sText;
  EXPECT_NE(std::string::npos, sText.find("ulnGetInfo        | [89] ")) << sText;
}

}  // namespace
