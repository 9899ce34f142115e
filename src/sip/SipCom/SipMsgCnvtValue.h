// Conversions of the typed header values that carry no address: start line,
// CSeq, RAck, Content-Type, digest challenges and credentials, Event,
// Subscription-State, Reason and Date; and the lookup of the parameters
// that no flat record carries. The dispatch of SipMsgCnvt.h reaches the
// value conversions by kind; the common contract stated there holds here
// (results, bounded copies, arena use, logging under source "SipMsgCnvt").
//
// Tree to record ("...2Sip..."): the tree is only read. A member whose
// presence bit stays clear keeps the caller's bytes. Every failure returns
// at once and may leave the record partly written.
// Record to tree ("...2FS_..."): `fsValue` is either a zeroed node (an added
// value) or the tree decoded from the value being changed, which is merged:
// what the record cannot express (Content-Type parameters, generic
// parameters, event templates, digest auth-params) stays where it was.
// Nodes and texts come from the arena `slist`. A failure may leave the tree
// partly built.
#ifndef SIPMSGCNVTVALUE_H
#define SIPMSGCNVTVALUE_H

#include "SipMsgCnvt.h"

// ---------------------------------------------------------------------------
// Start line, CSeq, RAck, Content-Type.

// Version other than exactly "SIP/2.0": NotSupport. Method texts longer than
// 32, reason phrases longer than 128: BuffOverflow. The Request-URI comes
// without display name. A choice other than 1, 2: InternalErr.
SipRtn sipMsgFS_StartLineValue2SipStartLineValue(const FS_StartLineValue* fsValue,
                                                 SipStartLineValue* pSipValue);
// A request with bit_mask 1 writes mExt as the method whatever mMethod is;
// otherwise sipMethod_EXTENSION gives UnknownType. An empty mReason writes
// no reason phrase. A choice other than 1, 2: UnknownType.
SipRtn sipMsgSipStartLineValue2FS_StartLineValue(const SipStartLineValue* sipValue, char* slist,
                                                 FS_StartLineValue* fsValue);
SipRtn sipMsgFS_CSeqValue2SipCSeqValue(const FS_CSeqValue* fsValue, SipCSeqValue* pSipValue);
SipRtn sipMsgSipCSeqValue2FS_CSeqValue(const SipCSeqValue* sipValue, char* slist,
                                       FS_CSeqValue* fsValue);
// An extension method gives sipMethod_EXTENSION and its text is dropped;
// the way back refuses sipMethod_EXTENSION (UnknownType). No arena use.
SipRtn sipMsgFS_RAckValue2SipRAckValue(const FS_RAckValue* fsValue, SipRAckValue* pSipValue);
SipRtn sipMsgSipRAckValue2FS_RAckValue(const SipRAckValue* sipValue, char* slist,
                                       FS_RAckValue* fsValue);
// Type and subtype only (at most 32 characters each); the parameters are
// neither read nor touched.
SipRtn sipMsgFS_ContTypeValue2SipContTypeValue(const FS_ContTypeValue* fsValue,
                                               SipContTypeValue* pSipValue);
SipRtn sipMsgSipContTypeValue2FS_ContTypeValue(const SipContTypeValue* sipValue, char* slist,
                                               FS_ContTypeValue* fsValue);

// ---------------------------------------------------------------------------
// Digest challenges and credentials. fsValue is the address of the list
// head (a null head is an empty list).

// Enumerator names ("digestAlg_MD5", "digestQop_auth"); "unknown[%u]" for
// another value, in a static buffer of each function (overwritten by its
// next such call). Never fail.
const char* STR_DigestAlg(DigestAlg alg);
const char* STR_DigestQop(DigestQop qop);

// Single mappings. Tree to record: an enumerator out of range InternalErr;
// an other-algorithm text is taken when it is exactly one of the four names
// (with case), else NotSupport; an other qop text NotSupport. Record to
// tree: choice 1 is set first; a value outside the enumeration UnknownType.
SipRtn sipMsgFS_Alg2DigestAlg(const FS_Alg* fsAlg, DigestAlg* pAlg);
SipRtn sipMsgFS_QopVal2DigestQop(const FS_QopVal* fsQop, DigestQop* pQop);
SipRtn sipMsgDigestAlg2FS_Alg(DigestAlg alg, FS_Alg* fsAlg);
SipRtn sipMsgDigestQop2FS_QopVal(DigestQop qop, FS_QopVal* fsQop);

// List to record: bit_mask is cleared first. Realm and nonce (user name and
// realm) must be present (DecodeErr otherwise); a second one wins; another
// parameter twice gives Already. Only the first two qop values are read.
SipRtn sipMsgFS_DigestChallenge2SipDigestChallenge(const FS_DigestChallenge* fsValue,
                                                   SipDigestChallenge* pSipValue);
