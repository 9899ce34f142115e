// Direction, asserted user and identification of requests built from text
// against bindings in a private store segment, and the node's own Path,
// Record-Route and Route values, with the frame's addresses set by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmCtx.h"
#include "BcmEvt.h"
#include "BcmPcscfCTX.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "TorqCtx.h"
#include "TorqSipMsg.h"
#include "TorqTestStore.h"

namespace {

typedef std::vector<std::string> Vals;

class TorqSipMsgT : public TorqStoreTest {
 protected:
  void SetUp() override {
    BcmTestFrame* f = bcmTestFrame();
    snprintf(f->mMyIP, sizeof(f->mMyIP), "192.0.2.10");
    snprintf(f->mMyIP4URI, sizeof(f->mMyIP4URI), "192.0.2.10");
    snprintf(f->mMyDomain, sizeof(f->mMyDomain), "pcscf.ims.example.com");
    snprintf(f->mMyIP6, sizeof(f->mMyIP6), "2001:db8::10");
    snprintf(f->mMyIP6URI, sizeof(f->mMyIP6URI), "[2001:db8::10]");
    snprintf(f->mMyDomain_V6, sizeof(f->mMyDomain_V6), "pcscf6.ims.example.com");
    f->mMyOrigPort = 5060;
    f->mMyTermPort = 5070;
    TorqStoreTest::SetUp();
  }
  // A binding from host rmt with the given associated URIs, filed under
  // each of them.
  BcmPBindCTX_* bind(const char* rmt, std::vector<const char*> uris, bool registered = true) {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
    if (b == nullptr) return nullptr;
    snprintf(b->mRmtAddr.mHost.mValue, sizeof(b->mRmtAddr.mHost.mValue), "%s", rmt);
    b->mRmtAddr.mPort = 5060;
    b->mFlags.mRegistered = registered ? 1 : 0;
    b->mPAssocURICnt = static_cast<uint8_t>(uris.size());
    for (size_t i = 0; i < uris.size(); ++i) {
      snprintf(b->mPAssocURI[i], sizeof(b->mPAssocURI[i]), "%s", uris[i]);
      EXPECT_EQ(torqInsertPuidHash(uris[i], kClust, b->mBindId), uTrue);
    }
    return b;
  }
  static std::string token(BcmBcsmId id, B_bcsmDir dir) {
    BcmUserInfo ui{};
    ui.mBcsmId = id;
    ui.mDir = dir;
    ui.mInstId = bcmUtilGetInstId(id);
    char buf[BCM_USER_INFO_BUFF_LEN];
    EXPECT_EQ(bcmSipMsgMakeUserInfo(&ui, buf, sizeof(buf)), uTrue);
    return buf;
  }
  static SipAddress addr(const char* host) {
    SipAddress a{};
    snprintf(a.mHost.mValue, sizeof(a.mHost.mValue), "%s", host);
    a.mHost.mType = sipHostType_IPv4;
    a.mPort = 1234;
    return a;
  }

};

TEST_F(TorqSipMsgT, DirectionOfANewRequest) {
  BcmPBindCTX_* b = bind("10.9.9.9", {"sip:u@ims.example.com"});
  ASSERT_NE(b, nullptr);
  const std::string term = token(b->mBindId, BCSM_DIR_terminate);
  const std::string orig = token(b->mBindId, BCSM_DIR_originate);
  struct Case {
    const char* name;
    SipMethod method;
    std::string line;
    std::string route;
    Boolean isTerm;
  } cases[] = {
      {"own IP, terminating token", sipMethod_INVITE, "INVITE", "<sip:" + term + "@192.0.2.10:5070;lr>", uTrue},
      {"own domain", sipMethod_INVITE, "INVITE", "<sip:" + term + "@pcscf.ims.example.com;lr>", uTrue},
      {"own IPv6", sipMethod_INVITE, "INVITE", "<sip:" + term + "@[2001:db8::10]:5070;lr>", uTrue},
      {"originating token", sipMethod_INVITE, "INVITE", "<sip:" + orig + "@192.0.2.10:5070;lr>", uFalse},
      {"host in other case", sipMethod_INVITE, "INVITE", "<sip:" + term + "@PCSCF.ims.example.com;lr>", uFalse},
      {"other host", sipMethod_INVITE, "INVITE", "<sip:" + term + "@192.0.2.11;lr>", uFalse},
      {"user part no token", sipMethod_INVITE, "INVITE", "<sip:someone@192.0.2.10;lr>", uFalse},
      {"no Route", sipMethod_INVITE, "INVITE", "", uFalse},
      {"NOTIFY without Route", sipMethod_NOTIFY, "NOTIFY", "", uTrue},
      {"REGISTER with own Route", sipMethod_REGISTER, "REGISTER", "<sip:" + term + "@192.0.2.10;lr>", uFalse},
      {"SUBSCRIBE with own Route", sipMethod_SUBSCRIBE, "SUBSCRIBE", "<sip:" + term + "@192.0.2.10;lr>", uFalse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Route header is added only when the case has a value, so the "no Route" and NOTIFY cases
    // carry no Route line at all.
    BcmMsg m(bcmReq(c.route.empty() ? "" : "Route: " + c.route + "\r\n", "",
                    c.line + " sip:bob@example.com SIP/2.0"));
    // The output starts as the opposite of the expected answer, so a call that returns uTrue but
    // never writes the flag fails the check below.
    Boolean isTerm = c.isTerm ? uFalse : uTrue;
    EXPECT_EQ(torqUtilCheckMsgDir(c.method, m.mId, &isTerm), uTrue);
    EXPECT_EQ(isTerm, c.isTerm);
  }
  // Message id 0 and a null output pointer are both refused with uFalse.
  Boolean t = uFalse;
  EXPECT_EQ(torqUtilCheckMsgDir(sipMethod_INVITE, 0, &t), uFalse);
  BcmMsg m(bcmReq(""));
  EXPECT_EQ(torqUtilCheckMsgDir(sipMethod_INVITE, m.mId, nullptr), uFalse);
}

TEST_F(TorqSipMsgT, AssertedUserInCanonicalForm) {
  struct Case {
    const char* name;
    std::string extra;
    B_bcsmDir dir;
    const char* user;
  } cases[] = {
      {"first PPI before PAI",
       "P-Preferred-Identity: \"Me\" <sip:me@ims.example.com;transport=udp>, <tel:+1>\r\n"
       "P-Asserted-Identity: <sip:pai@ims.example.com>\r\n",
       BCSM_DIR_originate, "sip:me@ims.example.com"},
      {"PAI without PPI", "P-Asserted-Identity: <sip:pai@ims.example.com:5060>\r\n", BCSM_DIR_originate,
       "sip:pai@ims.example.com"},
      {"From without either", "", BCSM_DIR_originate, "sip:alice@example.com"},
      {"To towards the UE", "P-Preferred-Identity: <sip:me@ims.example.com>\r\n", BCSM_DIR_terminate,
       "sip:bob@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq(c.extra));
    // The buffer starts as "keep" so that each case proves the value was written, and the failure
    // case below proves it was left alone.
    char user[TORQ_URI_BUFF_LEN] = "keep";
    EXPECT_EQ(torqUtilGetAssertedUser(m.mId, c.dir, user), uTrue);
    EXPECT_STREQ(user, c.user);
  }
  // A form longer than 127 characters is refused, the output untouched.
  BcmMsg m(bcmReq("P-Preferred-Identity: <sip:" + std::string(150, 'x') + "@ims.example.com>\r\n"));
  char user[TORQ_URI_BUFF_LEN] = "keep";
  // Captures the log from this point on, so the failure text can be looked for.
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqUtilGetAssertedUser(m.mId, BCSM_DIR_originate, user), uFalse);
  EXPECT_STREQ(user, "keep");
  EXPECT_TRUE(log.mHas("FAIL sipMsgEncodeSipUri2Canonical(puid:")) << log.mText();
}

TEST_F(TorqSipMsgT, UserByIpAssociationTakesPreferredIdentitiesLastToFirst) {
  BcmPBindCTX_* b = bind("10.9.9.9", {"sip:a@ims.example.com", "sip:b@ims.example.com", "tel:+8210"});
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(torqInsertIPAssocHash("10.0.0.1", "10.9.9.9", kClust, b->mBindId), uTrue);
  SipAddress rmt = addr("10.9.9.9");
  struct Case {
    const char* name;
    std::string ppi;
    Boolean result;
    const char* user;
  } cases[] = {
      {"both associated: the last", "P-Preferred-Identity: <sip:a@ims.example.com>, <tel:+8210>\r\n", uTrue,
       "tel:+8210"},
      {"only the first associated", "P-Preferred-Identity: <sip:b@ims.example.com>, <sip:x@ims.example.com>\r\n",
       uTrue, "sip:b@ims.example.com"},
      {"none: the first associated URI", "", uTrue, "sip:a@ims.example.com"},
      {"nothing associated", "P-Preferred-Identity: <sip:x@ims.example.com>\r\n", uFalse, "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq(c.ppi));
    char user[TORQ_URI_BUFF_LEN] = "keep";
    // info is made non-null before the call, only so that the nullptr expected on failure shows
    // the call really wrote it.
    BcmPIPAssocInfo_* info = reinterpret_cast<BcmPIPAssocInfo_*>(&user);
    ApTestLog log(L_MIN);
    EXPECT_EQ(torqUtilGetAssertedUserByIPAssoc(m.mId, BCSM_DIR_originate, kClust, &rmt, user, &info), c.result);
    EXPECT_STREQ(user, c.user);
    if (c.result) {
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->mBindId, b->mBindId);
    } else {
      EXPECT_EQ(info, nullptr);
      EXPECT_TRUE(log.mHas("Not Exsit puid"));
    }
    EXPECT_TRUE(log.mHas("TopMost Via field(UEIP) : 10.0.0.1"));
  }
  // Another packet source has no association.
  BcmMsg m(bcmReq(""));
  SipAddress other = addr("10.9.9.8");
  char user[TORQ_URI_BUFF_LEN] = "keep";
  BcmPIPAssocInfo_* info = nullptr;
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqUtilGetAssertedUserByIPAssoc(m.mId, BCSM_DIR_originate, kClust, &other, user, &info), uFalse);
  EXPECT_TRUE(log.mHas("FAIL torqGetIPAssocInfo(pUEIP:10.0.0.1 pRmtIP:10.9.9.8)")) << log.mText();
  // A null remote address is refused before any lookup, with its own log text.
  EXPECT_EQ(torqUtilGetAssertedUserByIPAssoc(m.mId, BCSM_DIR_originate, kClust, nullptr, user, &info), uFalse);
  EXPECT_TRUE(log.mHas("FAIL TpInfo Value"));
  // Towards the UE: the To URI and no entry.
  info = reinterpret_cast<BcmPIPAssocInfo_*>(&user);
  EXPECT_EQ(torqUtilGetAssertedUserByIPAssoc(m.mId, BCSM_DIR_terminate, kClust, &other, user, &info), uTrue);
  EXPECT_STREQ(user, "sip:bob@example.com");
  EXPECT_EQ(info, nullptr);
}

// Three bindings share one public id and are listed in the order they were bound: other at slot 0,
// the unregistered one at slot 1 and mine at slot 2. When a source is given, the first registered
// binding whose host matches it is chosen. Slot 1 has the same host as mine but is skipped because
// it is not registered, and the port plays no part. Without a source, the first registered binding
// in the list is chosen.
TEST_F(TorqSipMsgT, IdentifyByPublicIdVisitsEverySlotAndComparesHosts) {
  const char* puid = "sip:shared@ims.example.com";
  BcmPBindCTX_* other = bind("10.1.1.1", {puid});
  BcmPBindCTX_* unreg = bind("10.2.2.2", {puid}, false);
  BcmPBindCTX_* mine = bind("10.2.2.2", {puid});
  ASSERT_TRUE(other && unreg && mine);
  BcmPPuid2Bind_* ent = nullptr;
  ASSERT_EQ(torqGetPuid2Bind(puid, kClust, &ent), uTrue);
  ASSERT_EQ(ent->mBindIdList[0], other->mBindId);
  ASSERT_EQ(ent->mBindIdList[2], mine->mBindId);

  SipAddress src = addr("10.2.2.2");
  src.mPort = 9999;  // ports play no part
  BcmBcsmId id = 0;
  EXPECT_EQ(torqUtilIdentifyUser(puid, kClust, &id, &src), uTrue);
  EXPECT_EQ(id, mine->mBindId);
  EXPECT_EQ(torqUtilIdentifyUser(puid, kClust, &id), uTrue);
  EXPECT_EQ(id, other->mBindId);

  // A hole in the list (a count that understates the slots) is passed over.
  BcmBcsmId saved0 = ent->mBindIdList[0];
  ent->mBindIdList[0] = 0;
  ent->mBindCnt = 1;
  EXPECT_EQ(torqUtilIdentifyUser(puid, kClust, &id, &src), uTrue);
  EXPECT_EQ(id, mine->mBindId);
  ent->mBindIdList[0] = saved0;

  // With no registered binding left the call fails and leaves the output id at 7.
  mine->mFlags.mRegistered = 0;
  other->mFlags.mRegistered = 0;
  id = 7;
  EXPECT_EQ(torqUtilIdentifyUser(puid, kClust, &id), uFalse);
  EXPECT_EQ(id, 7u);
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqUtilIdentifyUser("sip:nobody@ims.example.com", kClust, &id), uFalse);
}

