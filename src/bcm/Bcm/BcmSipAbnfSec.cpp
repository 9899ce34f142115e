// PDUs 3, 4 and 5 of the IMS header grammar: Security-Client,
// Security-Server and Security-Verify, a "," list of mechanisms, each a name
// and ";" parameter elements. The three share every rule below the list.
//
// A standard name is taken as a prefix ("tls2" gives "tls" and leaves "2"
// over); any other name is a token. A parameter element tries the nine
// members once each, in the order q, alg, prot, mod, ealg, spi-c, spi-s,
// port-c, port-s, each where the previous one ended, so an element may hold
// several members written back to back or none at all. spi-c and spi-s read
// at most 10 digits; port-c and port-s read every digit; a number above
// 4294967295 or longer than 10 digits fails the value with mErrNo 25.
#include <cstddef>
#include <cstring>

#include "BcmSipAbnfRule.h"

xui16 _xdBcmSipAbnf_BCM_SecMechanismName(ApGlb* g, BCM_SecMechanismName* v);
xui16 _xdBcmSipAbnf_BCM_SecMechParm(ApGlb* g, BCM_SecMechParm* v);
xui16 _xdBcmSipAbnf_BCM_SecMechanism(ApGlb* g, BCM_SecMechanism* v);

namespace {

const char* const kMech = "SecMechanism";
const char* const kName = "SecMechanismName";
const char* const kList = "SecMechParmList";
const char* const kParm = "SecMechParm";

// At most this many parameter elements per mechanism.
constexpr xui16 kElemMax = 9999;

// qvalue = "0" ["." 0*3DIGIT] / "1" ["." 0*3("0")], kept as written.
xui16 sQValue(ApGlb* g, BCM_SecPreference& out) {
  uint8_t* s = g->mInPtr;
  int c = apGenPeek(g);
  if (c != '0' && c != '1') return 1;
  ++g->mInPtr;
  if (apGenChar(g, '.') == 0) {
    const ApGenCls& digits = c == '0' ? _tokBcmSipAbnf_DIGIT : _tokBcmSipAbnf_SecQValue_P_10;
    apGenRun(g, digits.m, 3);
  }
  size_t n = static_cast<size_t>(g->mInPtr - s);
  memcpy(out, s, n);
  out[n] = '\0';
  return 0;
}

// name EQUAL one of the words of w into *v.
template <typename E>
xui16 sWordMember(ApGlb* g, const char* name, const ApGenWords& w, E* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (bcmAbnfNameEq(g, name) != 0) return 1;
    int k = apGenDecWord(g, w);
    if (k < 0) return 1;
    *v = static_cast<E>(k);
    return 0;
  });
}

// name EQUAL 1*DIGIT (at most maxDigits when not 0) into *v.
xui16 sNumMember(ApGlb* g, const char* name, xui32 maxDigits, xui32* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (bcmAbnfNameEq(g, name) != 0) return 1;
    const uint8_t* d = g->mInPtr;
    xui32 n = apGenRun(g, _tokBcmSipAbnf_DIGIT.m, maxDigits);
    if (n == 0) return 1;
    return apGenDecU32(g, d, n, v);
  });
}

// One member: tried once; on a match its bit is set.
template <typename Fn>
void sMember(ApGlb* g, BCM_SecMechParm* v, xui16 bit, Fn&& fn) {
  if (apGenOpt(g, fn)) v->bit_mask = static_cast<xui16>(v->bit_mask | bit);
}

// The q text within its 6-byte field (a damaged field without NUL is read
// no further than the field).
size_t sQLen(const BCM_SecPreference& q) {
  const void* nul = memchr(q, '\0', sizeof(q));
  return nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - q) : sizeof(q);
}

