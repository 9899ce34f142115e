// Parameter builders driven directly over a statement's chunk: a golden
// wire-byte table that reaches every builder (NULL forms included), the
// routing map against the builder array, exact numerics against
// mtcMakeNumeric and dates against the date engine, and chunk growth.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "mtcNumeric.h"
#include "mtcdDateValue.h"
#include "ulnBind.h"
#include "ulnConvFixed.h"
#include "ulnParamDataIn.h"
#include "ulnTypes.h"

namespace {

// Renders bytes as uppercase hex, two digits per byte with the high nibble first, so the bytes
// 0x0A and 0xFF become "0AFF". An empty range gives an empty string, which is how a builder that
// appended nothing shows up in build's output.
std::string sHex(const acp_uint8_t* aBytes, size_t aLength) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < aLength; i++) {
    s.push_back(kDigits[aBytes[i] >> 4]);
    s.push_back(kDigits[aBytes[i] & 0xF]);
  }
  return s;
}

// Copies the object representation of a value in host byte order, padding included. The builders
// read these bytes back as the typed buffer, so a little-endian acp_sint16_t of -5 is the bytes FB
// FF and arrives on the wire as "FFFB".
template <typename T>
std::string sBytesOf(const T& aValue) {
  return std::string(reinterpret_cast<const char*>(&aValue), sizeof(T));
}

// The wire bytes of a date the engine packs.
std::string sDateHex(acp_sint16_t aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond, acp_uint32_t aMicro) {
  // The date engine packs the value, and the test never lays out the fields itself. A failed pack
  // is recorded by EXPECT_EQ, but the helper still returns whatever the uninitialized fields hold.
  mtdDateType d;
  EXPECT_EQ(0, mtdDateInterfaceMakeDate(&d, aYear, aMonth, aDay, aHour, aMinute, aSecond, aMicro));
  // Serializes the packed fields big-endian: year in 2 bytes, monDayHour in 2 and minSecMic in 4,
  // which makes 16 hex digits. The year passes through acp_uint16_t so that the shift works on its
  // bit pattern rather than on a signed value.
  const acp_uint8_t b[8] = {static_cast<acp_uint8_t>(static_cast<acp_uint16_t>(d.year) >> 8),
                            static_cast<acp_uint8_t>(d.year),
                            static_cast<acp_uint8_t>(d.monDayHour >> 8),
                            static_cast<acp_uint8_t>(d.monDayHour),
                            static_cast<acp_uint8_t>(d.minSecMic >> 24),
                            static_cast<acp_uint8_t>(d.minSecMic >> 16),
                            static_cast<acp_uint8_t>(d.minSecMic >> 8),
                            static_cast<acp_uint8_t>(d.minSecMic)};
  return sHex(b, 8);
}

// The server NUMERIC of the decimal text.
std::string sNumericHex(const std::string& aText, acp_uint32_t aDigits = MTD_NUMERIC_MANTISSA_MAXIMUM) {
  // Aligned and sized beyond the largest numeric so the buffer can be viewed as an mtdNumericType.
  alignas(8) acp_uint8_t sImage[MTD_NUMERIC_SIZE_MAXIMUM + 2];
  EXPECT_EQ(0, mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(sImage), aDigits,
                              reinterpret_cast<const acp_uint8_t*>(aText.data()),
                              static_cast<acp_uint32_t>(aText.size())));
  // The first byte of the image counts the bytes after it, so 1 + sImage[0] bytes are encoded. A
  // count of 1 gives two bytes, like the "0180" the table expects for zero.
  return sHex(sImage, 1u + sImage[0]);
}

// Fills the 16-byte val little-endian from a 128-bit value, with precision fixed at 38. For
// example, 12345 = 0x3039 gives val[0] = 0x39, val[1] = 0x30 and zeros above. The callers pass
// sign 1 for positive values and 0 for negative ones.
SQL_NUMERIC_STRUCT sStruct(unsigned __int128 aValue, acp_sint8_t aScale, acp_uint8_t aSign) {
  SQL_NUMERIC_STRUCT s = {};
  s.precision = 38;
  s.scale = aScale;
  s.sign = aSign;
  for (int i = 0; i < 16; i++) {
    s.val[i] = static_cast<acp_uint8_t>(aValue >> (8 * i));
  }
  return s;
}

