// Printers of OAM messages and packs. A message may come straight out of a
// received pack, at any alignment and shorter than an OaMsgFmt: every field
// is copied out with memcpy, and only the bytes the caller says are there
// are read.
#include <cstdio>
#include <cstring>

#include "BkUtil.h"
#include "OaUtil.h"
#include "OaUtilPriv.h"

namespace {

const char kSrc[] = "OaUtil";

// True only when both the DEB2 level bit and the LIBOAMA library bit are set. The two public
// printers test it first, so with DEB2 off they return 0 without reading the message at all.
bool sDeb2On() { return (g_logLev & L_DEB2) && (g_procMask & LIBOAMA); }

// Copies sizeof(T) bytes at p into a local T, so fields of a message at any alignment are read
// without an unaligned access. The caller must make sure those bytes lie inside what it holds.
template <class T>
T sRead(const uint8_t* p) {
  T v;
  memcpy(&v, p, sizeof(T));
  return v;
}

// Body bytes that may be read: the smaller of mBodySize, what the caller
// holds behind the head, and the body of an OaMsgFmt.
xui32 sBodyAvail(const OaMsgHeader& h, xui32 availLen) {
  // Callers reject an availLen below OA_MSG_HEAD_LEN first, so this cannot wrap. With the 24-byte
  // head, availLen 100 and mBodySize 200 give 76, and mBodySize 10 gives 10. The clamp keeps the
  // dump within an OaMsgFmt body even when the caller claims more.
  xui32 avail = availLen - OA_MSG_HEAD_LEN;
  if (avail > OA_MSG_BODY_MAX) avail = OA_MSG_BODY_MAX;
  return h.mBodySize < avail ? h.mBodySize : avail;
}

// Appends formatted pieces to a caller's fixed buffer, cutting the last one short when it does not
// fit. mPos always indexes the terminating NUL and stays below mSize, so the text is terminated
// after every call. The buffer must hold at least one byte.
class TextBuf {
 public:
  TextBuf(char* buf, size_t size) : mBuf(buf), mSize(size), mPos(0) { mBuf[0] = '\0'; }
  void add(const char* fmt, const char* s) {
    if (mPos + 1 >= mSize) return;
    int n = snprintf(mBuf + mPos, mSize - mPos, fmt, s);
    // snprintf returns the length it wanted to write, not what it wrote, so on truncation mPos is
    // pinned to the final NUL. With mSize 10, mPos 5 and n 8, mPos becomes 9, and every later add
    // returns at the check above.
    if (n > 0) mPos = (mPos + static_cast<size_t>(n) < mSize) ? mPos + static_cast<size_t>(n) : mSize - 1;
  }
  // add takes only one %s argument, so the number is first turned into text; the value is printed
  // as a signed int.
  void addNum(const char* fmt, xui32 v) {
    char num[16];
    snprintf(num, sizeof(num), "%d", static_cast<int>(v));
    add(fmt, num);
  }

 private:
  char* mBuf;
  size_t mSize;
  size_t mPos;
};

// "blk:%s, mod:%s" of one end of a message at `where`.
void sEndText(const uint8_t* where, char* out, size_t size) {
  OaMsgId id = sRead<OaMsgId>(where);
  // The address text lives in the shared 128-byte buffer, which oaUtilModId2Str overwrites for a
  // module id without a name, so it is copied out before that call.
  char blk[OA_UTIL_TMP_STR_SIZE];
  snprintf(blk, sizeof(blk), "%s", oaUtilFmtBlkPhy(where, id.mBlk));
  snprintf(out, size, "blk:%s, mod:%s", blk, oaUtilModId2Str(id.mMod));
}

// The body head lines; `need` bytes of the head must be available.
bool sHeadFits(xui32 bodyAvail, size_t need) {
  if (bodyAvail >= need) return true;
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody too short for its head(%d<%d)", static_cast<int>(bodyAvail),
       static_cast<int>(need));
  return false;
}