// The Path the node makes for a binding, used as the top Route, carries a token that leads
// straight back to that binding's id.
TEST_F(TorqSipMsgT, IdentifyByTheTokenOfTheTopRoute) {
  BcmPBindCTX_* b = bind("10.9.9.9", {"sip:u@ims.example.com"});
  ASSERT_NE(b, nullptr);
  char path[TORQ_URI_BUFF_LEN] = "";
  torqUtilMakePath(b->mBindId, path, sipHostType_IPv4, uFalse);
  BcmMsg m(bcmReq(std::string("Route: ") + path + "\r\n"));
  BcmBcsmId id = 0;
  EXPECT_EQ(torqUtilIdentifyUser(m.mId, &id), uTrue);
  EXPECT_EQ(id, b->mBindId);

  ApTestLog log(L_MIN);
  // The three failures each log their own step. A user part that is no token fails at token
  // analysis, a missing Route fails at reading the header, and a token of a freed binding decodes
  // but fails at the binding lookup, leaving id at 0.
  BcmMsg noTok(bcmReq("Route: <sip:someone@192.0.2.10;lr>\r\n"));
  EXPECT_EQ(torqUtilIdentifyUser(noTok.mId, &id), uFalse);
  EXPECT_TRUE(log.mHas("FAIL bcmSipMsgAnalyzeUserInfo(userinfo:someone)")) << log.mText();
  BcmMsg noRte(bcmReq(""));
  EXPECT_EQ(torqUtilIdentifyUser(noRte.mId, &id), uFalse);
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetValue(\"sipMsgPDU_Route\")"));
  const BcmBcsmId gone = b->mBindId;
  torqFreeBindCtx(gone);
  id = 0;
  EXPECT_EQ(torqUtilIdentifyUser(m.mId, &id), uFalse);
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(log.mHas("FAIL torqFindBindCtx(bindId:"));
}