// mStmt, mFn, mEnv and mDbc come from ulntest::CharsetFamily. Each test binds parameter 1 and then
// calls the routed builder straight against the statement's chunk.
class Builders : public ulntest::CharsetFamily {
 protected:
  // Binds parameter 1 and fills its bind information as an execution does.
  void bind(acp_sint16_t aSqlC, acp_sint16_t aSqlType, acp_uint32_t aColumnSize = 0, acp_sint16_t aDigits = 0,
            acp_sint32_t aBufferLength = 0, acp_sint16_t aApdScale = 0) {
    // The bound buffer is only mDummy. The builders never read it here, because build hands them
    // the data pointer and length directly.
    ASSERT_EQ(SQL_SUCCESS, ulnBindParameter(mStmt, 1, nullptr, SQL_PARAM_INPUT, aSqlC, aSqlType, aColumnSize, aDigits,
                                            mDummy, aBufferLength, nullptr))
        << aSqlC << "/" << aSqlType << " " << ulntest::diagOf(SQL_HANDLE_STMT, mStmt).mMessage;
    mApd = ulnDescGetDescRec(ulnStmtGetApd(mStmt), 1);
    mIpd = ulnDescGetDescRec(ulnStmtGetIpd(mStmt), 1);
    ASSERT_NE(nullptr, mApd);
    ASSERT_NE(nullptr, mIpd);
    // The APD scale is set between the bind and building the bind info, because the
    // SQL_NUMERIC_STRUCT builder takes its scale from the APD record and not from the struct.
    mApd->mMeta.mScale = aApdScale;
    acp_bool_t sChanged = ACP_FALSE;
    // Resolves the C type and SQL type pair to one builder and stores it in
    // mApd->mBindInfo.mParamDataInBuildAnyFunc. sChanged is not examined.
    ASSERT_EQ(0, ulnBindInfoBuild4Param(&mApd->mMeta, &mIpd->mMeta, 1, &mApd->mBindInfo, &sChanged));
  }
  // One builder call's outcome: its return code, the chunk bytes it appended as hex, and the first
  // diagnostic, or empty strings if none was posted.
  struct Out {
    acp_sint32_t mResult;
    std::string mHex;
    std::string mState;
    std::string mMessage;
  };
  // Clears the diagnostics and rewinds the chunk cursor first, so the hex and state reflect this
  // call alone. A non-null aBuilder replaces the routed builder, which is how builder 43, reached
  // by no bind cell, gets called.
  Out build(const void* aData, acp_sint32_t aLength, ulnParamDataInBuildAnyFunc aBuilder = nullptr) {
    ulnDiagRecRemoveAll(&mStmt->mObj);
    mStmt->mChunkCursor = 0;
    ulnCharSet sCharSet;
    ulnCharSetInitialize(&sCharSet);
    const ulnParamDataInBuildAnyFunc f = aBuilder != nullptr ? aBuilder : mApd->mBindInfo.mParamDataInBuildAnyFunc;
    Out o;
    // The builder's signature takes a non-const pointer, so the const is cast away. The data is
    // not expected to be written.
    o.mResult = f(&mFn, mApd, mIpd, const_cast<void*>(aData), aLength, 0, nullptr, &sCharSet);
    ulnCharSetFinalize(&sCharSet);
    // Everything in mChunk from 0 up to the cursor, which is exactly what the builder appended
    // after the rewind.
    o.mHex = sHex(mStmt->mChunk, mStmt->mChunkCursor);
    // Only the first diagnostic record is kept. The state stays empty when a builder fails without
    // posting one.
    if (ulntest::diagCount(mStmt) > 0) {
      const ulntest::Diag d = ulntest::diagOf(SQL_HANDLE_STMT, mStmt);
      o.mState = d.mState;
      o.mMessage = d.mMessage;
    }
    return o;
  }
  ulnDescRec* mApd = nullptr;
  ulnDescRec* mIpd = nullptr;
  acp_uint8_t mDummy[8] = {};
};

// One golden row. mExpect is either the expected chunk hex or "!" followed by the SQLSTATE.
// mMessagePart, when non-empty, must occur in the diagnostic text. mNullPointer passes a null data
// pointer. mBufferLength goes to the bind, and mApdScale is written into the APD record before
// routing.
struct Golden {
  int mId;                 // the builder the pair must select
  acp_sint16_t mSqlC;
  acp_sint16_t mSqlType;
  acp_uint32_t mColumnSize;
  acp_sint16_t mDigits;
  std::string mValue;      // the buffer's bytes
  acp_sint32_t mLength;    // the user's length/indicator
  std::string mExpect;     // wire bytes in hex, or "!" and the SQLSTATE
  const char* mMessagePart = "";
  bool mNullPointer = false;
  acp_sint32_t mBufferLength = 0;
  acp_sint16_t mApdScale = 0;
};

// SQL_C codes and SQL types by name.
constexpr acp_sint16_t cCHAR = 1, cNUMERIC = 2, cBIT = -7, cSTINY = -26, cUTINY = -28, cSSHORT = -15, cUSHORT = -17,
                       cSLONG = -16, cULONG = -18, cSBIG = -25, cUBIG = -27, cFLOAT = 7, cDOUBLE = 8, cBINARY = -2,
                       cDATE = 91, cTIME = 92, cTS = 93, cWCHAR = -8, cDEFAULT = 99, cBLOBLOC = 31;
// The code pair of each golden row must route to the builder its mId names, and the first test
// checks this row by row.
constexpr acp_sint16_t tCHAR = 1, tNUMERIC = 2, tINTEGER = 4, tSMALLINT = 5, tFLOAT = 6, tREAL = 7, tDOUBLE = 8,
                       tVARCHAR = 12, tDATE = 91, tTIME = 92, tTS = 93, tINTERVAL = 10, tBIGINT = -5, tBIT = -7,
                       tBINARY = -2, tVARBIT = -100, tNIBBLE = 20002, tBYTE = 20001, tNCHAR = -8, tNVARCHAR = -9,
                       tBLOB = 30;

