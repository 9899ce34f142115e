// The core's interface: start checks and parameters, commands in and out of
// their states, binding information, lookups, associated URIs, GRUUs in the
// 200, and a terminated core that the stack still calls.
#include "BkTTm.h"
#include "SipRegTestUtil.h"
#include "SipRegUtil.h"

using namespace regt;

namespace {

class RegApi : public RegCoreTest {
 public:
  // A response to the UE's last REGISTER, decoded (owned by the caller).
  SipMsgId mResponse(const std::string& status) {
    mTexts.push_back("SIP/2.0 " + status +
                     "\r\nVia: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKx\r\n"
                     "From: <sip:alice@ims.example.net>;tag=uefrom\r\nTo: <sip:alice@ims.example.net>\r\n"
                     "Call-ID: reg-1@192.0.2.7\r\nCSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n");
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgDecode(&id, &mTexts.back()[0], static_cast<xui32>(mTexts.back().size())), sipRtn_OK);
    return id;
  }
  std::deque<std::string> mTexts;
};

TEST(RegApiStart, ParametersAreCheckedBeforeAnythingStarts) {
  SipRegParm p;
  ASSERT_EQ(sipRegGetDefaultParm(&p), sipRtn_OK);
  EXPECT_EQ(p.mDefaultRegiExpires, 3600u);
  EXPECT_EQ(p.mMinRegiExpires, 90u);
  EXPECT_EQ(p.mMaxRegiExpires, 7200u);
  EXPECT_EQ(p.mMaxAuthCnt, 3);
  EXPECT_EQ(p.mSupportPath, uTrue);
  EXPECT_EQ(p.mSupportServiceRoute, uTrue);
  EXPECT_EQ(p.mSupportAssocUri, uTrue);
  EXPECT_EQ(p.mApplyExpiresOfUE, uFalse);
  EXPECT_STREQ(p.mGruuEncryptKey, "kivotra.qqz");
  EXPECT_EQ(sipRegGetDefaultParm(nullptr), sipRtn_BadArg);
  SipEntity* fake = reinterpret_cast<SipEntity*>(0x1);
  const struct {
    const char* mName;
    std::function<void(SipRegParm&)> mChange;
  } bad[] = {
      {"maxAuthCntZero", [](SipRegParm& q) { q.mMaxAuthCnt = 0; }},
      {"min89", [](SipRegParm& q) { q.mMinRegiExpires = 89; }},
      {"default89", [](SipRegParm& q) { q.mDefaultRegiExpires = 89; }},
      {"max80", [](SipRegParm& q) { q.mMaxRegiExpires = 80; }},
  };
  for (const auto& b : bad) {
    SipRegParm q = p;
    b.mChange(q);
    EXPECT_EQ(sipRegCoreInit(fake, evtFn, q), sipRtn_InvalParam) << b.mName;
    EXPECT_EQ(SipRegEntity::sInstance, nullptr) << b.mName;
  }
  EXPECT_EQ(sipRegCoreInit(nullptr, evtFn, p), sipRtn_BadArg);
  EXPECT_EQ(sipRegCoreInit(fake, nullptr, p), sipRtn_BadArg);
  EXPECT_EQ(sipRegCoreTerm(), sipRtn_NotExist);
}

