// PDUs 1 to 7 of the IMS header grammar: values that decode and what they
// write back (which decodes to the same dump), values that do not, one
// value-notation dump per header, every buffer size, and damaged trees.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BcmAbnfRun.h"

namespace {

// One value of PDU mPdu and the exact text the encoder must give back for it. When that text is
// "<fail>", the decode itself must fail with mErrNo.
struct RoundTrip {
  xui16 mPdu;
  std::string mText;
  std::string mWritten;  // "<fail>" when the value does not decode
  xui16 mErrNo;          // when it does not
};

// Names the encoder knows are written back in lower case ("CCF", "ICID-VALUE", "Application",
// "VIDEO"). Unknown names keep their case ("T=3"). Blanks around separators are dropped.
TEST(BcmAbnfPdu, ValuesDecodeAndWriteBackToTheSameTree) {
  // In Security values, "q=0.1alg=..." without a ";" between them is accepted and written back the
  // same way. Port digits are stored as a number, so "0000005060" returns as 5060. spi-c takes up
  // to 4294967295, the 32-bit unsigned maximum, and one more fails with 25. A q with four
  // decimals, or above 1, fails.
  const RoundTrip cases[] = {
      // P-Charging-Function-Addresses.
      {1, "ccf=10.1.1.1;ccf=10.1.1.2;ccf=10.1.1.3;ecf=\"[x]\"",
       "ccf=10.1.1.1;ccf=10.1.1.2;ccf=10.1.1.3;ecf=\"[x]\"", 0},
      {1, "ecf=[2001:db8::5]", "ecf=[2001:db8::5]", 0},
      {1, "CCF = a.example ; foo=bar", "ccf=a.example;foo=bar", 0},
      {1, "ccfx=1;ccf;ecf", "ccfx=1;ccf;ecf", 0},
      {1, "ccf=a b", "<fail>", 36},
      {1, ";ccf=a", "<fail>", 1},
      // P-Charging-Vector.
      {2, "icid-value=\"abc\";orig-ioi=home1;term-ioi=\"visited2\";cha=x1",
       "icid-value=\"abc\";orig-ioi=home1;term-ioi=\"visited2\";cha=x1", 0},
      {2, "ICID-VALUE = 1.2.3.4 ; Icid-Generated-At=[::1];x;o=2;T=3",
       "icid-value=1.2.3.4;icid-generated-at=[::1];x;o=2;T=3", 0},
      {2, "icid-value=a;icid-generated-at=gw#1*+;icid-generated-at=10.0.0.1",
       "icid-value=a;icid-generated-at=gw#1*+;icid-generated-at=10.0.0.1", 0},
      {2, "icid-value=a;icid-value=b", "icid-value=a;icid-value=b", 0},
      {2, "orig-ioi=a;icid-value=b", "<fail>", 1},
      {2, "icid-value=", "<fail>", 1},
      // Security-Client.
      {3, "ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1234; spi-s=5678; port-c=5062; port-s=5064",
       "ipsec-3gpp;alg=hmac-sha-1-96;spi-c=1234;spi-s=5678;port-c=5062;port-s=5064", 0},
      {3, "IPSEC-3GPP;Q=0.1ALG=HMAC-MD5-96", "ipsec-3gpp;q=0.1alg=hmac-md5-96", 0},
      {3, "tls , ipsec-3gpp;ealg=des-ede3-cbc;prot=ah;mod=tun;port-c=0000005060",
       "tls,ipsec-3gpp;ealg=des-ede3-cbc;prot=ah;mod=tun;port-c=5060", 0},
      {3, "ipsec-3gpp;", "ipsec-3gpp;", 0},
      {3, "ipsec-man;q=1.000;spi-c=4294967295", "ipsec-man;q=1.000;spi-c=4294967295", 0},
      {3, "foo.bar;q=0.", "foo.bar;q=0.", 0},
      {3, "tls2", "<fail>", 36},
      {3, "ipsec-3gppx", "<fail>", 36},
      {3, "ipsec-3gpp; d-alg=md5", "<fail>", 36},
      {3, "ipsec-3gpp; q=0.1234", "<fail>", 36},
      {3, "ipsec-3gpp ", "<fail>", 36},
      {3, "ipsec-3gpp;spi-c=4294967296", "<fail>", 25},
      {3, "ipsec-3gpp;spi-c=12345678901", "<fail>", 36},
      {3, "ipsec-3gpp;port-c=00000000001", "<fail>", 25},
      {3, "ipsec-3gpp;q=1.1", "<fail>", 36},
      // Security-Server and Security-Verify share the rules.
      {4, "ipsec-3gpp;q=0.5;alg=hmac-md5-96", "ipsec-3gpp;q=0.5;alg=hmac-md5-96", 0},
      {5, "digest,ipsec-ike", "digest,ipsec-ike", 0},
      // Feature-Caps.
      {6, "*", "*", 0},
      {6,
       "*;+g.3gpp.trf=\"<sip:a;lr>\" ; +G.3GPP.LOOPBACK = x.y;+g.3gpp.home-visited=v;"
       "+g.3gpp.icsi-ref=\"urn%3Aurn-7\"",
       "*;+g.3gpp.trf=\"<sip:a;lr>\";+g.3gpp.loopback=x.y;+g.3gpp.home-visited=v;"
       "+g.3gpp.icsi-ref=\"urn%3Aurn-7\"",
       0},
      {6, "+g.3gpp.trf=x", "<fail>", 1},
      {6, "*;+g.3gpp.other=1", "<fail>", 36},
      {6, "*;+g.3gpp.trf", "<fail>", 36},
      {6, "*;+g.3gpp.trfx=1", "<fail>", 36},
      // P-UE-Flow-Info.
      {7, "audio;src=\"192.0.2.1:49152\";dst=x.y, VIDEO ; msrc=[2001:db8::1]",
       "audio;src=\"192.0.2.1:49152\";dst=x.y,video;msrc=[2001:db8::1]", 0},
      {7, "Application;SRC=1.2.3.4,sig;dst=h", "application;src=1.2.3.4,sig;dst=h", 0},
      {7, "audios", "<fail>", 36},
      {7, "audio;src=192.0.2.1:49152", "<fail>", 36},
      {7, "audio;foo=1", "<fail>", 36},
      {7, "mic", "<fail>", 1},
  };
  // A second runner holds the re-decoded tree, so r's tree stays intact for the trace compared
  // with it at the end of the loop.
  BcmAbnfRun r;
  BcmAbnfRun again;
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE("pdu " + std::to_string(c.mPdu) + " [" + c.mText + "]");
    // "mic" is no flow type and "+g.3gpp.trf=x" lacks the leading "*"; both fail with 1. An
    // unquoted src holding ":" fails with 36.
    if (c.mWritten == "<fail>") {
      EXPECT_EQ(r.mDecode(c.mPdu, c.mText), uFalse);
      EXPECT_EQ(r.mErrNo(), c.mErrNo);
      continue;
    }
    ASSERT_EQ(r.mDecode(c.mPdu, c.mText), uTrue) << r.mErrNo() << " used " << r.mUsed();
    // The written text is compared exactly and then decoded again. Two trees count as equal when
    // their value-notation dumps match.
    std::string written = r.mEncode(c.mPdu, r.mOut);
    EXPECT_EQ(written, c.mWritten) << r.mErrMsg();
    ASSERT_EQ(again.mDecode(c.mPdu, written), uTrue);
    EXPECT_EQ(again.mTrace(c.mPdu, again.mOut), r.mTrace(c.mPdu, r.mOut));
  }
}

