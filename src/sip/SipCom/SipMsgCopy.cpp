// Copy of a message, its flat buffer form (records of name and value) and
// the recovery of a message from that form.
#include <cstring>

#include "GenErr.h"
#include "GenSList.h"
#include "GenUtil.h"
#include "SipMsgApi.h"
#include "SipMsgLog.h"

namespace {

// Each record starts with two 4-byte lengths copied in host byte order: the name length counting
// its NUL, then the value length; the name text and the raw value bytes follow.
constexpr xui32 kRecHead = 8;

}  // namespace

// Writes one record at the start of buff and reports its size; a null name is packed as an empty
// text (name length 1). Example: name "To" with valLen 10 gives name length 3 and a record of 3 +
// 10 + 8 = 21 bytes.
SipRtn sipMsgUtilPackData(char* buff, xui32 buffLen, xui32* usedLen, const char* name, const char* value,
                          xui32 valLen) {
  if (buff == nullptr || usedLen == nullptr) return sipMsgNull("sipMsgUtilPackData", buff ? "usedLen" : "buff");
  if (value == nullptr && valLen != 0) return sipMsgNull("sipMsgUtilPackData", "value");
  // Summed in 64 bits so that a value length near 2^32 cannot wrap below buffLen and pass the size
  // check.
  xui64 nameLen = (name != nullptr ? strlen(name) : 0) + 1;
  xui64 total = nameLen + valLen + kRecHead;
  if (total > buffLen) {
    SIP_MSG_MIN("sipMsgUtilPackData : need more buffer.. need(%u) buffLen(%u)", static_cast<xui32>(total), buffLen);
    return sipRtn_ResourceLimit;
  }
  xui32 n32 = static_cast<xui32>(nameLen);
  memcpy(buff, &n32, 4);
  memcpy(buff + 4, &valLen, 4);
  if (name != nullptr) memcpy(buff + kRecHead, name, nameLen - 1);
  // The copy above leaves out the NUL, and a null name copies nothing, so the terminator is always
  // written here.
  buff[kRecHead + nameLen - 1] = '\0';
  if (valLen != 0) memcpy(buff + kRecHead + nameLen, value, valLen);
  *usedLen = static_cast<xui32>(total);
  return sipRtn_OK;
}

