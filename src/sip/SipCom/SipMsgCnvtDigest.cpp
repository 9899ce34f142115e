// Digest challenges and credentials: the parameter lists of the grammar
// (one node per parameter, in text order) to SipDigestChallenge and
// SipDigestCredential and back, with the algorithm and qop maps.
//
// Writing a record into a list keeps the list's order: the walk updates the
// nodes of parameters the record still has (the first node of each kind),
// unlinks the others and leaves auth-params alone; what the list lacked is
// appended in the fixed order of each kind. Realm and nonce (user name and
// realm) are always written, and every node of theirs is overwritten.
#include <cstdio>
#include <cstring>

#include "SipMsgCnvtNode.h"
#include "SipMsgCnvtValue.h"

namespace {

// Kept in DigestAlg order, so text k maps to digestAlg_MD5 + k; the loop bound 4 used when reading
// is this table's size.
const char* const kAlgTexts[] = {"MD5", "MD5-sess", "AKAv1-MD5", "AKAv1-MD5-sess"};

// The bit of a parameter's choice in a pending set.
constexpr xui32 sBit(xui16 choice) { return 1u << choice; }

// Marks an optional parameter seen; a second one gives Already.
SipRtn sPresent(const char* fn, xui16* mask, xui16 bit, const char* name) {
  // On Already the mask is left as it was and the caller returns at once.
  if (*mask & bit) {
    SIP_CNVT_MIN("%s : already %s exit", fn, name);
    return sipRtn_Already;
  }
  *mask |= bit;
  return sipRtn_OK;
}

// FS_Stale / FS_Protected: the first enumerator means uTrue.
SipRtn sFlag(const char* fn, const char* what, xui32 v, Boolean* out) {
  // Only 0 and 1 are enumerators; any larger value gives InternalErr and leaves out unwritten.
  if (v > 1) {
    SIP_CNVT_MIN("%s : unknown %s(%u)", fn, what, v);
    return sipRtn_InternalErr;
  }
  *out = v == 0 ? uTrue : uFalse;
  return sipRtn_OK;
}

// One parameter of the fixed append order; mBit 0: always written.
struct ListOrder {
  // Node choice to write; it is also the shift in sBit, so it must stay below 32.
  xui16 mChoice;
  // Record presence bit that makes this choice pending.
  xui16 mBit;
};

// Writes a record into a parameter list (see the top of the file). Known
// choices run from 1 to lastChoice; authChoice is the auth-param; `word`
// is the spelling of "parameter" in this function's lines. fill(choice,
// value) writes the record's value into a node value.
template <typename Node, size_t N, typename Fill>
SipRtn sWriteList(const char* fn, const char* nodeName, const char* word, Node** head,
                  xui16 recMask, const ListOrder (&order)[N], xui16 authChoice, xui16 lastChoice,
                  char* slist, Fill&& fill) {
  // Choices still owed to the list: every always-written one plus each optional one whose bit is
  // in recMask. Example: in the challenge order, a recMask with only the opaque bit makes realm,
  // nonce and opaque pending.
  xui32 pending = 0;
  // Never cleared during the walk, so every node of an always-written choice is refilled, while an
  // optional choice is filled only at its first node.
  xui32 always = 0;
  for (const ListOrder& o : order) {
    if (o.mBit == 0) always |= sBit(o.mChoice);
    if (o.mBit == 0 || (recMask & o.mBit)) pending |= sBit(o.mChoice);
  }
  // link addresses the pointer that leads to the current node, so unlinking is one store to *link
  // without moving link; after the walk it addresses the last kept node's next, or head for an
  // empty list.
  Node** link = head;
  while (*link != nullptr) {
    Node* n = *link;
    xui16 ch = n->value.choice;
    if (ch == authChoice) {
      SIP_CNVT_DEB3("%s : extension %s(%s) ignored", fn, word, n->value.u.mAuthPrm.mName);
    } else if (ch < 1 || ch > lastChoice) {
      SIP_CNVT_MIN("%s : unknown %s(%u)", fn, word, ch);
      return sipRtn_InternalErr;
    } else if ((pending | always) & sBit(ch)) {
      SipRtn rc = fill(ch, &n->value);
      if (rc != sipRtn_OK) return rc;
      // Cleared after the first node of a kind: a second opaque node, say, finds its bit gone and
      // is unlinked in the next branch.
      pending &= ~sBit(ch);
    } else {
      *link = n->next;  // no longer in the record: unlinked
      continue;
    }
    link = &n->next;
  }
  // Whatever is still pending was absent from the list and is added in the table's order, each
  // after the one added before it.
  for (const ListOrder& o : order) {
    if (!(pending & sBit(o.mChoice))) continue;
    // The new node is linked at link by sipMsgCnvtLinkNode; a null return gives NotAlloc with the
    // earlier appends kept.
    Node* n = sipMsgCnvtLinkNode(slist, link, fn, nodeName);
    if (n == nullptr) return sipRtn_NotAlloc;
    SipRtn rc = fill(o.mChoice, &n->value);
    if (rc != sipRtn_OK) return rc;
    link = &n->next;
  }
  return sipRtn_OK;
}

}  // namespace