// Membership ignores the display name and URI parameters, as with ;user=phone. The user part is
// compared case by case, so sip:A fails, and binding id 0 is refused.
TEST_F(TorqSipMsgT, MembershipAndTheUesOriginatingRequest) {
  BcmPBindCTX_* b = bind("10.9.9.9", {"sip:a@ims.example.com", "tel:+8210"});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(torqUtilCheckPUIDBelong2Bind(b->mBindId, "\"A\" <sip:a@ims.example.com;user=phone>"), uTrue);
  EXPECT_EQ(torqUtilCheckPUIDBelong2Bind(b->mBindId, "sip:A@ims.example.com"), uFalse);
  EXPECT_EQ(torqUtilCheckPUIDBelong2Bind(0, "sip:a@ims.example.com"), uFalse);

  // A request from the UE passes when it has no preferred identity or when every entry belongs to
  // the binding. One foreign entry fails the whole request, and the log names that entry with its
  // angle brackets.
  struct Case {
    const char* name;
    std::string ppi;
    Boolean ok;
  } cases[] = {
      {"no PPI", "", uTrue},
      {"all associated", "P-Preferred-Identity: <sip:a@ims.example.com>, <tel:+8210>\r\n", uTrue},
      {"one foreign", "P-Preferred-Identity: <sip:a@ims.example.com>, <sip:evil@ims.example.com>\r\n", uFalse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq(c.ppi));
    ApTestLog log(L_MIN);
    EXPECT_EQ(torqUtilCheckOrigReqByUE(b->mBindId, m.mId), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(log.mHas("FAIL torqUtilCheckPUIDBelong2Bind(puid:<sip:evil@ims.example.com>")) << log.mText();
    }
  }
}

