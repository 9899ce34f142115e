// Start line, CSeq, RAck, Content-Type and digest values through the real
// grammar and the conversion dispatch: reading, changing and adding.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SecDigest.h"
#include "SipCnvtRun.h"
#include "SipMsgCnvtValue.h"

namespace {

// The version must be exactly "SIP/2.0"; other case or "2.00" gives NotSupport. An empty reason
// phrase is allowed, and phrases take up to 128 characters. On writing, the status code is padded
// to three digits (7 becomes "007"), an empty reason leaves the trailing space, and the old line,
// request or status, is replaced whole.
TEST(SipCnvtLine, StatusLines) {
  SipCnvtRun run;
  SipStartLineValue v{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, "SIP/2.0 200 OK", &v), sipRtn_OK);
  EXPECT_EQ(v.choice, SipStartLineValue_mResponse_chosen);
  EXPECT_EQ(v.u.mResponse.mStatusCode, 200);
  EXPECT_STREQ(v.u.mResponse.mReason, "OK");
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, "SIP/2.0 180 ", &v), sipRtn_OK);
  EXPECT_STREQ(v.u.mResponse.mReason, "");
  EXPECT_EQ(run.mReadRec(sipMsgPDU_StartLine, "sip/2.0 200 OK", &v), sipRtn_NotSupport);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_StartLine, "SIP/2.00 200 OK", &v), sipRtn_NotSupport);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, "SIP/2.0 404 " + std::string(128, 'x'), &v),
            sipRtn_OK);
  EXPECT_EQ(strlen(v.u.mResponse.mReason), 128u);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_StartLine, "SIP/2.0 404 " + std::string(129, 'x'), &v),
            sipRtn_BuffOverflow);

  SipStartLineValue w{};
  w.choice = SipStartLineValue_mResponse_chosen;
  w.u.mResponse.mStatusCode = 7;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, nullptr, w), "SIP/2.0 007 ");
  strcpy(w.u.mResponse.mReason, "Not Found");
  w.u.mResponse.mStatusCode = 404;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, "SIP/2.0 200 OK", w), "SIP/2.0 404 Not Found");
  // A request line changed into a status line.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, "INVITE sip:a@b SIP/2.0", w),
            "SIP/2.0 404 Not Found");
  w.choice = 3;
  // An unknown choice of 3 is refused with rc 5.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, nullptr, w), "<rc 5>");
}

