// Helpers of the call-level interface tests: a client family built through
// the public allocation calls, connection states set directly (no server is
// reached before connecting exists), and the first diagnostic of a handle.
#ifndef ULN_TEST_UTIL_H
#define ULN_TEST_UTIL_H

#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <string>
#include <vector>

#include "ulnAllocHandle.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"

namespace ulntest {

struct Diag {
  std::string mState;
  std::string mMessage;
  acp_sint32_t mNative = 0;
  SQLRETURN mRc = SQL_NO_DATA;
};

// Record aNumber of a handle through the public reader.
inline Diag diagOf(acp_sint16_t aType, void* aHandle, acp_sint16_t aNumber = 1) {
  Diag sDiag;
  acp_char_t sState[6] = {};
  acp_char_t sMessage[2400] = {};
  acp_sint16_t sLength = 0;
  sDiag.mRc = ulnGetDiagRec(aType, static_cast<ulnObject*>(aHandle), aNumber, sState, &sDiag.mNative, sMessage,
                            sizeof(sMessage), &sLength, ACP_FALSE, ACP_FALSE);
  sDiag.mState = sState;
  sDiag.mMessage = sMessage;
  return sDiag;
}

inline acp_sint32_t diagCount(void* aHandle) {
  return ulnDiagGetNumber(&static_cast<ulnObject*>(aHandle)->mDiagHeader);
}

inline acp_uint16_t stateOf(void* aHandle) { return ulnObjectGetState(static_cast<ulnObject*>(aHandle)); }
inline void setState(void* aHandle, acp_uint16_t aState) {
  ulnObjectSetState(static_cast<ulnObject*>(aHandle), aState);
}

// An environment and a connection; connected() puts the connection in C4 as
// a successful connect would.
class Family : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&mEnv)));
    ASSERT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&mDbc)));
  }
  void TearDown() override {
    if (mDbc != nullptr) {
      // Whatever state a test left: back to allocated so it can be freed.
      while (acpListIsEmpty(&mDbc->mStmtList) == ACP_FALSE) {
        ulnStmt* sStmt = static_cast<ulnStmt*>(acpListGetFirstNode(&mDbc->mStmtList)->mObj);
        setState(sStmt, ULN_S_S1);
        ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_STMT, sStmt));
      }
      while (acpListIsEmpty(&mDbc->mDescList) == ACP_FALSE) {
        ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DESC, acpListGetFirstNode(&mDbc->mDescList)->mObj));
      }
      setState(mDbc, ULN_S_C2);
      ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_DBC, mDbc));
    }
    ASSERT_EQ(SQL_SUCCESS, ulnFreeHandle(SQL_HANDLE_ENV, mEnv));
  }
  void connected() { setState(mDbc, ULN_S_C4); }
  ulnStmt* newStmt() {
    ulnStmt* sStmt = nullptr;
    EXPECT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_STMT, mDbc, reinterpret_cast<void**>(&sStmt)));
    return sStmt;
  }
  ulnDesc* newDesc() {
    ulnDesc* sDesc = nullptr;
    EXPECT_EQ(SQL_SUCCESS, ulnAllocHandle(SQL_HANDLE_DESC, mDbc, reinterpret_cast<void**>(&sDesc)));
    return sDesc;
  }

  ulnEnv* mEnv = nullptr;
  ulnDbc* mDbc = nullptr;
};

// A connected family with one statement and a function context on it, for
// the layers that post their diagnostics on a statement.
class StatementFamily : public Family {
 protected:
  void SetUp() override {
    Family::SetUp();
    connected();
    mStmt = newStmt();
    ulnInitializeFnContext(&mFn, ULN_FID_NONE, &mStmt->mObj, ULN_OBJ_TYPE_STMT);
  }
  ulnStmt* mStmt = nullptr;
  ulnFnContext mFn;
};