// Reads the record at the start of buff without copying: name and value point into buff, the value
// is not NUL-terminated, and every output pointer is optional.
SipRtn sipMsgUtilUnpackData(const char* buff, xui32 dataLen, xui32* usedLen, const char** name, const char** value,
                            xui32* valLen) {
  if (dataLen == 0) {
    SIP_MSG_MIN("%s : Invalid input. %s is null.", "sipMsgUtilUnpackData", "dataLen");
    return sipRtn_InvalParam;
  }
  if (buff == nullptr) return sipMsgNull("sipMsgUtilUnpackData", "buff");
  if (dataLen < kRecHead) {
    SIP_MSG_MIN("siMsgUtilUnpackData : need more dataLen(%u) < min(%u)", dataLen, kRecHead);
    return sipRtn_InvalParam;
  }
  xui32 nameLen = 0, vLen = 0;
  memcpy(&nameLen, buff, 4);
  memcpy(&vLen, buff + 4, 4);
  if (vLen > dataLen) {
    SIP_MSG_MIN("sipMsgUtilUnpackData : need more dataLen(%u) < hdrLen(%u) valLen(%u)", dataLen, kRecHead, vLen);
    return sipRtn_InvalParam;
  }
  // Lengths are summed in 64 bits: a huge name length must not wrap into a
  // small record. The record must lie within the data, and its name field
  // must be a text that ends in its own NUL.
  xui64 total = static_cast<xui64>(nameLen) + vLen + kRecHead;
  if (total > dataLen) {
    SIP_MSG_MIN("sipMsgUtilUnpackData : record(%llu) longer than dataLen(%u)", static_cast<unsigned long long>(total),
                dataLen);
    return sipRtn_InternalErr;
  }
  // The first NUL of the name field must be its last byte, so *name is a text of exactly nameLen -
  // 1 characters that cannot reach into the value.
  if (nameLen == 0 || buff[kRecHead + nameLen - 1] != '\0' || memchr(buff + kRecHead, '\0', nameLen) !=
                                                                   buff + kRecHead + nameLen - 1) {
    SIP_MSG_MIN("sipMsgUtilUnpackData : malformed name field(%u)", nameLen);
    return sipRtn_InvalParam;
  }
  if (name != nullptr) *name = buff + kRecHead;
  if (value != nullptr) *value = buff + kRecHead + nameLen;
  if (valLen != nullptr) *valLen = vLen;
  if (usedLen != nullptr) *usedLen = static_cast<xui32>(total);
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Factory operations.

SipRtn SipMsgFactory::mCopy(SipMsgId id, SipMsgId* copyID) {
  // Id 0 is refused before any lookup.
  if (id == 0) {
    SIP_MSG_MIN("%s : Invalid input. %s is null.", "mCopy", "id");
    return sipRtn_InvalParam;
  }
  if (copyID == nullptr) return sipMsgNull("mCopy", "copyID");
  SipMsg* src = nullptr;
  // Any lookup failure is reported as BadArg, whatever mFindMsg returned.
  if (mFindMsg(id, &src) != sipRtn_OK) {
    SIP_MSG_MIN("mCopy : find message(%u) fail. err(%u)", static_cast<xui32>(id), static_cast<xui32>(sipRtn_BadArg));
    return sipRtn_BadArg;
  }
  SipMsg* dst = nullptr;
  SipRtn rtn = mCreate(copyID, &dst);
  if (rtn != sipRtn_OK) {
    SIP_MSG_MIN("mCopy: assign message fail. err(%u)", static_cast<xui32>(rtn));
    return rtn;
  }
  // Header values are copied in the order of mUsedHeader; an id whose header can no longer be
  // found is skipped with a debug line. The first failing insert stops both loops.
  for (xui32 i = 0; i < src->mUsedHeaderNum && rtn == sipRtn_OK; ++i) {
    SipMsgHeader* hdr = nullptr;
    if (src->mHeaderUId->mFind(static_cast<xi32>(src->mUsedHeader[i]), &hdr, nullptr) != uTrue) {
      SIP_MSG_DEB0("<%s> : Find Header(%u) fail. Maybe delete. err(%s)", "mCopy", src->mUsedHeader[i],
                   errorData.string);
      continue;
    }
    for (SipMsgHdrValueCons* c = hdr->mHead; c != nullptr && rtn == sipRtn_OK; c = c->mNext) {
      rtn = dst->mInsertValue(hdr->mHeader, reinterpret_cast<const uint8_t*>(c->mValue.mValue), c->mValue.mLength,
                              uTrue);
      if (rtn != sipRtn_OK) SIP_MSG_MIN("mCopy : insert header(%s) value fail. err(%u)", hdr->mHeader, rtn);
    }
  }
  // Extension headers follow the known headers and are handed over node by node.
  for (FS_ExtHdrList_* e = src->mExtHdrList; e != nullptr && rtn == sipRtn_OK; e = e->next)
    rtn = dst->mInsertExtHdr(e);
  if (rtn == sipRtn_OK && src->mBody.mValue != nullptr && src->mBody.mLength > 0) {
    xui32 len = src->mBody.mLength;
    // One extra byte holds a NUL so the copied body also reads as a text; mLength does not count
    // it.
    char* body = static_cast<char*>(genSlistNextPtr(dst->mSList, len + 1));
    if (body == nullptr) {
      SIP_MSG_MIN("<%s> : memory alloc(%u) fai. err(%s)", "mCopy", len + 1, errorData.string);
      rtn = sipRtn_NotAlloc;
    } else {
      memcpy(body, src->mBody.mValue, len);
      body[len] = '\0';
      dst->mBody.mValue = body;
      dst->mBody.mLength = len;
    }
  }
  // On any failure the half-built copy is deleted, so the caller never receives a partial message.
  if (rtn != sipRtn_OK) {
    mDelete(*copyID);
    return rtn;
  }
  // The copy holds the same Via texts in the same order, so the record a
  // clean read kept of the source's top Via is what a read of the copy's
  // would give: a handler reading the top Via of its copy of a request the
  // stack has read takes the record instead of decoding the text again.
  // Written records are never kept there, so nothing else may go across.
  if ((src->mGetTypeCache & SIP_MSG_CACHE_VIA) != 0) {
    dst->mVia = src->mVia;
    dst->mGetTypeCache |= SIP_MSG_CACHE_VIA;
  }
  SIP_MSG_DEB3("mCopy : copy messageID(%u)", static_cast<xui32>(*copyID));
  return sipRtn_OK;
}

// Lays the message out as records: first the body under an empty name, then one record per header
// value in mUsedHeader order, then the extension headers. mRecover2Msg reads the first record as
// the body, so this order must stay.
SipRtn SipMsgFactory::mCopy2Buff(SipMsgId id, char* buff, xui32 buffLen, xui32* usedLen) {
  if (id == 0) {
    SIP_MSG_MIN("%s : Invalid input. %s is null.", "mCopy2Buff", "id");
    return sipRtn_InvalParam;
  }
  if (buff == nullptr) return sipMsgNull("mCopy2Buff", "buff");
  if (usedLen == nullptr) return sipMsgNull("mCopy2Buff", "usedLen");
  SipMsg* msg = nullptr;
  if (mFindMsg(id, &msg) != sipRtn_OK) {
    SIP_MSG_MIN("mCopy : find message(%u) fail. err(%u)", static_cast<xui32>(id), static_cast<xui32>(sipRtn_BadArg));
    return sipRtn_BadArg;
  }
  xui32 total = 0, used = 0;
  // A message without a body still writes its first record, with value length 0.
  SipRtn rtn = sipMsgUtilPackData(buff, buffLen, &used, "", msg->mBody.mValue,
                                  msg->mBody.mValue != nullptr ? msg->mBody.mLength : 0);
  if (rtn != sipRtn_OK) return rtn;
  total += used;
  for (xui32 i = 0; i < msg->mUsedHeaderNum; ++i) {
    SipMsgHeader* hdr = nullptr;
    if (msg->mHeaderUId->mFind(static_cast<xi32>(msg->mUsedHeader[i]), &hdr, nullptr) != uTrue) {
      SIP_MSG_DEB0("<%s> : Find Header(%u) fail. Maybe deleted err(%s)", "mCopy2Buff", msg->mUsedHeader[i],
                   errorData.string);
      continue;
    }
    for (SipMsgHdrValueCons* c = hdr->mHead; c != nullptr; c = c->mNext) {
      // Each successful pack kept total within buffLen, so buffLen - total cannot wrap.
      rtn = sipMsgUtilPackData(buff + total, buffLen - total, &used, hdr->mHeader, c->mValue.mValue,
                               c->mValue.mLength);
      if (rtn != sipRtn_OK) return rtn;
      total += used;
    }
  }
  for (FS_ExtHdrList_* e = msg->mExtHdrList; e != nullptr; e = e->next) {
    // An extension header whose value is marked absent is packed with length 0.
    bool has = (e->value.bit_mask & FS_ExtHdr_mHdrValue_present) != 0;
    rtn = sipMsgUtilPackData(buff + total, buffLen - total, &used, e->value.mHdrName,
                             reinterpret_cast<const char*>(e->value.mHdrValue.value), has ? e->value.mHdrValue.length : 0);
    if (rtn != sipRtn_OK) return rtn;
    total += used;
  }
  *usedLen = total;
  // The hex dump is only built when both the level and the trace mask ask for it, since building
  // it costs a pass over the whole buffer.
  if ((g_logLev & L_DEB3) && (g_procMask & SIP_MSG_TRC_MASK))
    SIP_MSG_DEB3("mCopy2Buff : %s", genUtilGetHexDump(buff, total, uTrue));
  return sipRtn_OK;
}

// Builds a new message from records made by mCopy2Buff. The body is not copied: mBody points into
// buff. A failing record deletes the new message.
SipRtn SipMsgFactory::mRecover2Msg(SipMsgId* id, const char* buff, xui32 buffLen) {
  if (id == nullptr) return sipMsgNull("mRecover2Msg", "id");
  if (buff == nullptr) return sipMsgNull("mRecover2Msg", "buff");
  SipMsg* msg = nullptr;
  SipRtn rtn = mCreate(id, &msg);
  if (rtn != sipRtn_OK) return rtn;
  xui32 off = 0;
  bool first = true;
  // At least one record is read, so an empty buffer fails in the unpack (dataLen 0) and the new
  // message is deleted.
  do {
    const char* name = nullptr;
    const char* value = nullptr;
    xui32 valLen = 0, used = 0;
    rtn = sipMsgUtilUnpackData(buff + off, buffLen - off, &used, &name, &value, &valLen);
    if (rtn != sipRtn_OK) {
      SIP_MSG_MIN(first ? "mRecover2Msg : body unpack data fail" : "mRecover2Msg : unpack data fail");
      mDelete(*id);
      return rtn;
    }
    // The unpack already keeps each record within the data; this check stops the loop should that
    // ever not hold.
    if (used > buffLen - off) {  // unpack already refuses it; kept as the last guard
      SIP_MSG_MIN("mRecovver2Msg : invalid used length(%u) > msgLen(%u)", used, buffLen - off);
      mDelete(*id);
      return sipRtn_InternalErr;
    }
    off += used;
    if (first) {
      // A zero-length body is stored as a null value, matching what mCopy2Buff packs for a message
      // with no body.
      msg->mBody.mValue = valLen != 0 ? const_cast<char*>(value) : nullptr;
      msg->mBody.mLength = valLen;
      first = false;
      continue;
    }
    SipMsgHeaderKey* key = nullptr;
    // Names the header table knows go in as header values; any other name becomes a temporary
    // extension node passed to mInsertExtHdr. The results of both inserts are not checked.
    if (sipMsgUtilHeaderToKey(mHeaderTable, name, &key) == sipRtn_OK) {
      msg->mInsertValue(name, reinterpret_cast<const uint8_t*>(value), valLen, uTrue);
    } else {
      FS_ExtHdrList_ ext = {};
      ext.value.mHdrName = const_cast<char*>(name);
      // The extension value length field is 16 bits, so an empty value or one longer than 0xFFFF
      // is inserted without the value-present bit.
      if (valLen != 0 && valLen <= 0xFFFF) {
        ext.value.bit_mask = FS_ExtHdr_mHdrValue_present;
        ext.value.mHdrValue.length = static_cast<xui16>(valLen);
        ext.value.mHdrValue.value = reinterpret_cast<uint8_t*>(const_cast<char*>(value));
      }
      msg->mInsertExtHdr(&ext);
    }
  } while (off < buffLen);
  return sipRtn_OK;
}

// Each public entry passes its own name and a lambda that calls the matching factory method
// through sipMsgApiCall.
SipRtn sipMsgCopy(SipMsgId id, SipMsgId* copyID) {
  return sipMsgApiCall("sipMsgCopy", [&](SipMsgFactory* f) { return f->mCopy(id, copyID); });
}

SipRtn sipMsgCopy2Buff(SipMsgId id, char* buff, xui32 buffLen, xui32* usedLen) {
  return sipMsgApiCall("sipMsgCopy2Buff", [&](SipMsgFactory* f) { return f->mCopy2Buff(id, buff, buffLen, usedLen); });
}

SipRtn sipMsgRecover2Msg(SipMsgId* id, const char* buff, xui32 buffLen) {
  return sipMsgApiCall("sipMsgRecover2Msg", [&](SipMsgFactory* f) { return f->mRecover2Msg(id, buff, buffLen); });
}