TEST_F(TorqSipMsgT, SmallReaders) {
  BcmPBindCTX_* b = bind("10.9.9.9", {"sip:a@ims.example.com"});
  ASSERT_NE(b, nullptr);
  // An expiry of 0 is a valid result. A value of -1 is refused and leaves the output at 99, and a
  // null output pointer is refused.
  xui32 exp = 99;
  b->mExpires = 0;
  EXPECT_EQ(torqUtilGetBindExpires(b->mBindId, &exp), uTrue);
  EXPECT_EQ(exp, 0u);
  b->mExpires = -1;
  exp = 99;
  EXPECT_EQ(torqUtilGetBindExpires(b->mBindId, &exp), uFalse);
  EXPECT_EQ(exp, 99u);
  EXPECT_EQ(torqUtilGetBindExpires(b->mBindId, nullptr), uFalse);

  // The PBX answer follows mIsVDNRegi alone, and id 0 gives uFalse.
  EXPECT_EQ(torqUtilIsPBX(b->mBindId), uFalse);
  b->mFlags.mIsVDNRegi = 1;
  EXPECT_EQ(torqUtilIsPBX(b->mBindId), uTrue);
  EXPECT_EQ(torqUtilIsPBX(0), uFalse);

  BcmMsg out(bcmReq(""));
  std::string t = bcmReq("");
  t.replace(t.find("To: <sip:bob@example.com>"), 25, "To: <sip:bob@example.com>;tag=x1");
  BcmMsg in(t);
  EXPECT_EQ(torqUtilIsReqInDlg(out.mId), uFalse);
  EXPECT_EQ(torqUtilIsReqInDlg(in.mId), uTrue);
  EXPECT_EQ(torqUtilIsReqInDlg(0), uFalse);

  // The Contact host is never refused against the packet source.
  SipTpInfo tp{};
  tp.mRemoteAddr = addr("203.0.113.5");
  // A private host, the wildcard and the source's own host all give uFalse.
  for (const char* ct : {"<sip:u@10.0.0.1:5060>", "*", "<sip:u@203.0.113.5>"}) {
    BcmMsg reg(bcmReq(std::string("Contact: ") + ct + "\r\n", "", "REGISTER sip:ims.example.com SIP/2.0"));
    EXPECT_EQ(torqUtilIsDiffContactNRmtAddr(reg.mId, &tp), uFalse) << ct;
  }
  EXPECT_EQ(torqUtilIsDiffContactNRmtAddr(out.mId, nullptr), uFalse);
}

