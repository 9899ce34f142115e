// The response readers of the connect stage on fabricated read blocks: every
// length that comes from the server is checked against the block before it
// is followed; and the writers' gate on a connection that is not connected.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UlnTestUtil.h"
#include "cmbEndian.h"
#include "ulnCommunication.h"
#include "ulnConnect.h"
#include "ulnDiagnostic.h"
#include "ulnFnContext.h"

namespace {

using ulntest::diagOf;

class Protocol : public ulntest::Family {
 protected:
  // A read block holding aBytes after a 16-byte header, cursor on them.
  void load(const std::vector<acp_uint8_t>& aBytes) {
    // Each load starts from a zeroed context and data, so nothing from the previous case is left
    // in the read state.
    std::memset(&mPt, 0, sizeof(mPt));
    std::memset(mData, 0, sizeof(mData));
    // The payload starts after the 16-byte header and must fit in the remaining 240 bytes. The
    // data size is 16 plus the payload and the cursor starts at 16, as the cursor checks in the
    // tests rely on.
    std::memcpy(mData + 16, aBytes.data(), aBytes.size());
    mBlock = {static_cast<acp_uint16_t>(sizeof(mData)), static_cast<acp_uint16_t>(16 + aBytes.size()), 16, {},
              mData};
    mPt.mReadBlock = &mBlock;
    (void)ulnClearDiagnosticInfoFromObject(&mDbc->mObj);
    ulnInitializeFnContext(&mFn, ULN_FID_DRIVERCONNECT, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  }
  // Invokes the reader as the protocol layer would, with this fixture's context and the function
  // context set up by load.
  ACI_RC run(cmpCallbackFunction aCallback) { return aCallback(&mPt, &mPt.mProtocol, nullptr, &mFn); }

  // Big-endian: u16(20) gives {0x00, 0x14} and u32(77) gives {0, 0, 0, 77}.
  static std::vector<acp_uint8_t> u16(acp_uint16_t v) { return {acp_uint8_t(v >> 8), acp_uint8_t(v)}; }
  static std::vector<acp_uint8_t> u32(acp_uint32_t v) {
    return {acp_uint8_t(v >> 24), acp_uint8_t(v >> 16), acp_uint8_t(v >> 8), acp_uint8_t(v)};
  }
  static std::vector<acp_uint8_t> cat(std::initializer_list<std::vector<acp_uint8_t>> aParts) {
    std::vector<acp_uint8_t> sOut;
    for (const auto& p : aParts) sOut.insert(sOut.end(), p.begin(), p.end());
    return sOut;
  }
  static std::vector<acp_uint8_t> text(const std::string& aText) {
    // A 4-byte length, then the raw bytes with no terminator: "UTF8" gives 00 00 00 04 'U' 'T' 'F'
    // '8'.
    return cat({u32(static_cast<acp_uint32_t>(aText.size())), std::vector<acp_uint8_t>(aText.begin(), aText.end())});
  }

  cmiProtocolContext mPt;
  acp_uint8_t mData[256];
  cmbBlock mBlock;
  ulnFnContext mFn;
};

TEST_F(Protocol, PropertyGetResultStoresOrRefuses) {
  const std::string sBadProtocol = "Internal Error : Invalid Protocol. (ulnCallbackDBPropertyGetResult)";
  struct Case {
    const char* mName;
    std::vector<acp_uint8_t> mBytes;
    bool mOk;
  } sCases[] = {
      {"charset", cat({u16(20), text("UTF8")}), true},
      {"national charset", cat({u16(21), text("UTF16")}), true},
      {"isolation 1", cat({u16(8), u32(1)}), true},
      {"idle timeout", cat({u16(12), u32(77)}), true},
      {"endian", cat({u16(22), {0}}), true},
      {"property 30 skipped", cat({u16(30), {9}}), true},
      {"unknown charset", cat({u16(20), text("KLINGON")}), false},
      {"isolation 3", cat({u16(8), u32(3)}), false},
      {"property 17", cat({u16(17), u32(0)}), false},
      {"text past the block", cat({u16(16), u32(100), {'a', 'b'}}), false},
      {"u32 cut short", cat({u16(13), {0, 1}}), false},
      {"no id", {0}, false},
  };
  for (const Case& c : sCases) {
    load(c.mBytes);
    EXPECT_EQ(c.mOk ? ACI_SUCCESS : ACI_FAILURE, run(ulnCallbackDBPropertyGetResult)) << c.mName;
    // The cursor stays within the data even when a length points past it, as in "text past the
    // block".
    EXPECT_LE(mBlock.mCursor, mBlock.mDataSize) << c.mName;
    if (c.mOk) {
      // A success consumes the whole payload, including a property whose value is skipped, such as
      // the single byte of id 30.
      EXPECT_EQ(mBlock.mDataSize, mBlock.mCursor) << c.mName;
      EXPECT_EQ(0, ulntest::diagCount(mDbc)) << c.mName;
    } else {
      EXPECT_EQ(sBadProtocol, diagOf(SQL_HANDLE_DBC, mDbc).mMessage) << c.mName;
    }
  }
  // load never resets mDbc, so these fields keep what the successful cases stored. The isolation
  // value 1 is stored as 4, and the endian byte 0 as 1.
  EXPECT_STREQ("UTF8", mDbc->mNlsCharacterset);
  EXPECT_NE(nullptr, mDbc->mCharsetLangModule);
  EXPECT_STREQ("UTF16", mDbc->mNlsNcharCharacterset);
  EXPECT_EQ(4u, mDbc->mTxnIsolation);
  EXPECT_EQ(77u, mDbc->mIdleTimeout);
  EXPECT_EQ(1, mDbc->mServerEndian);

  // A reply on a statement is passed over and fails.
  connected();
  ulnStmt* sStmt = newStmt();
  // This payload has 6 bytes of id and value plus one byte past them.
  load(cat({u16(12), u32(5), {0xEE}}));
  ulnInitializeFnContext(&mFn, ULN_FID_PREPARE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  EXPECT_EQ(ACI_FAILURE, run(ulnCallbackDBPropertyGetResult));
  // The cursor ends at 16 + 6: the value was read past but the extra byte was not, and the timeout
  // from earlier cases is untouched.
  EXPECT_EQ(16 + 6, mBlock.mCursor);
  EXPECT_EQ(77u, mDbc->mIdleTimeout);
}

TEST_F(Protocol, LoginRepliesAdoptTheSession) {
  // Five 4-byte fields, 20 bytes in all. The third field, 3, becomes the day count in the warning
  // below.
  load(cat({u32(9), u32(0x420E1000), u32(3), u32(0), u32(0)}));
  mPt.mReadHeader.mA7.mSessionID = 9;
  mDbc->mSessionID = 0;
  EXPECT_EQ(ACI_SUCCESS, run(ulnCallbackDBConnectExResult));
  EXPECT_EQ(9u, mDbc->mSessionID);
  // The write header adopts the session as well, so later requests carry it.
  EXPECT_EQ(9, mPt.mWriteHeader.mA7.mSessionID);
  EXPECT_EQ(16 + 20, mBlock.mCursor);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, mFn.mSqlReturn);
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("01000", sDiag.mState);
  EXPECT_EQ("The password will expire within 3 day(s).", sDiag.mMessage);
  // Statement ids start again for the new session.
  EXPECT_EQ(ACP_FALSE, ulnDbcCheckUsingCIDSeq(mDbc, 1));

  // Only 8 of the expected 20 bytes are present, so the reply is refused.
  load(cat({u32(9), u32(0)}));
  EXPECT_EQ(ACI_FAILURE, run(ulnCallbackDBConnectExResult));
  EXPECT_EQ("Internal Error : Invalid Protocol. (ulnCallbackDBConnectExResult)",
            diagOf(SQL_HANDLE_DBC, mDbc).mMessage);

  load(u32(11));
  EXPECT_EQ(ACI_SUCCESS, run(ulnCallbackDBConnectResult));
  EXPECT_EQ(11u, mDbc->mSessionID);
  EXPECT_EQ(SQL_SUCCESS, mFn.mSqlReturn);

  connected();
  ulnStmt* sStmt = newStmt();
  // On a statement, the reader still returns success, but it leaves the session alone and records
  // the error on the statement.
  load(u32(12));
  ulnInitializeFnContext(&mFn, ULN_FID_PREPARE, &sStmt->mObj, ULN_OBJ_TYPE_STMT);
  EXPECT_EQ(ACI_SUCCESS, run(ulnCallbackDBConnectResult));
  EXPECT_EQ(11u, mDbc->mSessionID);
  EXPECT_EQ("Memory management error CallbackConnectResult, Object is not a DBC handle.",
            diagOf(SQL_HANDLE_STMT, sStmt).mMessage);
}

acp_sint32_t sKeep(acp_uint8_t* aMessage, acp_uint32_t aLength, void* aUserData) {
  // Copies exactly aLength bytes; the message need not be terminated.
  static_cast<std::string*>(aUserData)->assign(reinterpret_cast<char*>(aMessage), aLength);
  return 0;
}
// A nonzero return makes the reader fail, as the check after the switch to this callback shows.
acp_sint32_t sRefuse(acp_uint8_t*, acp_uint32_t, void*) { return 1; }

TEST_F(Protocol, ServerMessages) {
  std::string sReceived = "untouched";
  ulnServerMessageCallbackStruct sRecord = {sKeep, &sReceived};
  ASSERT_EQ(0, ulnRegisterServerMessageCallback(mDbc, &sRecord));
  // An empty message does not reach the callback.
  load(text(""));
  EXPECT_EQ(ACI_SUCCESS, run(ulnCallbackMessage));
  EXPECT_EQ("untouched", sReceived);  // nothing to hand on
  load(text("disk 90% full"));
  EXPECT_EQ(ACI_SUCCESS, run(ulnCallbackMessage));
  EXPECT_EQ("disk 90% full", sReceived);
  // The change takes effect for the next message, so sRecord must outlive its registration.
  sRecord.mFunction = sRefuse;
  load(text("x"));
  EXPECT_EQ(ACI_FAILURE, run(ulnCallbackMessage));
  // Two bytes are shorter than the 4-byte length field.
  load({0, 0});
  EXPECT_EQ(ACI_FAILURE, run(ulnCallbackMessage));
  EXPECT_EQ("Internal Error : Invalid Protocol. (ulnCallbackMessage)", diagOf(SQL_HANDLE_DBC, mDbc).mMessage);
}

TEST_F(Protocol, NothingIsWrittenWhileNotConnected) {
  ulnFnContext sFn;
  ulnInitializeFnContext(&sFn, ULN_FID_SETCONNECTATTR, &mDbc->mObj, ULN_OBJ_TYPE_DBC);
  // A property goes to the server at connect time.
  EXPECT_EQ(0, ulnSendConnectAttr(&sFn, ULN_PROPERTY_QUERY_TIMEOUT, reinterpret_cast<void*>(5)));
  EXPECT_EQ(0, ulntest::diagCount(mDbc));
  // Preset so the check below shows that the refused write clears it.
  mDbc->mPtContext.mNeedReadProtocol = 3;
  EXPECT_EQ(-1, ulnWritePropertyGetREQ(&sFn, &mDbc->mPtContext, 22));
  EXPECT_EQ(0, mDbc->mPtContext.mNeedReadProtocol);
  EXPECT_EQ(0, mDbc->mPtContext.mNeedFlush);
  ulntest::Diag sDiag = diagOf(SQL_HANDLE_DBC, mDbc);
  EXPECT_EQ("08S01", sDiag.mState);
  EXPECT_EQ("Communication link failure. Server closed the connection.", sDiag.mMessage);
  (void)ulnClearDiagnosticInfoFromObject(&mDbc->mObj);
  // Checks that come before the gate.
  auto sFailure = [&](acp_sint32_t aResult) {
    EXPECT_EQ(-1, aResult);
    ulntest::Diag sLast = diagOf(SQL_HANDLE_DBC, mDbc, static_cast<acp_sint16_t>(ulntest::diagCount(mDbc)));
    (void)ulnClearDiagnosticInfoFromObject(&mDbc->mObj);
    return sLast.mState + " " + sLast.mMessage;
  };
  EXPECT_EQ("HY092 Invalid attribute/option identifier : 31.",
            sFailure(ulnWritePropertyGetREQ(&sFn, &mDbc->mPtContext, 31)));
  EXPECT_EQ("HY092 Invalid attribute/option identifier : 18.",
            sFailure(ulnWritePropertySetV2REQ(&sFn, &mDbc->mPtContext, 18, nullptr)));
  EXPECT_EQ("HY024 Invalid attribute value.",
            sFailure(ulnWritePropertySetV2REQ(&sFn, &mDbc->mPtContext, 8, reinterpret_cast<void*>(3))));
  EXPECT_EQ("HY012 Invalid transaction operation code.",
            sFailure(ulnWriteTransactionREQ(&sFn, &mDbc->mPtContext, 7)));
  // A login that cannot fit one block is refused with its size.
  std::string sUser(20000, 'u');
  std::string sPassword(12744, 'p');
  // The reported size, 32753, is 9 over the 32744 bytes of user and password together, so the
  // check counts more than those two strings.
  EXPECT_EQ("HY090 Invalid string or buffer length : 32753.",
            sFailure(ulnWriteConnectExREQ(&sFn, &mDbc->mPtContext, "", sUser.c_str(), sPassword.c_str(), 0)));
  // Reading with nothing owed touches nothing.
  mDbc->mIsConnected = 1;
  mDbc->mPtContext.mNeedReadProtocol = 0;
  ulnDbc* sDbc = mDbc;
  // The cursor equals the data size and there is no data, so any read would show.
  cmbBlock sBlock = {0, 16, 16, {}, nullptr};
  sDbc->mPtContext.mCmiPtContext.mReadBlock = &sBlock;
  EXPECT_EQ(0, ulnReadProtocol(&sFn, &sDbc->mPtContext, 1000));
  // Restored so the fixture's own cleanup sees the handle as it was.
  sDbc->mPtContext.mCmiPtContext.mReadBlock = nullptr;
  mDbc->mIsConnected = 0;
}

TEST(UlnConnectArgs, StringAndPortRules) {
  struct {
    const char* mText;
    acp_sint32_t mResult;
    acp_sint32_t mPort;
  } sPorts[] = {{"20300", 0, 20300},  {" 20300", 0, 20300},   {"  2030 0", 0, 2030}, {"", 0, 0},
                {"20300x", -1, 0},    {"0 7", 0, 7},          {"99999", -1, 0},      {"000000001234", 0, 12},
                {"65535", 0, 65535},  {"9999999999", -1, 0}};
  for (auto& c : sPorts) {
    // -1 makes a success that never writes the port show up.
    acp_sint32_t sPort = -1;
    EXPECT_EQ(c.mResult, ulnDrvConnStrToInt(c.mText, static_cast<acp_sint32_t>(std::strlen(c.mText)), &sPort))
        << c.mText;
    if (c.mResult == 0) {
      EXPECT_EQ(c.mPort, sPort) << c.mText;
    }
  }
  EXPECT_STREQ("CLI", ulcGetClientType());
  EXPECT_EQ(0, ulcsSetupDummy());
  char sOut[4] = {'x', 'y', 'z', 0};
  EXPECT_EQ(0, ulcsDummyCheckConnStrConstraint("DSN=a", 0, sOut));
  // The dummy check writes an empty string over the output.
  EXPECT_EQ('\0', sOut[0]);
}

}  // namespace
