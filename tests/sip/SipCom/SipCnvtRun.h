// Test harness of the conversion layer: reads and writes typed values the
// way the message model does (decode the raw text with the kind's grammar
// PDU, then convert; convert into a fresh or an old tree, then encode), on
// the grammar harness's arena.
#ifndef SIPCNVTRUN_H
#define SIPCNVTRUN_H

#include <cstring>
#include <sstream>
#include <string>

#include "SipCodecRun.h"
#include "SipMsgCnvt.h"

// Grammar PDU of a typed kind (0 for the raw-text kinds).
inline xui16 sipCnvtGrammarPdu(SipMsgPDU k) {
  static const xui16 kMap[sipMsgPDU_Max] = {0, 9, 2, 2, 3,  10, 0,  4,  5,  6,  7, 7,
                                            8, 8, 0, 0, 11, 12, 13, 14, 15, 16, 13};
  return k < sipMsgPDU_Max ? kMap[k] : 0;
}

// The meaningful members of a SipUri as one line (members of clear bits
// left out), for comparing records.
inline std::string sipCnvtUriText(const SipUri& u) {
  std::ostringstream o;
  o << "scheme " << u.mScheme << " dn[" << u.mDisplayName << "] ui[" << u.mUserInfo << "] host "
    << u.mAddress.mHost.mType << "[" << u.mAddress.mHost.mValue << "]:" << u.mAddress.mPort
    << " bits " << u.bit_mask;
  if (u.bit_mask & SipUri_transport_present) o << " transport " << u.mTransport;
  if (u.bit_mask & SipUri_user_present) o << " user " << u.mUser;
  if (u.bit_mask & SipUri_ttl_present) o << " ttl " << u.mTtl;
  if (u.bit_mask & SipUri_method_present) o << " method " << u.mMethod;
  if (u.bit_mask & SipUri_maddr_present) o << " maddr " << u.mMaddr;
  if (u.bit_mask & SipUri_phone_present) o << " phone " << u.mPhoneContext;
  if (u.bit_mask & SipUri_iotl_present) o << " iotl " << u.mIotl;
  return o.str();
}

class SipCnvtRun {
 public:
  SipCnvtRun() : mCodec(0x40000, 128) {}

  SipRtn mReadUri(const std::string& text, SipUri* u) {
    if (mCodec.mDecode(FS_Uri_PDU, text) != uTrue) return sipRtn_DecodeErr;
    return sipMsgFS_Uri2SipUri(static_cast<FS_Uri*>(mCodec.mOut), u);
  }

  // The record as a URI unit (or, with reqUri, a Request-URI) through a
  // fresh tree; "<rc N>" when the conversion refuses.
  std::string mWriteUri(const SipUri& u, bool reqUri) {
    genSlistClean(mCodec.mArena.data());
    FS_Uri* t = static_cast<FS_Uri*>(genSlistNextPtr(mCodec.mArena.data(), sizeof(FS_Uri)));
    memset(t, 0, sizeof(*t));
    SipRtn rc = reqUri ? sipMsgReqUri2FS_Uri(&u, mCodec.mArena.data(), t, uFalse)
                       : sipMsgSipUri2FS_Uri(&u, mCodec.mArena.data(), t, uFalse);
    if (rc != sipRtn_OK) return "<rc " + std::to_string(rc) + ">";
    return mCodec.mEncode(FS_Uri_PDU, t);
  }

  // Text of the kind -> record (raw kinds get the text itself).
  SipRtn mRead(SipMsgPDU k, const std::string& text, void* rec, xui32 size) {
    xui16 pdu = sipCnvtGrammarPdu(k);
    if (pdu == 0) {
      mRaw = text;
      SipMsgHdrValue hv{&mRaw[0], static_cast<xui32>(mRaw.size())};
      return sipMsgFS_Value2SipValue(k, &hv, rec, size);
    }
    if (mCodec.mDecode(pdu, text) != uTrue) return sipRtn_DecodeErr;
    return sipMsgFS_Value2SipValue(k, mCodec.mOut, rec, size);
  }

  // Record -> fresh tree -> text; "<rc N>" when the conversion refuses.
  std::string mWrite(SipMsgPDU k, const void* rec, xui32 size) {
    genSlistClean(mCodec.mArena.data());
    mTree = nullptr;
    SipRtn rc = sipMsgSipValue2FS_Value(k, rec, size, mCodec.mArena.data(), &mTree);
    if (rc != sipRtn_OK) return "<rc " + std::to_string(rc) + ">";
    return mEncodeTree(k, mTree);
  }

  // Old text -> tree, record laid over it -> text.
  std::string mChange(SipMsgPDU k, const std::string& oldText, const void* rec, xui32 size) {
    if (mCodec.mDecode(sipCnvtGrammarPdu(k), oldText) != uTrue) return "<old does not decode>";
    mTree = mCodec.mOut;
    SipRtn rc = sipMsgSipValue2FS_Value(k, rec, size, mCodec.mArena.data(), &mTree);
    if (rc != sipRtn_OK) return "<rc " + std::to_string(rc) + ">";
    return mEncodeTree(k, mTree);
  }

  // Text -> record -> fresh tree -> text.
  std::string mRoundTrip(SipMsgPDU k, const std::string& text) {
    alignas(8) char rec[1024];
    memset(rec, 0x5A, sizeof(rec));
    xui32 size = sipMsgUtilValueSize(k);
    SipRtn rc = mRead(k, text, rec, size);
    if (rc != sipRtn_OK) return "<read rc " + std::to_string(rc) + ">";
    return mWrite(k, rec, size);
  }

  // The same with the record's own size; mWriteRec changes the tree of
  // `old`, or writes a fresh tree when old is null.
  template <typename Rec>
  SipRtn mReadRec(SipMsgPDU k, const std::string& text, Rec* rec) {
    return mRead(k, text, rec, sizeof(Rec));
  }
  template <typename Rec>
  std::string mWriteRec(SipMsgPDU k, const char* old, const Rec& rec) {
    return old != nullptr ? mChange(k, old, &rec, sizeof(Rec)) : mWrite(k, &rec, sizeof(Rec));
  }

  std::string mEncodeTree(SipMsgPDU k, void* tree) {
    return mCodec.mEncode(sipCnvtGrammarPdu(k), tree);
  }

  SipCodecRun mCodec;
  void* mTree = nullptr;
  std::string mRaw;
};

#endif  // SIPCNVTRUN_H