// A statement family whose connection has its four character sets: UTF-8
// client and database text, UTF-16 national and wide text (the conversion
// and builder tests).
class CharsetFamily : public StatementFamily {
 protected:
  void SetUp() override {
    StatementFamily::SetUp();
    mDbc->mClientCharsetLangModule = &mtclUTF8;
    mDbc->mCharsetLangModule = &mtclUTF8;
    mDbc->mNcharCharsetLangModule = &mtclUTF16;
    mDbc->mWcharCharsetLangModule = &mtclUTF16;
  }
};

// Runs one gated call with the given body outcome: ulnEnter, then (when it
// let the call run) the context's return code set to aBodyRc and ulnExit.
// Returns ulnEnter's result; *aFnContext keeps the call's return code.
inline acp_sint32_t gatedCall(ulnFnContext* aFnContext, ulnObject* aObject, acp_uint32_t aType, acp_uint32_t aFuncId,
                              void* aArgs, SQLRETURN aBodyRc = SQL_SUCCESS) {
  ulnInitializeFnContext(aFnContext, aFuncId, aObject, aType);
  if (ulnEnter(aFnContext, aArgs) != 0) {
    return -1;
  }
  aFnContext->mSqlReturn = aBodyRc;
  (void)ulnExit(aFnContext);
  return 0;
}

// The client reads environment variables once per process: code that needs
// its own runs in a child, which reports with its exit code (0: all well)
// and its standard error.
inline int inChild(const std::function<int()>& aBody) {
  fflush(stdout);
  fflush(stderr);
  const pid_t sPid = fork();
  if (sPid == 0) {
    _exit(aBody());
  }
  int sStatus = 0;
  if (sPid < 0 || waitpid(sPid, &sStatus, 0) != sPid) return -1;
  return WIFEXITED(sStatus) ? WEXITSTATUS(sStatus) : 128 + WTERMSIG(sStatus);
}

#define ULN_CHILD_CHECK(aCondition)                                                  \
  do {                                                                               \
    if (!(aCondition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #aCondition); \
      return 1;                                                                      \
    }                                                                                \
  } while (0)

// The text converted by iconv, the oracle of the client's conversions.
inline std::string iconvOf(const std::string& aText, const char* aFrom, const char* aTo) {
  iconv_t sCd = iconv_open(aTo, aFrom);
  EXPECT_NE(reinterpret_cast<iconv_t>(-1), sCd);
  std::string sOut(aText.size() * 4 + 8, '\0');
  char* sIn = const_cast<char*>(aText.data());
  size_t sInLeft = aText.size();
  char* sAt = &sOut[0];
  size_t sOutLeft = sOut.size();
  EXPECT_NE(static_cast<size_t>(-1), iconv(sCd, &sIn, &sInLeft, &sAt, &sOutLeft));
  iconv_close(sCd);
  sOut.resize(sOut.size() - sOutLeft);
  return sOut;
}

// One response operation's bytes in a read block of its own.
struct Reply {
  std::vector<acp_uint8_t> mBytes;
  cmbBlock mBlock{};
  cmiProtocolContext mPt{};
  Reply& u8(acp_uint8_t v) {
    mBytes.push_back(v);
    return *this;
  }
  Reply& u16(acp_uint16_t v) {
    u8(static_cast<acp_uint8_t>(v >> 8));
    return u8(static_cast<acp_uint8_t>(v));
  }
  Reply& u32(acp_uint32_t v) {
    u16(static_cast<acp_uint16_t>(v >> 16));
    return u16(static_cast<acp_uint16_t>(v));
  }
  Reply& u64(acp_uint64_t v) {
    u32(static_cast<acp_uint32_t>(v >> 32));
    return u32(static_cast<acp_uint32_t>(v));
  }
  Reply& bytes(const std::string& s) {
    mBytes.insert(mBytes.end(), s.begin(), s.end());
    return *this;
  }
  cmiProtocolContext* ctx() {
    mBlock.mBlockSize = static_cast<acp_uint16_t>(mBytes.size());
    mBlock.mDataSize = static_cast<acp_uint16_t>(mBytes.size());
    mBlock.mCursor = 0;
    mBlock.mData = mBytes.data();
    mPt.mReadBlock = &mBlock;
    return &mPt;
  }
};

}  // namespace ulntest

#endif  // ULN_TEST_UTIL_H
