// What every point-in-call handler opens with: the context from the event
// (and the line a missing one leaves) and the part of the event's
// information a handler reads, which must be null for every other kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmPcscfCTX.h"
#include "TorqPicUtil.h"

namespace {

TEST(TorqPicUtil, ContextComesTypedAndAMissingOneLeavesOneLineUnderTheCallersSource) {
  BcmPCallCTX_ call;
  memset(static_cast<void*>(&call), 0, sizeof(call));
  BcsmEvent_ event;
  memset(static_cast<void*>(&event), 0, sizeof(event));
  {
    ApTestLog log(L_MIN);
    event.mCTXp = &call;
    EXPECT_EQ(torqPicCtx<BcmPCallCTX_>(&event, "PicUnitA.cpp"), &call);
    EXPECT_FALSE(log.mHas("is NULL")) << log.mText();
  }
  {
    ApTestLog log(L_MIN);
    event.mCTXp = nullptr;
    EXPECT_EQ(torqPicCtx<BcmPCallCTX_>(&event, "PicUnitA.cpp"), nullptr);
    EXPECT_EQ(torqPicCtx<BcmPTrCTX_>(nullptr, "PicUnitB.cpp"), nullptr);
    const std::string text = log.mText();
    EXPECT_EQ(log.mCount("event is NULL"), 2) << text;
    EXPECT_NE(text.find("PicUnitA.cpp"), std::string::npos) << text;
    EXPECT_NE(text.find("PicUnitB.cpp"), std::string::npos) << text;
  }
  {
    // The line is a MIN one: with MIN off nothing is written.
    ApTestLog log(L_MAJ);
    EXPECT_EQ(torqPicCtx<BcmPSubsCTX_>(nullptr, "PicUnitC.cpp"), nullptr);
    EXPECT_FALSE(log.mHas("event is NULL")) << log.mText();
  }
}

TEST(TorqPicUtil, EachAccessorAnswersOnlyForItsOwnKind) {
  BcmEvtInfo_ info;
  memset(static_cast<void*>(&info), 0, sizeof(info));
  BcsmEvent_ event;
  memset(static_cast<void*>(&event), 0, sizeof(event));

  // Without information (timers) every accessor gives null.
  EXPECT_EQ(torqPicSipTrInfo(&event), nullptr);
  EXPECT_EQ(torqPicSipCallInfo(&event), nullptr);
  EXPECT_EQ(torqPicSipSubsInfo(&event), nullptr);
  EXPECT_EQ(torqPicQmInfo(&event), nullptr);

  event.mEvtInfo = &info;
  struct Case {
    BcmEvtInfoChosen mChosen;
    const void* mTr;
    const void* mCall;
    const void* mSubs;
    const void* mQm;
  };
  const Case cases[] = {
      {bcmEvtInfo_SipTr_Chosen, &info.u.mSipTr, nullptr, nullptr, nullptr},
      {bcmEvtInfo_SipCall_Chosen, nullptr, &info.u.mSipCall, nullptr, nullptr},
      {bcmEvtInfo_SipSubs_Chosen, nullptr, nullptr, &info.u.mSipSubs, nullptr},
      {bcmEvtInfo_Qm_Chosen, nullptr, nullptr, nullptr, &info.u.mQm},
      // Kinds no handler reads through these: a registration's SIP part
      // is not a transaction's, a routing answer carries no SIP part.
      {bcmEvtInfo_SipReg_Chosen, nullptr, nullptr, nullptr, nullptr},
      {bcmEvtInfo_Nrc_Chosen, nullptr, nullptr, nullptr, nullptr},
      {bcmEvtInfo_Alg_Chosen, nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    info.mChosen = c.mChosen;
    SCOPED_TRACE(c.mChosen);
    EXPECT_EQ(static_cast<const void*>(torqPicSipTrInfo(&event)), c.mTr);
    EXPECT_EQ(static_cast<const void*>(torqPicSipCallInfo(&event)), c.mCall);
    EXPECT_EQ(static_cast<const void*>(torqPicSipSubsInfo(&event)), c.mSubs);
    EXPECT_EQ(static_cast<const void*>(torqPicQmInfo(&event)), c.mQm);
  }
}

}  // namespace