const char* STR_DigestAlg(DigestAlg alg) {
  // Unknown values are formatted into this one static buffer, so the text returned for an earlier
  // unknown value changes on the next such call.
  static char sBuf[24];
  switch (alg) {
    case digestAlg_MD5: return "digestAlg_MD5";
    case digestAlg_MD5_sess: return "digestAlg_MD5_sess";
    case digestAlg_AKAv1_MD5: return "digestAlg_AKAv1_MD5";
    case digestAlg_AKAv1_MD5_sess: return "digestAlg_AKAv1_MD5_sess";
  }
  snprintf(sBuf, sizeof(sBuf), "unknown[%u]", static_cast<unsigned>(alg));
  return sBuf;
}

const char* STR_DigestQop(DigestQop qop) {
  static char sBuf[24];
  switch (qop) {
    case digestQop_auth: return "digestQop_auth";
    case digestQop_auth_int: return "digestQop_auth_int";
  }
  snprintf(sBuf, sizeof(sBuf), "unknown[%u]", static_cast<unsigned>(qop));
  return sBuf;
}

// ---------------------------------------------------------------------------
// Single mappings.

SipRtn sipMsgFS_Alg2DigestAlg(const FS_Alg* fsAlg, DigestAlg* pAlg) {
  // Basic algorithms map by offset, FS_BasicAlg n becoming digestAlg_MD5 + n, so both enumerations
  // must list the four algorithms in the same order.
  if (fsAlg->choice == FS_AlgVal_mBasicAlg_chosen) {
    if (fsAlg->u.mBasicAlg > FS_BasicAlg_AKAv1_MD5_sess) {
      SIP_CNVT_MIN("sipMsgFS_Alg2DigestAlg : unknown algorithm(%u)",
                   static_cast<unsigned>(fsAlg->u.mBasicAlg));
      return sipRtn_InternalErr;
    }
    *pAlg = static_cast<DigestAlg>(fsAlg->u.mBasicAlg + digestAlg_MD5);
    return sipRtn_OK;
  }
  // Any other choice is read as free text and matched exactly, case included, against kAlgTexts; a
  // null text skips the loop and is logged as empty.
  const char* t = fsAlg->u.mOtherAlg;
  for (xui32 k = 0; t != nullptr && k < 4; ++k) {
    if (strcmp(t, kAlgTexts[k]) == 0) {
      *pAlg = static_cast<DigestAlg>(k + digestAlg_MD5);
      return sipRtn_OK;
    }
  }
  SIP_CNVT_MIN("sipMsgFS_Alg2DigestAlg : not supproted algorithm[%s]", t != nullptr ? t : "");
  return sipRtn_NotSupport;
}

SipRtn sipMsgFS_QopVal2DigestQop(const FS_QopVal* fsQop, DigestQop* pQop) {
  if (fsQop->choice == FS_QopVal_mBasicQopVal_chosen) {
    if (fsQop->u.mBasicQopVal > FS_BasicQopVal_auth_int) {
      SIP_CNVT_MIN("sipMsgFS_QopVal2DigestQop : unknown algorithm(%u)",
                   static_cast<unsigned>(fsQop->u.mBasicQopVal));
      return sipRtn_InternalErr;
    }
    *pQop = fsQop->u.mBasicQopVal == FS_BasicQopVal_auth ? digestQop_auth : digestQop_auth_int;
    return sipRtn_OK;
  }
  // Only the basic choice maps; any other qop token is logged and refused with NotSupport,
  // whatever its text.
  const char* t = fsQop->choice == FS_QopVal_mOtherQopVal_chosen ? fsQop->u.mOtherQopVal : nullptr;
  SIP_CNVT_MIN("sipMsgFS_QopVal2DigestQop : not supproted algorithm[%s]", t != nullptr ? t : "");
  return sipRtn_NotSupport;
}

