// Digest algorithm mappings shared by the dialog layer and the registrar.
#include "SipMsgTypes.h"
#include "SipUtil.h"

// Maps the credential store's algorithm to the header enumeration; plain MD5 and every value not
// listed become digestAlg_MD5.
DigestAlg sipUtilGetDigestAlg(SipDigestAlg alg) {
  switch (alg) {
    case sipDigestAlg_MD5_sess:
      return digestAlg_MD5_sess;
    case sipDigestAlg_AKAv1_MD5:
      return digestAlg_AKAv1_MD5;
    case sipDigestAlg_AKAv1_MD5_sess:
      return digestAlg_AKAv1_MD5_sess;
    default:
      return digestAlg_MD5;
  }
}

// Maps the header algorithm to the digest engine's; unlisted values become secDigestAlgo_MD5, so
// an unknown store value reaches the engine as MD5.
SecDigestAlgo sipUtilGetSecDigestAlgo(DigestAlg alg) {
  switch (alg) {
    case digestAlg_MD5_sess:
      return secDigestAlgo_MD5_SESS;
    case digestAlg_AKAv1_MD5:
      return secDigestAlgo_AKAv1_MD5;
    case digestAlg_AKAv1_MD5_sess:
      return secDigestAlgo_AKAv1_MD5_SESS;
    default:
      return secDigestAlgo_MD5;
  }
}
