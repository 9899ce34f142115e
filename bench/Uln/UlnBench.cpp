// The client's per-value paths beside their plain equivalents, in the same
// run: ulnCharSetConvert of 1 MB MS949 text to UTF-8 against glibc iconv,
// and decoding a cached 20-column row (every column decoded and walked, as
// each fetched value is) against a memcpy of the row's bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnCharSet.h"
#include "ulnConv.h"
#include "ulnConvDate.h"
#include "ulnConvFixed.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

namespace {

// About 1 MB of MS949: half ASCII letters, half Hangul syllables of KS X 1001.
const std::string& ms949Text() {
  // Built once on first use and kept for the process; the fixed seed 7 makes the text the same on
  // every run.
  static const std::string sText = [] {
    std::mt19937 rng(7);
    std::string sUtf8;
    // Adds one character per step until the UTF-8 source reaches 1 << 20 bytes, so it can end up
    // to two bytes over.
    while (sUtf8.size() < (1u << 20)) {
      if (rng() % 2 == 0) {
        sUtf8 += static_cast<char>('a' + rng() % 26);
      } else {
        // Steps of 4 over 2350 values give U+AC00 up to 0xAC00 + 2349 * 4 = U+D0B4. All of these
        // code points lie between U+0800 and U+FFFF, so three UTF-8 bytes each.
        const unsigned u = 0xAC00 + (rng() % 2350) * 4;  // some of them outside KS X 1001
        // Lead byte 1110 plus the top four bits, then two continuation bytes of six bits each; for
        // example, U+AC00 becomes EA B0 80.
        sUtf8 += static_cast<char>(0xE0 | u >> 12);
        sUtf8 += static_cast<char>(0x80 | (u >> 6 & 0x3F));
        sUtf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    iconv_t cd = iconv_open("CP949", "UTF-8");
    // Sized to the UTF-8 input. Each ASCII letter stays one byte, and each three-byte syllable
    // becomes at most two bytes in CP949, so the output fits.
    std::string sOut(sUtf8.size(), '\0');
    char* in = &sUtf8[0];
    size_t inLeft = sUtf8.size();
    char* out = &sOut[0];
    size_t outLeft = sOut.size();
    iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    // Trims to the bytes that iconv wrote: the buffer size less the outLeft that remains.
    sOut.resize(sOut.size() - outLeft);
    return sOut;
  }();
  return sText;
}

// An environment and a connection handle with no server behind them. The client's charset is set
// to MS949 and the database's to UTF-8. The destructor frees the connection before the
// environment.
struct Client {
  ulnEnv* mEnv = nullptr;
  ulnDbc* mDbc = nullptr;
  Client() {
    ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&mEnv));
    ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&mDbc));
    mDbc->mClientCharsetLangModule = &mtclMS949;
    mDbc->mCharsetLangModule = &mtclUTF8;
  }
  ~Client() {
    ulnFreeHandle(SQL_HANDLE_DBC, mDbc);
    ulnFreeHandle(SQL_HANDLE_ENV, mEnv);
  }
};

// A fresh ulnCharSet is initialized and finalized in every iteration, so any buffer it sets up for
// the converted text is part of the timed work.
void BM_UlnCharSetConvert_MS949_UTF8(benchmark::State& aState) {
  Client sClient;
  const std::string& sText = ms949Text();
  for (auto _ : aState) {
    ulnCharSet sCharSet;
    ulnCharSetInitialize(&sCharSet);
    ulnCharSetConvert(&sCharSet, nullptr, &sClient.mDbc->mObj, &mtclMS949, &mtclUTF8, sText.data(),
                      static_cast<acp_sint32_t>(sText.size()), 0);
    benchmark::DoNotOptimize(ulnCharSetGetConvertedText(&sCharSet));
    ulnCharSetFinalize(&sCharSet);
  }
  // Counts the MS949 input bytes, the same figure the iconv benchmark reports, so the two
  // throughputs compare directly.
  aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * sText.size()));
}
BENCHMARK(BM_UlnCharSetConvert_MS949_UTF8);

void BM_Iconv_MS949_UTF8(benchmark::State& aState) {
  const std::string& sText = ms949Text();
  // iconv_open takes the target charset first, then the source.
  iconv_t cd = iconv_open("UTF-8", "CP949");
  // Three output bytes per input byte is enough: a two-byte CP949 character becomes at most three
  // UTF-8 bytes, and ASCII stays one.
  std::vector<char> sOut(sText.size() * 3);
  for (auto _ : aState) {
    // A call with null input resets the shift state, so each round starts from the initial state,
    // as the client's fresh ulnCharSet does.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(sText.data());
    size_t inLeft = sText.size();
    char* out = sOut.data();
    size_t outLeft = sOut.size();
    iconv(cd, &in, &inLeft, &out, &outLeft);
    benchmark::DoNotOptimize(sOut.data());
  }
  iconv_close(cd);
  aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * sText.size()));
}
BENCHMARK(BM_Iconv_MS949_UTF8);

