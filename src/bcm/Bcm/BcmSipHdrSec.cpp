// Security-Client, Security-Server and Security-Verify: the getters, the
// setters with the parameter text, the parameter-set builder, the two
// comparisons and their debug printers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipHdrSec";
const char* const kParser = "parsingSecMechanismName";

// The text of the last non-standard mechanism name a getter met.
char sOtherName[128];

// Log formats print pointers through "%x"; they get the low 32 bits.
inline unsigned sPtr(const void* p) {
  // With 64-bit pointers the upper half is dropped, so the logged values identify pointers only
  // loosely.
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// The q text of a record, terminated, within its 6-byte field.
void sQText(const BCM_SecPreference& q, char (&out)[sizeof(BCM_SecPreference) + 1]) {
  // Zeroing first keeps out terminated even when every byte of the field is text.
  memset(out, 0, sizeof(out));
  const void* nul = memchr(q, '\0', sizeof(q));
  // n is the count of bytes before the first NUL, or the whole field when it has none.
  size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - q) : sizeof(q);
  memcpy(out, q, n);
}

// Logs a name's choice at DEB0 and, for a standard name, its text. A non-standard name's text is
// not printed, and an unknown choice is logged at MIN.
void printSecMechanismName(const BCM_SecMechanismName* pName) {
  static const char* const kFn = "printSecMechanismName";
  if (pName->choice == BCM_SecMechanismName_mBasic_chosen) {
    BCM_LOG(L_DEB0, kSrc, "[%s] pName(0x%x) choice(%s)", kFn, sPtr(pName),
            "BCM_SecMechanismName_mBasic_chosen");
    const char* t = bcmSecMechBasicNameText(pName->u.mBasicSecMechName);
    BCM_LOG(L_DEB0, kSrc, "BCM_SecMechanismName_mBasic_chosen - %s", t != nullptr ? t : "");
  } else if (pName->choice == BCM_SecMechanismName_mOther_chosen) {
    BCM_LOG(L_DEB0, kSrc, "[%s] pName(0x%x) choice(%s)", kFn, sPtr(pName),
            "BCM_SecMechanismName_mOther_chosen");
  } else {
    BCM_LOG(L_MIN, kSrc, "[%s] pName(0x%x) choice(%s)", kFn, sPtr(pName), "Invalid Choice");
  }
}

void printSecMechParm(const BCM_SecMechParm* pParm) {
  static const char* const kFn = "printSecMechParm";
  // The whole print is skipped unless DEB0 logging is on and APP is in the process mask, so its
  // per-member work costs nothing otherwise.
  if ((g_logLev & L_DEB0) == 0 || (g_procMask & APP) == 0) return;
  xui16 m = pParm->bit_mask;
  BCM_LOG(L_DEB0, kSrc, "[%s] pParm(0x%x) pParm->bit_mask(0x%x)", kFn, sPtr(pParm), m);
  if (m == 0) {
    BCM_LOG(L_DEB0, kSrc, "[%s] BCM_SecMechParm is Empty", kFn);
    return;
  }
  char q[sizeof(BCM_SecPreference) + 1];
  // The q text is built in every case but printed only when its presence bit is set.
  sQText(pParm->mPreference, q);
  if (m & BCM_SecMechParm_mPreference_present) BCM_LOG(L_DEB0, kSrc, "[%s] Preference(%s)", kFn, q);
  if (m & BCM_SecMechParm_mAlgorithm_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Algorithm(%d)", kFn, static_cast<int>(pParm->mAlgorithm));
  }
  if (m & BCM_SecMechParm_mProtocol_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Protocol(%d)", kFn, static_cast<int>(pParm->mProtocol));
  }
  if (m & BCM_SecMechParm_mMode_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Mode(%d)", kFn, static_cast<int>(pParm->mMode));
  }
  if (m & BCM_SecMechParm_mEncryptAlgorithm_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] EncryptAlgorithm(%d)", kFn,
            static_cast<int>(pParm->mEncryptAlgorithm));
  }
  if (m & BCM_SecMechParm_mSpi_c_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Spi-c(%d)", kFn, static_cast<int>(pParm->mSpi_c));
  }
  if (m & BCM_SecMechParm_mSpi_s_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Spi-s(%d)", kFn, static_cast<int>(pParm->mSpi_s));
  }
  if (m & BCM_SecMechParm_mPort_c_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Port-c(%d)", kFn, static_cast<int>(pParm->mPort_c));
  }
  if (m & BCM_SecMechParm_mPort_s_present) {
    BCM_LOG(L_DEB0, kSrc, "[%s] Port-s(%d)", kFn, static_cast<int>(pParm->mPort_s));
  }
}