// A Request-URI with a display name is refused. A method name unknown to the record becomes
// EXTENSION, with bit_mask 1 and mExt set for up to 32 characters; 33 overflows. COMET and DO also
// map to EXTENSION but leave bit_mask 0.
TEST(SipCnvtLine, RequestLines) {
  SipCnvtRun run;
  SipStartLineValue v{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, "INVITE \"x\"<sip:alice@atlanta.com:5070> SIP/2.0",
                        &v),
            sipRtn_DecodeErr);  // a Request-URI is an addr-spec
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, "INVITE sip:alice@atlanta.com:5070;lr SIP/2.0", &v),
            sipRtn_OK);
  EXPECT_EQ(v.choice, SipStartLineValue_mRequest_chosen);
  // q refers into v, so each later read into v is checked through q.
  const SipRequestLine& q = v.u.mRequest;
  EXPECT_EQ(q.mMethod, sipMethod_INVITE);
  EXPECT_EQ(q.bit_mask, 0);
  EXPECT_STREQ(q.mUri.mUserInfo, "alice");
  EXPECT_STREQ(q.mUri.mAddress.mHost.mValue, "atlanta.com");
  EXPECT_EQ(q.mUri.mAddress.mPort, 5070);
  EXPECT_STREQ(q.mUri.mDisplayName, "");
  EXPECT_EQ(run.mReadRec(sipMsgPDU_StartLine, "INVITE sip:a@b sip/2.0", &v), sipRtn_NotSupport);

  const std::string ext32(32, 'X');
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, ext32 + " sip:a@b SIP/2.0", &v), sipRtn_OK);
  EXPECT_EQ(q.mMethod, sipMethod_EXTENSION);
  EXPECT_EQ(q.bit_mask, 1);
  EXPECT_EQ(std::string(q.mExt), ext32);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_StartLine, ext32 + "Y sip:a@b SIP/2.0", &v),
            sipRtn_BuffOverflow);
  for (const char* m : {"COMET", "DO"}) {
    SCOPED_TRACE(m);
    // Each method starts from a zeroed record, independent of the 32-character read before it.
    memset(&v, 0, sizeof(v));
    ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, std::string(m) + " sip:a@b SIP/2.0", &v),
              sipRtn_OK);
    EXPECT_EQ(q.mMethod, sipMethod_EXTENSION);
    EXPECT_EQ(q.bit_mask, 0);
  }

  // Back: bit_mask 1 writes mExt whatever mMethod says; EXTENSION without
  // text is refused. The record has no room for "x=1"; a changed line keeps
  // the other-parameters of its old Request-URI.
  ASSERT_EQ(run.mReadRec(sipMsgPDU_StartLine, "INVITE sip:a@b;x=1 SIP/2.0", &v), sipRtn_OK);
  v.u.mRequest.bit_mask = 1;
  strcpy(v.u.mRequest.mExt, "FOO");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, nullptr, v), "FOO sip:a@b SIP/2.0");
  // The URI host and user come from the record, but the old line's ";y" stays. The record's ";x=1"
  // was never stored, so it does not reappear.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, "BYE sip:c@d;y SIP/2.0", v),
            "FOO sip:a@b;y SIP/2.0");
  v.u.mRequest.bit_mask = 0;
  v.u.mRequest.mMethod = sipMethod_MESSAGE;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, "SIP/2.0 200 OK", v), "MESSAGE sip:a@b SIP/2.0");
  v.u.mRequest.mMethod = sipMethod_EXTENSION;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, nullptr, v), "<rc 5>");
  // A display name in the record is not written into a Request-URI.
  v.u.mRequest.mMethod = sipMethod_ACK;
  strcpy(v.u.mRequest.mUri.mDisplayName, "Bob");
  // The display name set here is ignored and the URI is written bare.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_StartLine, nullptr, v), "ACK sip:a@b SIP/2.0");
}

// The count and method are read, and unknown methods are kept in mExt up to 32 characters. On
// writing, bit_mask 1 writes mExt, the full 32-bit count 4294967295 is kept, and EXTENSION without
// bit_mask 1 gives rc 5. RAck has no text field for an unknown method, so "FOO" reads as EXTENSION
// but cannot be written back.
TEST(SipCnvtLine, CSeqAndRAck) {
  SipCnvtRun run;
  SipCSeqValue c{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_CSeq, "4711 INVITE", &c), sipRtn_OK);
  EXPECT_EQ(c.mCount, 4711u);
  EXPECT_EQ(c.mMethod, sipMethod_INVITE);
  EXPECT_EQ(c.bit_mask, 0);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_CSeq, "1 " + std::string(32, 'e'), &c), sipRtn_OK);
  EXPECT_EQ(c.bit_mask, 1);
  EXPECT_EQ(std::string(c.mExt), std::string(32, 'e'));
  EXPECT_EQ(run.mReadRec(sipMsgPDU_CSeq, "1 " + std::string(33, 'e'), &c), sipRtn_BuffOverflow);
  c.mCount = 4294967295u;
  c.bit_mask = 1;
  strcpy(c.mExt, "Ext-M");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_CSeq, "1 INVITE", c), "4294967295 Ext-M");
  c.bit_mask = 0;
  c.mMethod = sipMethod_PRACK;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_CSeq, nullptr, c), "4294967295 PRACK");
  c.mMethod = sipMethod_EXTENSION;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_CSeq, nullptr, c), "<rc 5>");
  // A text that is not one line is refused.
  c.bit_mask = 1;
  strcpy(c.mExt, "A\r\nB");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_CSeq, nullptr, c), "<rc 7>");

  SipRAckValue k{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_RAck, "5 1 FOO", &k), sipRtn_OK);
  EXPECT_EQ(k.mRSeq, 5u);
  EXPECT_EQ(k.mCSeq, 1u);
  EXPECT_EQ(k.mMethod, sipMethod_EXTENSION);
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_RAck, nullptr, k), "<rc 5>");
  k.mMethod = sipMethod_INVITE;
  // The old "9 9 BYE" is replaced entirely by the record's numbers and method.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_RAck, "9 9 BYE", k), "5 1 INVITE");
}