// "foo" is an unknown mechanism, kept as text under the other-name choice. "digest" is stored as
// an enumerator in the basic-name member.
TEST(BcmAbnfPdu, SecurityMembersAndNames) {
  BcmAbnfRun r;
  ASSERT_EQ(r.mDecode(BCM_SecurityClient_PDU,
                      "foo;q=0.1alg=hmac-md5-96;alg=hmac-sha-1-96;;port-s=7,digest"),
            uTrue);
  const BCM_SecurityClient_* n = r.mList<BCM_SecurityClient_>();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->value.mSecMechanismName.choice, BCM_SecMechanismName_mOther_chosen);
  EXPECT_STREQ(n->value.mSecMechanismName.u.mOtherSecMechName, "foo");
  ASSERT_EQ(n->value.bit_mask, BCM_SecMechanism_mSecMechParmList_present);
  const BCM_SecMechParmList_* p = n->value.mSecMechParmList;
  // "q=0.1alg=..." fills preference and algorithm in one element, since no ";" separates them.
  EXPECT_EQ(p->value.bit_mask,
            BCM_SecMechParm_mPreference_present | BCM_SecMechParm_mAlgorithm_present);
  EXPECT_STREQ(p->value.mPreference, "0.1");
  EXPECT_EQ(p->value.mAlgorithm, BCM_Algorithm_hmac_md5_96);
  p = p->next;
  EXPECT_EQ(p->value.bit_mask, BCM_SecMechParm_mAlgorithm_present);
  EXPECT_EQ(p->value.mAlgorithm, BCM_Algorithm_hmac_sha_1_96);
  p = p->next;
  EXPECT_EQ(p->value.bit_mask, 0);  // an empty element
  p = p->next;
  EXPECT_EQ(p->value.bit_mask, BCM_SecMechParm_mPort_s_present);
  // The port is stored as a number, 7u, not as text.
  EXPECT_EQ(p->value.mPort_s, 7u);
  EXPECT_EQ(p->next, nullptr);
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(n->next->value.mSecMechanismName.u.mBasicSecMechName, BCM_SecMechanismName_digest);
  EXPECT_EQ(n->next->value.bit_mask, 0);

  // At most 9999 elements per mechanism; the rest stays over.
  std::string many = "ipsec-3gpp";
  // 9999 semicolons after the name give 9999 empty elements, the most one mechanism takes.
  for (int i = 0; i < 9999; ++i) many += ";";
  // 1 << 20 bytes, so the arena is not what limits the count.
  BcmAbnfRun big(1 << 20);
  EXPECT_EQ(big.mDecode(BCM_SecurityClient_PDU, many), uTrue);
  EXPECT_EQ(big.mDecode(BCM_SecurityClient_PDU, many + ";"), uFalse);
  EXPECT_EQ(big.mErrNo(), 36);
  // The extra ";" is left over, so the used length equals the accepted text: 10 + 9999 = 10009
  // bytes.
  EXPECT_EQ(big.mUsed(), many.size());
}