// Copies a decoded name into *dst (cleared first): 0 for a standard name, 1
// for a non-standard one (its text in sOtherName), -1 for another choice.
int parsingSecMechanismName(const BCM_SecMechanismName& src, BCM_SecMechanismName* dst) {
  // Clearing dst first means a failed or non-standard result never leaves an earlier name behind
  // in it.
  memset(dst, 0, sizeof(*dst));
  if (src.choice == BCM_SecMechanismName_mBasic_chosen) {
    dst->choice = BCM_SecMechanismName_mBasic_chosen;
    dst->u.mBasicSecMechName = src.u.mBasicSecMechName;
    return 0;
  }
  if (src.choice == BCM_SecMechanismName_mOther_chosen) {
    // The text is cut at 127 characters, and dst then points into the one static buffer, which the
    // next non-standard name overwrites.
    snprintf(sOtherName, sizeof(sOtherName), "%s",
             src.u.mOtherSecMechName != nullptr ? src.u.mOtherSecMechName : "");
    dst->choice = BCM_SecMechanismName_mOther_chosen;
    dst->u.mOtherSecMechName = sOtherName;
    BCM_LOG(L_MIN, kSrc, "[%s] Other MechanismName : choice(%u) MechanismName(%s)", kParser,
            static_cast<xui32>(dst->choice), sOtherName);
    return 1;
  }
  BCM_LOG(L_MIN, kSrc, "[%s] Invalid MechanismName : choice(%u)", kParser,
          static_cast<xui32>(src.choice));
  return -1;
}

// The members of one decoded element merged into *pParm.
void sMerge(const BCM_SecMechParm& p, BCM_SecMechParm* pParm) {
  // Only members whose presence bits are set are copied, and their bits are ORed in. Example: an
  // element with spi-c 1 followed by one with spi-c 2 and port-s 5 leaves spi-c 2 and port-s 5,
  // with both bits set.
  xui16 m = p.bit_mask;
  if (m & BCM_SecMechParm_mPreference_present) {
    memcpy(pParm->mPreference, p.mPreference, sizeof(pParm->mPreference));
  }
  if (m & BCM_SecMechParm_mAlgorithm_present) pParm->mAlgorithm = p.mAlgorithm;
  if (m & BCM_SecMechParm_mProtocol_present) pParm->mProtocol = p.mProtocol;
  if (m & BCM_SecMechParm_mMode_present) pParm->mMode = p.mMode;
  if (m & BCM_SecMechParm_mEncryptAlgorithm_present) {
    pParm->mEncryptAlgorithm = p.mEncryptAlgorithm;
  }
  if (m & BCM_SecMechParm_mSpi_c_present) pParm->mSpi_c = p.mSpi_c;
  if (m & BCM_SecMechParm_mSpi_s_present) pParm->mSpi_s = p.mSpi_s;
  if (m & BCM_SecMechParm_mPort_c_present) pParm->mPort_c = p.mPort_c;
  if (m & BCM_SecMechParm_mPort_s_present) pParm->mPort_s = p.mPort_s;
  pParm->bit_mask = static_cast<xui16>(pParm->bit_mask | m);
}

// What tells the three headers apart.
struct SecHdr {
  const char* mFn;      // the getter's or setter's name
  const char* mHeader;  // header name
  // This is the decode PDU. sGet also uses it to pick the Security-Client printer, and the setters
  // leave it 0.
  xui16 mPdu;
  const char* mNode;  // the list's name in the walk's log lines
};