// Type and subtype take up to 32 characters each; one more in either overflows. Writing a new type
// keeps the old line's parameters in order, and with no old line only "type/subtype" is written.
TEST(SipCnvtLine, ContentType) {
  SipCnvtRun run;
  SipContTypeValue t{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_ContType, "multipart/mixed;boundary=\"b 1\"", &t), sipRtn_OK);
  EXPECT_STREQ(t.mType, "multipart");
  EXPECT_STREQ(t.mSubType, "mixed");
  const std::string t32(32, 't');
  ASSERT_EQ(run.mReadRec(sipMsgPDU_ContType, t32 + "/" + t32, &t), sipRtn_OK);
  EXPECT_EQ(std::string(t.mSubType), t32);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_ContType, t32 + "x/a", &t), sipRtn_BuffOverflow);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_ContType, "a/" + t32 + "x", &t), sipRtn_BuffOverflow);
  strcpy(t.mType, "application");
  strcpy(t.mSubType, "sdp");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_ContType, "multipart/mixed;boundary=\"b 1\";x=y", t),
            "application/sdp;boundary=\"b 1\";x=y");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_ContType, nullptr, t), "application/sdp");
}

// ---------------------------------------------------------------------------
// Digest values.

const char kRfc2617[] =
    "Digest username=\"Mufasa\",\r\n realm=\"testrealm@host.com\",\r\n"
    " nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\",\r\n uri=\"/dir/index.html\",\r\n"
    " qop=auth,\r\n nc=00000001,\r\n cnonce=\"0a4f113b\",\r\n"
    " response=\"6629fae49393a05397450978507c4ef1\",\r\n"
    " opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";

// A credential folded over several lines with CRLF and a space reads into its fields and flags.
// Recomputing with MD5 and qop auth gives the same response: HA1 from user name, realm and
// password, HA2 from "GET" and the URI, then the final hash with nonce, nonce count and cnonce.
TEST(SipCnvtDigest, Rfc2617CredentialGivesItsResponse) {
  SipCnvtRun run;
  SipDigestCredential c{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Authorization, kRfc2617, &c), sipRtn_OK);
  EXPECT_STREQ(c.mUserName, "Mufasa");
  EXPECT_STREQ(c.mRealm, "testrealm@host.com");
  EXPECT_STREQ(c.mNonce, "dcd98b7102dd2f0e8b11d0f600bfb0c093");
  EXPECT_STREQ(c.mDigestUri, "/dir/index.html");
  EXPECT_EQ(c.mQoP, digestQop_auth);
  EXPECT_STREQ(c.mNonceCount, "00000001");
  EXPECT_STREQ(c.mCnonce, "0a4f113b");
  EXPECT_STREQ(c.mResponse, "6629fae49393a05397450978507c4ef1");
  EXPECT_STREQ(c.mOpaque, "5ccc069c403ebaf9f0171e9517f40e41");
  EXPECT_EQ(c.bit_mask, SipDigestCredential_nonce_present | SipDigestCredential_digestUri_present |
                            SipDigestCredential_qop_present |
                            SipDigestCredential_noncecount_present |
                            SipDigestCredential_cnonce_present |
                            SipDigestCredential_response_present |
                            SipDigestCredential_opaque_present);

  const char pw[] = "Circle Of Life";
  SecDigestCalHA1_IN h1{secDigestAlgo_MD5, c.mUserName, static_cast<xui32>(strlen(c.mUserName)),
                        c.mRealm, static_cast<xui32>(strlen(c.mRealm)), pw,
                        static_cast<xui32>(strlen(pw)), nullptr, 0, nullptr, 0};
  SecDigestCalHA2_IN h2{secDigestAlgo_MD5, secDigestQoP_auth, "GET", 3, c.mDigestUri,
                        static_cast<xui32>(strlen(c.mDigestUri)), nullptr, 0};
  SecDigestCal_IN in{};
  ASSERT_EQ(secDigestCalHA1(&h1, in.ha1), uTrue);
  ASSERT_EQ(secDigestCalHA2(&h2, in.ha2), uTrue);
  in.algo = secDigestAlgo_MD5;
  in.qop = secDigestQoP_auth;
  in.nonce = c.mNonce;
  in.nonceLen = static_cast<xui32>(strlen(c.mNonce));
  memcpy(in.nonceCnt, c.mNonceCount, sizeof(in.nonceCnt));
  in.cnonce = c.mCnonce;
  in.cnonceLen = static_cast<xui32>(strlen(c.mCnonce));
  // 32 hex digits of the MD5 response plus the NUL.
  char out[33] = {0};
  ASSERT_EQ(secDigestCal(&in, out), uTrue);
  EXPECT_STREQ(out, c.mResponse);
}