// List PDUs print with "pointer" and record PDUs with "value". Enumerated members print as
// Type_name lines with no field label. "*" alone prints empty braces because it has no indicators.
TEST(BcmAbnfPdu, ValueNotationOfEachHeader) {
  struct Dump {
    xui16 mPdu;
    std::string mText;
    std::string mDump;
  };
  // icid-generated-at prints its host under mHost and mHostName, not under the mHostVal used by
  // generic values.
  const Dump dumps[] = {
      {1, "ccf=1.2.3.4;ecf=\"e\";x=y",
       "pointer PChargingFnAddrValue ::\n{\n"
       "  mChargeAddrPrm {\n    mCcfPrm {\n      mGenVal {\n        mHostVal {\n"
       "          mIpv4 1.2.3.4\n        }\n      }\n    }\n  }\n"
       "  mChargeAddrPrm {\n    mEcfPrm {\n      mGenVal {\n        mQStr 'e'\n      }\n    }\n"
       "  }\n"
       "  mChargeAddrPrm {\n    mGenPrm {\n      mPrmName x\n      mPrmValue {\n"
       "        mToken y\n      }\n    }\n  }\n}\n"},
      {2, "icid-value=i1;icid-generated-at=gw.example;cha=\"c\"",
       "value PChargingVectorValue ::\n{\n"
       "  mIcidVal {\n    mGenVal {\n      mToken i1\n    }\n  }\n"
       "  mPChgVecPrmList {\n"
       "    mPChgVecPrm {\n      mIcidGenAddr {\n        mHost {\n"
       "          mHostName gw.example\n        }\n      }\n    }\n"
       "    mPChgVecPrm {\n      mChaParm {\n        mGenVal {\n          mQStr 'c'\n"
       "        }\n      }\n    }\n  }\n}\n"},
      {3,
       "ipsec-3gpp;q=0.1alg=hmac-sha-1-96;prot=esp;mod=trans;ealg=null;spi-c=1;spi-s=2;"
       "port-c=3;port-s=4,x-y",
       "pointer SecurityClient ::\n{\n"
       "  mSecMechanism {\n    mSecMechanismName {\n      SecMechanismName_ipsec_3gpp\n    }\n"
       "    mSecMechParmList {\n"
       "      mSecMechParm {\n        mPreference 0.1\n        Algorithm_hmac_sha_1_96\n"
       "      }\n"
       "      mSecMechParm {\n        Protocol_esp\n      }\n"
       "      mSecMechParm {\n        Mode_trans\n      }\n"
       "      mSecMechParm {\n        EncryptAlgorithm_null\n      }\n"
       "      mSecMechParm {\n        mSpi_c 1\n      }\n"
       "      mSecMechParm {\n        mSpi_s 2\n      }\n"
       "      mSecMechParm {\n        mPort_c 3\n      }\n"
       "      mSecMechParm {\n        mPort_s 4\n      }\n"
       "    }\n  }\n"
       "  mSecMechanism {\n    mSecMechanismName {\n      mOtherSecMechName x-y\n    }\n  }\n"
       "}\n"},
      {5, "ipsec-ike",
       "pointer SecurityVerify ::\n{\n  mSecMechanism {\n"
       "    mSecMechanismName {\n      SecMechanismName_ipsec_ike\n    }\n  }\n}\n"},
      {6, "*;+g.3gpp.trf=\"<sip:t>\";+g.3gpp.icsi-ref=[::1]",
       "value TFeatureCapsValue ::\n{\n  mTFeaCapsPrmList {\n"
       "    mTFeaCapsPrm {\n      mtrf {\n        mGenVal {\n          mQStr '<sip:t>'\n"
       "        }\n      }\n    }\n"
       "    mTFeaCapsPrm {\n      micsi {\n        mGenVal {\n          mHostVal {\n"
       "            mIpv6literal ::1\n          }\n        }\n      }\n    }\n"
       "  }\n}\n"},
      {6, "*", "value TFeatureCapsValue ::\n{\n}\n"},
      {7, "audio;src=\"a:1\";dst=b,sig;msrc=c",
       "pointer PUEFlowInfoValue ::\n{\n"
       "  mUEValType {\n    maudio\n    mUEValList {\n"
       "      mUEValVecPrm {\n        msrc {\n          mGenVal {\n            mQStr 'a:1'\n"
       "          }\n        }\n      }\n"
       "      mUEValVecPrm {\n        mdst {\n          mGenVal {\n            mToken b\n"
       "          }\n        }\n      }\n    }\n  }\n"
       "  mUEValType {\n    msig\n    mUEValList {\n"
       "      mUEValVecPrm {\n        mmsrc {\n          mGenVal {\n            mToken c\n"
       "          }\n        }\n      }\n    }\n  }\n}\n"},
  };
  BcmAbnfRun r;
  for (const Dump& d : dumps) {
    SCOPED_TRACE(d.mText);
    ASSERT_EQ(r.mDecode(d.mPdu, d.mText), uTrue) << r.mErrNo();
    EXPECT_EQ(r.mTrace(d.mPdu, r.mOut), d.mDump);
  }
}