// Node is the list type the header's PDU decodes to; each node holds one mechanism with its name
// and its parameter list.
template <typename Node>
Boolean sGet(const SecHdr& h, SipMsgId msgId, BCM_SecMechanismName* pName, BCM_SecMechParm* pParm) {
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pName, "pName") != uTrue ||
      bcmChkNull(kSrc, pParm, "pParm") != uTrue) {
    return uFalse;
  }
  SipMsgHdrValue hdr;
  SipRtn rtn = bcmSipHdrGet(msgId, h.mHeader, &hdr);
  // An absent header returns uFalse without a log line.
  if (rtn == sipRtn_NotExist) return uFalse;
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s>:  MsgId(%lu) Get Hdr(%s) fail. err(%u:%s)", h.mFn,
            static_cast<unsigned long>(msgId), h.mHeader, static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get Hdr(%s) Value(%.*s)", h.mFn,
          static_cast<unsigned long>(msgId), static_cast<unsigned long>(msgId), h.mHeader,
          static_cast<int>(hdr.mLength), hdr.mValue);
  void* decoded = nullptr;
  if (bcmSipHdrDecode(h.mFn, h.mHeader, h.mPdu, hdr, &decoded) != uTrue) return uFalse;
  BCM_LOG(L_MIN, kSrc, "<%s> : %s(%.*s) decoded", h.mFn, h.mHeader, static_cast<int>(hdr.mLength),
          hdr.mValue);
  Boolean result = uFalse;
  // The decoded result is a pointer to the list head. Each element overwrites *pName and resets
  // result, so the outcome belongs to the last element handled. Example: two ipsec-3gpp elements,
  // the second with no parameters, end with an empty pParm and uFalse.
  for (const Node* n = *static_cast<Node**>(decoded); n != nullptr; n = n->next) {
    BCM_LOG(L_DEB0, kSrc, "[%s] %s(0x%x) pVal->next(0x%x)", h.mFn, h.mNode, sPtr(n), sPtr(n->next));
    result = uFalse;
    int kind = parsingSecMechanismName(n->value.mSecMechanismName, pName);
    // A non-standard name stops the walk at once with uFalse, leaving *pName pointing at
    // sOtherName.
    if (kind == 1) return uFalse;
    // An unknown choice leaves *pName zeroed by the parse, and the walk moves on to the next
    // element.
    if (kind < 0) {
      BCM_LOG(L_MIN, kSrc, "[%s] Invalid MechanismName : choice(%u)", h.mFn,
              static_cast<xui32>(n->value.mSecMechanismName.choice));
      continue;
    }
    if (h.mPdu == BCM_SecurityClient_PDU) {
      printSecMechanismName(pName);
    } else {
      BCM_LOG(L_DEB0, kSrc, "[%s] secMechName(0x%x) mBasicSecMechName(%u)", h.mFn, sPtr(pName),
              static_cast<xui32>(pName->u.mBasicSecMechName));
    }
    // Only "ipsec-3gpp" (and a number the decoder never makes) carries the
    // parameters the proxy keeps.
    if (pName->u.mBasicSecMechName < BCM_SecMechanismName_ipsec_3gpp) continue;
    // pParm is cleared for each qualifying element, so parameters of different elements are never
    // mixed. An element that does not qualify leaves pParm from the one before, with result reset
    // to uFalse.
    memset(pParm, 0, sizeof(*pParm));
    for (const BCM_SecMechParmList_* p = n->value.mSecMechParmList; p != nullptr; p = p->next) {
      BCM_LOG(L_DEB0, kSrc, "[%s] pPrm(0x%x) pPrmList(0x%x)", h.mFn, sPtr(&p->value), sPtr(p));
      sMerge(p->value, pParm);
    }
    // uTrue only when this element carried at least one parameter.
    result = pParm->bit_mask != 0 ? uTrue : uFalse;
  }
  // Printed once after the walk, so it shows the last qualifying element's parameters, or the
  // caller's record as given when none qualified.
  printSecMechParm(pParm);
  return result;
}