// ---------------------------------------------------------------------------
// Route values.

TEST_F(TorqSipMsgT, PathAndRecordRouteValues) {
  // The id is built from a fixed instance (5) and a fixed time, so the token length is known: 28
  // characters. With a terminating token, the IPv4 and IPv6 Paths use the terminating port 5070.
  // The roaming IPv6 form adds ;iotl=homeB-visitedB after ;lr.
  const BcmBcsmId id = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, kClust, 5, 42, 1700000000);
  const std::string term = token(id, BCSM_DIR_terminate);
  ASSERT_EQ(term.size(), 28u);
  struct Case {
    const char* name;
    SipHostType type;
    Boolean roaming;
    std::string value;
  } paths[] = {
      {"IPv4", sipHostType_IPv4, uFalse, "<sip:" + term + "@192.0.2.10:5070;lr>"},
      {"IPv6", sipHostType_IPv6, uFalse, "<sip:" + term + "@[2001:db8::10]:5070;lr>"},
      {"IPv6 roaming", sipHostType_IPv6, uTrue, "<sip:" + term + "@[2001:db8::10]:5070;lr;iotl=homeB-visitedB>"},
  };
  for (const Case& c : paths) {
    char v[TORQ_URI_BUFF_LEN] = "";
    torqUtilMakePath(id, v, c.type, c.roaming);
    EXPECT_EQ(std::string(v), c.value) << c.name;
  }
  // The token decodes back to the same id and to instance 5, the value token() derived with
  // bcmUtilGetInstId.
  BcmUserInfo ui{};
  ASSERT_EQ(bcmSipMsgAnalyzeUserInfo(term.c_str(), &ui), uTrue);
  EXPECT_EQ(ui.mBcsmId, id);
  EXPECT_EQ(ui.mInstId, 5);

  // With the last argument uTrue the Record-Route uses port 5070, and with uFalse it uses the
  // originating port 5060. The V6 variant places the same originating token at
  // [2001:db8::10]:5070.
  const BcmBcsmId call = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, kClust, 0, 7, 1700000000);
  const std::string orig = token(call, BCSM_DIR_originate);
  char ne[TORQ_URI_BUFF_LEN], ue[TORQ_URI_BUFF_LEN], ne6[TORQ_URI_BUFF_LEN];
  torqUtilMakeRecordRoute(call, BCSM_DIR_originate, ne, uTrue);
  torqUtilMakeRecordRoute(call, BCSM_DIR_originate, ue, uFalse);
  torqUtilMakeRecordRoute_V6(call, BCSM_DIR_originate, ne6, uTrue);
  EXPECT_EQ(std::string(ne), "<sip:" + orig + "@192.0.2.10:5070;lr>");
  EXPECT_EQ(std::string(ue), "<sip:" + orig + "@192.0.2.10:5060;lr>");
  EXPECT_EQ(std::string(ne6), "<sip:" + orig + "@[2001:db8::10]:5070;lr>");

  // Nothing written for id 0 or a NULL buffer.
  char keep[TORQ_URI_BUFF_LEN] = "keep";
  torqUtilMakePath(0, keep, sipHostType_IPv4, uFalse);
  torqUtilMakeRecordRoute(0, BCSM_DIR_originate, keep, uTrue);
  EXPECT_STREQ(keep, "keep");
  // A null buffer with a valid id only has to return; nothing is checked after it.
  torqUtilMakePath(id, nullptr, sipHostType_IPv4, uFalse);
}