SipRtn sipMsgDigestAlg2FS_Alg(DigestAlg alg, FS_Alg* fsAlg) {
  // The choice is set before the range check, so it is written even when UnknownType is returned.
  fsAlg->choice = FS_AlgVal_mBasicAlg_chosen;
  if (alg < digestAlg_MD5 || alg > digestAlg_AKAv1_MD5_sess) {
    SIP_CNVT_MIN("sipMsgDigestAlg2FS_Alg : invalid %s", STR_DigestAlg(alg));
    return sipRtn_UnknownType;
  }
  // Inverse of the offset used when reading: digestAlg_MD5 + n becomes FS_BasicAlg n.
  fsAlg->u.mBasicAlg = static_cast<FS_BasicAlg>(alg - digestAlg_MD5);
  return sipRtn_OK;
}

SipRtn sipMsgDigestQop2FS_QopVal(DigestQop qop, FS_QopVal* fsQop) {
  fsQop->choice = FS_QopVal_mBasicQopVal_chosen;
  if (qop != digestQop_auth && qop != digestQop_auth_int) {
    SIP_CNVT_MIN("sipMsgDigestQop2FS_QopVal : invalid  %s", STR_DigestQop(qop));
    return sipRtn_UnknownType;
  }
  fsQop->u.mBasicQopVal = qop == digestQop_auth ? FS_BasicQopVal_auth : FS_BasicQopVal_auth_int;
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Challenge.

SipRtn sipMsgFS_DigestChallenge2SipDigestChallenge(const FS_DigestChallenge* fsValue,
                                                   SipDigestChallenge* p) {
  static const char* const fn = "sipMsgFS_DigestChallenge2SipDigestChallenge";
  p->bit_mask = 0;
  // Marks the mandatory parameters found, 0x2 for realm and 0x8 for nonce. They have no record
  // bit, and a repeated realm or nonce simply overwrites the earlier value.
  xui32 seen = 0;
  for (const FS_DigestChallenge_* n = *fsValue; n != nullptr; n = n->next) {
    const FS_DigCln& c = n->value;
    SipRtn rc = sipRtn_OK;
    switch (c.choice) {
      case FS_DigCln_mRealm_chosen:
        seen |= 0x2;
        rc = sipMsgFS_QStr2Str(&c.u.mRealm, p->mRealm, sizeof(p->mRealm));
        break;
      case FS_DigCln_mNonce_chosen:
        seen |= 0x8;
        rc = sipMsgFS_QStr2Str(&c.u.mNonce, p->mNonce, sizeof(p->mNonce));
        break;
      case FS_DigCln_mDomain_chosen:
        // Each optional parameter may appear once; a repeat stops the read with Already.
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_domain_present,
                      "SipDigestChallenge_domain_present");
        if (rc == sipRtn_OK) rc = sipMsgFS_QStr2Str(&c.u.mDomain, p->mDomain, sizeof(p->mDomain));
        break;
      case FS_DigCln_mOpaque_chosen:
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_opaque_present,
                      "SipDigestChallenge_opaque_present");
        if (rc == sipRtn_OK) rc = sipMsgFS_QStr2Str(&c.u.mOpaque, p->mOpaque, sizeof(p->mOpaque));
        break;
      case FS_DigCln_mStale_chosen:
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_stale_present,
                      "SipDigestChallenge_stale_present");
        if (rc == sipRtn_OK) rc = sFlag(fn, "stale", c.u.mStale, &p->mIsStale);
        break;
      case FS_DigCln_mAlg_chosen:
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_algorithm_present,
                      "SipDigestChallenge_algorithm_present");
        if (rc == sipRtn_OK) rc = sipMsgFS_Alg2DigestAlg(&c.u.mAlg, &p->mAlgorithm);
        break;
      case FS_DigCln_mQopOptions_chosen:
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_qops_present,
                      "SipDigestChallenge_qops_present");
        if (rc != sipRtn_OK) break;
        // At most two qop values are kept, so qop="auth,auth-int,auth" gives mNum 2 and the third
        // is skipped without error; an unsupported value stops the read with NotSupport.
        p->mQops.mNum = 0;
        for (const FS_QopValList_* q = c.u.mQopOptions.mQopValList; q != nullptr && p->mQops.mNum < 2;
             q = q->next) {
          rc = sipMsgFS_QopVal2DigestQop(&q->value, &p->mQops.mQop[p->mQops.mNum]);
          if (rc != sipRtn_OK) break;
          ++p->mQops.mNum;
        }
        break;
      case FS_DigCln_mIkPrm_chosen:
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_ik_present,
                      "SipDigestChallenge_ik_present");
        if (rc == sipRtn_OK) rc = sipMsgFS_QStr2Str(&c.u.mIkPrm, p->mIK, sizeof(p->mIK));
        break;
      case FS_DigCln_mCkPrm_chosen:
        rc = sPresent(fn, &p->bit_mask, SipDigestChallenge_ck_present,
                      "SipDigestChallenge_ck_present");
        if (rc == sipRtn_OK) rc = sipMsgFS_QStr2Str(&c.u.mCkPrm, p->mCK, sizeof(p->mCK));
        break;
      // Auth-params have no place in the record and are only logged.
      case FS_DigCln_mAuthPrm_chosen:
        SIP_CNVT_DEB3("sipMsgFS_DigestChallenge2SipDigestChallenge: extension parameter[%s] ignored",
                      c.u.mAuthPrm.mName);
        break;
      default:
        SIP_CNVT_MIN("sipMsgFS_DigestChallenge2SipDigestChallenge : unknown parameter[%u}",
                     c.choice);
        return sipRtn_InternalErr;
    }
    if (rc != sipRtn_OK) return rc;
  }
  // Checked after the whole list, so a challenge with realm only (seen 0x2) is fully converted and
  // then refused with DecodeErr.
  if (seen != (0x2 | 0x8)) {
    SIP_CNVT_MIN("sipMsgFS_DigestChallenge2SipDigestChallenge : mandatory mission[%x]", seen);
    return sipRtn_DecodeErr;
  }
  return sipRtn_OK;
}