TEST_F(RegApi, MinimumOf90StartsAndReplacementIsAllOrNothing) {
  mParm.mMinRegiExpires = 90;
  snprintf(mParm.mServiceRte, sizeof(mParm.mServiceRte), "<sip:start@scscf;lr>");
  mStart();
  SipRegParm p;
  ASSERT_EQ(sipRegGetRegParm(&p), sipRtn_OK);
  p.mMaxRegiExpires = 80;
  p.mDefaultRegiExpires = 1800;
  EXPECT_EQ(sipRegSetRegParm(&p), sipRtn_InvalParam);
  SipRegParm now;
  ASSERT_EQ(sipRegGetRegParm(&now), sipRtn_OK);
  EXPECT_EQ(now.mDefaultRegiExpires, 3600u);
  EXPECT_EQ(now.mMaxRegiExpires, 7200u);

  p.mMaxRegiExpires = 9000;
  p.mMinRegiExpires = 120;
  p.mApplyExpiresOfUE = uTrue;
  p.mMaxAuthCnt = 0;  // taken: only the start refuses it
  snprintf(p.mServiceRte, sizeof(p.mServiceRte), "<sip:new@scscf;lr>");
  p.mUseOpaque = uTrue;
  ASSERT_EQ(sipRegSetRegParm(&p), sipRtn_OK);
  ASSERT_EQ(sipRegGetRegParm(&now), sipRtn_OK);
  EXPECT_EQ(now.mDefaultRegiExpires, 1800u);
  EXPECT_EQ(now.mMinRegiExpires, 120u);
  EXPECT_EQ(now.mMaxRegiExpires, 9000u);
  EXPECT_EQ(now.mApplyExpiresOfUE, uTrue);
  EXPECT_EQ(now.mMaxAuthCnt, 0);
  EXPECT_STREQ(now.mServiceRte, "<sip:start@scscf;lr>");
  EXPECT_EQ(now.mUseOpaque, uFalse);
  // New bindings take the new limits; the 200 still carries the start-up
  // Service-Route; a 423 names the minimum of the moment.
  Ue ue;
  auto sent = mPush(ue.mRegister(";expires=100"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(status(sent[0]), 423);
  EXPECT_EQ(header(sent[0], "Min-Expires"), "120");
  const SipRegBindId id = mRegister(ue, ";expires=8000");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(sCtx(id)->expires, 8000u);
  EXPECT_EQ(header(mLastSent(), "Service-Route"), "<sip:start@scscf;lr>");
  EXPECT_EQ(sipRegSetRegParm(nullptr), sipRtn_BadArg);
}

TEST_F(RegApi, CommandsOutsideTheirStatesChangeNothing) {
  mStart();
  Ue ue;
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  // A byte copy: the record has holes, which a copy by assignment need not
  // carry, and the compare below reads them.
  SipRegBindCtx before;
  memcpy(&before, sCtx(id), sizeof(before));
  EXPECT_EQ(sipRegRejectBinding(id, 403, 0), sipRtn_Unexpected);
  EXPECT_EQ(sipRegReqAuth(id, 0), sipRtn_Unexpected);
  EXPECT_EQ(memcmp(&before, sCtx(id), sizeof(before)), 0);
  // Accepting without a message takes only 200.
  mPush(ue.mRegister());
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Refreshed);
  EXPECT_EQ(sipRegAcceptBinding(id, 202, 0), sipRtn_InvalParam);
  // A prepared message must answer REGISTER in the right class.
  const SipMsgId ringing = mResponse("180 Ringing");
  EXPECT_EQ(sipRegAcceptBinding(id, 200, ringing), sipRtn_InvalidMsg);
  const SipMsgId ok = mResponse("200 OK");
  EXPECT_EQ(sipRegRejectBinding(id, 0, ok), sipRtn_InvalidMsg);
  sipMsgDelete(ringing);
  sipMsgDelete(ok);
  EXPECT_EQ(sipRegRespond(id, 0, 0), sipRtn_BadArg);
  // A prepared message of any 2xx is accepted.
  SipMsgId prepared = 0;
  ASSERT_EQ(sipRegMakeRsp(id, 202, &prepared), sipRtn_OK);
  ASSERT_EQ(sipRegAcceptBinding(id, 0, prepared), sipRtn_OK);
  EXPECT_EQ(status(mLastSent()), 202);
  mPush(ue.mRegister());
  ASSERT_EQ(sipRegRespond(id, 200, 0), sipRtn_OK);
  EXPECT_EQ(sipRegRespond(id, 200, 0), sipRtn_BadState);  // nothing pending any more
  EXPECT_EQ(sipRegAdjustExpiresTime(id, 0), sipRtn_BadArg);
  EXPECT_EQ(sipRegAcceptBinding(0, 200, 0), sipRtn_BadArg);
  EXPECT_EQ(sipRegAcceptBinding(id ^ 0x10, 200, 0), sipRtn_NotExist);

  // A binding of another instance is never driven here.
  const auto ownInst = sCtx(id)->instId;
  sCtx(id)->instId = 9;
  EXPECT_EQ(sipRegRespond(id, 200, 0), sipRtn_Unexpected);
  SipRegAssocUriList l;
  memset(&l, 0, sizeof(l));
  EXPECT_EQ(sipRegSetAssocUriList(id, &l), sipRtn_Unexpected);
  // Given back: the core, when it ends, releases the bindings of its own
  // instance and cancels their timers. One left to another instance would
  // keep its refresh timer in the process's wheel, where it fired into a
  // later case's binding of the same id.
  sCtx(id)->instId = ownInst;
}

TEST_F(RegApi, ExpiryAdjustmentVectorsAndDeregistrationByCommand) {
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  SipAuthInfo v = md5Vector("alice@ims", "ims", "pw");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sipRegSetAuth(id, &v, i, 3), sipRtn_OK);
  EXPECT_EQ(sipRegCheckMultiAuth(id), sipRtn_OK);
  EXPECT_EQ(sipRegCheckMultiAuth(id), sipRtn_OK);
  EXPECT_EQ(sipRegCheckMultiAuth(id), sipRtn_InternalErr);
  EXPECT_EQ(sCtx(id)->multiAuthInfo.mCurrAuthItem, 2);
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  EXPECT_EQ(sipRegAdjustExpiresTime(id, 60), sipRtn_BadState);  // Challenging
  ASSERT_EQ(sipRegRejectBinding(id, 403, 0), sipRtn_OK);

  const SipRegBindId reg = mRegister(ue);
  ASSERT_NE(reg, 0u);
  // Seconds beyond what 32-bit milliseconds hold do not wrap.
  ASSERT_EQ(sipRegAdjustExpiresTime(reg, 4294968), sipRtn_OK);
  BkTTm ttm;
  memset(&ttm, 0, sizeof(ttm));
  ASSERT_EQ(bkTTmGetUserTTm(sCtx(reg)->refresh_await_timer, &ttm), bkRtn_SUCCESS);
  EXPECT_EQ(ttm.mGivenTimeMsec, 4294968000LL);
  ASSERT_EQ(sipRegAdjustExpiresTime(reg, 30), sipRtn_OK);
  EXPECT_EQ(sCtx(reg)->expires, 3600u);
  events().clear();
  sipHarnessAdvanceMs(29900);
  EXPECT_TRUE(events().empty());
  sipHarnessAdvanceMs(300);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].mEvt, sipRegBindEvt_Deregistered);

  Ue second;
  second.mContact = "<sip:alice@192.0.2.8:5070>";
  second.mCallId = "second";
  const SipRegBindId two = mRegister(second);
  ASSERT_NE(two, 0u);
  ASSERT_EQ(sipRegSetDeregBinding(two), sipRtn_OK);
  EXPECT_EQ(sCtx(two)->bindState, sipRegBindState_Deregistered);
  EXPECT_EQ(sCtx(two)->refresh_await_timer, 0u);
  SipRegAor2Bind found;
  ASSERT_EQ(sipRegFindBindingByAor("sip:alice@ims.example.net", 1, &found), sipRtn_OK);
  EXPECT_NE(std::find(found.mBindList, found.mBindList + found.mBindCnt, two), found.mBindList + found.mBindCnt);
}