// The members after q, in the order they are written and printed: an
// enumeration (its words) or a number (mName is its printed name).
struct Member {
  xui16 mBit;
  BcmCut mCut;
  size_t mOff;
  const ApGenWords* mWords;
  const char* mName;
};
const Member kMembers[] = {
    {BCM_SecMechParm_mAlgorithm_present, bcmCut_AlgEq, offsetof(BCM_SecMechParm, mAlgorithm),
     &g_bcmWordsAlg, nullptr},
    {BCM_SecMechParm_mProtocol_present, bcmCut_ProtEq, offsetof(BCM_SecMechParm, mProtocol),
     &g_bcmWordsProt, nullptr},
    {BCM_SecMechParm_mMode_present, bcmCut_ModEq, offsetof(BCM_SecMechParm, mMode), &g_bcmWordsMode,
     nullptr},
    {BCM_SecMechParm_mEncryptAlgorithm_present, bcmCut_EalgEq,
     offsetof(BCM_SecMechParm, mEncryptAlgorithm), &g_bcmWordsEalg, nullptr},
    {BCM_SecMechParm_mSpi_c_present, bcmCut_SpiCEq, offsetof(BCM_SecMechParm, mSpi_c), nullptr,
     "mSpi_c"},
    {BCM_SecMechParm_mSpi_s_present, bcmCut_SpiSEq, offsetof(BCM_SecMechParm, mSpi_s), nullptr,
     "mSpi_s"},
    {BCM_SecMechParm_mPort_c_present, bcmCut_PortCEq, offsetof(BCM_SecMechParm, mPort_c), nullptr,
     "mPort_c"},
    {BCM_SecMechParm_mPort_s_present, bcmCut_PortSEq, offsetof(BCM_SecMechParm, mPort_s), nullptr,
     "mPort_s"},
};
static_assert(sizeof(BCM_SecAlgorithm) == sizeof(xui32) && sizeof(BCM_SecMode) == sizeof(xui32),
              "every member after q is read as 32 bits");

xui32 sValue(const BCM_SecMechParm& v, const Member& m) {
  xui32 x = 0;
  memcpy(&x, reinterpret_cast<const char*>(&v) + m.mOff, sizeof(x));
  return x;
}

// Each present member, back to back, as "q=0.1alg=hmac-md5-96". A value
// outside its enumeration: "[SecMechParm choice] ". Trail "SecMechParm ".
xui16 sEncParm(ApGlb* g, const BCM_SecMechParm& v) {
  xui16 rc = 0;
  if ((v.bit_mask & BCM_SecMechParm_mPreference_present) != 0) {
    rc = bcmCut(g, bcmCut_QEq) != 0 ||
         apGenEncBytes(g, v.mPreference, static_cast<xui32>(sQLen(v.mPreference))) != 0;
  }
  for (const Member& m : kMembers) {
    if (rc != 0 || (v.bit_mask & m.mBit) == 0) continue;
    xui32 x = sValue(v, m);
    if (m.mWords != nullptr && x >= m.mWords->mCount) {
      rc = apGenChoiceErr(g, kParm);
    } else {
      rc = bcmCut(g, m.mCut) != 0 ||
           (m.mWords != nullptr ? apGenEncStr(g, m.mWords->mWords[x]) : apGenEncUInt(g, x)) != 0;
    }
  }
  return rc != 0 ? apGenFail(g, kParm) : 0;
}

xui16 sEncMech(ApGlb* g, const BCM_SecMechanism& v) {
  const BCM_SecMechanismName& name = v.mSecMechanismName;
  if (apGenEncWordOrText(g, g_bcmWordsSecName, kName, name.choice, name.u.mBasicSecMechName,
                         name.u.mOtherSecMechName) != 0) {
    return apGenFail(g, kMech);
  }
  if ((v.bit_mask & BCM_SecMechanism_mSecMechParmList_present) == 0) return 0;
  if (v.mSecMechParmList == nullptr) {
    bcmAbnfNullErr(g, "secMechParmList");
    apGenFail(g, kList);
    return apGenFail(g, kMech);
  }
  for (const BCM_SecMechParmList_* n = v.mSecMechParmList; n != nullptr; n = n->next) {
    if (bcmCut(g, bcmCut_Semi) != 0 || sEncParm(g, n->value) != 0) {
      apGenFail(g, kList);
      return apGenFail(g, kMech);
    }
  }
  return 0;
}