namespace {

// Writes the record's value of a challenge parameter into node value c.
SipRtn sFillCln(const SipDigestChallenge* s, char* slist, xui16 choice, FS_DigCln* c) {
  static const char* const fn = "sipMsgSipDigestChallenge2FS_DigestChallenge";
  // The choice is set first so a node appended by sWriteList becomes the right kind; on an
  // existing node it is unchanged.
  c->choice = choice;
  switch (choice) {
    case FS_DigCln_mRealm_chosen:
      return sipMsgStr2FS_QStr(s->mRealm, sizeof(s->mRealm), &c->u.mRealm);
    case FS_DigCln_mNonce_chosen:
      return sipMsgStr2FS_QStr(s->mNonce, sizeof(s->mNonce), &c->u.mNonce);
    case FS_DigCln_mDomain_chosen:
      return sipMsgStr2FS_QStr(s->mDomain, sizeof(s->mDomain), &c->u.mDomain);
    case FS_DigCln_mOpaque_chosen:
      return sipMsgStr2FS_QStr(s->mOpaque, sizeof(s->mOpaque), &c->u.mOpaque);
    case FS_DigCln_mIkPrm_chosen:
      return sipMsgStr2FS_QStr(s->mIK, sizeof(s->mIK), &c->u.mIkPrm);
    case FS_DigCln_mCkPrm_chosen:
      return sipMsgStr2FS_QStr(s->mCK, sizeof(s->mCK), &c->u.mCkPrm);
    case FS_DigCln_mStale_chosen:
      // Any value other than uFalse is written as true.
      c->u.mStale = s->mIsStale != uFalse ? FS_Stale_true : FS_Stale_false;
      return sipRtn_OK;
    case FS_DigCln_mAlg_chosen:
      return sipMsgDigestAlg2FS_Alg(s->mAlgorithm, &c->u.mAlg);
    default: {  // qop: a new list of mNum values (none: the old list stays)
      if (s->mQops.mNum == 0) return sipRtn_OK;
      // The list is built on a local head and stored in the node only when complete, so a failed
      // allocation or mapping leaves the node's old list in place.
      FS_QopValList list = nullptr;
      FS_QopValList_** link = &list;
      for (xui16 i = 0; i < s->mQops.mNum; ++i) {
        FS_QopValList_* q = sipMsgCnvtLinkNode(slist, link, fn, "struct FS_QopValList_");
        if (q == nullptr) return sipRtn_NotAlloc;
        SipRtn rc = sipMsgDigestQop2FS_QopVal(s->mQops.mQop[i], &q->value);
        if (rc != sipRtn_OK) return rc;
        link = &q->next;
      }
      c->u.mQopOptions.mQopValList = list;
      return sipRtn_OK;
    }
  }
}

}  // namespace