TEST_F(RegApi, BindingInformationAndLookups) {
  mStart();
  Ue bare;
  bare.mContact = "<sip:alice@192.0.2.7:5070>";
  const SipRegBindId a = mRegister(bare);
  SipRegBindInfo info;
  ASSERT_EQ(sipRegGetBindingInfo(a, &info), sipRtn_OK);
  EXPECT_EQ(info.bit_mask, 0u);
  EXPECT_STREQ(info.mPrid, "");
  EXPECT_STREQ(info.mAor, "sip:alice@ims.example.net");
  EXPECT_EQ(info.mBindState, sipRegBindState_Registered);
  EXPECT_EQ(info.mExpires, 3600u);

  Ue full;
  full.mContact = "<sip:alice@192.0.2.8:5070>";
  full.mCallId = "full";
  const SipRegBindId b = mRegister(
      full, ";q=0.7;expires=600",
      "User-Agent: ua/1\r\nPath: <sip:p;lr>\r\nAuthorization: Digest username=\"alice@ims\", realm=\"ims\", "
      "nonce=\"n\", uri=\"sip:ims.example.net\"\r\n");
  ASSERT_NE(b, 0u);
  ASSERT_EQ(sipRegGetBindingInfo(b, &info), sipRtn_OK);
  EXPECT_EQ(info.bit_mask, SipRegBindInfo_prid_present | SipRegBindInfo_pathList_present |
                               SipRegBindInfo_uaInfo_present | SipRegBindInfo_qval_present);
  EXPECT_STREQ(info.mPrid, "alice@ims");
  EXPECT_FLOAT_EQ(info.mQval, 0.7f);
  const std::string text = STR_SipRegBindInfo(&info);
  EXPECT_NE(text.find("\n\tmPrid(alice@ims) "), std::string::npos) << text;
  EXPECT_NE(text.find("\n\tmQval(0.70) "), std::string::npos) << text;

  Ue third;
  third.mContact = "<sip:alice@192.0.2.9:5070>";
  third.mCallId = "third";
  const SipRegBindId c = mRegister(third);
  ASSERT_NE(c, 0u);
  // The AOR written with a port finds the same entry; a removed binding is
  // left out, the others come in slot order.
  ASSERT_EQ(sipRegRemoveBinding(b), sipRtn_OK);
  SipRegAor2Bind found;
  ASSERT_EQ(sipRegFindBindingByAor("<sip:alice@ims.example.net:5060>", 1, &found), sipRtn_OK);
  EXPECT_STREQ(found.mAor, "<sip:alice@ims.example.net:5060>");
  ASSERT_EQ(found.mBindCnt, 2);
  EXPECT_EQ(found.mBindList[0], a);
  EXPECT_EQ(found.mBindList[1], c);
  EXPECT_EQ(sipRegFindBindingByAor("sip:nobody@ims.example.net", 1, &found), sipRtn_NotExist);
  EXPECT_EQ(sipRegFindBindingByAor("", 1, &found), sipRtn_BadArg);
  EXPECT_EQ(sipRegFindBindingByAor("not a uri", 1, &found), sipRtn_InternalErr);
  SipRegPrid2Bind byPrid;
  EXPECT_EQ(sipRegFindBindingByPrid("alice@ims", 1, &byPrid), sipRtn_NotExist);  // went with b

  EXPECT_EQ(sipRegGetClustId(sipRegMakeBindId(3, 1, 5, 7)), 3);
  EXPECT_EQ(sipRegGetUId(sipRegMakeBindId(3, 1, 5, 7)), 7u);
  xui32 cnt = 0;
  ASSERT_EQ(sipRegGetBindingCnt(1, &cnt), sipRtn_OK);
  EXPECT_EQ(cnt, 2u);
  EXPECT_EQ(sipRegGetBindingCnt(4, &cnt), sipRtn_BadArg);
}

