// Fixed-seed mutation of header values through the IMS header PDUs: each
// mutant lies in a heap block of exactly its size (ASan reports any read
// past it), and every success must write back a text that decodes again to
// the same dump.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BcmAbnfRun.h"

namespace {

struct Seeds {
  xui16 mPdu;
  std::vector<std::string> mValues;
};

std::vector<Seeds> sSeeds() {
  return {
      {BCM_PVisitNetIDValue_PDU,
       {"\"Visited Net\";tag=1", "visited.example;tag=1", "\"a\", b;x=[2001:db8::1];y=1.2.3.4",
        "tok;a = \"q\\\"s\" ;b=h.example", "a;p=\"x\r\n y\""}},
      {BCM_PChargingFnAddrValue_PDU,
       {"ccf=10.1.1.1;ccf=10.1.1.2;ecf=\"[x]\"", "ecf=[2001:db8::5];foo=bar",
        "CCF = a.b ; ccfx=1;ccf"}},
      {BCM_PChargingVectorValue_PDU,
       {"icid-value=\"abc\";orig-ioi=home1;term-ioi=\"visited2\";cha=x1",
        "icid-value=1.2.3.4;icid-generated-at=[::1];x;o=2", "icid-value=a;icid-generated-at=gw#1"}},
      {BCM_SecurityClient_PDU,
       {"ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1234; spi-s=5678; port-c=5062; port-s=5064",
        "digest, ipsec-3gpp;q=0.1alg=hmac-md5-96;prot=esp;mod=trans;ealg=aes-cbc",
        "foo;;port-c=0000005060,tls"}},
      {BCM_SecurityServer_PDU, {"ipsec-3gpp;q=0.125;ealg=des-ede3-cbc;mod=tun;prot=ah"}},
      {BCM_SecurityVerify_PDU, {"ipsec-man;spi-s=4294967295,ipsec-ike"}},
      {BCM_TFeatureCapsValue_PDU,
       {"*;+g.3gpp.trf=\"<sip:a;lr;iotl=homeA-visitedA>\";+g.3gpp.home-visited=\"<v>\"",
        "*;+g.3gpp.loopback=x.y;+g.3gpp.icsi-ref=[::1]", "*"}},
      {BCM_PUEFlowInfoValue_PDU,
       {"audio;src=\"192.0.2.1:49152\";dst=x.y, video;msrc=[2001:db8::1]",
        "sig;src=a,application;dst=\"b:1\""}},
  };
}

// Up to four edits at random places: a bit flipped, a byte of the grammar's
// delimiters inserted, bytes erased, a piece of another seed inserted.
void sMutate(std::mt19937& rng, std::string& s, const std::vector<std::string>& donors) {
  static const char alphabet[] = "\r\n \t,;:=\"\\[]._-+*0aZ9";
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits && !s.empty(); ++k) {
    size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8))); break;
      case 1: s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
      case 2: s.erase(at, 1 + rng() % 4); break;
      default: {
        const std::string& o = donors[rng() % donors.size()];
        s.insert(at, o.substr(rng() % o.size(), 1 + rng() % 12));
        break;
      }
    }
  }
}

TEST(BcmAbnfMutation, MutantsDecodeOrFailCleanlyAndWriteBackAlike) {
  std::mt19937 rng(20240611u);
  BcmAbnfRun r;
  BcmAbnfRun again;
  for (const Seeds& seeds : sSeeds()) {
    int decoded = 0;
    for (int i = 0; i < 3000; ++i) {
      std::string text = seeds.mValues[rng() % seeds.mValues.size()];
      sMutate(rng, text, seeds.mValues);
      if (r.mDecode(seeds.mPdu, text) != uTrue) {
        if (!text.empty()) {
          EXPECT_LE(r.mUsed(), text.size());
        }
        continue;
      }
      ++decoded;
      std::string dump = r.mTrace(seeds.mPdu, r.mOut);
      std::string enc = r.mEncode(seeds.mPdu, r.mOut);
      // A flow without parameters decodes but has no text form.
      if (enc == "<fail>" && r.mErrMsg().rfind("[uEValList NULL] ", 0) == 0) continue;
      ASSERT_NE(enc, "<fail>") << "pdu " << seeds.mPdu << " " << r.mErrMsg() << "\n[" << text
                               << "]";
      ASSERT_EQ(again.mDecode(seeds.mPdu, enc), uTrue)
          << "pdu " << seeds.mPdu << " errNo " << again.mErrNo() << "\n[" << text << "]\n[" << enc
          << "]";
      ASSERT_EQ(again.mTrace(seeds.mPdu, again.mOut), dump)
          << "pdu " << seeds.mPdu << "\n[" << text << "]\n[" << enc << "]";
    }
    // The run must exercise both outcomes.
    EXPECT_GT(decoded, 100) << "pdu " << seeds.mPdu;
    EXPECT_LT(decoded, 3000) << "pdu " << seeds.mPdu;
  }
}

}  // namespace
