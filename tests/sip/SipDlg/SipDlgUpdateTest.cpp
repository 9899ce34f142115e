// Dialog state from real decoded messages: one table for the state steps,
// one for the route-set rules, then the CSeq check, target refresh, flags,
// re-keying, the public copy and the setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SipDlgTestUtil.h"
#include "SipHarness.h"

namespace {

using dlgtest::core;
using dlgtest::Lines;
using dlgtest::Msgs;
using dlgtest::sipText;
using dlgtest::operator+;

// Messages of one call seen from the originating side (this side's tag "a")
// and from the terminating side (the caller's tag "u").
std::string inviteOut(const Lines& extra = Lines{"Contact: <sip:alice@10.0.0.1>"}) {
  // The originating INVITE from this side's tag "a", without a To tag and with CSeq 1. The extra
  // lines default to a Contact, so passing an empty Lines builds an INVITE with no Contact at all,
  // which the "INVITE sent without Contact" case relies on.
  return sipText("INVITE sip:bob@10.0.0.2 SIP/2.0", core("a", "", 1, "INVITE") + extra);
}
// The caller's INVITE with From tag "u". The CSeq is a parameter so that InitialInviteCSeq can
// send a second INVITE with CSeq 2 to a dialog forced back to Null.
std::string inviteIn(xui32 cseq = 1) {
  return sipText("INVITE sip:bob@10.0.0.1 SIP/2.0",
                 core("u", "", cseq, "INVITE") + Lines{"Contact: <sip:caller@10.0.0.9>"});
}
// A response of the far end to this side's request (From a).
std::string rspIn(int code, const char* toTag, const char* method = "INVITE", xui32 cseq = 1,
                  const Lines& extra = Lines{"Contact: <sip:bob@10.0.0.2:5080>", "Record-Route: <sip:P;lr>"}) {
  // The reason phrase is always "X"; only the code, To tag, method and CSeq vary. For example,
  // rspIn(180, "A") gives "SIP/2.0 180 X" with To tag A, a Contact on port 5080 and the single
  // Record-Route P.
  return sipText("SIP/2.0 " + std::to_string(code) + " X", core("a", toTag, cseq, method) + extra);
}
// A response of this side to the caller's request (From u).
std::string rspOut(int code, const char* toTag, const Lines& extra = Lines{"Contact: <sip:bob@10.0.0.1>"}) {
  // Always answers CSeq 1 INVITE, the request inviteIn() builds by default.
  return sipText("SIP/2.0 " + std::to_string(code) + " X", core("u", toTag, 1, "INVITE") + extra);
}

// Each value names the point start() brings a dialog to. kForkNull is a copy with tag B made from
// an early dialog. kTerminated is an early dialog after a 404.
enum Start { kOrigNull, kOrigTrying, kOrigEarly, kOrigConfirmed, kTermNull, kTermTrying, kForkNull, kTerminated };

class SipDlgUpdateTest : public dlgtest::StoreFixture {
 protected:
  // The message is decoded through mMsgs, so it stays held for the fixture's lifetime. isSend goes
  // both into the event and into mUpdateDlgCtx.
  SipRtn apply(SipDlgCTX* row, const std::string& text, Boolean isSend) {
    SipMsgId id = mMsgs.mDecode(text);
    SipDlgEvt e = dlgtest::event(id, isSend);
    return row->mUpdateDlgCtx(&e, isSend);
  }
  // A dialog brought to the given start by the messages that lead there.
  SipDlgCTX* start(Start s) {
    SipDlgCTX* row = nullptr;
    switch (s) {
      // Term starts create the dialog from a received INVITE on transport 3. kTermTrying then
      // applies that same INVITE, so that the dialog steps out of Null.
      case kTermNull:
      case kTermTrying: {
        SipTpInfo t = tp(3);
        EXPECT_EQ(mMgr->mCreateDlg(mMsgs.mDecode(inviteIn()), &t, &row), sipRtn_OK);
        if (s == kTermTrying) {
          EXPECT_EQ(apply(row, inviteIn(), uFalse), sipRtn_OK);
        }
        return row;
      }
      default:
        break;
    }
    row = orig();
    if (s == kOrigNull) return row;
    // The sent INVITE carries this node's own Record-Route entry P, which later orig responses end
    // with.
    EXPECT_EQ(apply(row, inviteOut(Lines{"Contact: <sip:alice@10.0.0.1>"} + dlgtest::recRoutes({"P"})), uTrue),
              sipRtn_OK);
    if (s == kOrigTrying) return row;
    // A tagged 180 with Record-Route X, P moves the dialog to the early state and sets the remote
    // tag to A.
    EXPECT_EQ(apply(row, rspIn(180, "A", "INVITE", 1, Lines{"Contact: <sip:bob@b>"} + dlgtest::recRoutes({"X", "P"})),
                    uFalse),
              sipRtn_OK);
    if (s == kOrigEarly) return row;
    // The fork copy is taken from the early dialog. The source is kept in mForkSource so that the
    // table loop can delete it too, because the next case makes a dialog with the same key.
    if (s == kForkNull) {
      SipDlgCTX* copy = nullptr;
      EXPECT_EQ(mMgr->mCopyDlg(row, &copy, "B", uFalse), sipRtn_OK);
      mForkSource = row;
      return copy;
    }
    if (s == kTerminated) {
      EXPECT_EQ(apply(row, rspIn(404, "A"), uFalse), sipRtn_OK);
      return row;
    }
    // The 200 carries the same Contact and Record-Route as the 180, so a confirmed start differs
    // from an early one only in the 200's effects.
    EXPECT_EQ(apply(row, rspIn(200, "A", "INVITE", 1, Lines{"Contact: <sip:bob@b>"} + dlgtest::recRoutes({"X", "P"})),
                    uFalse),
              sipRtn_OK);
    return row;
  }
  // Both the key-hash flag bit and a lookup on transport 3 that returns this very row must agree.
  // This catches a flag left set after the row left the hash, and the reverse.
  bool inHash(SipDlgCTX* row) {
    SipDlgKey k;
    row->mMakeHashKey(&k);
    SipDlgCTX* found = nullptr;
    return (row->bit_mask & SIP_DLG_IN_KEY_HASH) != 0 && mMgr->mFindDlg(&k, &found, 3, uFalse) == sipRtn_OK &&
           found == row;
  }
  // A server record of the transaction layer, as the receive path saves it.
  SipDlgTrs* serverTrs(SipDlgCTX* row, SipMethod method, xui32 cseq) {
    xi32 id = 0;
    SipDlgTrs* trs = nullptr;
    EXPECT_EQ(mMgr->mTrsUId->mPreSet(&id, &trs, nullptr, nullptr), uTrue);
    // isClient is uFalse, which makes this a server record. CSeqOfReceivedRequests needs server
    // INVITE records for its ACK and CANCEL checks.
    trs->mInit(static_cast<xui32>(id), 500 + id, tctx(row), sipDlgUsage_Call, method, cseq, uFalse);
    EXPECT_EQ(tctx(row)->mTrsList.mInsert(trs), uTrue);
    return trs;
  }