SipRtn sipMsgSipDigestChallenge2FS_DigestChallenge(const SipDigestChallenge* s, char* slist,
                                                   FS_DigestChallenge* fsValue) {
  static const char* const fn = "sipMsgSipDigestChallenge2FS_DigestChallenge";
  // The record holds two qop values; more would be read past its array.
  if ((s->bit_mask & SipDigestChallenge_qops_present) && s->mQops.mNum > 2) {
    SIP_CNVT_MIN("%s : invalid qop number(%u) > max(2)", fn, s->mQops.mNum);
    return sipRtn_InvalParam;
  }
  // Order in which missing parameters are appended; a parameter whose record bit is clear is
  // unlinked from the list and never appended.
  static const ListOrder kOrder[] = {{FS_DigCln_mRealm_chosen, 0},
                                     {FS_DigCln_mNonce_chosen, 0},
                                     {FS_DigCln_mStale_chosen, SipDigestChallenge_stale_present},
                                     {FS_DigCln_mDomain_chosen, SipDigestChallenge_domain_present},
                                     {FS_DigCln_mOpaque_chosen, SipDigestChallenge_opaque_present},
                                     {FS_DigCln_mAlg_chosen, SipDigestChallenge_algorithm_present},
                                     {FS_DigCln_mQopOptions_chosen, SipDigestChallenge_qops_present},
                                     {FS_DigCln_mIkPrm_chosen, SipDigestChallenge_ik_present},
                                     {FS_DigCln_mCkPrm_chosen, SipDigestChallenge_ck_present}};
  // authChoice and lastChoice are both the auth-param, so every challenge choice from 1 up to it
  // is known.
  return sWriteList(fn, "struct FS_DigestChallenge_", "parameter", fsValue, s->bit_mask, kOrder,
                    FS_DigCln_mAuthPrm_chosen, FS_DigCln_mAuthPrm_chosen, slist,
                    [&](xui16 ch, FS_DigCln* c) { return sFillCln(s, slist, ch, c); });
}

// ---------------------------------------------------------------------------
// Credential.