// A cached row of 20 columns: texts, integers of three widths, doubles and
// dates, as the server sends them.
struct Row {
  // mBytes holds the 20 encoded values back to back; mTypes holds one column type per value, in
  // the same order.
  std::vector<acp_uint8_t> mBytes;
  std::vector<acp_uint32_t> mTypes;
};

const Row& row() {
  static const Row sRow = [] {
    Row r;
    auto put = [&](std::initializer_list<acp_uint8_t> aBytes) { r.mBytes.insert(r.mBytes.end(), aBytes); };
    // Four five-column groups give the 20 columns. Each group's bytes come to 2 + 24 + 4 + 8 + 8 +
    // 8 = 54, so the row is 216 bytes.
    for (int i = 0; i < 4; i++) {
      r.mTypes.insert(r.mTypes.end(), {ULN_MTYPE_VARCHAR, ULN_MTYPE_INTEGER, ULN_MTYPE_BIGINT, ULN_MTYPE_DOUBLE,
                                       ULN_MTYPE_TIMESTAMP});
      put({0, 24});
      for (int k = 0; k < 24; k++) r.mBytes.push_back(static_cast<acp_uint8_t>('a' + k));
      put({0, 0, 0x12, 0x34});
      put({0, 0, 0, 0, 0, 0, 0x56, 0x78});
      put({0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18});
      put({0x07, 0xE8, 0x07, 0xEA, 0x51, 0xE0, 0x00, 0x05});
    }
    return r;
  }();
  return sRow;
}

void BM_UlnDecodeRow20(benchmark::State& aState) {
  const Row& r = row();
  // Reused across iterations; every pass overwrites all 20 entries.
  ulnColumn sColumns[20];
  for (auto _ : aState) {
    acp_uint32_t sOffset = 0;
    // sOffset walks the row. Each column is built from the bytes at sOffset, with the bytes that
    // remain as its bound. ulnDataGetNextColumnOffset then moves sOffset past that column
    // according to its type.
    for (acp_uint16_t i = 0; i < 20; i++) {
      sColumns[i].mColumnNumber = static_cast<acp_uint16_t>(i + 1);
      sColumns[i].mMTYPE = static_cast<acp_uint16_t>(r.mTypes[i]);
      ulnDataBuildColumnFromMT(nullptr, r.mBytes.data() + sOffset,
                               static_cast<acp_uint32_t>(r.mBytes.size()) - sOffset, &sColumns[i]);
      ulnDataGetNextColumnOffset(r.mTypes[i], r.mBytes.data(), static_cast<acp_uint32_t>(r.mBytes.size()), &sOffset);
    }
    benchmark::DoNotOptimize(sColumns);
  }
}
BENCHMARK(BM_UlnDecodeRow20);

