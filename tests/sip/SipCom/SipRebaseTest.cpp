// Every tree survives a copy of its arena: decode into arena A, copy the
// used bytes to B, re-base B with genSlistModifyOffset and poison A; the
// tree in B must encode and dump exactly as the tree in A did. A cell that
// was not recorded still points into the poisoned A; a cell recorded twice,
// or a record left on a cell that a failed alternative shares with the one
// that matched, is moved twice or moves data.
#include <string>
#include <utility>
#include <vector>

#include "SipCodecRun.h"

namespace {

const char* const kCorpus[] = {"invite.sip", "compact.sip", "folds.sip",     "lonelf.sip",
                               "lonecr.sip", "lists.sip",   "multipart.sip",
                               "auth.sip",   "challenge.sip", "exthdrs.sip", "mend.sip",
                               "leading.sip"};
const char* const kTorture[] = {
    "wsinv.sip",    "intmeth.sip",  "esc01.sip",    "escnull.sip",   "esc02.sip",
    "lwsdisp.sip",  "longreq.sip",  "dblreq.sip",   "semiuri.sip",   "transports.sip",
    "mpart01.sip",  "unreason.sip", "noreason.sip", "badinv01.sip",  "clerr.sip",
    "scalar02.sip", "scalarlg.sip", "scalar1s.sip", "quotbal.sip",   "ltgtruri.sip",
    "lwsruri.sip",  "lwsstart.sip", "trws.sip",     "escruri.sip",   "baddate.sip",
    "regbadct.sip", "badaspec.sip", "baddn.sip",    "badvers.sip",   "mismatch01.sip",
    "mismatch02.sip", "bigcode.sip"};

void sCheckCopy(SipCodecRun& r, xui16 pdu, const std::string& text) {
  SCOPED_TRACE(text.substr(0, 60));
  ASSERT_EQ(r.mDecode(pdu, text), uTrue) << r.mErrNo();
  std::string enc = r.mEncode(pdu, r.mOut);
  std::string dump = r.mTrace(pdu, r.mOut);
  void* copy = r.mRebasedCopy();
  ASSERT_NE(copy, nullptr) << errorData.string;
  EXPECT_EQ(r.mEncode(pdu, copy), enc);
  EXPECT_EQ(r.mTrace(pdu, copy), dump);
}

TEST(SipRebase, EveryCorpusMessageSurvivesACopy) {
  SipCodecRun r;
  for (const char* f : kCorpus) sCheckCopy(r, FS_SipMessage_PDU, sipTestData(f));
  for (const char* f : kTorture) {
    sCheckCopy(r, FS_SipMessage_PDU, sipTestData(std::string("rfc4475/") + f));
  }
}

// Trees built after failed trials: a list line that failed after earlier
// lines of its header (its nodes were taken and dropped), a SIP URI that
// failed after storing its user info where the absolute URI that matched
// keeps its choice, and parameter and header lists whose last trial failed.
TEST(SipRebase, TreesBuiltAfterFailedTrialsSurviveACopy) {
  SipCodecRun r;
  const std::string mand = "Call-ID: c\r\nCSeq: 1 X\r\nFrom: f\r\nTo: t\r\n";
  for (const std::string& m :
       {"X a\r\n" + mand + "Via: v1\r\nVia: v2,\r\nm: c1\r\nm: c2,,c3\r\nRoute: r1\r\n\r\n",
        "X a\r\n" + mand + "Reason: a\r\nReason: \"b\r\nWWW-Authenticate: w\r\n\r\n"}) {
    sCheckCopy(r, FS_SipMessage_PDU, m);
  }
  for (const char* u : {"sip:u@_x", "sip:u@", "<sip:a@_>", "sips:u@h?a=1&b=", "sip:h;lr",
                        "\"x\" <sip:a@b:1;maddr=[::1];x=y?h=v&i=>", "abc://h/a/b?q",
                        "abc:/a/b", "x:y;z", "tel:+1;phone-context=x;ttl=5"}) {
    sCheckCopy(r, FS_Uri_PDU, u);
  }
  for (const char* v : {"a", "a, \"b,c\" , d", "a\r\n ,b"}) sCheckCopy(r, FS_MValue_PDU, v);
}

// Typed values, among them trees whose alternatives failed after taking
// nodes and texts: a qop list that failed inside its quotes after taking a
// node (read again as a generic parameter), an algorithm that fell back to
// a token, typed parameters of Subscription-State and Reason read again as
// generic ones.
TEST(SipRebase, TypedValuesSurviveACopy) {
  SipCodecRun r;
  const std::string hex = "0123456789abcdef0123456789abcdef";
  const std::vector<std::pair<xui16, std::string>> values = {
      {FS_DigestChallenge_PDU,
       "Digest realm=\"r\", qop=\"auth, x\", algorithm=MD5x, stale=yes, domain=\"d\", "
       "qop=\"auth,auth-int,t\", ik=\"i\", ck=\"c\", opaque=\"\", nonce=\"n\", "
       "algorithm=MD5-sess, z=\"q\""},
      {FS_DigestCredential_PDU,
       "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"sip:h\", response=\"" + hex +
           "\", algorithm=AKAv1-MD5, cnonce=\"c\", opaque=\"o\", qop=auth-int, nc=00000001, "
           "integrity-protected=\"yes\", auts=\"a\", x=y, qop=\"auth\", nc=0000000A"},
      {FS_DigestCredential_PDU, "Digest username=a@b, qop=auth ,qop=tok"},
      {FS_StartLineValue_PDU, "SIP/2.0 486 Busy Here"},
      {FS_StartLineValue_PDU, "INVITE sips:u:p@h:5061;transport=tcp;x;method=ACK?a=b SIP/2.0"},
      {FS_StartLineValue_PDU, "EXT abc://h/a?q SIP/2.0"},
      {FS_CSeqValue_PDU, "4711 x-method"},
      {FS_RAckValue_PDU, "1 2 PRACK"},
      {FS_ContTypeValue_PDU, "multipart/mixed;boundary=\"b\";x=y;v=1"},
      {FS_EventValue_PDU, "a.b.c;id=1;idx=2;id;x=y"},
      {FS_SubStateValue_PDU, "other;reason=giveup;reason=t;expires=4294967296;retry-after=1;q"},
      {FS_ReasonValue_PDU, "X-P;cause=x;text=\"t\";cause=2;g"},
  };
  for (const auto& v : values) sCheckCopy(r, v.first, v.second);
}

}  // namespace