SipRtn sipMsgFS_DigestCredential2SipDigestCredential(const FS_DigestCredential* fsValue,
                                                     SipDigestCredential* p) {
  static const char* const fn = "sipMsgFS_DigestCredential2SipDigestCredential";
  p->bit_mask = 0;
  // Marks the mandatory parameters found, 0x2 for user name and 0x4 for realm; unlike the
  // challenge, nonce is optional here.
  xui32 seen = 0;
  for (const FS_DigestCredential_* n = *fsValue; n != nullptr; n = n->next) {
    const FS_DigResp& c = n->value;
    SipRtn rc = sipRtn_OK;
    // Optional parameters note their bit first.
    auto opt = [&](xui16 bit, const char* name) {
      rc = sPresent(fn, &p->bit_mask, bit, name);
      return rc == sipRtn_OK;
    };
    switch (c.choice) {
      case FS_DigResp_mUserName_chosen:
        seen |= 0x2;
        rc = sipMsgFS_Str2Str(c.u.mUserName, p->mUserName, sizeof(p->mUserName));
        break;
      case FS_DigResp_mRealm_chosen:
        seen |= 0x4;
        rc = sipMsgFS_QStr2Str(&c.u.mRealm, p->mRealm, sizeof(p->mRealm));
        break;
      case FS_DigResp_mNonce_chosen:
        if (opt(SipDigestCredential_nonce_present, "SipDigestCredential_nonce_present")) {
          rc = sipMsgFS_QStr2Str(&c.u.mNonce, p->mNonce, sizeof(p->mNonce));
        }
        break;
      case FS_DigResp_mDigestUri_chosen:
        if (opt(SipDigestCredential_digestUri_present, "SipDigestCredential_digestUri_present")) {
          rc = sipMsgFS_QStr2Str(&c.u.mDigestUri, p->mDigestUri, sizeof(p->mDigestUri));
        }
        break;
      case FS_DigResp_mDResp_chosen:
        if (opt(SipDigestCredential_response_present, "SipDigestCredential_response_present")) {
          rc = sipMsgFS_Str2Str(c.u.mDResp, p->mResponse, sizeof(p->mResponse));
        }
        break;
      case FS_DigResp_mAlg_chosen:
        if (opt(SipDigestCredential_algorithm_present, "SipDigestCredential_algorithm_present")) {
          rc = sipMsgFS_Alg2DigestAlg(&c.u.mAlg, &p->mAlgorithm);
        }
        break;
      case FS_DigResp_mCNonce_chosen:
        if (opt(SipDigestCredential_cnonce_present, "SipDigestCredential_cnonce_present")) {
          rc = sipMsgFS_QStr2Str(&c.u.mCNonce, p->mCnonce, sizeof(p->mCnonce));
        }
        break;
      case FS_DigResp_mOpaque_chosen:
        if (opt(SipDigestCredential_opaque_present, "SipDigestCredential_opaque_present")) {
          rc = sipMsgFS_QStr2Str(&c.u.mOpaque, p->mOpaque, sizeof(p->mOpaque));
        }
        break;
      case FS_DigResp_mMessageQop_chosen:
        if (opt(SipDigestCredential_qop_present, "SipDigestCredential_qop_present")) {
          // A single qop value here, not a list as in the challenge.
          rc = sipMsgFS_QopVal2DigestQop(&c.u.mMessageQop, &p->mQoP);
        }
        break;
      case FS_DigResp_mNonceCount_chosen:
        if (opt(SipDigestCredential_noncecount_present, "SipDigestCredential_noncecount_present")) {
          rc = sipMsgFS_Str2Str(c.u.mNonceCount, p->mNonceCount, sizeof(p->mNonceCount));
        }
        break;
      case FS_DigResp_mIntegrityProtected_chosen:
        if (opt(SipDigestCredential_integrity_protected_present,
                "SipDigestCredential_integrity_protected_present")) {
          // Same mapping as stale: the first enumerator means uTrue.
          rc = sFlag(fn, "integrity-protected", c.u.mIntegrityProtected.mProtected,
                     &p->mIntegrityProtected);
        }
        break;
      case FS_DigResp_mAuthPrm_chosen:
        SIP_CNVT_DEB3("sipMsgFS_DigestChallenge2SipDigestCredential: extension parameter[%s] ignored",
                      c.u.mAuthPrm.mName);
        break;
      case FS_DigResp_mAuts_chosen:
        if (opt(SipDigestCredential_auts_present, "SipDigestCredential_auts_present")) {
          rc = sipMsgFS_QStr2Str(&c.u.mAuts, p->mAuts, sizeof(p->mAuts));
        }
        break;
      default:
        SIP_CNVT_MIN("sipMsgFS_DigestCredential2SipDigestCredential : unknown parameter(%u)",
                     c.choice);
        return sipRtn_InternalErr;
    }
    if (rc != sipRtn_OK) return rc;
  }
  // A credential without user name or realm is refused only after the whole list was read; seen
  // 0x2 alone gives DecodeErr.
  if (seen != (0x2 | 0x4)) {
    SIP_CNVT_MIN("sipMsgFS_DigestCredential2SipDigestCredential : mandatory mission[%x]", seen);
    return sipRtn_DecodeErr;
  }
  return sipRtn_OK;
}

