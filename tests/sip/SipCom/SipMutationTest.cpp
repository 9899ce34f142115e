// Fixed-seed mutation of the corpus through PDUs 0, 1 and 17: each mutant
// lies in a heap block of exactly its size (ASan reports any read past it),
// no decode may hang, and every success must write back a text that decodes
// to the same dump.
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
  const char alphabet[] = "\r\n \t,;:\"\\<>@[]?&=/%0aZ.-+*#";
  std::mt19937 rng(20260612u);
  SipCodecRun r;
  int decoded[3] = {0, 0, 0};
  const xui16 pdus[3] = {FS_SipMessage_PDU, FS_Uri_PDU, FS_MValue_PDU};
  for (int iter = 0; iter < 20000; ++iter) {
    std::string s = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits && !s.empty(); ++k) {
      size_t at = rng() % s.size();
      switch (rng() % 6) {
        case 0: s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8))); break;
        case 1: s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
        case 2: s.erase(at, 1 + rng() % 4); break;
        case 3: {
          const std::string& o = seeds[rng() % seeds.size()];
          size_t from = rng() % o.size();
          s.insert(at, o.substr(from, 1 + rng() % 40));
          break;
        }
        case 4: s.insert(at, (rng() % 2) ? "\r\n" : ((rng() % 2) ? "\r" : "\n")); break;
        default: s.insert(at, 1, '"'); break;
      }
    }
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

}  // namespace