TEST_F(TorqSipMsgT, OwnRecordRouteEntryFoundAndReplaced) {
  BcsmCtx_ ctx{};
  ctx.mCtxId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, kClust, 0, 7, 1700000000);
  ctx.mBcsmDir = BCSM_DIR_terminate;
  const std::string mine = token(ctx.mCtxId, BCSM_DIR_terminate);
  const std::string others = token(ctx.mCtxId + 1, BCSM_DIR_terminate);
  const std::string rr = "Record-Route: <sip:" + others + "@192.0.2.10:5070;lr>\r\n" +
                         "Record-Route: <sip:" + mine + "@192.0.2.10:5070;lr>\r\n" + "Record-Route: <sip:" + mine +
                         "@192.0.2.99:5070;lr>\r\n";
  BcmMsg m(bcmReq(rr));
  xui32 idx = 99;
  EXPECT_EQ(torqUtilSearchMyIdxInRR(&ctx, m.mId, "192.0.2.10", &idx), uTrue);
  EXPECT_EQ(idx, 1u);
  EXPECT_EQ(torqUtilSearchMyIdxInRR(&ctx, m.mId, "", &idx), uFalse);
  EXPECT_EQ(torqUtilSearchMyIdxInRR(&ctx, m.mId, "198.51.100.1", &idx), uFalse);

  // The replacement goes into index 1 only. The other entries keep their values and their order,
  // and the encoded text shows the new line.
  const std::string repl = "<sip:" + mine + "@192.0.2.10:5060;lr>";
  EXPECT_EQ(torqUtilChgRecordRoute(&ctx, m.mId, repl.c_str()), uTrue);
  const Vals v = m.mValues("Record-Route");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1], repl);
  EXPECT_NE(m.mEncode().find("Record-Route: " + repl + "\r\n"), std::string::npos);
  EXPECT_EQ(v[0], "<sip:" + others + "@192.0.2.10:5070;lr>");

  // Without any Record-Route the change succeeds and the encoded message stays byte for byte the
  // same, but an empty replacement value is refused.
  BcmMsg none(bcmReq(""));
  const std::string before = none.mEncode();
  EXPECT_EQ(torqUtilChgRecordRoute(&ctx, none.mId, repl.c_str()), uTrue);
  EXPECT_EQ(none.mEncode(), before);
  EXPECT_EQ(torqUtilChgRecordRoute(&ctx, none.mId, ""), uFalse);
}