TEST_F(RegApi, RemovalByPridTakesEveryListedBinding) {
  mStart();
  const char* auth =
      "Authorization: Digest username=\"alice@ims\", realm=\"ims\", nonce=\"n\", uri=\"sip:ims.example.net\"\r\n";
  // One private identity registering two public ones.
  Ue one, two;
  two.mAor = "sip:alice.work@ims.example.net";
  two.mCallId = "two";
  const SipRegBindId a = mRegister(one, ";expires=600", auth);
  const SipRegBindId b = mRegister(two, ";expires=600", auth);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  SipRegPrid2Bind found;
  ASSERT_EQ(sipRegFindBindingByPrid("alice@ims", 1, &found), sipRtn_OK);
  EXPECT_EQ(found.mBindCnt, 2);
  ASSERT_EQ(sipRegRemoveBindingByPrid("alice@ims", 1), sipRtn_OK);
  EXPECT_EQ(sCtx(a), nullptr);
  EXPECT_EQ(sCtx(b), nullptr);
  EXPECT_EQ(sipRegRemoveBindingByPrid("alice@ims", 1), sipRtn_NotExist);
  EXPECT_EQ(sipRegRemoveBindingByPrid("", 1), sipRtn_BadArg);
}

TEST_F(RegApi, AssociatedUrisFollowTheHashAndTheAnswer) {
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  SipRegAssocUriList l;
  memset(&l, 0, sizeof(l));
  l.mAssocUriCnt = 3;
  l.mDefaultAorIdx = 1;
  snprintf(l.mAssocUriList[0], sizeof(l.mAssocUriList[0]), "tel:+10001");
  snprintf(l.mAssocUriList[1], sizeof(l.mAssocUriList[1]), "<tel:+10002>");
  snprintf(l.mAssocUriList[2], sizeof(l.mAssocUriList[2]), "tel:+10003");
  ASSERT_EQ(sipRegSetAssocUriList(id, &l), sipRtn_OK);  // Registering: copied only
  SipRegAor2Bind found;
  EXPECT_EQ(sipRegFindBindingByAor("tel:+10001", 1, &found), sipRtn_NotExist);
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  const std::string ok = mLastSent();
  EXPECT_EQ(header(ok, "P-Associated-URI"), "<tel:+10002>, <tel:+10003>, <tel:+10001>");
  ASSERT_EQ(sipRegFindBindingByAor("tel:+10001", 1, &found), sipRtn_OK);

  // Registered: {1, 2, 3} to {2, 3, 4} moves the binding from 1 to 4.
  SipRegAssocUriList n = l;
  snprintf(n.mAssocUriList[0], sizeof(n.mAssocUriList[0]), "tel:+10004");
  ASSERT_EQ(sipRegSetAssocUriList(id, &n), sipRtn_OK);
  EXPECT_EQ(sipRegFindBindingByAor("tel:+10001", 1, &found), sipRtn_NotExist);
  EXPECT_EQ(sipRegFindBindingByAor("tel:+10004", 1, &found), sipRtn_OK);
  EXPECT_EQ(sipRegFindBindingByAor("tel:+10002", 1, &found), sipRtn_OK);
  // Listing the AOR itself never takes the binding from its AOR entry.
  SipRegAssocUriList self;
  memset(&self, 0, sizeof(self));
  self.mAssocUriCnt = 1;
  snprintf(self.mAssocUriList[0], sizeof(self.mAssocUriList[0]), "sip:alice@ims.example.net");
  ASSERT_EQ(sipRegSetAssocUriList(id, &self), sipRtn_OK);
  SipRegAssocUriList none;
  memset(&none, 0, sizeof(none));
  ASSERT_EQ(sipRegSetAssocUriList(id, &none), sipRtn_OK);
  EXPECT_EQ(sipRegFindBindingByAor("sip:alice@ims.example.net", 1, &found), sipRtn_OK);
  EXPECT_EQ(sipRegFindBindingByAor("tel:+10004", 1, &found), sipRtn_NotExist);
  SipRegAssocUriList got;
  ASSERT_EQ(sipRegGetAssocUriList(id, &got), sipRtn_OK);
  EXPECT_EQ(got.mAssocUriCnt, 0);

  // A count or default beyond the 10 places is refused.
  SipRegAssocUriList bad = l;
  bad.mAssocUriCnt = 11;
  EXPECT_EQ(sipRegSetAssocUriList(id, &bad), sipRtn_InvalParam);
  bad = l;
  bad.mDefaultAorIdx = 10;
  EXPECT_EQ(sipRegSetAssocUriList(id, &bad), sipRtn_InvalParam);
  // The answer reads a list that came by replication within its places.
  SipRegBindCtx* b = sCtx(id);
  b->assocUriList = l;
  b->assocUriList.mAssocUriCnt = 200;
  b->assocUriList.mDefaultAorIdx = 250;
  mPush(ue.mRegister());
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  EXPECT_EQ(header(mLastSent(), "P-Associated-URI"), "<tel:+10003>, <tel:+10002>, <tel:+10001>");
}