// The parameter text, each member after "; ", into buffer (max_size bytes);
// the number of characters written.
xui32 bcmSipMsgSetSecMechParm(const BCM_SecMechParm* pParm, char* buffer, xui32 max_size) {
  xui32 used = 0;
  // Each member is first formatted into a 64-byte scratch text and then appended as ";
  // name=value".
  auto put = [&](const char* name, const char* fmt, auto value) {
    // Nothing more is written once only the terminating byte is left.
    if (used + 1 >= max_size) return;
    char text[64];
    snprintf(text, sizeof(text), fmt, value);
    int n = snprintf(buffer + used, max_size - used, "; %s=%s", name, text);
    // snprintf returns the untruncated length, so used is capped at max_size - 1 to match what is
    // really in the buffer. Example: max_size 20, used 10 and n 15 give used 19.
    if (n > 0)
      used += static_cast<xui32>(n) < max_size - used ? static_cast<xui32>(n) : max_size - used - 1;
  };
  xui16 m = pParm->bit_mask;
  // With no encryption member, the text still says ealg=null. A present value with no known text
  // writes nothing for ealg.
  if ((m & BCM_SecMechParm_mEncryptAlgorithm_present) == 0) {
    put("ealg", "%s", "null");
  } else if (const char* t = bcmSecEncryptAlgorithmText(pParm->mEncryptAlgorithm)) {
    put("ealg", "%s", t);
  }
  // Members are written in this fixed order whatever the bit order: ealg, alg, spi-c, spi-s,
  // port-c, port-s, prot, mod, q. Example: only spi-c 1234 set gives "; ealg=null; spi-c=1234".
  if (m & BCM_SecMechParm_mAlgorithm_present) {
    if (const char* t = bcmSecAlgorithmText(pParm->mAlgorithm)) put("alg", "%s", t);
  }
  if (m & BCM_SecMechParm_mSpi_c_present) put("spi-c", "%u", pParm->mSpi_c);
  if (m & BCM_SecMechParm_mSpi_s_present) put("spi-s", "%u", pParm->mSpi_s);
  if (m & BCM_SecMechParm_mPort_c_present) put("port-c", "%u", pParm->mPort_c);
  if (m & BCM_SecMechParm_mPort_s_present) put("port-s", "%u", pParm->mPort_s);
  if (m & BCM_SecMechParm_mProtocol_present) {
    if (const char* t = bcmSecProtocolText(pParm->mProtocol)) put("prot", "%s", t);
  }
  if (m & BCM_SecMechParm_mMode_present) {
    if (const char* t = bcmSecModeText(pParm->mMode)) put("mod", "%s", t);
  }
  if (m & BCM_SecMechParm_mPreference_present) {
    char q[sizeof(BCM_SecPreference) + 1];
    sQText(pParm->mPreference, q);
    put("q", "%s", q);
  }
  return used;
}

Boolean sSet(const SecHdr& h, SipMsgId msgId, const BCM_SecMechanismName* pName,
             const BCM_SecMechParm* pParm) {
  // The buffer is emptied first, so a refused call leaves no earlier value in the shared buffer.
  bcmSipMsgBuff[0] = '\0';
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pName, "pName") != uTrue ||
      bcmChkNull(kSrc, pParm, "pParm") != uTrue) {
    return uFalse;
  }
  // Only standard names can be written; a non-standard name, or a number with no text, is refused.
  if (pName->choice != BCM_SecMechanismName_mBasic_chosen) return uFalse;
  const char* name = bcmSecMechBasicNameText(pName->u.mBasicSecMechName);
  if (name == nullptr) return uFalse;
  // For tls nothing is added to the message, yet the call reports success.
  if (pName->u.mBasicSecMechName == BCM_SecMechanismName_tls) {
    BCM_LOG(L_MIN, kSrc, "[%s] Security Mechanism Name is \"tls\"", h.mFn);
    return uTrue;
  }
  // q is checked as unquoted text within its field, since the field may hold no NUL.
  if ((pParm->bit_mask & BCM_SecMechParm_mPreference_present) != 0 &&
      bcmSipHdrCheckValue(h.mFn, "q", pParm->mPreference, uFalse, sizeof(pParm->mPreference)) !=
          uTrue) {
    return uFalse;
  }
  int len = bcmSipHdrCompose(h.mFn, "%s", name);
  if (len < 0) return uFalse;
  // The parameters fill what is left of the buffer, and any that do not fit are cut at its end
  // rather than refusing the header. Example: name ipsec-3gpp with spi-c 1 gives "ipsec-3gpp;
  // ealg=null; spi-c=1".
  len += static_cast<int>(bcmSipMsgSetSecMechParm(pParm, bcmSipMsgBuff + len,
                                                  static_cast<xui32>(sizeof(bcmSipMsgBuff) - len)));
  return bcmSipHdrAdd(h.mFn, msgId, h.mHeader, static_cast<xui32>(len));
}

}  // namespace

Boolean bcmSipMsgGetSecurityClient(SipMsgId msgId, BCM_SecMechanismName* pName,
                                   BCM_SecMechParm* pParm) {
  static const SecHdr h = {"bcmSipMsgGetSecurityClient", "Security-Client", BCM_SecurityClient_PDU,
                           "SecurityClient"};
  return sGet<BCM_SecurityClient_>(h, msgId, pName, pParm);
}