// Challenges need a quoted realm and a nonce, and an unquoted realm is refused. Repeated qop
// values collapse, so "auth-int,auth,auth" gives two. An unknown qop or algorithm gives
// NotSupport. Repeated domain or stale gives Already, while a repeated realm keeps the last. The
// realm takes 64 characters; 65 overflows.
TEST(SipCnvtDigest, ChallengesToRecords) {
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  SipDigestChallenge c{};
  ASSERT_EQ(run.mReadRec(sipMsgPDU_WwwAuthenticate,
                        "Digest realm=\"ims\", nonce=\"n1\", algorithm=AKAv1-MD5, "
                        "qop=\"auth,auth-int\", x=y",
                        &c),
            sipRtn_OK);
  EXPECT_STREQ(c.mRealm, "ims");
  EXPECT_STREQ(c.mNonce, "n1");
  EXPECT_EQ(c.bit_mask, 0x18);
  EXPECT_EQ(c.mAlgorithm, digestAlg_AKAv1_MD5);
  ASSERT_EQ(c.mQops.mNum, 2);
  EXPECT_EQ(c.mQops.mQop[0], digestQop_auth);
  EXPECT_EQ(c.mQops.mQop[1], digestQop_auth_int);

  struct Case {
    std::string text;
    SipRtn rc;
  };
  const Case cases[] = {
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int,auth,auth\"", sipRtn_OK},
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth,tok\"", sipRtn_NotSupport},
      {"Digest realm=\"r\"", sipRtn_DecodeErr},
      {"Digest nonce=\"n\"", sipRtn_DecodeErr},
      {"Digest realm=\"r\", nonce=\"n\", domain=\"a\", domain=\"b\"", sipRtn_Already},
      {"Digest realm=\"r\", nonce=\"n\", stale=true, stale=false", sipRtn_Already},
      {"Digest realm=\"r\", nonce=\"n\", algorithm=md5x", sipRtn_NotSupport},
      {"Digest realm=r, nonce=\"n\"", sipRtn_DecodeErr},  // a bare realm is an auth-param
      {"Digest realm=\"" + std::string(64, 'r') + "\", nonce=\"n\"", sipRtn_OK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    memset(&c, 0, sizeof(c));
    EXPECT_EQ(run.mReadRec(sipMsgPDU_ProxyAuthenticate, k.text, &c), k.rc);
  }
  memset(&c, 0, sizeof(c));
  ASSERT_EQ(run.mReadRec(sipMsgPDU_WwwAuthenticate,
                        "Digest realm=\"r\", nonce=\"n\", qop=\"auth-int,auth,auth\"", &c),
            sipRtn_OK);
  EXPECT_EQ(c.mQops.mNum, 2);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_WwwAuthenticate,
                        "Digest realm=\"r\", nonce=\"n\", qop=\"auth,tok\"", &c),
            sipRtn_NotSupport);
  // The NotSupport read still left the one qop read before "tok", so a failed read can leave a
  // partly filled record.
  EXPECT_EQ(c.mQops.mNum, 1);
  ASSERT_EQ(run.mReadRec(sipMsgPDU_WwwAuthenticate, "Digest realm=\"a\", nonce=\"n\", realm=\"b\"",
                        &c),
            sipRtn_OK);
  EXPECT_STREQ(c.mRealm, "b");
  EXPECT_EQ(run.mReadRec(sipMsgPDU_WwwAuthenticate,
                        "Digest realm=\"" + std::string(65, 'r') + "\", nonce=\"n\"", &c),
            sipRtn_BuffOverflow);

  // Other-algorithm texts count only when written exactly as a basic name.
  ASSERT_EQ(r.mDecode(FS_DigestChallenge_PDU, "Digest realm=\"r\", nonce=\"n\", algorithm=x"),
            uTrue);
  // The decoded challenge is a linked list of parameter nodes; the walk stops at the last node,
  // which is the algorithm parameter.
  FS_DigestChallenge_* last = *static_cast<FS_DigestChallenge*>(r.mOut);
  while (last->next != nullptr) last = last->next;
  ASSERT_EQ(last->value.choice, FS_DigCln_mAlg_chosen);
  ASSERT_EQ(last->value.u.mAlg.choice, FS_AlgVal_mOtherAlg_chosen);
  char md5[] = "MD5";
  // The tree now points at a stack array; it is used only by the two conversion calls that follow.
  last->value.u.mAlg.u.mOtherAlg = md5;
  ASSERT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_WwwAuthenticate, r.mOut, &c, sizeof(c)), sipRtn_OK);
  EXPECT_EQ(c.mAlgorithm, digestAlg_MD5);
  char lower[] = "md5";
  last->value.u.mAlg.u.mOtherAlg = lower;
  // Only the exact basic spelling "MD5" maps to an algorithm; lower case is NotSupport.
  EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_WwwAuthenticate, r.mOut, &c, sizeof(c)),
            sipRtn_NotSupport);
}