SipRtn sipMsgFS_DigestCredential2SipDigestCredential(const FS_DigestCredential* fsValue,
                                                     SipDigestCredential* pSipValue);
// Record into the list: parameters already there keep their places
// (updated, or unlinked when the record no longer has them), auth-params
// stay, missing ones are appended in the fixed orders realm, nonce, stale,
// domain, opaque, algorithm, qop, ik, ck and user name, realm, nonce, uri,
// response, algorithm, cnonce, opaque, qop, nc, integrity-protected, auts.
// A challenge whose qops hold more than 2 values: InvalParam, nothing
// written.
SipRtn sipMsgSipDigestChallenge2FS_DigestChallenge(const SipDigestChallenge* sipValue,
                                                   char* slist, FS_DigestChallenge* fsValue);
SipRtn sipMsgSipDigestCredential2FS_DigestCredential(const SipDigestCredential* sipValue,
                                                     char* slist, FS_DigestCredential* fsValue);

// ---------------------------------------------------------------------------
// Event, Subscription-State, Reason, Date.

// The package alone goes to mType (templates are not read); the last "id"
// wins.
SipRtn sipMsgFS_EventValue2SipEventValue(const FS_EventValue* fsValue, SipEventValue* pSipValue);
// An other state token gives sipSubStateVal_nospec; other reason tokens and
// generic parameters are passed over.
SipRtn sipMsgFS_SubStateValue2SipSubStateValue(const FS_SubStateValue* fsValue,
                                               SipSubStateValue* pSipValue);
// An other protocol of 64 characters or more, a text of 128 bytes or more:
// DecodeErr. The text is the content between the quotes as written.
SipRtn sipMsgFS_ReasonValue2SipReasonValue(const FS_ReasonValue* fsValue,
                                           SipReasonValue* pSipValue);
// Member by member, unchecked.
SipRtn sipMsgFS_DateValue2SipDateValue(const FS_DateValue* fsValue, SipDateValue* pSipValue);

// Templates and generic parameters stay; the id is updated, unlinked or
// appended.
SipRtn sipMsgSipEventValue2FS_EventValue(const SipEventValue* sipValue, char* slist,
                                         FS_EventValue* fsValue);
// The state is always written as choice 1 (nospec then cannot be encoded);
// generic parameters and other-reason nodes stay; reason, expires and
// retry-after are updated, unlinked or appended in that order.
SipRtn sipMsgSipSubStateValue2FS_SubStateValue(const SipSubStateValue* sipValue, char* slist,
                                               FS_SubStateValue* fsValue);
// Rebuilds the parameter list from cause and text (every old parameter is
// dropped). A protocol choice other than 1, 2: BadArg.
SipRtn sipMsgSipReasonValue2FS_ReasonValue(const SipReasonValue* sipValue, char* slist,
                                           FS_ReasonValue* fsValue);
// Member by member; the encoder refuses a weekday above 6 or a month above
// 11.
SipRtn sipMsgSipDateValue2FS_DateValue(const SipDateValue* sipValue, char* slist,
                                       FS_DateValue* fsValue);

// ---------------------------------------------------------------------------
// Parameters that no flat record carries.

// Looks up parameter `pname` (whole name, with case) in the decoded tree of
// grammar PDU `pdu` (2 to 16 but 10, 12 and 15; for 7 and 8 the address of
// the list head): the generic parameters of From/To, Via, Contact, Route,
// Record-Route, Event, Subscription-State and Reason, the auth-params of
// digest values, the Content-Type parameters and the other-parameters of a
// SIP Request-URI. On sipRtn_OK *pvalue points into the tree at the value
// (a quoted value at its first byte after the quote, without NUL; null for
// a parameter without value) and *pvalLen holds its length; the pointer
// lives as long as the arena. The first match wins. sipRtn_NotExist when
// nothing matched (a "*" Contact, a status line, a Request-URI that is not
// SIP), sipRtn_InvalParam for another PDU; outputs untouched then.
SipRtn sipMsgGetFS_ExtParm(xui32 pdu, const void* decMsg, const char* pname, const char** pvalue,
                           xui32* pvalLen);
// One node against pname: uTrue with the outputs written, else uFalse.
Boolean sipMsgGetFS_GenPrm(const FS_GenPrm* gen, const char* pname, const char** ppvalue,
                           xui32* pvalLen);
Boolean sipMsgGetFS_AuthPrm(const FS_AuthPrm* gen, const char* pname, const char** ppvalue,
                            xui32* pvalLen);
Boolean sipMsgGetFS_OtherPrm(const FS_OtherPrm* other, const char* pname, const char** ppvalue,
                             xui32* pvalLen);

#endif  // SIPMSGCNVTVALUE_H