Boolean bcmSipMsgGetSecurityServer(SipMsgId msgId, BCM_SecMechanismName* pName,
                                   BCM_SecMechParm* pParm) {
  static const SecHdr h = {"bcmSipMsgGetSecurityServer", "Security-Server", BCM_SecurityServer_PDU,
                           "SecurityServer"};
  return sGet<BCM_SecurityServer_>(h, msgId, pName, pParm);
}

Boolean bcmSipMsgGetSecurityVerify(SipMsgId msgId, BCM_SecMechanismName* pName,
                                   BCM_SecMechParm* pParm) {
  static const SecHdr h = {"bcmSipMsgGetSecurityVerify", "Security-Verify", BCM_SecurityVerify_PDU,
                           "SecurityVerify"};
  return sGet<BCM_SecurityVerify_>(h, msgId, pName, pParm);
}

Boolean bcmSipMsgSetSecurityClient(SipMsgId msgId, const BCM_SecMechanismName* pName,
                                   const BCM_SecMechParm* pParm) {
  // The setters use only the name and header of the descriptor, so the PDU and list name stay
  // empty.
  static const SecHdr h = {"bcmSipMsgSetSecurityClient", "Security-Client", 0, nullptr};
  return sSet(h, msgId, pName, pParm);
}

Boolean bcmSipMsgSetSecurityServer(SipMsgId msgId, const BCM_SecMechanismName* pName,
                                   const BCM_SecMechParm* pParm) {
  static const SecHdr h = {"bcmSipMsgSetSecurityServer", "Security-Server", 0, nullptr};
  return sSet(h, msgId, pName, pParm);
}

Boolean bcmSipMsgSetSecurityVerify(SipMsgId msgId, const BCM_SecMechanismName* pName,
                                   const BCM_SecMechParm* pParm) {
  static const SecHdr h = {"bcmSipMsgSetSecurityVerify", "Security-Verify", 0, nullptr};
  return sSet(h, msgId, pName, pParm);
}

// Builds a fresh record: each member is stored only when its bit is in bit_mask, and bits of
// bit_mask that name no member are dropped.
void bcmSetSecMechParm(BCM_SecMechParm* pParm, xui32 bit_mask, const char* q, xi32 alg, xi32 prot,
                       xi32 mod, xi32 ealg, xui32 spi_c, xui32 spi_s, xui32 port_c, xui32 port_s) {
  static const char* const kFn = "bcmSetSecMechParm";
  if (bcmChkNull(kSrc, pParm, "pParm") != uTrue) return;
  // A null q is treated as empty text.
  const char* qt = q != nullptr ? q : "";
  BCM_LOG(L_DEB0, kSrc,
          "<<%s>> pParm(0x%x), bit_mask(0x%x) q(%s) alg(%d) prot(%d) mod(%d) ealg(%d) spi_c(%d) "
          "spi_s(%d) port_c(%d) port_s(%d)",
          kFn, sPtr(pParm), bit_mask, qt, alg, prot, mod, ealg, static_cast<int>(spi_c),
          static_cast<int>(spi_s), static_cast<int>(port_c), static_cast<int>(port_s));
  // Members whose bit is not given stay zero.
  memset(pParm, 0, sizeof(*pParm));
  // Tests one bit of the caller's mask and, when it is set, copies it into the record's mask.
  auto set = [&](xui16 bit) {
    if ((bit_mask & bit) == 0) return false;
    pParm->bit_mask = static_cast<xui16>(pParm->bit_mask | bit);
    return true;
  };
  if (set(BCM_SecMechParm_mPreference_present)) {
    // The field holds 5 characters and a NUL; a longer text is cut there.
    snprintf(pParm->mPreference, sizeof(pParm->mPreference), "%s", qt);
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mPreference(%s)", kFn, pParm->bit_mask,
            pParm->mPreference);
  }
  if (set(BCM_SecMechParm_mAlgorithm_present)) {
    pParm->mAlgorithm = static_cast<BCM_SecAlgorithm>(alg);
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mAlgorithm(%d)", kFn, pParm->bit_mask, alg);
  }
  if (set(BCM_SecMechParm_mProtocol_present)) {
    pParm->mProtocol = static_cast<BCM_SecProtocol>(prot);
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mProtocol(%d)", kFn, pParm->bit_mask, prot);
  }
  if (set(BCM_SecMechParm_mMode_present)) {
    pParm->mMode = static_cast<BCM_SecMode>(mod);
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mMode(%d)", kFn, pParm->bit_mask, mod);
  }
  if (set(BCM_SecMechParm_mEncryptAlgorithm_present)) {
    pParm->mEncryptAlgorithm = static_cast<BCM_SecEncryptAlgorithm>(ealg);
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mEncryptAlgorithm(%d)", kFn, pParm->bit_mask,
            ealg);
  }
  if (set(BCM_SecMechParm_mSpi_c_present)) {
    pParm->mSpi_c = spi_c;
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mSpi_c(%d)", kFn, pParm->bit_mask,
            static_cast<int>(spi_c));
  }
  if (set(BCM_SecMechParm_mSpi_s_present)) {
    pParm->mSpi_s = spi_s;
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mSpi_s(%d)", kFn, pParm->bit_mask,
            static_cast<int>(spi_s));
  }
  if (set(BCM_SecMechParm_mPort_c_present)) {
    pParm->mPort_c = port_c;
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mPort_c(%d)", kFn, pParm->bit_mask,
            static_cast<int>(port_c));
  }
  if (set(BCM_SecMechParm_mPort_s_present)) {
    pParm->mPort_s = port_s;
    BCM_LOG(L_DEB0, kSrc, "<<%s>> bit_mask(0x%x) mPort_s(%d)", kFn, pParm->bit_mask,
            static_cast<int>(port_s));
  }
}

