// IMS header grammar: the descriptor, the PDU table, the literal table, the
// character classes and the fixed words shared by the rules.
#include "BcmSipAbnf.h"

#include <string_view>

#include "BcmSipAbnfRule.h"

// ---------------------------------------------------------------------------
// Character classes.

const ApGenCls _tokBcmSipAbnf_WSP = apGenClsMake(" \t", false, false);
// DIGIT lists no characters of its own, so every member it matches comes from the third flag;
// HEXDIG below adds the six letters in both cases to that same flag.
const ApGenCls _tokBcmSipAbnf_DIGIT = apGenClsMake("", false, true);
// A class holding the single character '0' and nothing else, because both flags are off.
const ApGenCls _tokBcmSipAbnf_SecQValue_P_10 = apGenClsMake("0", false, false);
const ApGenCls _tokBcmSipAbnf_HEXDIG = apGenClsMake("ABCDEFabcdef", false, true);
const ApGenCls _tokBcmSipAbnf_Token_P_1 = apGenClsMake("-.!%*_+`'~", true, true);
const ApGenCls _tokBcmSipAbnf_HostNameVal_P_1 = apGenClsMake("-", true, true);
const ApGenCls _tokBcmSipAbnf_HostNameVal_P_5 = apGenClsMake("-.", true, true);
const ApGenCls _tokBcmSipAbnf_HostName_P_1 = apGenClsMake("-.#*+", true, true);

// ---------------------------------------------------------------------------
// Fixed words.

namespace {

// The words and names arrays run in parallel, indexed by enumerator value: kSecNameWords[4]
// "ipsec-3gpp" pairs with kSecNameNames[4] "BCM_SecMechanismName_ipsec_3gpp", which is
// BCM_SecMechanismName_ipsec_3gpp = 4. Reordering one array without the other breaks that pairing.
const char* const kSecNameWords[] = {"digest", "tls", "ipsec-ike", "ipsec-man", "ipsec-3gpp"};
const char* const kSecNameNames[] = {
    "BCM_SecMechanismName_digest", "BCM_SecMechanismName_tls", "BCM_SecMechanismName_ipsec_ike",
    "BCM_SecMechanismName_ipsec_man", "BCM_SecMechanismName_ipsec_3gpp"};
const char* const kAlgWords[] = {"hmac-md5-96", "hmac-sha-1-96"};
const char* const kAlgNames[] = {"BCM_Algorithm_hmac_md5_96", "BCM_Algorithm_hmac_sha_1_96"};
const char* const kProtWords[] = {"ah", "esp"};
const char* const kProtNames[] = {"BCM_Protocol_ah", "BCM_Protocol_esp"};
const char* const kModeWords[] = {"trans", "tun"};
const char* const kModeNames[] = {"BCM_Mode_trans", "BCM_Mode_tun"};
const char* const kEalgWords[] = {"des-ede3-cbc", "aes-cbc", "null"};
const char* const kEalgNames[] = {"BCM_EncryptAlgorithm_des_deb3_cbc",
                                  "BCM_EncryptAlgorithm_aes_cbc", "BCM_EncryptAlgorithm_null"};
const char* const kFlowWords[] = {"sig", "audio", "video", "application"};
const char* const kFlowNames[] = {"BCM_msig", "BCM_maudio", "BCM_mvideo", "BCM_mapplication"};

// The count is deduced from the array's own length, so a word added to an array raises its
// ApGenWords count with no second edit.
template <size_t N>
constexpr xui32 sCount(const char* const (&)[N]) {
  return static_cast<xui32>(N);
}

// Any v at or above the table's count returns null rather than reading past the array. For
// example, bcmSecAlgorithmText(1) gives "hmac-sha-1-96", while bcmSecAlgorithmText(2) gives null.
const char* sText(const ApGenWords& w, xui32 v) { return v < w.mCount ? w.mWords[v] : nullptr; }

}  // namespace