// The fraction 999999999 in kTimestamp is in nanoseconds. The timestamp rows expect 999999
// microseconds, so 999999999 / 1000 truncates to 999999 rather than rounding up into the next
// second.
std::vector<Golden> sGolden() {
  const std::string kTimestamp = sBytesOf(SQL_TIMESTAMP_STRUCT{2024, 2, 29, 13, 45, 7, 999999999});
  // The struct rows show where the scale comes from. sStruct(12345, 0, 0) with APD scale 2 gives
  // -123.45. Under NUMERIC(5,1), 125 at scale 2 is 1.25, which needs a second decimal, so it is
  // refused with 22003. 120 at scale 2 is 1.20 and becomes 1.2. A FLOAT target takes 1.25 whole.
  std::vector<Golden> g = {
      // 1 text into CHAR and VARCHAR: cut to the precision.
      {1, cCHAR, tVARCHAR, 5, 0, "abcdefg", SQL_NTS, "00056162636465"},
      {1, cCHAR, tCHAR, 10, 0, "abc", SQL_NULL_DATA, "0000"},
      {1, cCHAR, tCHAR, 10, 0, "abc", 2, "00026162"},
      {1, cWCHAR, tVARCHAR, 10, 0, std::string("h\0\xE9\0!\0\0\0", 8), SQL_NTS, "0004" "68C3A921"},
      {1, cDEFAULT, tNUMERIC, 10, 2, sBytesOf(sStruct(12345, 2, 0)), SQL_NTS, "0007" "2D3132332E3435", "", false, 0, 2},
      {1, cCHAR, tVARCHAR, 5, 0, "abc", -4, "!HY090"},
      {1, cCHAR, tVARCHAR, 5, 0, "abc", -50, "!HY090"},
      // 2, 3 integer text.
      {2, cCHAR, tSMALLINT, 0, 0, " 12", SQL_NTS, "000C"},
      {2, cCHAR, tSMALLINT, 0, 0, "1e3", SQL_NTS, "03E8"},
      {2, cCHAR, tSMALLINT, 0, 0, "", SQL_NTS, "0000"},
      {2, cCHAR, tSMALLINT, 0, 0, "-32767", SQL_NTS, "8001"},
      {2, cCHAR, tSMALLINT, 0, 0, "-32768", SQL_NTS, "!22003", "Numeric value out of range."},
      {2, cCHAR, tSMALLINT, 0, 0, "12ab", SQL_NTS, "!22018", "[12ab]"},
      {2, cCHAR, tSMALLINT, 0, 0, "99999999999999999999", SQL_NTS, "!22018"},
      {2, cWCHAR, tSMALLINT, 0, 0, std::string("4\0" "2\0", 4), 4, "002A"},
      {2, cCHAR, tSMALLINT, 0, 0, "", SQL_NULL_DATA, "8000"},
      {3, cCHAR, tINTEGER, 0, 0, "2147483647", SQL_NTS, "7FFFFFFF"},
      {3, cCHAR, tINTEGER, 0, 0, "-2147483648", SQL_NTS, "!22003"},
      {3, cCHAR, tINTEGER, 0, 0, "", SQL_NULL_DATA, "80000000"},
      // 4 BIGINT text through a 38-digit numeric.
      {4, cCHAR, tBIGINT, 0, 0, "-9223372036854775807", SQL_NTS, "8000000000000001"},
      {4, cCHAR, tBIGINT, 0, 0, "-9223372036854775808", SQL_NTS, "!22003"},
      {4, cCHAR, tBIGINT, 0, 0, "9223372036854775808", SQL_NTS, "!22003"},
      {4, cCHAR, tBIGINT, 0, 0, "x1", SQL_NTS, "!22018"},
      {4, cCHAR, tBIGINT, 0, 0, "", SQL_NULL_DATA, "8000000000000000"},
      // 5 NUMERIC text, rounded to the declared precision and scale.
      {5, cCHAR, tNUMERIC, 10, 2, "123.456", SQL_NTS, sNumericHex("123.46")},
      {5, cCHAR, tNUMERIC, 10, 2, "", SQL_NTS, "00"},
      {5, cCHAR, tNUMERIC, 4, 2, "123.4", SQL_NTS, "!22003", "Numeric value out of range."},
      {5, cCHAR, tNUMERIC, 10, 2, "1.2.3", SQL_NTS, "!22018", "[1.2.3]"},
      {5, cWCHAR, tNUMERIC, 10, 0, std::string("7\0", 2), SQL_NTS, sNumericHex("7")},
      // 6 bits.
      {6, cCHAR, tBIT, 8, 0, "101", SQL_NTS, "00000003A0"},
      {6, cCHAR, tVARBIT, 8, 0, "111111111", SQL_NTS, "!22003", "Bit value out of range."},
      {6, cCHAR, tBIT, 8, 0, "12", SQL_NTS, "!22018"},
      {6, cCHAR, tBIT, 8, 0, std::string(65569, '1'), SQL_NTS, "!HY090", "65569"},
      {6, cCHAR, tBIT, 8, 0, "", SQL_NULL_DATA, "00000000"},
      // 7, 8, 9 floating text.
      {7, cCHAR, tREAL, 0, 0, "1.5", SQL_NTS, "3FC00000"},
      {7, cCHAR, tREAL, 0, 0, "1e39", SQL_NTS, "!22003", "Real value out of range."},
      {7, cCHAR, tREAL, 0, 0, "x", SQL_NTS, "!22018"},
      {7, cCHAR, tREAL, 0, 0, "", SQL_NULL_DATA, "7FFFFFFF"},
      {8, cCHAR, tFLOAT, 0, 0, "1.5", SQL_NTS, sNumericHex("1.5")},
      {8, cCHAR, tFLOAT, 0, 0, "1e200", SQL_NTS, "!22003", "Float value out of range."},
      {9, cCHAR, tDOUBLE, 0, 0, "1.5", SQL_NTS, "3FF8000000000000"},
      {9, cCHAR, tDOUBLE, 0, 0, "1e400", SQL_NTS, "!22003", "Double value out of range."},
      {9, cCHAR, tDOUBLE, 0, 0, "", SQL_NULL_DATA, "7FFFFFFFFFFFFFFF"},
      // 10, 11, 12 hexadecimal text.
      {10, cCHAR, tBINARY, 4, 0, "0AFF", SQL_NTS, "00000002000000000AFF"},
      {10, cCHAR, tBINARY, 4, 0, "0G", SQL_NTS, "!22018"},
      {10, cCHAR, tBINARY, 4, 0, "", SQL_NULL_DATA, "0000000000000000"},
      {11, cCHAR, tNIBBLE, 10, 0, "123", SQL_NTS, "031230"},
      {11, cCHAR, tNIBBLE, 10, 0, "12G", SQL_NTS, "!22018", "[12G]"},
      {11, cCHAR, tNIBBLE, 10, 0, std::string(255, '1'), SQL_NTS, "!HY090", "255"},
      {11, cCHAR, tNIBBLE, 10, 0, "", SQL_NULL_DATA, "FF"},
      {12, cCHAR, tBYTE, 4, 0, "0AFF", SQL_NTS, "00020AFF"},
      {12, cCHAR, tBYTE, 4, 0, "Z", SQL_NTS, "!22018"},
      {12, cCHAR, tBYTE, 4, 0, std::string(65535, '1'), SQL_NTS, "!HY090"},
      {12, cCHAR, tBYTE, 4, 0, "", SQL_NULL_DATA, "0000"},
      // 13 date text under the connection's format.
      {13, cCHAR, tTS, 0, 0, "2024/02/29 13:45:07", SQL_NTS, sDateHex(2024, 2, 29, 13, 45, 7, 0)},
      {13, cCHAR, tDATE, 0, 0, "bad", SQL_NTS, "!22007"},
      {13, cCHAR, tTIME, 0, 0, "", SQL_NULL_DATA, "8000000000000000"},
      // 14 days into an interval.
      {14, cCHAR, tINTERVAL, 0, 0, "1.5", SQL_NTS, "000000000001FA400000000000000000"},
      {14, cCHAR, tINTERVAL, 0, 0, "x", SQL_NTS, "!22018"},
      {14, cCHAR, tINTERVAL, 0, 0, "", SQL_NULL_DATA, "80000000000000008000000000000000"},
      // 15 national text: whole, not cut.
      {15, cCHAR, tNVARCHAR, 2, 0, "abcd", SQL_NTS, "00080061006200630064"},
      {15, cWCHAR, tNCHAR, 2, 0, std::string("a\0b\0", 4), 4, "000400610062"},
      {15, cDEFAULT, tNCHAR, 2, 0, std::string("a\0\0\0", 4), SQL_NTS, "00020061"},
      {15, cCHAR, tNCHAR, 2, 0, "", SQL_NULL_DATA, "0000"},
      // 16 SQL_NUMERIC_STRUCT (scale from the APD record).
      {16, cNUMERIC, tNUMERIC, 10, 2, sBytesOf(sStruct(12345, 0, 1)), SQL_NTS, "04C201172D", "", false, 0, 2},
      {16, cNUMERIC, tNUMERIC, 10, 2, sBytesOf(sStruct(0, 5, 0)), SQL_NTS, "0180"},
      {16, cNUMERIC, tNUMERIC, 10, 2, sBytesOf(sStruct(12345, 0, 0)), SQL_NTS, sNumericHex("-123.45"), "", false, 0, 2},
      {16, cNUMERIC, tNUMERIC, 5, 1, sBytesOf(sStruct(15, 0, 1)), SQL_NTS, sNumericHex("1.5"), "", false, 0, 1},
      {16, cNUMERIC, tNUMERIC, 5, 1, sBytesOf(sStruct(125, 0, 1)), SQL_NTS, "!22003", "scale range", false, 0, 2},
      {16, cNUMERIC, tNUMERIC, 5, 1, sBytesOf(sStruct(120, 0, 1)), SQL_NTS, sNumericHex("1.2"), "", false, 0, 2},
      {16, cNUMERIC, tFLOAT, 0, 0, sBytesOf(sStruct(125, 0, 1)), SQL_NTS, sNumericHex("1.25"), "", false, 0, 2},
      {16, cNUMERIC, tNUMERIC, 38, 0, sBytesOf(sStruct(~static_cast<unsigned __int128>(0), 0, 1)), SQL_NTS, "!22018"},
      {16, cNUMERIC, tNUMERIC, 10, 2, sBytesOf(sStruct(1, 0, 1)), 18, "!22003", "data length"},
      {16, cNUMERIC, tNUMERIC, 10, 2, "", SQL_NULL_DATA, "00"},
      {16, cNUMERIC, tNUMERIC, 10, 2, "", 0, "00", "", true},
      // 17..25 SQL_C_BIT.
      {17, cBIT, tCHAR, 1, 0, "\x01", 0, "000131"},
      {17, cBIT, tCHAR, 1, 0, "\x02", SQL_NULL_DATA, "!22003", "0 or 1"},
      {17, cBIT, tVARCHAR, 1, 0, "\x00", SQL_NULL_DATA, "0000"},
      {17, cBIT, tVARCHAR, 1, 0, "", 0, "0000", "", true},
      {18, cBIT, tNCHAR, 1, 0, std::string("\x00", 1), 0, "00020030"},
      {19, cBIT, tNUMERIC, 1, 0, std::string("\x00", 1), 0, "02C100"},
      {19, cBIT, tNUMERIC, 1, 0, "\x01", SQL_NULL_DATA, "00"},
      {20, cBIT, tBIT, 1, 0, "\x01", 0, "0000000180"},
      {20, cBIT, tVARBIT, 1, 0, "\x01", SQL_NULL_DATA, "00000000"},
      {21, cBIT, tSMALLINT, 0, 0, "\x01", 0, "0001"},
      {22, cBIT, tINTEGER, 0, 0, "\x01", 0, "00000001"},
      {23, cBIT, tBIGINT, 0, 0, "\x01", 0, "0000000000000001"},
      {24, cBIT, tREAL, 0, 0, "\x01", 0, "3F800000"},
      {24, cBIT, tFLOAT, 0, 0, "\x01", SQL_NULL_DATA, "7FFFFFFF"},
      {25, cBIT, tDOUBLE, 0, 0, "\x01", 0, "3FF0000000000000"},
      {25, cBIT, tDOUBLE, 0, 0, "\x01", SQL_NULL_DATA, "7FFFFFFFFFFFFFFF"},
      // 26..28 integer buffers; a type's NULL pattern is no value.
      {26, cSSHORT, tSMALLINT, 0, 0, sBytesOf<acp_sint16_t>(-5), 0, "FFFB"},
      {26, cSSHORT, tSMALLINT, 0, 0, sBytesOf<acp_sint16_t>(-32768), 0, "!22003", "Smallint value out of range."},
      {26, cSLONG, tSMALLINT, 0, 0, sBytesOf<acp_sint32_t>(-40000), 0, "!22003", "Smallint"},
      {26, cUSHORT, tNCHAR, 0, 0, sBytesOf<acp_uint16_t>(40000), 0, "!22003", "Smallint"},
      {26, cSTINY, tCHAR, 0, 0, sBytesOf<acp_sint8_t>(-128), 0, "FF80"},
      {26, cUTINY, tDOUBLE, 0, 0, sBytesOf<acp_uint8_t>(255), 0, "00FF"},
      {26, cDEFAULT, tSMALLINT, 0, 0, sBytesOf<acp_sint16_t>(7), 0, "0007"},
      {26, cSSHORT, tSMALLINT, 0, 0, "", SQL_NULL_DATA, "8000"},
      {27, cSLONG, tINTEGER, 0, 0, sBytesOf<acp_sint32_t>(INT32_MIN), 0, "!22003", "Integer value out of range."},
      {27, cUSHORT, tINTEGER, 0, 0, sBytesOf<acp_uint16_t>(65535), 0, "0000FFFF"},
      {27, cULONG, tINTEGER, 0, 0, sBytesOf<acp_uint32_t>(2147483648u), 0, "!22003", "Integer"},
      {27, cSLONG, tINTEGER, 0, 0, "", SQL_NULL_DATA, "80000000"},
      {28, cSBIG, tBIGINT, 0, 0, sBytesOf<acp_sint64_t>(INT64_MIN), 0, "!22003", "Bigint value out of range."},
      {28, cUBIG, tBIGINT, 0, 0, sBytesOf<acp_uint64_t>(9223372036854775808ull), 0, "!22003", "Bigint"},
      {28, cULONG, tBIGINT, 0, 0, sBytesOf<acp_uint32_t>(4294967295u), 0, "00000000FFFFFFFF"},
      {28, cBLOBLOC, tBLOB, 0, 0, sBytesOf<acp_uint64_t>(77), 0, "000000000000004D"},
      {28, cSBIG, tBIGINT, 0, 0, "", SQL_NULL_DATA, "8000000000000000"},
      // 29, 30 floating buffers as they are.
      {29, cFLOAT, tINTEGER, 0, 0, sBytesOf<acp_float_t>(1.5f), 0, "3FC00000"},
      {29, cFLOAT, tREAL, 0, 0, "", SQL_NULL_DATA, "7FFFFFFF"},
      {30, cDOUBLE, tNUMERIC, 0, 0, sBytesOf<acp_double_t>(-2.0), 0, "C000000000000000"},
      {30, cDEFAULT, tFLOAT, 0, 0, "", 0, "7FFFFFFFFFFFFFFF", "", true},
      // 31..45 binary buffers.
      {31, cBINARY, tCHAR, 3, 0, std::string("ab\0c", 4), 4, "0003616200"},
      {32, cBINARY, tNVARCHAR, 3, 0, std::string("ab\0c", 4), SQL_NTS, "000400610062", "", false, 4},
      {33, cBINARY, tBINARY, 2, 0, "\x01\x02\x03", 3, "00000002000000000102"},
      {33, cBINARY, tBINARY, 8, 0, "\x01\x02\x03", SQL_NTS, "00000003000000000102" "03", "", false, 3},
      {33, cBINARY, tBINARY, 8, 0, "", SQL_NULL_DATA, "0000000000000000"},
      {34, cBINARY, tNUMERIC, 10, 0, sBytesOf(sStruct(5, -1, 1)), 19, "02C132"},
      {35, cBINARY, tBIT, 8, 0, std::string("\x03\0\0\0\xA0", 5), 5, "00000003A0"},
      {35, cBINARY, tVARBIT, 8, 0, std::string("\x09\0\0\0\xA0", 5), 5, "!22023", "SQL_BIT data structure"},
      {35, cBINARY, tVARBIT, 8, 0, "\x01", 1, "!22023"},
      {36, cBINARY, tNIBBLE, 8, 0, "\x03\x12\x30", 3, "031230"},
      {36, cBINARY, tNIBBLE, 8, 0, "\xFF\x12\x30", 3, "!22023", "SQL_NIBBLE data structure"},
      {36, cBINARY, tNIBBLE, 8, 0, "\x05\x12\x30", 3, "!22023"},
      {37, cBINARY, tBYTE, 4, 0, "\x01\x02", 2, "00020102"},
      {38, cBINARY, tSMALLINT, 0, 0, sBytesOf<acp_sint16_t>(-5), 2, "FFFB"},
      {38, cBINARY, tSMALLINT, 0, 0, sBytesOf<acp_sint16_t>(-32768), 2, "!22003", "Smallint"},
      {38, cBINARY, tSMALLINT, 0, 0, sBytesOf<acp_sint32_t>(5), 4, "!22003", "data length"},
      {39, cBINARY, tINTEGER, 0, 0, sBytesOf<acp_sint32_t>(258), 4, "00000102"},
      {40, cBINARY, tBIGINT, 0, 0, sBytesOf<acp_sint64_t>(-1), 8, "FFFFFFFFFFFFFFFF"},
      {41, cBINARY, tDOUBLE, 0, 0, sBytesOf<acp_double_t>(1.5), 8, "3FF8000000000000"},
      {42, cBINARY, tFLOAT, 0, 0, sBytesOf<acp_float_t>(1.5f), 4, "3FC00000"},
      {42, cBINARY, tREAL, 0, 0, "", SQL_NULL_DATA, "7FFFFFFF"},
      {44, cBINARY, tTS, 0, 0, kTimestamp, 16, sDateHex(2024, 2, 29, 13, 45, 7, 999999)},
      {44, cBINARY, tTS, 0, 0, sBytesOf(SQL_TIMESTAMP_STRUCT{2024, 13, 1, 0, 0, 0, 0}), 16, "!22008",
       "ulnParamDataInBuildAny_BINARY_TIMESTAMP"},
      {45, cBINARY, tDATE, 0, 0, "2024/02/29 00:00:00", 19, sDateHex(2024, 2, 29, 0, 0, 0, 0)},
      // 46..50 date-time structures.
      {46, cDATE, tDATE, 0, 0, sBytesOf(SQL_DATE_STRUCT{2024, 2, 29}), 0, sDateHex(2024, 2, 29, 0, 0, 0, 0)},
      {46, cDATE, tVARCHAR, 0, 0, sBytesOf(SQL_DATE_STRUCT{2023, 2, 29}), 0, "!22008", "Parameter"},
      {46, cDATE, tTS, 0, 0, "", SQL_NULL_DATA, "8000000000000000"},
      {47, cTIME, tTIME, 0, 0, sBytesOf(SQL_TIME_STRUCT{13, 45, 7}), 0, sDateHex(1111, 11, 11, 13, 45, 7, 0)},
      {47, cTIME, tTIME, 0, 0, sBytesOf(SQL_TIME_STRUCT{24, 0, 0}), 0, "!22008"},
      {48, cTS, tDATE, 0, 0, kTimestamp, 0, sDateHex(2024, 2, 29, 0, 0, 0, 0)},
      {49, cTS, tTIME, 0, 0, kTimestamp, 0, sDateHex(1111, 11, 11, 13, 45, 7, 0)},
      {50, cTS, tTS, 0, 0, kTimestamp, 0, sDateHex(2024, 2, 29, 13, 45, 7, 999999)},
      {50, cDEFAULT, tTS, 0, 0, "", 0, "8000000000000000", "", true},
  };
  return g;
}