// Prints the OMIF body head. mXmlType sits at offset 0 in every layout. Only notify bodies lack
// mMsgId, which moves mNeId, so the notify layout's offset is used for them.
void sPrintOmifLines(const char* name, const uint8_t* body, xui32 bodyAvail, bool hasMsgId) {
  size_t xmlTypeOff = 0;
  size_t neIdOff = hasMsgId ? offsetof(OaMsgBdOmifReq, mNeId) : offsetof(OaMsgBdOmifNf, mNeId);
  size_t lenOff = offsetof(OaMsgBdOmifReq, mXmlText.mLen);  // the same in all three
  // One length check comes before any read: the head must be available up to the end of
  // mXmlText.mLen, else only the too-short line is logged.
  if (!sHeadFits(bodyAvail, lenOff + 4)) return;
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.%s.mXmlType:%s", name,
       oaUtilXmlType2Str(sRead<OaMsgXmlType>(body + xmlTypeOff)));
  if (hasMsgId)
    ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.%s.mMsgId:%d", name,
         static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdOmifReq, mMsgId))));
  // The pointer in the text is where mNeId lies in the received buffer, not the address of the
  // local copy.
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.%s.mNeId:%s", name,
       oaUtilFmtBlkPhy(body + neIdOff, sRead<OaBlkPhy>(body + neIdOff)));
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.%s.mXmlText.mLen:%d", name, static_cast<int>(sRead<xui32>(body + lenOff)));
}

// Picks the body layout from the message type. For requests the source module decides, and for
// responses and notifies the destination module, with OMIF on that end selecting the OMIF layout.
// Every read is guarded by sHeadFits against the available body bytes.
void sPrintBodyFields(const OaMsgHeader& h, const uint8_t* body, xui32 bodyAvail) {
  switch (h.mType) {
    case oaMsgTypeAlRegister:
    case oaMsgTypeAlUnregister:
      if (sHeadFits(bodyAvail, 4))
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmRetCode:%s", oaUtilMsgBdRet2Str(sRead<OaMsgBdRet>(body)));
      break;
    case oaMsgTypeAlService:
      if (sHeadFits(bodyAvail, 4))
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmSvcCode:%s", oaUtilSvcSt2Str(sRead<OaMsgBdSvc>(body)));
      break;
    case oaMsgTypeRequest:
      if (h.mSrcId.mMod == oaModIdOmif) {
        sPrintOmifLines("mOammReq", body, bodyAvail, true);
      } else if (sHeadFits(bodyAvail, offsetof(OaMsgBdAmReq, mRptFmt.mLen) + 4)) {
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmReq.mId:%d", static_cast<int>(sRead<xui32>(body)));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmReq.mReserved:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmReq, mReserved))));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmReq.mRptFmt.mLen:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmReq, mRptFmt.mLen))));
      }
      break;
    case oaMsgTypeResponse:
      if (h.mDstId.mMod == oaModIdOmif) {
        sPrintOmifLines("mOammRes", body, bodyAvail, true);
      } else if (sHeadFits(bodyAvail, offsetof(OaMsgBdAmRes, mRptFmt.mLen) + 4)) {
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmRes.mId:%d", static_cast<int>(sRead<xui32>(body)));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmRes.mReserved:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmRes, mReserved))));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmRes.mIsLast:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmRes, mIsLast))));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmRes.mRptFmt.mLen:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmRes, mRptFmt.mLen))));
      }
      break;
    case oaMsgTypeNotify:
      if (h.mDstId.mMod == oaModIdOmif) {
        sPrintOmifLines("mOammNf", body, bodyAvail, false);
      } else if (sHeadFits(bodyAvail, offsetof(OaMsgBdAmNf, mRptFmt.mLen) + 4)) {
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmNf.mReserved:%d", static_cast<int>(sRead<xui32>(body)));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmNf.mIsLast:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmNf, mIsLast))));
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mAmNf.mRptFmt.mLen:%d",
             static_cast<int>(sRead<xui32>(body + offsetof(OaMsgBdAmNf, mRptFmt.mLen))));
      }
      break;
    // oaMsgTypeIfRegister prints no body fields.
    case oaMsgTypeIfRegister:
      break;
    case oaMsgTypeOammStatus:
      if (sHeadFits(bodyAvail, 4))
        ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mOammSt:%s", oaUtilOammSt2Str(sRead<OaMsgBdOammSt>(body)));
      break;
    default:
      ULOG(L_DEB2, LIBOAMA, kSrc, "unknown msg-type(%d)", static_cast<int>(h.mType));
      break;
  }
}

}  // namespace