// Only two standard names can compare equal; non-standard names never do, even with the same text.
Boolean bcmCmpSecMechanismName(const BCM_SecMechanismName* pName1,
                               const BCM_SecMechanismName* pName2) {
  if (bcmChkNull(kSrc, pName1, "pName1") != uTrue || bcmChkNull(kSrc, pName2, "pName2") != uTrue) {
    return uFalse;
  }
  printSecMechanismName(pName1);
  printSecMechanismName(pName2);
  if (pName1->choice != BCM_SecMechanismName_mBasic_chosen ||
      pName2->choice != BCM_SecMechanismName_mBasic_chosen) {
    return uFalse;
  }
  return pName1->u.mBasicSecMechName == pName2->u.mBasicSecMechName ? uTrue : uFalse;
}

Boolean bcmCmpSecMechParm(const BCM_SecMechParm* pParm1, const BCM_SecMechParm* pParm2) {
  if (bcmChkNull(kSrc, pParm1, "pParm1") != uTrue || bcmChkNull(kSrc, pParm2, "pParm2") != uTrue) {
    return uFalse;
  }
  printSecMechParm(pParm1);
  printSecMechParm(pParm2);
  xui16 m = pParm1->bit_mask;
  // The presence masks must match exactly before any member is compared; after that, only the
  // present members are compared.
  if (m != pParm2->bit_mask) return uFalse;
  if (m & BCM_SecMechParm_mPreference_present) {
    char q1[sizeof(BCM_SecPreference) + 1];
    char q2[sizeof(BCM_SecPreference) + 1];
    sQText(pParm1->mPreference, q1);
    sQText(pParm2->mPreference, q2);
    // q is compared as a number at float precision, so "0.1" and "0.10" are equal. Two texts that
    // do not parse as numbers both read as 0 and are also equal.
    if (static_cast<float>(strtod(q1, nullptr)) != static_cast<float>(strtod(q2, nullptr))) {
      return uFalse;
    }
  }
  if ((m & BCM_SecMechParm_mAlgorithm_present) && pParm1->mAlgorithm != pParm2->mAlgorithm) {
    return uFalse;
  }
  if ((m & BCM_SecMechParm_mProtocol_present) && pParm1->mProtocol != pParm2->mProtocol) {
    return uFalse;
  }
  if ((m & BCM_SecMechParm_mMode_present) && pParm1->mMode != pParm2->mMode) return uFalse;
  if ((m & BCM_SecMechParm_mEncryptAlgorithm_present) &&
      pParm1->mEncryptAlgorithm != pParm2->mEncryptAlgorithm) {
    return uFalse;
  }
  if ((m & BCM_SecMechParm_mSpi_c_present) && pParm1->mSpi_c != pParm2->mSpi_c) return uFalse;
  if ((m & BCM_SecMechParm_mSpi_s_present) && pParm1->mSpi_s != pParm2->mSpi_s) return uFalse;
  if ((m & BCM_SecMechParm_mPort_c_present) && pParm1->mPort_c != pParm2->mPort_c) return uFalse;
  if ((m & BCM_SecMechParm_mPort_s_present) && pParm1->mPort_s != pParm2->mPort_s) return uFalse;
  return uTrue;
}
