// Fixed-seed mutation of the corpus through PDUs 0, 1 and 17, and of typed
// header values through their own PDUs: each mutant lies in a heap block of
// exactly its size (ASan reports any read past it), no decode may hang, and
// every success must write back a text that decodes again (to the same dump
// for PDUs 0, 1 and 17; to a tree that writes the same text for the typed
// values, some of whose forms read back as another choice, "qop=auth ,"
// as "qop=auth,"). A typed tree must also survive a copy of its arena.
#include <random>
#include <string>
#include <vector>

#include "SipCodecRun.h"

namespace {

std::vector<std::string> sSeeds() {
  std::vector<std::string> s;
  for (const char* f : {"invite.sip", "compact.sip", "folds.sip", "lonelf.sip", "lonecr.sip",
                        "lists.sip", "dup.sip", "auth.sip", "exthdrs.sip", "mend.sip"}) {
    s.push_back(sipTestData(f));
  }
  for (const char* f : {"rfc4475/wsinv.sip", "rfc4475/intmeth.sip", "rfc4475/esc01.sip",
                        "rfc4475/badinv01.sip", "rfc4475/escnull.sip"}) {
    s.push_back(sipTestData(f));
  }
  for (const char* u : {"\"A b\" <sips:u:pw@[::ffff:1.2.3.4]:5061;transport=tcp;lr;maddr=h;x=%41?a=b&c=>",
                        "Bob <sip:+1-212@gw.example.com;user=phone;method=INVITE;ttl=9>",
                        "abc://h:80/a/b?q=1", "tel:+1234;phone-context=+49;comp=sigcomp",
                        "<urn:uuid:1;x?y>", "sip:h;sigcomp-id=urn:uuid=\"0f-3e\";iotl=a;orig",
                        "a, \"b,c\" , <d,e>;q=1", "x\r\n ,\"y\r\n z\",w"}) {
    s.push_back(u);
  }
  return s;
}

// Up to maxEdits edits at random places: a bit flipped, a byte of the
// grammar's delimiters inserted, bytes erased, a piece of another seed (at
// most maxPiece bytes) inserted, a line break inserted, a double quote
// inserted.
void sMutate(std::mt19937& rng, std::string& s, const std::vector<std::string>& donors, int maxEdits,
             size_t maxPiece) {
  static const char alphabet[] = "\r\n \t,;:\"\\<>@[]?&=/%0aZ.-+*#";
  int edits = 1 + static_cast<int>(rng() % maxEdits);
  for (int k = 0; k < edits && !s.empty(); ++k) {
    size_t at = rng() % s.size();
    switch (rng() % 6) {
      case 0: s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8))); break;
      case 1: s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
      case 2: s.erase(at, 1 + rng() % 4); break;
      case 3: {
        const std::string& o = donors[rng() % donors.size()];
        size_t from = rng() % o.size();
        s.insert(at, o.substr(from, 1 + rng() % maxPiece));
        break;
      }
      case 4: s.insert(at, (rng() % 2) ? "\r\n" : ((rng() % 2) ? "\r" : "\n")); break;
      default: s.insert(at, 1, '"'); break;
    }
  }
}

// Decodes, and on a success checks that the written text decodes again to
// the same tree.
void sOracle(SipCodecRun& r, xui16 pdu, const std::string& text, int* decoded) {
  if (r.mDecode(pdu, text) != uTrue) {
    EXPECT_LE(r.mUsed(), text.size());
    return;
  }
  ++*decoded;
  EXPECT_LE(r.mUsed(), text.size());
  std::string dump = r.mTrace(pdu, r.mOut);
  std::string enc = r.mEncode(pdu, r.mOut);
  ASSERT_NE(enc, "<fail>") << r.mErrMsg() << "\n" << text;
  ASSERT_EQ(r.mDecode(pdu, enc), uTrue) << "pdu " << pdu << " errNo " << r.mErrNo() << "\n[" << text
                                        << "]\n[" << enc << "]";
  ASSERT_EQ(r.mTrace(pdu, r.mOut), dump) << "pdu " << pdu << "\n[" << text << "]\n[" << enc << "]";
}