namespace {

SipRtn sFillResp(const SipDigestCredential* s, char* slist, xui16 choice, FS_DigResp* c) {
  c->choice = choice;
  switch (choice) {
    case FS_DigResp_mUserName_chosen:
      return sipMsgStr2FS_Str(s->mUserName, sizeof(s->mUserName), slist, &c->u.mUserName);
    case FS_DigResp_mRealm_chosen:
      return sipMsgStr2FS_QStr(s->mRealm, sizeof(s->mRealm), &c->u.mRealm);
    case FS_DigResp_mNonce_chosen:
      return sipMsgStr2FS_QStr(s->mNonce, sizeof(s->mNonce), &c->u.mNonce);
    case FS_DigResp_mDigestUri_chosen:
      return sipMsgStr2FS_QStr(s->mDigestUri, sizeof(s->mDigestUri), &c->u.mDigestUri);
    case FS_DigResp_mDResp_chosen:
      return sipMsgStr2FS_Str(s->mResponse, sizeof(s->mResponse), slist, &c->u.mDResp);
    case FS_DigResp_mAlg_chosen:
      return sipMsgDigestAlg2FS_Alg(s->mAlgorithm, &c->u.mAlg);
    case FS_DigResp_mCNonce_chosen:
      return sipMsgStr2FS_QStr(s->mCnonce, sizeof(s->mCnonce), &c->u.mCNonce);
    case FS_DigResp_mOpaque_chosen:
      return sipMsgStr2FS_QStr(s->mOpaque, sizeof(s->mOpaque), &c->u.mOpaque);
    case FS_DigResp_mMessageQop_chosen:
      return sipMsgDigestQop2FS_QopVal(s->mQoP, &c->u.mMessageQop);
    case FS_DigResp_mNonceCount_chosen:
      return sipMsgStr2FS_Str(s->mNonceCount, sizeof(s->mNonceCount), slist, &c->u.mNonceCount);
    case FS_DigResp_mIntegrityProtected_chosen:
      // Only uTrue writes yes; any other value writes no.
      c->u.mIntegrityProtected.mProtected =
          s->mIntegrityProtected == uTrue ? FS_Protected_yes : FS_Protected_no;
      return sipRtn_OK;
    // Also reached by any choice not listed; sWriteList passes only choices from kOrder, and auts
    // is the only one left.
    default:  // auts
      return sipMsgStr2FS_QStr(s->mAuts, sizeof(s->mAuts), &c->u.mAuts);
  }
}

}  // namespace

SipRtn sipMsgSipDigestCredential2FS_DigestCredential(const SipDigestCredential* s, char* slist,
                                                     FS_DigestCredential* fsValue) {
  static const char* const fn = "sipMsgSipDigestCredential2FS_DigestCredential";
  // Order in which missing parameters are appended: with only the response bit set, an empty list
  // gets user name, realm and response in that order.
  static const ListOrder kOrder[] = {
      {FS_DigResp_mUserName_chosen, 0},
      {FS_DigResp_mRealm_chosen, 0},
      {FS_DigResp_mNonce_chosen, SipDigestCredential_nonce_present},
      {FS_DigResp_mDigestUri_chosen, SipDigestCredential_digestUri_present},
      {FS_DigResp_mDResp_chosen, SipDigestCredential_response_present},
      {FS_DigResp_mAlg_chosen, SipDigestCredential_algorithm_present},
      {FS_DigResp_mCNonce_chosen, SipDigestCredential_cnonce_present},
      {FS_DigResp_mOpaque_chosen, SipDigestCredential_opaque_present},
      {FS_DigResp_mMessageQop_chosen, SipDigestCredential_qop_present},
      {FS_DigResp_mNonceCount_chosen, SipDigestCredential_noncecount_present},
      {FS_DigResp_mIntegrityProtected_chosen, SipDigestCredential_integrity_protected_present},
      {FS_DigResp_mAuts_chosen, SipDigestCredential_auts_present}};
  // Known choices run from 1 to auts; the auth-param is checked first, so its node is kept
  // wherever its number falls.
  return sWriteList(fn, "struct FS_DigestCredential_", "prameter", fsValue, s->bit_mask, kOrder,
                    FS_DigResp_mAuthPrm_chosen, FS_DigResp_mAuts_chosen, slist,
                    [&](xui16 ch, FS_DigResp* c) { return sFillResp(s, slist, ch, c); });
}