const char* oaUtilMsgFmt2Str(const OaMsgFmt* msg, xui32 availLen) {
  if (msg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMsg=null)");
    return nullptr;
  }
  // Without this check the subtraction in sBodyAvail would wrap for a short buffer, and the dump
  // would read far past it.
  if (availLen < OA_MSG_HEAD_LEN) {
    ULOG(L_MIN, LIBOAMA, kSrc, "msg shorter than its head(%d<%d)", static_cast<int>(availLen),
         static_cast<int>(OA_MSG_HEAD_LEN));
    return nullptr;
  }
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(msg);
  OaMsgHeader h = sRead<OaMsgHeader>(raw);
  xui32 bodyAvail = sBodyAvail(h, availLen);
  // Each piece is formatted before the next text function reuses the shared
  // 128-byte buffer.
  TextBuf out(oaUtilTmpStr2, sizeof(oaUtilTmpStr2));
  out.add("Fmt.mType(%s)\n", oaUtilMsgType2Str(h.mType));
  out.add("Fmt.mDstId(%s)\n", oaUtilFmtBlkPhy(raw + offsetof(OaMsgHeader, mDstId), h.mDstId.mBlk));
  out.add("Fmt.mSrcId(%s)\n", oaUtilFmtBlkPhy(raw + offsetof(OaMsgHeader, mSrcId), h.mSrcId.mBlk));
  out.addNum("Fmt.mBodySize(%s)\n", h.mBodySize);
  out.add("Fmt.mBody.mBuff(%s)", bkUtilGetHexDump(raw + OA_MSG_HEAD_LEN, bodyAvail, uTrue));
  return oaUtilTmpStr2;
}

// No length is passed: the whole OaMsgPackHeader is read, so the caller must hold all its bytes.
const char* oaUtilMsgPack2Str(const OaMsgPackHeader* pack) {
  if (pack == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pPack=null)");
    return nullptr;
  }
  OaMsgPackHeader p = sRead<OaMsgPackHeader>(reinterpret_cast<const uint8_t*>(pack));
  snprintf(oaUtilTmpStr2, sizeof(oaUtilTmpStr2),
           "Header.mMsgNum(%d) Header.mMsgSize(%d) Header.mSeqId:fsn(%d), bsn(%d) ", static_cast<int>(p.mMsgNum),
           static_cast<int>(p.mMsgSize), static_cast<int>(p.mSeqId.mFsn), static_cast<int>(p.mSeqId.mBsn));
  return oaUtilTmpStr2;
}

int oaUtilPrintMsgPack(const OaMsgPackHeader* pack) {
  if (!sDeb2On()) return 0;
  if (pack == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pPack=null)");
    return 0;
  }
  OaMsgPackHeader p = sRead<OaMsgPackHeader>(reinterpret_cast<const uint8_t*>(pack));
  ULOG(L_DEB2, LIBOAMA, kSrc, "pack.mMsgNum:%d", static_cast<int>(p.mMsgNum));
  ULOG(L_DEB2, LIBOAMA, kSrc, "pack.mMsgSize:%d", static_cast<int>(p.mMsgSize));
  ULOG(L_DEB2, LIBOAMA, kSrc, "pack.mSeqId:fsn(%d), bsn(%d)", static_cast<int>(p.mSeqId.mFsn),
       static_cast<int>(p.mSeqId.mBsn));
  return 0;
}

int oaUtilPrintMsgFmt(const OaMsgFmt* msg, Boolean withBody, xui32 availLen) {
  if (!sDeb2On()) return 0;
  if (msg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMsg=null)");
    return 0;
  }
  if (availLen < OA_MSG_HEAD_LEN) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "msg shorter than its head(%d<%d)", static_cast<int>(availLen),
         static_cast<int>(OA_MSG_HEAD_LEN));
    return 0;
  }
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(msg);
  OaMsgHeader h = sRead<OaMsgHeader>(raw);
  xui32 bodyAvail = sBodyAvail(h, availLen);
  // Holds the address text, up to 127 characters, plus the prefix and the module name.
  char end[2 * OA_UTIL_TMP_STR_SIZE];
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mType:%s", oaUtilMsgType2Str(h.mType));
  sEndText(raw + offsetof(OaMsgHeader, mSrcId), end, sizeof(end));
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mSrcId(%s)", end);
  sEndText(raw + offsetof(OaMsgHeader, mDstId), end, sizeof(end));
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mDstId(%s)", end);
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBodySize:%d", static_cast<int>(h.mBodySize));
  const uint8_t* body = raw + OA_MSG_HEAD_LEN;
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg.mBody.mBuffer:%s", bkUtilGetHexDump(body, bodyAvail, uTrue));
  // A non-zero mBodySize with no bytes available still reaches sPrintBodyFields, which then logs
  // the too-short line for the types that have fields.
  if (withBody == uTrue && h.mBodySize != 0) sPrintBodyFields(h, body, bodyAvail);
  return 0;
}