void BM_MemcpyRow20(benchmark::State& aState) {
  const Row& r = row();
  std::vector<acp_uint8_t> sCopy(r.mBytes.size());
  for (auto _ : aState) {
    // Copying the same 216 bytes is the floor that the decode is set against.
    memcpy(sCopy.data(), r.mBytes.data(), r.mBytes.size());
    benchmark::DoNotOptimize(sCopy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyRow20);

// The conversion entry per value (run once per bound column per row).
// A statement context without a connection to the server: enough for the
// fixed-size targets.
struct Statement {
  // Declared first, so the client is built before the statement and destroyed after it. The
  // statement is therefore freed while its connection handle still exists.
  Client mClient;
  ulnStmt* mStmt = nullptr;
  ulnFnContext mFn;
  Statement() {
    // The connection's state is set directly, with no connect, before the statement is allocated
    // from it. The destructor puts the statement to ULN_S_S1 before freeing it, and then sets the
    // connection back.
    mClient.mDbc->mObj.mState = ULN_S_C4;
    ulnAllocHandle(SQL_HANDLE_STMT, mClient.mDbc, reinterpret_cast<void**>(&mStmt));
    ulnInitializeFnContext(&mFn, ULN_FID_NONE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  }
  ~Statement() {
    mStmt->mObj.mState = ULN_S_S1;
    ulnFreeHandle(SQL_HANDLE_STMT, mStmt);
    mClient.mDbc->mObj.mState = ULN_S_C2;
  }
};

void runConvert(benchmark::State& aState, acp_uint32_t aMTYPE, const void* aValue, acp_sint32_t aLength,
                acp_uint32_t aCTYPE, acp_sint32_t aTargetSize) {
  Statement s;
  // A bound column: the numeric target reads the row descriptor's record.
  acp_uint8_t sBound[32];
  acp_sint32_t sBoundInd = 0;
  // The 32-byte bound buffer gives the statement a record for column 1.
  ulnBindCol(s.mStmt, 1, ulnTypeMap_CTYPE_SQLC(aCTYPE), sBound, sizeof(sBound), &sBoundInd);
  ulnColumn sColumn;
  ulnColumnInitialize(&sColumn, 1, aMTYPE);
  // The value is copied into bytes that this function owns. The column's data pointer and length
  // are set again in each iteration, so every conversion starts from the same column contents.
  std::vector<acp_uint8_t> sValue(static_cast<const acp_uint8_t*>(aValue),
                                  static_cast<const acp_uint8_t*>(aValue) + aLength);
  acp_uint8_t sTarget[32];
  acp_sint32_t sInd = 0;
  // The indicator and the length both point at the same sInd.
  ulnIndLenPair sPair = {&sInd, &sInd};
  for (auto _ : aState) {
    sColumn.mData = sValue.data();
    sColumn.mDataLength = aLength;
    // The target size comes from the caller and stays within the 32-byte sTarget.
    ulnConvBuffer sBuffer = {aCTYPE, sTarget, aTargetSize, nullptr, 0};
    ulnConvert(&s.mFn, &sBuffer, &sColumn, 1, &sPair);
    benchmark::DoNotOptimize(sTarget);
  }
}

void BM_UlnConvert_DOUBLE_DOUBLE(benchmark::State& aState) {
  const double d = 1.25;
  runConvert(aState, ULN_MTYPE_DOUBLE, &d, 8, ULN_CTYPE_DOUBLE, 8);
}
BENCHMARK(BM_UlnConvert_DOUBLE_DOUBLE);

void BM_UlnConvert_BIGINT_DOUBLE(benchmark::State& aState) {
  const acp_sint64_t v = 123456789;
  runConvert(aState, ULN_MTYPE_BIGINT, &v, 8, ULN_CTYPE_DOUBLE, 8);
}
BENCHMARK(BM_UlnConvert_BIGINT_DOUBLE);

void BM_UlnConvert_NUMERIC_SQLNUMERIC(benchmark::State& aState) {
  cmtNumeric n = {};
  n.mSize = 2;
  n.mPrecision = 5;
  n.mScale = 2;
  n.mSign = 1;
  n.mMantissa[0] = 0x39;
  n.mMantissa[1] = 0x30;
  runConvert(aState, ULN_MTYPE_NUMERIC, &n, 22, ULN_CTYPE_NUMERIC, 19);
}
BENCHMARK(BM_UlnConvert_NUMERIC_SQLNUMERIC);

void BM_Memcpy8(benchmark::State& aState) {
  const double d = 1.25;
  acp_uint8_t sTarget[8];
  for (auto _ : aState) {
    // An 8-byte copy is the floor for the 8-byte fixed-size conversions above.
    memcpy(sTarget, &d, 8);
    benchmark::DoNotOptimize(sTarget);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy8);

void BM_UlnDatePrint(benchmark::State& aState) {
  mtdPackedDate d = {2024, static_cast<acp_uint16_t>(5 << 10 | 1 << 5 | 13), 5u << 26 | 9u << 20};
  const char* sFormat = "YYYY-MM-DD HH24:MI:SS";
  acp_uint8_t sOut[128];
  acp_sint32_t sLength = 0;
  for (auto _ : aState) {
    // 21 is the length of the format "YYYY-MM-DD HH24:MI:SS", passed explicitly.
    ulnConvMtdDateToChar(&d, sOut, &sLength, sizeof(sOut), reinterpret_cast<const acp_uint8_t*>(sFormat), 21);
    benchmark::DoNotOptimize(sOut);
  }
}
BENCHMARK(BM_UlnDatePrint);

void BM_Strftime(benchmark::State& aState) {
  struct tm t = {};
  // tm_year counts from 1900 and tm_mon from 0, so this is 2024-05-01 13:05:09.
  t.tm_year = 124;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 13;
  t.tm_min = 5;
  t.tm_sec = 9;
  char sOut[128];
  for (auto _ : aState) {
    strftime(sOut, sizeof(sOut), "%Y-%m-%d %H:%M:%S", &t);
    benchmark::DoNotOptimize(sOut);
  }
}
BENCHMARK(BM_Strftime);

}  // namespace