// Credentials need both username and realm; either alone gives DecodeErr. A repeated nc gives
// Already, and a 129-character username overflows.
TEST(SipCnvtDigest, CredentialsToRecords) {
  SipCnvtRun run;
  SipDigestCredential c{};
  const std::string hex(32, 'a');
  ASSERT_EQ(run.mReadRec(sipMsgPDU_ProxyAuthorization,
                        "Digest username=\"u\", realm=\"r\", integrity-protected=\"yes\", "
                        "response=\"" + hex + "\", nc=0000000a, auts=\"z\", p=q",
                        &c),
            sipRtn_OK);
  EXPECT_EQ(c.mIntegrityProtected, uTrue);
  EXPECT_EQ(c.bit_mask, 0x020 | 0x040 | 0x010 | 0x200);
  EXPECT_EQ(std::string(c.mResponse), hex);
  EXPECT_STREQ(c.mAuts, "z");
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Authorization, "Digest username=\"u\"", &c),
            sipRtn_DecodeErr);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Authorization, "Digest realm=\"r\"", &c), sipRtn_DecodeErr);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Authorization,
                        "Digest username=\"u\", realm=\"r\", nc=00000001, nc=00000002", &c),
            sipRtn_Already);
  EXPECT_EQ(run.mReadRec(sipMsgPDU_Authorization,
                        "Digest username=\"" + std::string(129, 'u') + "\", realm=\"r\"", &c),
            sipRtn_BuffOverflow);
}