TEST_F(RegApi, GruusAreAddedOnceToTheContact) {
  mParm.mUseGruu = uTrue;
  mParm.mUseTempGruu = uTrue;
  mStart();
  Ue ue;
  ue.mContact = "<sip:alice@192.0.2.7:5070>;+sip.instance=\"<urn:uuid:00aa-11bb>\"";
  const SipRegBindId id = mRegister(ue, ";expires=600", "Supported: gruu\r\n");
  ASSERT_NE(id, 0u);
  const std::string contact = header(mLastSent(), "Contact");
  EXPECT_NE(contact.find(";pub-gruu=\"sip:alice@ims.example.net;gr=urn%3Auuid%3A00aa-11bb\""), std::string::npos)
      << contact;
  const size_t t = contact.find(";temp-gruu=\"sip:tgruu.");
  ASSERT_NE(t, std::string::npos) << contact;
  char aor[SIP_REG_URI_LEN];
  ASSERT_EQ(sipRegUtilGetTGruuValue(contact.c_str() + t, aor), uTrue);
  EXPECT_STREQ(aor, "sip:alice@ims.example.net");
  // A refresh does not append them again.
  mPush(ue.mRegister(";expires=600", "Supported: gruu\r\n"));
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  const std::string again = header(mLastSent(), "Contact");
  EXPECT_EQ(again.find("pub-gruu", again.find("pub-gruu") + 1), std::string::npos) << again;
  EXPECT_EQ(again.find("temp-gruu", again.find("temp-gruu") + 1), std::string::npos) << again;

  // A Contact that would reach 1024 characters with them stays as it is.
  Ue big;
  big.mContact = "<sip:alice@192.0.2.9:5070>;+sip.instance=\"<urn:uuid:33dd>\";x=" + std::string(900, 'x');
  big.mCallId = "big";
  const SipRegBindId bigId = mRegister(big, ";expires=600", "Supported: gruu\r\n");
  ASSERT_NE(bigId, 0u);
  EXPECT_EQ(std::string(sCtx(bigId)->contact).find("gruu"), std::string::npos);
  ASSERT_EQ(sipRegRemoveBinding(bigId), sipRtn_OK);

  // Without "gruu" in Supported nothing is added.
  Ue plain;
  plain.mContact = "<sip:alice@192.0.2.8:5070>;+sip.instance=\"<urn:uuid:22cc>\"";
  plain.mCallId = "plain";
  ASSERT_NE(mRegister(plain), 0u);
  EXPECT_EQ(header(mLastSent(), "Contact", 1).find("gruu"), std::string::npos);
}