  Msgs mMsgs;
  // Set only by the kForkNull start and cleared after each table case.
  SipDlgCTX* mForkSource = nullptr;  // the dialog a fork copy was made from
};

TEST_F(SipDlgUpdateTest, StateSteps) {
  // Raises the row count and rebuilds the fixture so that the table's dialogs and fork sources
  // have room.
  mRows = 40;
  TearDown();
  SetUp();
  // An empty Lines, so that the built message has no Contact.
  const Lines noContact;
  struct Case {
    const char* what;
    Start start;
    std::string msg;
    Boolean isSend;
    SipRtn rtn;
    SipDlgState after;
    const char* remoteTag;
    bool inHash;
  } cases[] = {
      {"INVITE sent", kOrigNull, inviteOut(), uTrue, sipRtn_OK, sipDlgState_Trying, "", false},
      {"INVITE sent without Contact", kOrigNull, inviteOut(noContact), uTrue, sipRtn_NotExist, sipDlgState_Null, "",
       false},
      {"INVITE received", kTermNull, inviteIn(), uFalse, sipRtn_OK, sipDlgState_Trying, "u", false},
      {"first response of a fork copy", kForkNull, rspIn(180, "B"), uFalse, sipRtn_OK, sipDlgState_Completed, "B",
       true},
      {"response without To tag in Null", kOrigNull, rspIn(180, ""), uFalse, sipRtn_BadState, sipDlgState_Null, "",
       false},
      {"tagged 180", kOrigTrying, rspIn(180, "A"), uFalse, sipRtn_OK, sipDlgState_Completed, "A", true},
      {"tagged 200", kOrigTrying, rspIn(200, "A"), uFalse, sipRtn_OK, sipDlgState_Completed, "A", true},
      {"183 without tag", kOrigTrying, rspIn(183, ""), uFalse, sipRtn_OK, sipDlgState_Trying, "", false},
      {"100", kOrigTrying, rspIn(100, ""), uFalse, sipRtn_OK, sipDlgState_Trying, "", false},
      {"486 to the INVITE", kOrigTrying, rspIn(486, "A"), uFalse, sipRtn_OK, sipDlgState_Terminated, "A", false},
      {"408 to INFO", kOrigTrying, rspIn(408, "A", "INFO", 2), uFalse, sipRtn_OK, sipDlgState_Trying, "A", false},
      {"481 to INFO", kOrigTrying, rspIn(481, "A", "INFO", 2), uFalse, sipRtn_OK, sipDlgState_Terminated, "A",
       false},
      {"481 to re-INVITE", kOrigConfirmed, rspIn(481, "Z", "INVITE", 2), uFalse, sipRtn_OK,
       sipDlgState_Terminated, "A", true},
      {"491 to re-INVITE", kOrigConfirmed, rspIn(491, "Z", "INVITE", 2), uFalse, sipRtn_OK,
       sipDlgState_Completed, "A", true},
      {"200 to INFO when confirmed", kOrigConfirmed, rspIn(200, "A", "INFO", 3), uFalse, sipRtn_OK,
       sipDlgState_Completed, "A", true},
      {"anything when terminated", kTerminated, rspIn(200, "Q"), uFalse, sipRtn_OK, sipDlgState_Terminated, "A",
       true},
      {"sent 180 on the term side", kTermTrying, rspOut(180, "b1"), uTrue, sipRtn_OK, sipDlgState_Completed, "u",
       true},
      {"sent 603 on the term side", kTermTrying, rspOut(603, "b1", noContact), uTrue, sipRtn_OK,
       sipDlgState_Terminated, "u", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SipDlgCTX* row = start(c.start);
    ASSERT_NE(row, nullptr);
    // A refused message must still leave the state, remote tag and hash membership that the case
    // expects, so all three are checked after every apply.
    EXPECT_EQ(apply(row, c.msg, c.isSend), c.rtn);
    EXPECT_EQ(row->mDlgState, c.after);
    EXPECT_STREQ(row->mRemoteTag, c.remoteTag);
    EXPECT_EQ(inHash(row), c.inHash);
    // Every dialog of the case goes: the next case makes one of the same key.
    EXPECT_EQ(mMgr->mDeleteDlg(row), sipRtn_OK);
    if (mForkSource != nullptr) {
      EXPECT_EQ(mMgr->mDeleteDlg(mForkSource), sipRtn_OK);
    }
    mForkSource = nullptr;
  }
  SipDlgCTX* odd = start(kOrigNull);
  // State 9 lies outside the states the table uses; an update in it returns InternalErr.
  odd->mDlgState = static_cast<SipDlgState>(9);
  EXPECT_EQ(apply(odd, rspIn(200, "A"), uFalse), sipRtn_InternalErr);
}

// The worked case: this node's own entry P on the originating side, the far
// end's X and Y in front of it.
TEST_F(SipDlgUpdateTest, RouteSetRules) {
  // The rows here are built with new rather than through the manager, so only mConstructRoute
  // runs. The sets and fixed bits are written directly before each case.
  struct Case {
    const char* what;
    SipDlgType type;
    // Names are turned into URIs by dlgtest::uriText, both when filling a row and when building
    // the expected result.
    std::vector<std::string> route, recRoute;  // the row's sets before
    xui32 fixed;                               // the row's fixed bits before
    std::string msg;
    SipRtn rtn;
    std::vector<std::string> routeAfter, recRouteAfter;
    // The table shows the rules by numbers. On the orig side, a 180 or 200 with Record-Route X, Y,
    // P gives the route set Y, X: the values reversed, without the trailing P already held as the
    // rec-route set. On the term side, a sent 200 with X, Y, P and no route set gives the
    // rec-route set P, Y, X. A sent 200 with C, A, B against the route set A, B gives C.
    xui32 fixedAfter;
  } cases[] = {
      {"orig: sent INVITE", sipDlgType_orig, {}, {}, 0, inviteOut(dlgtest::recRoutes({"P"})), sipRtn_OK, {}, {"P"},
       SIP_DLG_REC_ROUTE_SET_FIXED},
      {"orig: 180 keeps the set open", sipDlgType_orig, {}, {"P"}, SIP_DLG_REC_ROUTE_SET_FIXED,
       rspIn(180, "A", "INVITE", 1, dlgtest::recRoutes({"X", "Y", "P"})), sipRtn_OK, {"Y", "X"}, {"P"},
       SIP_DLG_REC_ROUTE_SET_FIXED},
      {"orig: 200 fixes it", sipDlgType_orig, {"Q"}, {"P"}, SIP_DLG_REC_ROUTE_SET_FIXED,
       rspIn(200, "A", "INVITE", 1, dlgtest::recRoutes({"X", "Y", "P"})), sipRtn_OK, {"Y", "X"}, {"P"},
       SIP_DLG_REC_ROUTE_SET_FIXED | SIP_DLG_ROUTE_SET_FIXED},
      {"orig: a fixed set stays", sipDlgType_orig, {"Q"}, {"P"}, SIP_DLG_ROUTE_SET_FIXED,
       rspIn(200, "A", "INVITE", 1, dlgtest::recRoutes({"X", "P"})), sipRtn_OK, {"Q"}, {"P"},
       SIP_DLG_ROUTE_SET_FIXED},
      {"orig: fewer values than its own part", sipDlgType_orig, {}, {"P", "R"}, SIP_DLG_REC_ROUTE_SET_FIXED,
       rspIn(200, "A", "INVITE", 1, dlgtest::recRoutes({"X"})), sipRtn_InvalidMsg, {}, {"P", "R"},
       SIP_DLG_REC_ROUTE_SET_FIXED},
      {"term: received INVITE", sipDlgType_term, {}, {}, 0,
       sipText("INVITE sip:b@x SIP/2.0", core("u", "", 1, "INVITE") + dlgtest::recRoutes({"A", "B"})), sipRtn_OK,
       {"A", "B"}, {}, SIP_DLG_ROUTE_SET_FIXED},
      {"term: sent 200", sipDlgType_term, {}, {}, SIP_DLG_ROUTE_SET_FIXED,
       rspOut(200, "b1", dlgtest::recRoutes({"X", "Y", "P"})), sipRtn_OK, {}, {"P", "Y", "X"},
       SIP_DLG_ROUTE_SET_FIXED | SIP_DLG_REC_ROUTE_SET_FIXED},
      {"term: sent 200 behind upstream proxies", sipDlgType_term, {"A", "B"}, {}, SIP_DLG_ROUTE_SET_FIXED,
       rspOut(200, "b1", dlgtest::recRoutes({"C", "A", "B"})), sipRtn_OK, {"A", "B"}, {"C"},
       SIP_DLG_ROUTE_SET_FIXED | SIP_DLG_REC_ROUTE_SET_FIXED},
      {"term: sent 403 without Record-Route", sipDlgType_term, {"A", "B"}, {}, SIP_DLG_ROUTE_SET_FIXED,
       rspOut(403, "b1", Lines{}), sipRtn_OK, {"A", "B"}, {"B", "A"}, SIP_DLG_ROUTE_SET_FIXED},
      {"term: sent 180 keeps the set open", sipDlgType_term, {}, {}, SIP_DLG_ROUTE_SET_FIXED,
       rspOut(180, "b1", dlgtest::recRoutes({"X", "P"})), sipRtn_OK, {}, {"P", "X"}, SIP_DLG_ROUTE_SET_FIXED},
      {"term: fewer values than the route set", sipDlgType_term, {"A", "B"}, {}, SIP_DLG_ROUTE_SET_FIXED,
       rspOut(200, "b1", dlgtest::recRoutes({"A"})), sipRtn_InvalidMsg, {"A", "B"}, {}, SIP_DLG_ROUTE_SET_FIXED},
      {"term: a fixed rec-route set stays", sipDlgType_term, {}, {"P"}, SIP_DLG_REC_ROUTE_SET_FIXED,
       rspOut(200, "b1", dlgtest::recRoutes({"X", "Y"})), sipRtn_OK, {}, {"P"}, SIP_DLG_REC_ROUTE_SET_FIXED},
  };
  auto fill = [](SipDlgURI* set, xui32* num, const std::vector<std::string>& names) {
    *num = static_cast<xui32>(names.size());
    // Writes each URI into the row's fixed array and sets the count to the number of names.
    for (size_t i = 0; i < names.size(); ++i) strcpy(set[i], dlgtest::uriText(names[i]).c_str());
  };
  auto texts = [](const SipDlgURI* set, xui32 num) {
    std::vector<std::string> out;
    for (xui32 i = 0; i < num; ++i) out.push_back(set[i]);
    return out;
  };
  auto uris = [](const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(dlgtest::uriText(n));
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SipDlgCTX* row = new SipDlgCTX();
    row->mDlgType = c.type;
    fill(row->mRouteSet, &row->mRouteNum, c.route);
    fill(row->mRecRouteSet, &row->mRecRouteNum, c.recRoute);
    // The whole mask is replaced, so fixedAfter compares every bit, not only the two route-set
    // flags.
    row->bit_mask = c.fixed;
    SipMsgId id = mMsgs.mDecode(c.msg);
    SipMsgType type;
    SipRspCls cls;
    ASSERT_EQ(sipMsgGetMsgType(id, &type), sipRtn_OK);
    // Only the response class is read here. It is passed to mConstructRoute together with the
    // message type.
    ASSERT_EQ(sipMsgGetType(id, nullptr, &cls, nullptr), sipRtn_OK);
    EXPECT_EQ(row->mConstructRoute(id, type, cls), c.rtn);
    EXPECT_EQ(texts(row->mRouteSet, row->mRouteNum), uris(c.routeAfter));
    EXPECT_EQ(texts(row->mRecRouteSet, row->mRecRouteNum), uris(c.recRouteAfter));
    EXPECT_EQ(row->bit_mask, c.fixedAfter);
    delete row;
  }
}

TEST_F(SipDlgUpdateTest, CSeqOfReceivedRequests) {
  SipDlgCTX* row = start(kTermTrying);
  // The received INVITE set the remote CSeq to 1.
  ASSERT_EQ(row->mRemoteCSeq, 1u);
  auto bye = [&](xui32 cseq) { return sipText("BYE sip:bob@10.0.0.1 SIP/2.0", core("u", "", cseq, "BYE")); };
  EXPECT_EQ(apply(row, bye(1), uFalse), sipRtn_OK) << "an equal CSeq passes";
  EXPECT_EQ(apply(row, bye(5), uFalse), sipRtn_OK);
  EXPECT_EQ(row->mRemoteCSeq, 5u);
  EXPECT_EQ(apply(row, bye(4), uFalse), sipRtn_BadState);
  EXPECT_EQ(row->mRemoteCSeq, 5u) << "a refused request changes nothing";
  // The step is taken as a signed 32-bit difference: numbers wrap.
  row->mRemoteCSeq = 0xFFFFFFF0u;
  EXPECT_EQ(apply(row, bye(5), uFalse), sipRtn_OK);
  // 5 - 0x70000000 is 0x90000005, negative as a signed 32-bit value, so CSeq 5 counts as older and
  // is refused.
  row->mRemoteCSeq = 0x70000000u;
  EXPECT_EQ(apply(row, bye(5), uFalse), sipRtn_BadState);

  // ACK and CANCEL compare with the first INVITE server record, whatever
  // its number compared with mRemoteCSeq.
  auto ack = [&](const char* method, xui32 cseq) {
    return sipText(std::string(method) + " sip:bob@10.0.0.1 SIP/2.0", core("u", "b1", cseq, method));
  };
  EXPECT_EQ(apply(row, ack("ACK", 1), uFalse), sipRtn_BadState) << "no INVITE server record";
  EXPECT_EQ(apply(row, ack("CANCEL", 1), uFalse), sipRtn_BadState);
  // The BYE record is skipped because it is not an INVITE. The INVITE with CSeq 1 is the first
  // INVITE server record, and the one with CSeq 7 is the second.
  serverTrs(row, sipMethod_BYE, 1);
  serverTrs(row, sipMethod_INVITE, 1);
  serverTrs(row, sipMethod_INVITE, 7);
  EXPECT_EQ(apply(row, ack("ACK", 1), uFalse), sipRtn_OK);
  EXPECT_EQ(apply(row, ack("CANCEL", 1), uFalse), sipRtn_OK);
  EXPECT_EQ(apply(row, ack("ACK", 7), uFalse), sipRtn_BadState) << "only the first INVITE record counts";
  // Sent requests are not checked.
  EXPECT_EQ(apply(row, sipText("INFO sip:caller@10.0.0.9 SIP/2.0", core("b1", "u", 1, "INFO")), uTrue), sipRtn_OK);
  EXPECT_EQ(row->mLocalCSeq, 1u);
}

TEST_F(SipDlgUpdateTest, TargetsFlagsAndReKeying) {
  SipDlgCTX* row = start(kOrigTrying);
  // The remote target starts as the sent INVITE's Request-URI.
  EXPECT_STREQ(row->mRemoteTargetURI, "sip:bob@10.0.0.2") << "the Request-URI until a Contact comes";
  EXPECT_EQ(row->mInitInvCSeq, 1u);
  // A 183 may lack Contact; a 200 may not.
  const Lines onlyP = dlgtest::recRoutes({"P"});
  // A tagged 183 with no Contact moves the dialog to Completed and leaves the remote target
  // unchanged.
  EXPECT_EQ(apply(row, rspIn(183, "A", "INVITE", 1, onlyP), uFalse), sipRtn_OK);
  EXPECT_EQ(row->mDlgState, sipDlgState_Completed);
  EXPECT_STREQ(row->mRemoteTargetURI, "sip:bob@10.0.0.2");
  // A 200 without Contact is refused with NotExist and sets neither the confirmed flag nor the
  // fixed route set.
  EXPECT_EQ(apply(row, rspIn(200, "A", "INVITE", 1, onlyP), uFalse), sipRtn_NotExist);
  EXPECT_EQ(row->bit_mask & (SIP_DLG_CONFIRMED | SIP_DLG_ROUTE_SET_FIXED), 0u);

  // The 200 fixes the route set and re-keys the early dialog.
  const xui32 entries = mMgr->mShm->mShmHash->mGetVC(3, "t")->mHead->mHoldNum;
  ASSERT_EQ(apply(row,
                  rspIn(200, "A", "INVITE", 1, Lines{"Contact: <sip:bob@10.0.0.7>"} + dlgtest::recRoutes({"X", "P"})),
                  uFalse),
            sipRtn_OK);
  EXPECT_STREQ(row->mRemoteTargetURI, "sip:bob@10.0.0.7");
  EXPECT_NE(row->bit_mask & SIP_DLG_CONFIRMED, 0u);
  EXPECT_NE(row->bit_mask & SIP_DLG_ROUTE_SET_FIXED, 0u);
  // Record-Route X, P, reversed and without this node's own P, leaves only X.
  ASSERT_EQ(row->mRouteNum, 1u);
  EXPECT_EQ(std::string(row->mRouteSet[0]), dlgtest::uriText("X"));
  EXPECT_TRUE(inHash(row));
  // An unchanged count means the early key was removed before the confirmed key went in.
  EXPECT_EQ(mMgr->mShm->mShmHash->mGetVC(3, "t")->mHead->mHoldNum, entries) << "the old key went first";

  // A REFER marks the dialog; a BYE ends the confirmed mark but not the state.
  ASSERT_EQ(apply(row, sipText("REFER sip:bob@10.0.0.7 SIP/2.0", core("a", "A", 2, "REFER")), uTrue), sipRtn_OK);
  EXPECT_NE(row->bit_mask & SIP_DLG_REFER_DIALOG, 0u);
  EXPECT_EQ(row->mLocalCSeq, 2u);
  // The received BYE from the far end clears the confirmed flag but leaves the state Completed,
  // and its CSeq 9 becomes the remote CSeq.
  ASSERT_EQ(apply(row, sipText("BYE sip:alice@10.0.0.1 SIP/2.0", core("A", "a", 9, "BYE")), uFalse), sipRtn_OK);
  EXPECT_EQ(row->bit_mask & SIP_DLG_CONFIRMED, 0u);
  EXPECT_EQ(row->mDlgState, sipDlgState_Completed);
  EXPECT_EQ(row->mRemoteCSeq, 9u);
  // A re-INVITE refreshes the target it carries.
  ASSERT_EQ(apply(row,
                  sipText("INVITE sip:alice@10.0.0.1 SIP/2.0",
                          core("A", "a", 10, "INVITE") + Lines{"Contact: <sip:bob@10.0.0.8>"}),
                  uFalse),
            sipRtn_OK);
  EXPECT_STREQ(row->mRemoteTargetURI, "sip:bob@10.0.0.8");
  // A SUBSCRIBE's 2xx confirms too.
  ASSERT_EQ(apply(row, rspIn(202, "A", "SUBSCRIBE", 3), uFalse), sipRtn_OK);
  EXPECT_NE(row->bit_mask & SIP_DLG_CONFIRMED, 0u);
}

// The term side: the received INVITE's CSeq becomes mInitInvCSeq; a dialog
// set back to Null keeps the earlier INVITE's.
TEST_F(SipDlgUpdateTest, InitialInviteCSeq) {
  SipDlgCTX* row = start(kTermTrying);
  EXPECT_EQ(row->mInitInvCSeq, 1u);
  // Forcing the state back to Null makes the next INVITE look like an initial one.
  row->mDlgState = sipDlgState_Null;
  ASSERT_EQ(apply(row, inviteIn(2), uFalse), sipRtn_OK);
  // The second INVITE moves the remote CSeq to 2, but the initial INVITE CSeq stays at the first
  // INVITE's 1.
  EXPECT_EQ(row->mInitInvCSeq, 1u);
  EXPECT_EQ(row->mRemoteCSeq, 2u);
  SipDlgInfo info;
  ASSERT_EQ(row->mGetInfo(&info), sipRtn_OK);
  EXPECT_EQ(info.mInitInvCSeq, 1u);
  EXPECT_EQ(info.mState, sipDlgState_Trying);
  EXPECT_EQ(info.mType, sipDlgType_term);
  EXPECT_STREQ(info.mRemoteTag, "u");
  EXPECT_STREQ(info.mRemoteTargetURI, "sip:caller@10.0.0.9");
  // The next hop in the info is the row's transport information.
  EXPECT_TRUE(sipHarnessSameTpInfo(row->mTpInfo, info.mNextHop));
  EXPECT_EQ(info.mRouteSetNum, 0u);
  // With a route count of 11, mGetInfo fails with InternalErr instead of copying the sets.
  row->mRouteNum = 11;
  EXPECT_EQ(row->mGetInfo(&info), sipRtn_InternalErr);
}

TEST_F(SipDlgUpdateTest, SettersAndNextHop) {
  SipDlgCTX* row = start(kOrigEarly);
  SipDlgKey oldKey;
  row->mMakeHashKey(&oldKey);
  ASSERT_EQ(row->mSetLocalTag("newtag"), sipRtn_OK);
  EXPECT_STREQ(row->mLocalTag, "newtag");
  SipDlgCTX* found = nullptr;
  // mSetLocalTag changes only the field: the hash entry still sits under the key built from the
  // old tag.
  ASSERT_EQ(mMgr->mFindDlg(&oldKey, &found, 3, uFalse), sipRtn_OK) << "the hash keeps the old tag";
  EXPECT_EQ(found, row);
  // A 70-character tag is cut to 63 characters, and the call still returns OK.
  ASSERT_EQ(row->mSetLocalTag(std::string(70, 't').c_str()), sipRtn_OK);
  EXPECT_EQ(std::string(row->mLocalTag), std::string(63, 't'));
  ASSERT_EQ(row->mSetLocalSeq(42), sipRtn_OK);
  EXPECT_EQ(row->mLocalCSeq, 42u);
  ASSERT_EQ(row->mSetLocalTargetURI("sip:alice@10.1.1.1:5090"), sipRtn_OK);
  EXPECT_STREQ(row->mLocalTargetURI, "sip:alice@10.1.1.1:5090");
  // A value that does not decode as a URI returns DecodeErr and keeps the previous target.
  EXPECT_EQ(row->mSetLocalTargetURI("not a uri"), sipRtn_DecodeErr);
  EXPECT_STREQ(row->mLocalTargetURI, "sip:alice@10.1.1.1:5090");

  SipTpInfo t = tp(3);
  t.mRemoteAddr.mPort = 6000;
  // The change reaches both the row and its transaction context. With uFalse, mTpChgFlag stays
  // uFalse.
  ASSERT_EQ(row->mChgNextHop(t, uFalse), sipRtn_OK);
  EXPECT_EQ(row->mTpInfo.mRemoteAddr.mPort, 6000);
  EXPECT_EQ(tctx(row)->mTpInfo.mRemoteAddr.mPort, 6000);
  EXPECT_EQ(tctx(row)->mTpChgFlag, uFalse);
  t.mRemoteAddr.mPort = 6001;
  ASSERT_EQ(row->mChgNextHop(t, uTrue), sipRtn_OK);
  EXPECT_EQ(tctx(row)->mTpChgFlag, uTrue);
  // A later change with uFalse leaves the flag as uTrue.
  ASSERT_EQ(row->mChgNextHop(tp(3), uFalse), sipRtn_OK);
  EXPECT_EQ(tctx(row)->mTpChgFlag, uTrue) << "the flag is never cleared by a change";
}

}  // namespace