// One line per present member ("mPreference 0.1", "Algorithm_hmac_md5_96",
// "mSpi_c 1"); "[SecMechParm choice] " as above, without a rule name (the
// element's block adds it).
xui16 sTrcParm(ApGlb* g, const BCM_SecMechParm& v, xui16 in) {
  if ((v.bit_mask & BCM_SecMechParm_mPreference_present) != 0) {
    char q[sizeof(v.mPreference) + 1] = {};
    memcpy(q, v.mPreference, sQLen(v.mPreference));
    if (apGenTrcText(g, in, "mPreference", q) != 0) return 1;
  }
  for (const Member& m : kMembers) {
    if ((v.bit_mask & m.mBit) == 0) continue;
    xui32 x = sValue(v, m);
    xui16 rc = 0;
    if (m.mWords == nullptr) {
      rc = apGenTrcUInt(g, in, m.mName, x);
    } else if (x >= m.mWords->mCount) {
      rc = apGenChoiceErr(g, kParm);
    } else {
      rc = apGenTrcWord(g, in, m.mWords->mNames[x] + m.mWords->mNameSkip);
    }
    if (rc != 0) return 1;
  }
  return 0;
}

xui16 sTrcMech(ApGlb* g, const BCM_SecMechanism& v, xui16 indent) {
  const BCM_SecMechanismName& name = v.mSecMechanismName;
  if (apGenTrcWordOrText(
          g, g_bcmWordsSecName, kName, indent, "mSecMechanismName", name.choice,
          name.u.mBasicSecMechName, "mOtherSecMechName",
          name.choice == BCM_SecMechanismName_mOther_chosen ? name.u.mOtherSecMechName : nullptr) !=
      0) {
    return apGenFail(g, kMech);
  }
  if ((v.bit_mask & BCM_SecMechanism_mSecMechParmList_present) == 0) return 0;
  if (v.mSecMechParmList == nullptr) {
    bcmAbnfNullErr(g, "secMechParmList");
    apGenFail(g, kList);
    return apGenFail(g, kMech);
  }
  if (apGenTrcList(g, indent, "mSecMechParmList", v.mSecMechParmList, "secMechParmList", kList,
                   [&](const BCM_SecMechParmList_* n, xui16 in) {
                     return bcmAbnfTrcBlock(g, in, "mSecMechParm", kParm,
                                            [&](xui16 pin) { return sTrcParm(g, n->value, pin); });
                   }) != 0) {
    return apGenFail(g, kMech);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The three PDUs.

template <typename Node>
xui16 sDecPdu(ApGlb* g) {
  return bcmAbnfListPdu<Node>(
      g, [&] { return bcmAbnfComma(g); },
      [&](BCM_SecMechanism* v) { return _xdBcmSipAbnf_BCM_SecMechanism(g, v); });
}

template <typename Node>
xui16 sEncPdu(ApGlb* g, const char* nullName, const char* pdu) {
  return bcmAbnfEncListPdu<Node>(g, nullName, pdu, bcmCut_Comma,
                                 [&](const BCM_SecMechanism& v) { return sEncMech(g, v); });
}

template <typename Node>
xui16 sTrcPdu(ApGlb* g, const char* nullName, const char* pdu) {
  return bcmAbnfTrcListPdu<Node>(g, nullName, pdu, [&](const BCM_SecMechanism& v, xui16 in) {
    return bcmAbnfTrcBlock(g, in, "mSecMechanism", nullptr,
                           [&](xui16 min) { return sTrcMech(g, v, min); });
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

xui16 _xdBcmSipAbnf_BCM_SecMechanismName(ApGlb* g, BCM_SecMechanismName* v) {
  int k = apGenDecWord(g, g_bcmWordsSecName);
  if (k >= 0) {
    v->choice = BCM_SecMechanismName_mBasic_chosen;
    v->u.mBasicSecMechName = static_cast<BCM_SecMechBasicName>(k);
    return 0;
  }
  if (bcmAbnfToken(g, &v->u.mOtherSecMechName) != 0) return 1;
  v->choice = BCM_SecMechanismName_mOther_chosen;
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_SecMechParm(ApGlb* g, BCM_SecMechParm* v) {
  memset(v, 0, sizeof(*v));
  sMember(g, v, BCM_SecMechParm_mPreference_present, [&]() -> xui16 {
    if (bcmAbnfNameEq(g, "q") != 0) return 1;
    return sQValue(g, v->mPreference);
  });
  sMember(g, v, BCM_SecMechParm_mAlgorithm_present,
          [&] { return sWordMember(g, "alg", g_bcmWordsAlg, &v->mAlgorithm); });
  sMember(g, v, BCM_SecMechParm_mProtocol_present,
          [&] { return sWordMember(g, "prot", g_bcmWordsProt, &v->mProtocol); });
  sMember(g, v, BCM_SecMechParm_mMode_present,
          [&] { return sWordMember(g, "mod", g_bcmWordsMode, &v->mMode); });
  sMember(g, v, BCM_SecMechParm_mEncryptAlgorithm_present,
          [&] { return sWordMember(g, "ealg", g_bcmWordsEalg, &v->mEncryptAlgorithm); });
  sMember(g, v, BCM_SecMechParm_mSpi_c_present,
          [&] { return sNumMember(g, "spi-c", 10, &v->mSpi_c); });
  sMember(g, v, BCM_SecMechParm_mSpi_s_present,
          [&] { return sNumMember(g, "spi-s", 10, &v->mSpi_s); });
  sMember(g, v, BCM_SecMechParm_mPort_c_present,
          [&] { return sNumMember(g, "port-c", 0, &v->mPort_c); });
  sMember(g, v, BCM_SecMechParm_mPort_s_present,
          [&] { return sNumMember(g, "port-s", 0, &v->mPort_s); });
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_SecMechanism(ApGlb* g, BCM_SecMechanism* v) {
  v->bit_mask = 0;
  v->mSecMechParmList = nullptr;
  if (_xdBcmSipAbnf_BCM_SecMechanismName(g, &v->mSecMechanismName) != 0) return 1;
  BCM_SecMechParmList_** tail = &v->mSecMechParmList;
  xui16 n = apGenRepeat(
      g,
      [&] {
        return bcmAbnfListAddAfter(
            g, tail, [&] { return bcmAbnfSemi(g); },
            [&](BCM_SecMechParm* p) { return _xdBcmSipAbnf_BCM_SecMechParm(g, p); });
      },
      kElemMax);
  if (n > 0) v->bit_mask |= BCM_SecMechanism_mSecMechParmList_present;
  return 0;
}

xui16 _xdpBcmSipAbnf_BCM_SecurityClient(ApGlb* g) { return sDecPdu<BCM_SecurityClient_>(g); }
xui16 _xdpBcmSipAbnf_BCM_SecurityServer(ApGlb* g) { return sDecPdu<BCM_SecurityServer_>(g); }
xui16 _xdpBcmSipAbnf_BCM_SecurityVerify(ApGlb* g) { return sDecPdu<BCM_SecurityVerify_>(g); }

// ---------------------------------------------------------------------------
// Encoding and printing.

xui16 _xepBcmSipAbnf_BCM_SecurityClient(ApGlb* g) {
  return sEncPdu<BCM_SecurityClient_>(g, "securityClient", "SecurityClient");
}
xui16 _xepBcmSipAbnf_BCM_SecurityServer(ApGlb* g) {
  return sEncPdu<BCM_SecurityServer_>(g, "securityServer", "SecurityServer");
}
xui16 _xepBcmSipAbnf_BCM_SecurityVerify(ApGlb* g) {
  return sEncPdu<BCM_SecurityVerify_>(g, "securityVerify", "SecurityVerify");
}
xui16 _xtpBcmSipAbnf_BCM_SecurityClient(ApGlb* g) {
  return sTrcPdu<BCM_SecurityClient_>(g, "securityClient", "SecurityClient");
}
xui16 _xtpBcmSipAbnf_BCM_SecurityServer(ApGlb* g) {
  return sTrcPdu<BCM_SecurityServer_>(g, "securityServer", "SecurityServer");
}
xui16 _xtpBcmSipAbnf_BCM_SecurityVerify(ApGlb* g) {
  return sTrcPdu<BCM_SecurityVerify_>(g, "securityVerify", "SecurityVerify");
}