// Each value touches every member of its header, so the size sweep meets every rule. mName is the
// root that ends each trail.
TEST(BcmAbnfPdu, EveryBufferSizeFailsWithItsTrail) {
  struct Case {
    xui16 mPdu;
    const char* mText;
    const char* mName;
  };
  const Case cases[] = {
      {1, "ccf=1.2.3.4;ecf=\"e\";x=[::1];y", "PChargingFnAddrValue"},
      {2, "icid-value=\"i\";icid-generated-at=[::2];orig-ioi=o.x;term-ioi=t;cha=1.2.3.4;g=h",
       "PChargingVectorValue"},
      {3,
       "ipsec-3gpp;q=0.1alg=hmac-md5-96;prot=ah;mod=tun;ealg=aes-cbc;spi-c=1;spi-s=2;"
       "port-c=3;port-s=4,other",
       "SecurityClient"},
      {4, "digest,tls;q=1", "SecurityServer"},
      {5, "ipsec-3gpp;spi-c=99", "SecurityVerify"},
      {6, "*;+g.3gpp.loopback=\"l\";+g.3gpp.trf=t.x;+g.3gpp.home-visited=v;+g.3gpp.icsi-ref=i",
       "TFeatureCapsValue"},
      {7, "audio;src=\"1.2.3.4:5\";msrc=[::1],video;dst=d.e", "PUEFlowInfoValue"},
  };
  BcmAbnfRun r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mText);
    ASSERT_EQ(r.mDecode(c.mPdu, c.mText), uTrue);
    bcmAbnfEverySize(r, c.mPdu, r.mOut, c.mName);
  }
  // Some trails in full.
  ASSERT_EQ(r.mDecode(1, "ccf=h.example"), uTrue);
  EXPECT_EQ(r.mEncode(1, r.mOut, 6), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[Buffer Space too small] HostVal GenVal CcfPrm ChargeAddrPrm PChargingFnAddrValue ");
  // "icid-value=i" alone is 12 bytes and the whole text is 23, so 16 bytes run out in the orig-ioi
  // parameter.
  ASSERT_EQ(r.mDecode(2, "icid-value=i;orig-ioi=o"), uTrue);
  EXPECT_EQ(r.mEncode(2, r.mOut, 16), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[Buffer Space too small] OrigIoi PChgVecPrm PChgVecPrmList PChargingVectorValue ");
  // With 20 of the 22 bytes the spi-c element overflows. With 5, even the 10-byte name
  // "ipsec-3gpp" does not fit.
  ASSERT_EQ(r.mDecode(3, "ipsec-3gpp;spi-c=12345"), uTrue);
  EXPECT_EQ(r.mEncode(3, r.mOut, 20), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[Buffer Space too small] SecMechParm SecMechParmList SecMechanism "
            "SecurityClient ");
  EXPECT_EQ(r.mEncode(3, r.mOut, 5), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[Buffer Space too small] SecMechanismName SecMechanism SecurityClient ");
  // "*;+g.3gpp.trf=t.x" is 17 bytes, so 15 bytes run out at the host text "t.x".
  ASSERT_EQ(r.mDecode(6, "*;+g.3gpp.trf=t.x"), uTrue);
  EXPECT_EQ(r.mEncode(6, r.mOut, 15), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[Buffer Space too small] HostVal GenVal trf TFeaCapsPrm TFeaCapsPrmList "
            "TFeatureCapsValue ");
  // "audio;src=s" is 11 bytes. This encoder trail starts at src and has no GenVal entry.
  ASSERT_EQ(r.mDecode(7, "audio;src=s"), uTrue);
  EXPECT_EQ(r.mEncode(7, r.mOut, 10), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[Buffer Space too small] src UEValVecPrm UEValList UEValType PUEFlowInfoValue ");
  // 40 bytes hold the root header and brace but not the first mUEValType line, so the printer
  // fails there.
  EXPECT_EQ(r.mTrace(7, r.mOut, 40), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[Trace Space too small] UEValType PUEFlowInfoValue ");
}

// One damaged tree: the PDU, a value, how it is broken, and the trail of the
// encoder and of the printer.
struct Damage {
  // mBreak receives r.mOut, the output slot, and casts it itself with sList or sRec.
  const char* mName;
  xui16 mPdu;
  const char* mText;
  std::function<void(void*)> mBreak;
  // The expected encoder and printer trails. They differ only for the src case, where the printer
  // also names GenVal.
  const char* mEnc;
  const char* mTrc;
};

// Reads the head node of a list PDU, whose slot holds a pointer to it.
template <typename T>
T* sList(void* out) {
  return *static_cast<T**>(out);
}
// Views the slot of a record PDU (2 and 6) as the record itself.
template <typename T>
T* sRec(void* out) {
  return static_cast<T*>(out);
}

TEST(BcmAbnfPdu, DamagedTreesFailWithTheirReason) {
  const Damage cases[] = {
      {"address choice", 1, "ccf=a",
       [](void* o) { sList<BCM_PChargingFnAddrValue_>(o)->value.choice = 9; },
       "[ChargeAddrPrm choice] ChargeAddrPrm PChargingFnAddrValue ",
       "[ChargeAddrPrm choice] ChargeAddrPrm PChargingFnAddrValue "},
      {"ccf value choice", 1, "ccf=a",
       [](void* o) { sList<BCM_PChargingFnAddrValue_>(o)->value.u.mCcfPrm.choice = 9; },
       "[GenVal choice] GenVal CcfPrm ChargeAddrPrm PChargingFnAddrValue ",
       "[GenVal choice] GenVal CcfPrm ChargeAddrPrm PChargingFnAddrValue "},
      {"vector parameter choice", 2, "icid-value=a;cha=b",
       [](void* o) { sRec<BCM_PChargingVectorValue>(o)->mPChgVecPrmList->value.choice = 9; },
       "[PChgVecPrm choice] PChgVecPrm PChgVecPrmList PChargingVectorValue ",
       "[PChgVecPrm choice] PChgVecPrm PChgVecPrmList PChargingVectorValue "},
      {"vector list bit without list", 2, "icid-value=a;cha=b",
       [](void* o) { sRec<BCM_PChargingVectorValue>(o)->mPChgVecPrmList = nullptr; },
       "[pChgVecPrmList NULL] PChgVecPrmList PChargingVectorValue ",
       "[pChgVecPrmList NULL] PChgVecPrmList PChargingVectorValue "},
      {"icid host choice", 2, "icid-value=a;icid-generated-at=h",
       [](void* o) {
         // Host choice 0 under icid-generated-at is refused under IcidGenAddr.
         sRec<BCM_PChargingVectorValue>(o)->mPChgVecPrmList->value.u.mIcidGenAddr.choice = 0;
       },
       "[Host choice] IcidGenAddr PChgVecPrm PChgVecPrmList PChargingVectorValue ",
       "[Host choice] IcidGenAddr PChgVecPrm PChgVecPrmList PChargingVectorValue "},
      {"icid value choice", 2, "icid-value=a",
       [](void* o) { sRec<BCM_PChargingVectorValue>(o)->mIcidVal.choice = 0; },
       "[GenVal choice] GenVal IcidVal PChargingVectorValue ",
       "[GenVal choice] GenVal IcidVal PChargingVectorValue "},
      {"name choice", 3, "digest",
       [](void* o) { sList<BCM_SecurityClient_>(o)->value.mSecMechanismName.choice = 3; },
       "[SecMechanismName choice] SecMechanismName SecMechanism SecurityClient ",
       "[SecMechanismName choice] SecMechanismName SecMechanism SecurityClient "},
      {"name enumerator", 4, "digest",
       [](void* o) {
         // An out-of-range name enumerator is reported as a choice error of SecMechanismName.
         sList<BCM_SecurityServer_>(o)->value.mSecMechanismName.u.mBasicSecMechName =
             static_cast<BCM_SecMechBasicName>(5);
       },
       "[SecMechanismName choice] SecMechanismName SecMechanism SecurityServer ",
       "[SecMechanismName choice] SecMechanismName SecMechanism SecurityServer "},
      {"alg value", 3, "ipsec-3gpp;alg=hmac-md5-96",
       [](void* o) {
         // An algorithm value outside the accepted enumerators is reported under SecMechParm.
         sList<BCM_SecurityClient_>(o)->value.mSecMechParmList->value.mAlgorithm =
             static_cast<BCM_SecAlgorithm>(2);
       },
       "[SecMechParm choice] SecMechParm SecMechParmList SecMechanism SecurityClient ",
       "[SecMechParm choice] SecMechParm SecMechParmList SecMechanism SecurityClient "},
      {"parameter list bit without list", 5, "ipsec-3gpp;alg=hmac-md5-96",
       [](void* o) { sList<BCM_SecurityVerify_>(o)->value.mSecMechParmList = nullptr; },
       "[secMechParmList NULL] SecMechParmList SecMechanism SecurityVerify ",
       "[secMechParmList NULL] SecMechParmList SecMechanism SecurityVerify "},
      {"indicator choice", 6, "*;+g.3gpp.trf=t",
       [](void* o) { sRec<BCM_TFeatureCapsValue>(o)->mTFeaCapsPrmList->value.choice = 7; },
       "[TFeaCapsPrm choice] TFeaCapsPrm TFeaCapsPrmList TFeatureCapsValue ",
       "[TFeaCapsPrm choice] TFeaCapsPrm TFeaCapsPrmList TFeatureCapsValue "},
      {"indicator list bit without list", 6, "*;+g.3gpp.trf=t",
       [](void* o) { sRec<BCM_TFeatureCapsValue>(o)->mTFeaCapsPrmList = nullptr; },
       "[tFeaCapsPrmList NULL] TFeaCapsPrmList TFeatureCapsValue ",
       "[tFeaCapsPrmList NULL] TFeaCapsPrmList TFeatureCapsValue "},
      {"trf value choice", 6, "*;+g.3gpp.trf=t",
       [](void* o) { sRec<BCM_TFeatureCapsValue>(o)->mTFeaCapsPrmList->value.u.mtrf.choice = 0; },
       "[GenVal choice] GenVal trf TFeaCapsPrm TFeaCapsPrmList TFeatureCapsValue ",
       "[GenVal choice] GenVal trf TFeaCapsPrm TFeaCapsPrmList TFeatureCapsValue "},
      {"flow type", 7, "audio;src=a",
       [](void* o) {
         // Flow type 9 is refused at UEValType, before any parameter is visited.
         sList<BCM_PUEFlowInfoValue_>(o)->value.mUEValTypePrm = static_cast<BCM_UEValTypePrm>(9);
       },
       "[UEValType choice] UEValType PUEFlowInfoValue ",
       "[UEValType choice] UEValType PUEFlowInfoValue "},
      {"flow parameter choice", 7, "audio;src=a",
       [](void* o) { sList<BCM_PUEFlowInfoValue_>(o)->value.mUEValList->value.choice = 5; },
       "[UEValVecPrm choice] UEValVecPrm UEValList UEValType PUEFlowInfoValue ",
       "[UEValVecPrm choice] UEValVecPrm UEValList UEValType PUEFlowInfoValue "},
      {"src value choice", 7, "audio;src=a",
       [](void* o) { sList<BCM_PUEFlowInfoValue_>(o)->value.mUEValList->value.u.msrc.choice = 0; },
       "[GenVal choice] src UEValVecPrm UEValList UEValType PUEFlowInfoValue ",
       "[GenVal choice] GenVal src UEValVecPrm UEValList UEValType PUEFlowInfoValue "},
      {"flow without parameters", 7, "audio", [](void*) {},
       "[uEValList NULL] UEValList UEValType PUEFlowInfoValue ",
       "[uEValList NULL] UEValList UEValType PUEFlowInfoValue "},
  };
  // The last case breaks nothing: "audio" decodes with no parameter list, and both writers still
  // refuse the tree.
  BcmAbnfRun r;
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.mName);
    ASSERT_EQ(r.mDecode(c.mPdu, c.mText), uTrue);
    // The break edits the tree in place. The next loop pass decodes a fresh tree, so damage never
    // carries over to the next case.
    c.mBreak(r.mOut);
    EXPECT_EQ(r.mEncode(c.mPdu, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    EXPECT_EQ(r.mErrMsg(), c.mEnc);
    EXPECT_EQ(r.mTrace(c.mPdu, r.mOut), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    EXPECT_EQ(r.mErrMsg(), c.mTrc);
  }
  // Only list PDUs can hold a null head. PDUs 2 and 6 are records read through sRec and have no
  // head pointer.
  struct Null {
    xui16 mPdu;
    const char* mTrail;
  };
  const Null nulls[] = {
      {1, "[pChargingFnAddrValue NULL] PChargingFnAddrValue "},
      {3, "[securityClient NULL] SecurityClient "},
      {4, "[securityServer NULL] SecurityServer "},
      {5, "[securityVerify NULL] SecurityVerify "},
      {7, "[pUEFlowInfoValue NULL] PUEFlowInfoValue "},
  };
  // The address of a null pointer serves as the output slot.
  void* none = nullptr;
  for (const Null& n : nulls) {
    SCOPED_TRACE(n.mTrail);
    EXPECT_EQ(r.mEncode(n.mPdu, &none), "<fail>");
    EXPECT_EQ(r.mErrNo(), 5);
    EXPECT_EQ(r.mErrMsg(), n.mTrail);
    // The printer must give the same null trail as the encoder.
    EXPECT_EQ(r.mTrace(n.mPdu, &none), "<fail>");
    EXPECT_EQ(r.mErrMsg(), n.mTrail);
  }
}

}  // namespace