// After the core ends the stack still holds its callbacks: a REGISTER is
// dropped with its transaction, commands find no core.
TEST_F(RegApi, ATerminatedCoreEndsTheTransactionsItIsGiven) {
  mStart();
  Ue ue;
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(sipRegCoreTerm(), sipRtn_OK);
  EXPECT_EQ(SipRegEntity::sInstance, nullptr);
  auto sent = mPush(ue.mRegister());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(sipRegRespond(id, 200, 0), sipRtn_NotExist);
  SipRegBindInfo info;
  EXPECT_EQ(sipRegGetBindingInfo(id, &info), sipRtn_NotExist);
  EXPECT_EQ(sipRegSetGruuParm(uTrue, uTrue, "k"), sipRtn_NotExist);
  sipHarnessAdvanceMs(40000);
  EXPECT_EQ(sipHarnessTrsHeld(mEntity), 0u);
}

// A second start that fails (no binding capacity) leaves a core without
// tables while the stack still calls the first one's callbacks: they end
// the transaction, and the commands answer without touching anything.
TEST_F(RegApi, AFailedRestartLeavesACoreWithoutTables) {
  mStart();
  mEntity->mCapaInfo.mMaxBindNum = 0;
  EXPECT_EQ(sipRegCoreInit(mEntity, evtFn, mParm), sipRtn_InternalErr);
  ASSERT_NE(SipRegEntity::sInstance, nullptr);
  Ue ue;
  EXPECT_TRUE(mPush(ue.mRegister()).empty());
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(sipRegRespond(1, 200, 0), sipRtn_NotExist);
  xui32 cnt = 0;
  EXPECT_EQ(sipRegGetBindingCnt(1, &cnt), sipRtn_NotExist);
  sipHarnessAdvanceMs(40000);
  EXPECT_EQ(sipHarnessTrsHeld(mEntity), 0u);
}

}  // namespace