TEST(SipMutation, MutantsNeverBreakTheCodec) {
  const std::vector<std::string> seeds = sSeeds();
  std::mt19937 rng(20260612u);
  SipCodecRun r;
  int decoded[3] = {0, 0, 0};
  const xui16 pdus[3] = {FS_SipMessage_PDU, FS_Uri_PDU, FS_MValue_PDU};
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s = seeds[rng() % seeds.size()];
    sMutate(rng, s, seeds, 4, 40);
    if (s.empty() || s.size() > 0xFFFF) continue;
    for (int p = 0; p < 3; ++p) {
      sOracle(r, pdus[p], s, &decoded[p]);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // Enough mutants must decode for the success paths to be exercised.
  EXPECT_GT(decoded[0], 1000);
  EXPECT_GT(decoded[1], 300);
  EXPECT_GT(decoded[2], 1000);
}

// Typed values: seeds per PDU.
struct TypedSeed {
  xui16 mPdu;
  std::string mText;
};

std::vector<TypedSeed> sTypedSeeds() {
  const std::string hex = "0123456789abcdef0123456789abcdef";
  return {
      {FS_DigestChallenge_PDU,
       "Digest realm=\"home\", nonce=\"a\\\"b\", stale=TRUE, algorithm=AKAv1-MD5-sess, "
       "qop=\"auth,auth-int,x\", domain=\"sip:a\", opaque=\"\", ik=\"1\", ck=\"2\", p=q"},
      {FS_DigestChallenge_PDU, "digest\r\n realm = \"r\" ,algorithm=md5,stale=false,x=\"y\""},
      {FS_DigestCredential_PDU,
       "Digest username=\"alice\", realm=\"home\", nonce=\"abc\", uri=\"sip:home\", response=\"" +
           hex + "\", algorithm=MD5, cnonce=\"c\", opaque=\"o\", qop=auth, nc=00000001"},
      {FS_DigestCredential_PDU,
       "Digest username=u@h, integrity-protected=\"yes\", auts=\"x\", qop=auth-int, p=\"q\""},
      {FS_StartLineValue_PDU, "SIP/2.0 200 OK%20fine"},
      {FS_StartLineValue_PDU, "INVITE sip:u@h:5060;transport=tcp;lr?x=y SIP/2.0"},
      {FS_StartLineValue_PDU, "FOO abc://h/p?q SIP/2.0"},
      {FS_CSeqValue_PDU, "4711 INVITE"},
      {FS_CSeqValue_PDU, "1\r\n ext-Method"},
      {FS_ContTypeValue_PDU, "multipart/mixed; boundary=\"b 1\";charset=utf-8"},
      {FS_RAckValue_PDU, "5 1 INVITE"},
      {FS_DateValue_PDU, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {FS_FromTo_PDU, "\"A b\" <sip:a@h;lr>;tag=1;x=\"q\";y=[::1];z=1.2.3.4"},
      {FS_FromTo_PDU, "sip:a@h;tag=z;w"},
      {FS_ViaValue_PDU,
       "SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK1;rport;received=::1;maddr=m.x;ttl=5;e=\"q\""},
      {FS_ViaValue_PDU, "sip / 2.0 / WS [::1] : 70000 ;rport=9;received=1.2.3.4"},
      {FS_ContactValue_PDU, "<sip:a@[::1]:5062>;q=0.5;expires=60;+sip.instance=\"<urn:x>\""},
      {FS_ContactValue_PDU, " * "},
      {FS_RouteValue_PDU, "<sip:p1;lr>;foo=a.b"},
      {FS_RecRouteValue_PDU, "Proxy <sip:p2>;x"},
      {FS_EventValue_PDU, "presence.winfo.x ; id = abc;x=1;y;ID=2"},
      {FS_SubStateValue_PDU, "TERMINATED;REASON=Timeout;Retry-After=30;expires=600;x=y"},
      {FS_SubStateValue_PDU, "pend;reason=custom;expires=abc;z"},
      {FS_ReasonValue_PDU, "SIP;cause=200;text=\"Call \\\" completed\"  ;g=h"},
      {FS_ReasonValue_PDU, "q.850;CAUSE=16;x"},
  };
}

void sTypedOracle(SipCodecRun& r, xui16 pdu, const std::string& text, int* decoded) {
  if (r.mDecode(pdu, text) != uTrue) {
    EXPECT_LE(r.mUsed(), text.size());
    return;
  }
  ++*decoded;
  std::string enc = r.mEncode(pdu, r.mOut);
  ASSERT_NE(enc, "<fail>") << r.mErrMsg() << "\n" << text;
  ASSERT_NE(r.mTrace(pdu, r.mOut), "<fail>") << r.mErrMsg() << "\n" << text;
  void* copy = r.mRebasedCopy();
  ASSERT_NE(copy, nullptr) << errorData.string;
  ASSERT_EQ(r.mEncode(pdu, copy), enc) << "pdu " << pdu << "\n[" << text << "]";
  ASSERT_EQ(r.mDecode(pdu, enc), uTrue) << "pdu " << pdu << " errNo " << r.mErrNo() << "\n[" << text
                                        << "]\n[" << enc << "]";
  ASSERT_EQ(r.mEncode(pdu, r.mOut), enc) << "pdu " << pdu << "\n[" << text << "]";
}

TEST(SipMutation, TypedValueMutantsNeverBreakTheCodec) {
  const std::vector<TypedSeed> seeds = sTypedSeeds();
  std::vector<std::string> donors;
  for (const TypedSeed& t : seeds) donors.push_back(t.mText);
  std::mt19937 rng(20260613u);
  SipCodecRun r;
  std::vector<int> decoded(SIP_MSG_PARSER_PDU_NUM, 0);
  for (int iter = 0; iter < 20000; ++iter) {
    const TypedSeed& seed = seeds[rng() % seeds.size()];
    std::string s = seed.mText;
    sMutate(rng, s, donors, 3, 12);
    if (s.empty()) continue;
    sTypedOracle(r, seed.mPdu, s, &decoded[seed.mPdu]);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Enough mutants of each kind must decode for the success paths to run
  // (few of a Date: its form is fixed byte by byte).
  for (const TypedSeed& seed : seeds) {
    EXPECT_GT(decoded[seed.mPdu], seed.mPdu == FS_DateValue_PDU ? 5 : 100) << "pdu " << seed.mPdu;
  }
}

}  // namespace