// Each row is bound, checked for routing and built, and the builder index it reaches is marked.
// The final loop then requires a row for every index below ULN_BIND_PARAMDATA_IN_FUNC_MAX, so a
// new builder needs a golden row.
TEST_F(Builders, GoldenWireBytesOfEveryBuilder) {
  bool sReached[ULN_BIND_PARAMDATA_IN_FUNC_MAX] = {};
  for (const Golden& c : sGolden()) {
    const std::string sWhat = "builder " + std::to_string(c.mId) + " C " + std::to_string(c.mSqlC) + " SQL " +
                              std::to_string(c.mSqlType) + " value [" + c.mValue.substr(0, 24) + "]";
    bind(c.mSqlC, c.mSqlType, c.mColumnSize, c.mDigits, c.mBufferLength, c.mApdScale);
    // An ASSERT, so the first misrouted row ends the whole test instead of building with the wrong
    // builder.
    ASSERT_EQ(gUlnParamDataInBuildAnyFuncArray[c.mId], mApd->mBindInfo.mParamDataInBuildAnyFunc) << sWhat;
    sReached[c.mId] = true;
    std::vector<acp_uint8_t> sValue(c.mValue.begin(), c.mValue.end());
    sValue.resize(sValue.size() + 4, 0);  // a terminator for SQL_NTS, and for 16-bit text
    // Null-pointer rows pass length 0 and expect the type's NULL wire form, such as "00" for a
    // numeric or "8000000000000000" for a timestamp.
    const Out o = build(c.mNullPointer ? nullptr : sValue.data(), c.mLength);
    // A failing row must return -1, post the expected state and leave the chunk empty. Any partial
    // output would show up as non-empty hex.
    if (c.mExpect[0] == '!') {
      EXPECT_EQ(-1, o.mResult) << sWhat;
      EXPECT_EQ(c.mExpect.substr(1), o.mState) << sWhat << ": " << o.mMessage;
      EXPECT_EQ("", o.mHex) << sWhat << ": a failing builder appends nothing";
    } else {
      EXPECT_EQ(0, o.mResult) << sWhat << ": " << o.mState << " " << o.mMessage;
      EXPECT_EQ(c.mExpect, o.mHex) << sWhat;
    }
    // The message check applies to any row that sets a part, whichever branch it took.
    if (c.mMessagePart[0] != '\0') {
      EXPECT_NE(std::string::npos, o.mMessage.find(c.mMessagePart)) << sWhat << ": " << o.mMessage;
    }
  }
  // OLD and BINARY_INTERVAL by their refusals.
  bind(cCHAR, tBLOB, 0, 0);
  ASSERT_EQ(gUlnParamDataInBuildAnyFuncArray[0], mApd->mBindInfo.mParamDataInBuildAnyFunc);
  testing::internal::CaptureStdout();
  const Out sOld = build("x", 1);
  EXPECT_EQ("parameter binding of [2 to 21] is not supported\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(-1, sOld.mResult);
  EXPECT_EQ("07006", sOld.mState);
  sReached[0] = true;
  // Builder 43 is passed explicitly, since the next test shows no map cell selects it.
  const Out sInterval = build("x", 1, gUlnParamDataInBuildAnyFuncArray[43]);
  EXPECT_EQ(-1, sInterval.mResult);
  EXPECT_EQ("07006", sInterval.mState);
  EXPECT_NE(std::string::npos, sInterval.mMessage.find("only for fetch operations"));
  sReached[43] = true;
  for (acp_uint32_t i = 0; i < ULN_BIND_PARAMDATA_IN_FUNC_MAX; i++) {
    EXPECT_TRUE(sReached[i]) << "builder " << i << " has no golden row";
  }
}

// Walks every C type against every M type. Cells whose mMTYPE is ULN_MTYPE_MAX are not bindable
// and are skipped. For each other cell, fresh metas carrying only the two types must route to the
// builder the cell names, which ties the map to the builder array independently of the golden
// rows.
TEST_F(Builders, EveryBindableCellResolvesToItsBuilder) {
  for (acp_uint32_t c = 0; c < ULN_CTYPE_MAX; c++) {
    for (acp_uint32_t m = 0; m < ULN_MTYPE_MAX; m++) {
      const ulnBindInfoMapCell sCell = ulnBindInfoMap(c, m);
      if (sCell.mMTYPE == ULN_MTYPE_MAX) continue;
      ASSERT_LT(sCell.mBuilderIndex, ULN_BIND_PARAMDATA_IN_FUNC_MAX);
      ASSERT_NE(nullptr, gUlnParamDataInBuildAnyFuncArray[sCell.mBuilderIndex]);
      ulnMeta sApd;
      ulnMeta sIpd;
      ulnMetaInitialize(&sApd);
      ulnMetaInitialize(&sIpd);
      sApd.mCTYPE = c;
      sIpd.mMTYPE = m;
      ulnBindInfo sInfo;
      ulnBindInfoInitialize(&sInfo);
      acp_bool_t sChanged = ACP_FALSE;
      ASSERT_EQ(0, ulnBindInfoBuild4Param(&sApd, &sIpd, 1, &sInfo, &sChanged));
      EXPECT_EQ(gUlnParamDataInBuildAnyFuncArray[sCell.mBuilderIndex], sInfo.mParamDataInBuildAnyFunc) << c << "/" << m;
    }
  }
  // The interval refusal is in no cell.
  for (acp_uint32_t c = 0; c < ULN_CTYPE_MAX; c++) {
    for (acp_uint32_t m = 0; m < ULN_MTYPE_MAX; m++) {
      const ulnBindInfoMapCell sCell = ulnBindInfoMap(c, m);
      if (sCell.mMTYPE != ULN_MTYPE_MAX) {
        EXPECT_NE(43u, sCell.mBuilderIndex);
      }
    }
  }
}

// Random structures against the value layer's own reading of their text.
TEST_F(Builders, NumericStructuresMatchTheValueLayer) {
  // A fixed seed keeps the 2000 cases the same from run to run.
  std::mt19937_64 sRandom(20240229);
  for (int i = 0; i < 2000; i++) {
    // At most 38 digits, which fits the 128-bit accumulator, since 10^38 is below 2^128 (about 3.4
    // * 10^38).
    const int sDigits = 1 + static_cast<int>(sRandom() % 38);
    std::string sText;
    for (int k = 0; k < sDigits; k++) sText.push_back(static_cast<char>('0' + sRandom() % 10));
    unsigned __int128 v = 0;
    for (char ch : sText) v = v * 10 + static_cast<unsigned>(ch - '0');
    // The scale ranges from -4 to 15. A negative scale multiplies by a power of ten.
    const int sScale = static_cast<int>(sRandom() % 20) - 4;
    const bool sNegative = sRandom() % 2 == 0;
    // BINARY into NUMERIC(38,38), so the builder reads a raw SQL_NUMERIC_STRUCT. The length 19 is
    // its size: precision, scale and sign bytes plus the 16-byte val.
    bind(cBINARY, tNUMERIC, 38, 38);
    const SQL_NUMERIC_STRUCT s = sStruct(v, static_cast<acp_sint8_t>(sScale), sNegative ? 0 : 1);
    const Out o = build(&s, 19);
    // The same value as decimal text: the digits with the point moved.
    std::string sDecimal = sText;
    // The decimal text shifts the point through an exponent. Digits "123" with scale -2 become
    // "123e2" = 12300, and with scale 3 they become "123e-3" = 0.123.
    if (sScale < 0) {
      sDecimal += "e" + std::to_string(-sScale);
    } else if (sScale > 0) {
      sDecimal += "e-" + std::to_string(sScale);
    }
    // Zero, including digit strings like "000", must encode as "0180" whatever its sign or scale.
    // The result code is not checked in this case.
    if (v == 0) {
      EXPECT_EQ("0180", o.mHex);
      continue;
    }
    ASSERT_EQ(0, o.mResult) << sDecimal << " " << o.mState << " " << o.mMessage;
    // The value layer's own conversion of the same decimal text, at the maximum mantissa, is the
    // reference.
    EXPECT_EQ(sNumericHex((sNegative ? "-" : "") + sDecimal), o.mHex) << sDecimal;
  }
}

// The cursor starts 10 bytes before the chunk's end. Converting 3000 CHAR characters to NVARCHAR
// produces 6000 bytes plus a 2-byte length, so the chunk has to grow, and the 0x5A bytes already
// written must survive the growth.
TEST_F(Builders, LongNationalTextGrowsTheChunkKeepingTheRow) {
  bind(cCHAR, tNVARCHAR, 4, 0);
  // An earlier value of the row already near the end of the chunk.
  const acp_uint32_t sEarlier = mStmt->mChunkSize - 10;
  std::memset(mStmt->mChunk, 0x5A, sEarlier);
  const std::string sText(3000, 'q');
  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  mStmt->mChunkCursor = sEarlier;
  ASSERT_EQ(0, mApd->mBindInfo.mParamDataInBuildAnyFunc(&mFn, mApd, mIpd, const_cast<char*>(sText.c_str()), SQL_NTS,
                                                        0, nullptr, &sCharSet));
  ulnCharSetFinalize(&sCharSet);
  // The cursor ends exactly after the value: sEarlier + 2 + 3000 * 2.
  ASSERT_EQ(sEarlier + 2 + 6000, mStmt->mChunkCursor);
  ASSERT_GE(mStmt->mChunkSize, mStmt->mChunkCursor);
  for (acp_uint32_t i = 0; i < sEarlier; i++) ASSERT_EQ(0x5A, mStmt->mChunk[i]) << i;
  // The length prefix is big-endian: 6000 = 0x1770, so the bytes are 0x17 then 0x70.
  EXPECT_EQ(0x17, mStmt->mChunk[sEarlier]);
  EXPECT_EQ(0x70, mStmt->mChunk[sEarlier + 1]);
  // Each character takes two bytes, high byte first, so 'q' is 0x00 then 'q'. Offset sEarlier +
  // 6001 is the last character's low byte.
  EXPECT_EQ(0x00, mStmt->mChunk[sEarlier + 2]);
  EXPECT_EQ('q', mStmt->mChunk[sEarlier + 6001]);
  // Converted text beyond a 16-bit length is refused, and nothing appended.
  const std::string sHuge(40000, 'q');
  mStmt->mChunkCursor = 0;
  const Out o = build(sHuge.c_str(), SQL_NTS);
  EXPECT_EQ(-1, o.mResult);
  EXPECT_EQ("HY090", o.mState);
  EXPECT_NE(std::string::npos, o.mMessage.find("80000"));
  EXPECT_EQ("", o.mHex);
}

// The function context's object decides which statement receives the bytes. An environment context
// fails with -1 and leaves the cursor at 0. A connection context still builds into the statement
// owning the record, appending the 4 bytes of the INTEGER.
TEST_F(Builders, ContextWithoutAStatementOrConnection) {
  bind(cSLONG, tINTEGER, 0, 0);
  const acp_sint32_t v = 1;
  ulnFnContext sEnvContext;
  ulnInitializeFnContext(&sEnvContext, ULN_FID_NONE, &mEnv->mObj, ULN_OBJ_TYPE_ENV);
  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  // The cursor is rewound here so that the refusal can be seen to leave it at 0 and the
  // connection-context build to move it to 4.
  mStmt->mChunkCursor = 0;
  EXPECT_EQ(-1, mApd->mBindInfo.mParamDataInBuildAnyFunc(&sEnvContext, mApd, mIpd, const_cast<acp_sint32_t*>(&v), 0, 0,
                                                         nullptr, &sCharSet));
  EXPECT_EQ(0u, mStmt->mChunkCursor);
  // A connection context builds into the statement that owns the record.
  ulnFnContext sDbcContext;
  ulnInitializeFnContext(&sDbcContext, ULN_FID_NONE, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  EXPECT_EQ(0, mApd->mBindInfo.mParamDataInBuildAnyFunc(&sDbcContext, mApd, mIpd, const_cast<acp_sint32_t*>(&v), 0, 0,
                                                        nullptr, &sCharSet));
  EXPECT_EQ(4u, mStmt->mChunkCursor);
  // Lengths that are never built fail without a diagnostic.
  bind(cCHAR, tVARCHAR, 10, 0);
  // These lengths return -1 with no diagnostic, unlike the -4 and -50 golden rows, which post
  // HY090.
  for (const acp_sint32_t sLength : {SQL_DATA_AT_EXEC, SQL_DEFAULT_PARAM, -100, -1000}) {
    const Out o = build("abc", sLength);
    EXPECT_EQ(-1, o.mResult) << sLength;
    EXPECT_EQ("", o.mState) << sLength;
  }
  ulnCharSetFinalize(&sCharSet);
}

}  // namespace