// Each table holds the words, their enumerator names and the count taken from the words array. The
// other two fields are the same for all six tables.
const ApGenWords g_bcmWordsSecName = {kSecNameWords, kSecNameNames, sCount(kSecNameWords), 4,
                                      uTrue};
const ApGenWords g_bcmWordsAlg = {kAlgWords, kAlgNames, sCount(kAlgWords), 4, uTrue};
const ApGenWords g_bcmWordsProt = {kProtWords, kProtNames, sCount(kProtWords), 4, uTrue};
const ApGenWords g_bcmWordsMode = {kModeWords, kModeNames, sCount(kModeWords), 4, uTrue};
const ApGenWords g_bcmWordsEalg = {kEalgWords, kEalgNames, sCount(kEalgWords), 4, uTrue};
// Printed as "msig" .. "mapplication": the names without "BCM_".
const ApGenWords g_bcmWordsUEValType = {kFlowWords, kFlowNames, sCount(kFlowWords), 4, uTrue};
// Ties the word list to the enumeration's size of 5. A mechanism added to one but not the other
// stops the build. Only the count is checked, not the order.
static_assert(sizeof(kSecNameWords) / sizeof(kSecNameWords[0]) == BCM_SEC_MECH_BASIC_COUNT,
              "one word per standard mechanism name");

// These getters read only the word column, so they return header text such as "ipsec-3gpp", never
// the enumerator name.
const char* bcmSecMechBasicNameText(xui32 v) { return sText(g_bcmWordsSecName, v); }
const char* bcmSecAlgorithmText(xui32 v) { return sText(g_bcmWordsAlg, v); }
const char* bcmSecProtocolText(xui32 v) { return sText(g_bcmWordsProt, v); }
const char* bcmSecModeText(xui32 v) { return sText(g_bcmWordsMode, v); }
const char* bcmSecEncryptAlgorithmText(xui32 v) { return sText(g_bcmWordsEalg, v); }

// ---------------------------------------------------------------------------
// Literal table.

namespace {

// Each literal's position must equal its BcmCut enumerator, as the trailing comments list. The
// static_assert below checks only the total, so an order mismatch would make bcmCut write the
// wrong text.
constexpr std::string_view kCutLits[] = {
    ";",                      // bcmCut_Semi
    ",",                      // bcmCut_Comma
    "ccf=",                   // bcmCut_CcfEq
    "ecf=",                   // bcmCut_EcfEq
    "icid-value=",            // bcmCut_IcidValueEq
    "icid-generated-at=",     // bcmCut_IcidGenAtEq
    "orig-ioi=",              // bcmCut_OrigIoiEq
    "term-ioi=",              // bcmCut_TermIoiEq
    "cha=",                   // bcmCut_ChaEq
    "q=",                     // bcmCut_QEq
    "alg=",                   // bcmCut_AlgEq
    "prot=",                  // bcmCut_ProtEq
    "mod=",                   // bcmCut_ModEq
    "ealg=",                  // bcmCut_EalgEq
    "spi-c=",                 // bcmCut_SpiCEq
    "spi-s=",                 // bcmCut_SpiSEq
    "port-c=",                // bcmCut_PortCEq
    "port-s=",                // bcmCut_PortSEq
    "+g.3gpp.loopback=",      // bcmCut_LoopbackEq
    "+g.3gpp.trf=",           // bcmCut_TrfEq
    "+g.3gpp.home-visited=",  // bcmCut_HomeVisitedEq
    "+g.3gpp.icsi-ref=",      // bcmCut_IcsiRefEq
    "src=",                   // bcmCut_SrcEq
    "msrc=",                  // bcmCut_MsrcEq
    "dst=",                   // bcmCut_DstEq
    " ",                      // bcmCut_Sp
    "\t",                     // bcmCut_Htab
    "\r\n",                   // bcmCut_CrLf
    "=",                      // bcmCut_Equal
    "[",                      // bcmCut_LBracket
    "]",                      // bcmCut_RBracket
    "\"",                     // bcmCut_DQuote
    "\\",                     // bcmCut_Backslash
    "*",                      // bcmCut_Star
};
static_assert(sizeof(kCutLits) / sizeof(kCutLits[0]) == bcmCut_Count, "one literal per BcmCut");

// The pool is sized and filled at compile time from the same array, so the offsets computed below
// always index into it.
constexpr size_t kCutSize = apGenPoolSize(kCutLits);
constexpr ApGenPool<kCutSize> kCutPool = apGenPoolMake<kCutSize>(kCutLits);

struct CutOffsets {
  xui16 m[bcmCut_Count];
};
// Computes, for each literal k, where its text starts inside the pool. The result is held as 16
// bits, so the whole pool must stay addressable by an xui16 offset.
constexpr CutOffsets sOffsets() {
  CutOffsets o{};
  for (size_t k = 0; k < bcmCut_Count; ++k) o.m[k] = apGenPoolOff(kCutLits, k);
  return o;
}
constexpr CutOffsets kCutOff = sOffsets();

}  // namespace