// A record written into an old credential replaces present fields in place and drops fields whose
// bits are clear (uri, response). Unknown auth-params such as z=1 are kept, and new fields such as
// algorithm are appended. The output puts " ," after the username and no spaces elsewhere.
TEST(SipCnvtDigest, RecordsIntoLists) {
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  SipDigestCredential c{};
  const std::string hex(32, 'b');
  const std::string old = "Digest username=\"u\", realm=\"r\", nonce=\"n\", z=1, uri=\"sip:h\", "
                          "response=\"" + hex + "\"";
  ASSERT_EQ(run.mReadRec(sipMsgPDU_Authorization, old, &c), sipRtn_OK);
  c.bit_mask = SipDigestCredential_algorithm_present | SipDigestCredential_nonce_present;
  c.mAlgorithm = digestAlg_MD5_sess;
  strcpy(c.mNonce, "n2");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Authorization, old.c_str(), c),
            "Digest username=\"u\" ,realm=\"r\",nonce=\"n2\",z=1,algorithm=MD5-sess");
  // Two neighbours that go, and a credential built afresh in its fixed order.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Authorization,
                         ("Digest username=\"u\", uri=\"sip:h\", response=\"" + hex + "\"").c_str(),
                         c),
            "Digest username=\"u\" ,realm=\"r\",nonce=\"n2\",algorithm=MD5-sess");
  // All ten flags set: a credential built with no old text comes out in the fixed order shown
  // below.
  c.bit_mask = 0x3FF;
  strcpy(c.mUserName, "alice");
  strcpy(c.mDigestUri, "sip:h");
  strcpy(c.mResponse, hex.c_str());
  strcpy(c.mCnonce, "c");
  strcpy(c.mOpaque, "o");
  c.mQoP = digestQop_auth_int;
  strcpy(c.mNonceCount, "00000001");
  c.mIntegrityProtected = uFalse;
  strcpy(c.mAuts, "a");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Authorization, nullptr, c),
            "Digest username=\"alice\" ,realm=\"r\",nonce=\"n2\",uri=\"sip:h\",response=\"" + hex +
                "\",algorithm=MD5-sess,cnonce=\"c\",opaque=\"o\",qop=auth-int,nc=00000001,"
                "integrity-protected=\"no\",auts=\"a\"");
  c.mQoP = static_cast<DigestQop>(0);
  // A qop of 0 is refused with rc 5, and a nonce count with no NUL with rc 7.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Authorization, nullptr, c), "<rc 5>");
  c.mQoP = digestQop_auth;
  memset(c.mNonceCount, '1', sizeof(c.mNonceCount));  // no NUL within the member
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_Authorization, nullptr, c), "<rc 7>");

  SipDigestChallenge h{};
  strcpy(h.mRealm, "r");
  strcpy(h.mNonce, "n");
  // With no flags only realm and nonce are written, so those two are always present in a
  // challenge.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate, nullptr, h),
            "Digest realm=\"r\",nonce=\"n\"");
  h.bit_mask = 0x7F;
  h.mIsStale = uTrue;
  strcpy(h.mDomain, "sip:d");
  strcpy(h.mOpaque, "o");
  h.mAlgorithm = digestAlg_AKAv1_MD5;
  h.mQops.mNum = 2;
  h.mQops.mQop[0] = digestQop_auth_int;
  h.mQops.mQop[1] = digestQop_auth;
  strcpy(h.mIK, "i");
  strcpy(h.mCK, "k");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate, nullptr, h),
            "Digest realm=\"r\",nonce=\"n\",stale=true,domain=\"sip:d\",opaque=\"o\","
            "algorithm=AKAv1-MD5,qop=\"auth-int,auth\",ik=\"i\",ck=\"k\"");
  // A change keeps the places and the auth-params; qop with no values keeps
  // its old list.
  h.bit_mask = SipDigestChallenge_qops_present | SipDigestChallenge_stale_present;
  h.mIsStale = uFalse;
  h.mQops.mNum = 0;
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate,
                         "Digest qop=\"auth\", x=\"1\", nonce=\"old\", opaque=\"o\", realm=\"q\"", h),
            "Digest qop=\"auth\",x=\"1\",nonce=\"n\",realm=\"r\",stale=false");
  // A new qop without values is written but cannot be encoded.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate, nullptr, h), "<fail>");
  // The failing check is the first thing in the error text, so the missing qop list is reported
  // before any trail.
  EXPECT_EQ(r.mErrMsg().find("[qopValList NULL] "), 0u) << r.mErrMsg();
  // A record with more qop values than it can hold is refused.
  h.mQops.mNum = 3;
  // Three qop values do not fit the record and are refused with rc 7 before encoding.
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate, nullptr, h), "<rc 7>");
  h.bit_mask = SipDigestChallenge_algorithm_present;
  h.mAlgorithm = static_cast<DigestAlg>(0);
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate, nullptr, h), "<rc 5>");
  // The name helpers give the enum name, or "unknown[n]" for values outside it.
  EXPECT_STREQ(STR_DigestAlg(static_cast<DigestAlg>(0)), "unknown[0]");
  EXPECT_STREQ(STR_DigestAlg(digestAlg_AKAv1_MD5_sess), "digestAlg_AKAv1_MD5_sess");
  EXPECT_STREQ(STR_DigestQop(digestQop_auth_int), "digestQop_auth_int");
  EXPECT_STREQ(STR_DigestQop(static_cast<DigestQop>(9)), "unknown[9]");
  // A quote inside a quoted text is refused rather than written.
  h.bit_mask = 0;
  strcpy(h.mRealm, "a\"b");
  EXPECT_EQ(run.mWriteRec(sipMsgPDU_WwwAuthenticate, nullptr, h), "<rc 7>");
}