// Only a top entry that is the node's own is removed: either the own IP as host, or an entry at
// the own domain carrying peer=192.0.2.10. When the own address comes second nothing is removed.
// The two entries of one Route line count separately, so 1 or 2 are left.
TEST_F(TorqSipMsgT, OwnTopRouteDeleted) {
  struct Case {
    const char* route;
    size_t left;
  } cases[] = {
      {"<sip:192.0.2.10:5060;lr>, <sip:scscf@ims.example.com;lr>", 1},
      {"<sip:x@pcscf.ims.example.com;lr;peer=192.0.2.10>, <sip:scscf@ims.example.com;lr>", 1},
      {"<sip:scscf@ims.example.com;lr>, <sip:192.0.2.10;lr>", 2},
  };
  for (const Case& c : cases) {
    BcmMsg m(bcmReq(std::string("Route: ") + c.route + "\r\n"));
    torqMsgDelTopMostRte(m.mId);
    EXPECT_EQ(m.mValues("Route").size(), c.left) << c.route;
  }
  // A message without Route, and id 0, are both left as they are.
  BcmMsg none(bcmReq(""));
  torqMsgDelTopMostRte(none.mId);
  torqMsgDelTopMostRte(0);
  EXPECT_TRUE(none.mValues("Route").empty());
}

// Both bindings are unregistered, and the first in list order has no Service-Route. The value
// comes from the second binding and is decoded into host scscf.ims.example.com and port 6060.
TEST_F(TorqSipMsgT, ServiceRouteOfTheFirstBindingThatHasOne) {
  const char* puid = "sip:sr@ims.example.com";
  BcmPBindCTX_* noSr = bind("10.1.1.1", {puid}, false);
  BcmPBindCTX_* withSr = bind("10.1.1.2", {puid}, false);
  ASSERT_TRUE(noSr && withSr);
  snprintf(withSr->mServiceRte, sizeof(withSr->mServiceRte), "%s", "<sip:orig@scscf.ims.example.com:6060;lr>");
  char uri[TORQ_URI_BUFF_LEN] = "";
  SipAddress a{};
  EXPECT_EQ(torqUtilGetServiceRte(puid, kClust, uri, &a), uTrue);
  EXPECT_STREQ(uri, "<sip:orig@scscf.ims.example.com:6060;lr>");
  EXPECT_STREQ(a.mHost.mValue, "scscf.ims.example.com");
  EXPECT_EQ(a.mPort, 6060);

  // A Service-Route that fills its field without terminator is read within it.
  memset(withSr->mServiceRte, 'r', sizeof(withSr->mServiceRte));
  EXPECT_EQ(torqUtilGetServiceRte(puid, kClust, uri), uTrue);
  EXPECT_EQ(strlen(uri), 127u);
  // Undecodable: uri written, address not.
  a.mPort = 1;
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqUtilGetServiceRte(puid, kClust, uri, &a), uFalse);
  EXPECT_EQ(a.mPort, 1);
  EXPECT_TRUE(log.mHas("FAIL sipMsgDecode2SipUri(uri:"));

  // An empty Service-Route counts as none. For an unknown public id the log shows cluster 3, the
  // value of kClust here.
  withSr->mServiceRte[0] = '\0';
  EXPECT_EQ(torqUtilGetServiceRte(puid, kClust, uri), uFalse);
  EXPECT_EQ(torqUtilGetServiceRte("sip:none@x", kClust, uri), uFalse);
  EXPECT_TRUE(log.mHas("FAIL torqUtilGetServiceRte(puid:sip:none@x clustId:3)"));
}

}  // namespace

namespace {
// Without the system-information segment, identification by IP association
// is off.
TEST(TorqSipMsgSys, NoSystemInformationMeansNoIpAssociation) {
  // This test has no fixture, so no store or system-information segment is set up. The check reads
  // uFalse together with the logged "ERROR GET SystemInfo".
  ApTestLog log(L_MIN);
  EXPECT_EQ(torqUtilUesIPAssoc(), uFalse);
  EXPECT_TRUE(log.mHas("ERROR GET SystemInfo")) << log.mText();
}
}  // namespace