// Exposes the same pool bytes that the descriptor carries as its literal table.
const uint8_t* const BcmSipAbnf_BCM_CutArr = kCutPool.m;

// Looks up the literal's precomputed offset and has the runtime emit it. A nonzero result is a
// failure, which the encoders pass up through apGenFail. k must be below bcmCut_Count, because the
// array index is not checked.
xui16 bcmCut(ApGlb* g, BcmCut k) { return apGenEncCut(g, kCutOff.m[k]); }

// ---------------------------------------------------------------------------
// PDU table and descriptor. A list PDU's slot is the pointer to its first
// node.

#define BCM_ABNF_ROW(id, Rule, varType, size)                                          \
  {                                                                                    \
    id, 1, "BCM_" #Rule, varType, static_cast<xui16>(size), _xdpBcmSipAbnf_BCM_##Rule, \
        _xepBcmSipAbnf_BCM_##Rule, _xtpBcmSipAbnf_BCM_##Rule                           \
  }

// Row ids match the BCM_*_PDU constants and the table order. List rows take sizeof of the list
// typedef, which is a node pointer, so their slot size is the size of a pointer. Record rows take
// the full record size.
const ApGlbSrc BcmSipAbnf_BCM_SrcArr[BCM_SIP_ABNF_PDU_NUM] = {
    BCM_ABNF_ROW(0, PVisitNetIDValue, AP_STRUCTL, sizeof(BCM_PVisitNetIDValue)),
    BCM_ABNF_ROW(1, PChargingFnAddrValue, AP_STRUCTL, sizeof(BCM_PChargingFnAddrValue)),
    BCM_ABNF_ROW(2, PChargingVectorValue, AP_STRUCT, sizeof(BCM_PChargingVectorValue)),
    BCM_ABNF_ROW(3, SecurityClient, AP_STRUCTL, sizeof(BCM_SecurityClient)),
    BCM_ABNF_ROW(4, SecurityServer, AP_STRUCTL, sizeof(BCM_SecurityServer)),
    BCM_ABNF_ROW(5, SecurityVerify, AP_STRUCTL, sizeof(BCM_SecurityVerify)),
    BCM_ABNF_ROW(6, TFeatureCapsValue, AP_STRUCT, sizeof(BCM_TFeatureCapsValue)),
    BCM_ABNF_ROW(7, PUEFlowInfoValue, AP_STRUCTL, sizeof(BCM_PUEFlowInfoValue)),
};
#undef BCM_ABNF_ROW

// The runtime copies the table pointers into each context and never writes
// through them; the casts only meet the descriptor's field types.
const ApGlbEntry BcmSipAbnf_BCM_Entry = {AP_GLB_KIND_GEN,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         const_cast<ApGlbSrc*>(BcmSipAbnf_BCM_SrcArr),
                                         kCutPool.m,
                                         BCM_SIP_ABNF_PDU_NUM};

// This pointer is what callers hand to apGlbInit.
const ApGlbEntry* const BcmSipAbnf = &BcmSipAbnf_BCM_Entry;