// The start line and CSeq of every torture message that splits, read as
// the message model reads them: all convert but the version 7.0 and the
// method name longer than 32 characters.
TEST(SipCnvtLine, TortureMessagesStartLineAndCSeq) {
  // Collects every ".sip" file in the rfc4475 data directory and sorts the names, so failures
  // always appear in the same order.
  std::vector<std::string> files;
  std::string dir = std::string(SIPCOM_DATA_DIR) + "/rfc4475";
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) {
    std::string f = e->d_name;
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".sip") == 0) files.push_back(f);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  SipCnvtRun run;
  SipCodecRun& r = run.mCodec;
  // A second runner decodes the start line and CSeq, so the message tree held in r stays valid
  // while they are read.
  SipCodecRun v;
  int read = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    // Messages that do not split into a message tree are skipped, not counted as failures.
    if (r.mDecode(FS_SipMessage_PDU, sipTestData("rfc4475/" + f)) != uTrue) continue;
    const FS_SipMessage* m = static_cast<FS_SipMessage*>(r.mOut);
    // Payloads carry a length and no NUL, so the text is built from both.
    auto text = [](const FS_Payload& p) {
      return std::string(reinterpret_cast<char*>(p.value), p.length);
    };
    // sl and cs are zeroed for each file, so if a file's value did not decode, the per-file checks
    // below see zeros and fail.
    SipStartLineValue sl{};
    if (v.mDecode(FS_StartLineValue_PDU, text(m->mStartLine)) == uTrue) {
      SipRtn want = f == "badvers.sip"   ? sipRtn_NotSupport
                    : f == "intmeth.sip" ? sipRtn_BuffOverflow
                                         : sipRtn_OK;
      EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_StartLine, v.mOut, &sl, sizeof(sl)), want);
      ++read;
    }
    SipCSeqValue cs{};
    if (v.mDecode(FS_CSeqValue_PDU, text(m->mMsgHdrList.mCSeq)) == uTrue) {
      EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_CSeq, v.mOut, &cs, sizeof(cs)),
                f == "intmeth.sip" ? sipRtn_BuffOverflow : sipRtn_OK);
    }
    if (f == "esc02.sip") {
      EXPECT_EQ(sl.u.mRequest.mMethod, sipMethod_EXTENSION);
      // Percent escapes in the method are kept as written, in both the start line and CSeq.
      EXPECT_STREQ(sl.u.mRequest.mExt, "RE%47IST%45R");
      EXPECT_STREQ(cs.mExt, "RE%47IST%45R");
    }
    if (f == "noreason.sip") {
      EXPECT_EQ(sl.u.mResponse.mStatusCode, 100);
      EXPECT_STREQ(sl.u.mResponse.mReason, "");
    }
    if (f == "wsinv.sip") {
      EXPECT_EQ(cs.mCount, 9u);
    }
  }
  // More than 20 start lines converted, so the loop cannot pass by skipping almost every file.
  EXPECT_GT(read, 20);
}

}  // namespace
