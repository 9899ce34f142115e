// Encoding the binding tree back into a reginfo document.
//
// Every piece goes into the caller's buffer by the appending convention of
// the runtime (PxscOut.h); after each piece a running length at or beyond
// the capacity stops the encoding with 501 ("[Error] BufferName is
// overflow"), so nothing is ever stored past the buffer. Indentation, line
// ends, the XML declaration, the root's namespace and the CDATA form of an
// escaped uri follow PxmlRegEvt::mConf. Only the uri text is escaped; other
// texts are written as stored. The first failure ends the encoding: no
// closing tags are written, and each parent adds its line naming the child.
#include <cstdarg>
#include <cstring>

#include "PxscOut.h"
#include "RegEvt.h"
#include "RegEvtLog.h"

namespace {

// Written only when mEncodeUsingXmlTag is on, and followed by a line feed only when mEncodeUsingCR
// is on.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

// Only uTrue switches a setting on; any other Boolean value reads as off.
bool on(Boolean setting) { return setting == uTrue; }

// The caller's buffer, its capacity and running length.
struct Out {
  xuc8* buf;
  xi32 cap;
  // Shared by pointer with the caller and with every nested mEncode, so each piece lands after the
  // last one written anywhere in the tree.
  xi32* len;

  // A negative length fails as well as a full one: with cap 100, a running length of 99 passes and
  // 100 fails.
  bool overflowed() const {
    if (*len >= 0 && *len < cap) return false;
    PXML_ERR("[Error] BufferName is overflow");
    return true;
  }
  // Formats one piece straight into the buffer; the result is true only if the running length is
  // still below the capacity afterwards.
  bool put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    pxscAppendV(buf, cap, len, fmt, ap);
    va_end(ap);
    return !overflowed();
  }
  // With mEncodeUsingTab off, nothing is written and the call succeeds without an overflow check.
  bool tabs(xi32 depth) {
    if (!on(PxmlRegEvt::mConf.mEncodeUsingTab)) return true;
    pxscPrintTab(buf, cap, depth, len);
    return !overflowed();
  }
  // Short-circuits: with mEncodeUsingCR off, no line feed is written and the result is true.
  bool lineEnd() { return !on(PxmlRegEvt::mConf.mEncodeUsingCR) || put("\n"); }
  // The namespace goes only on the element encoded as root, and only with mEncodeUsingNs on; every
  // nested call passes isRoot as uFalse, so children never repeat it.
  bool nsAttr(Boolean isRoot) {
    return !(isRoot == uTrue && on(PxmlRegEvt::mConf.mEncodeUsingNs)) ||
           put(" xmlns=\"%s\"", reinterpret_cast<const char*>(PXML_REGINFO_NS));
  }
};

// The one code for every piece that did not fit, whatever element was being written.
constexpr xi32 kOverflow = 501;

// A listed child; an index beyond the list's slots reads as no child.
template <class C, int N>
C* slotAt(C* (&slots)[N], int i) {
  // The index is checked against the array extent N, not the count, so a count larger than the
  // array yields null children for the indices beyond it.
  return i < N ? slots[i] : nullptr;
}

// Negative counts: 304 with the list's message.
bool countBad(xi32 cnt, const char* what) {
  // A zero count passes; only a negative one fails.
  if (cnt >= 0) return false;
  PXML_ERR("[Error] minOccurs errror : %s's minOccurs(0), array counter(%d)", what, cnt);
  return true;
}

// Foreign elements, one raw line each (always ended by a line feed).
xi32 encodeAny(Out& o, AnyType* (&slots)[PXML_MAX_LIST], xi32 cnt, xi32 depth) {
  if (countBad(cnt, "<any>")) return 304;
  // Unlike the lists, a count above PXML_MAX_LIST silently writes only the first PXML_MAX_LIST
  // slots.
  for (int i = 0; i < cnt && i < PXML_MAX_LIST; ++i) {
    AnyType* any = slots[i];
    // A null slot writes an indented empty line, and the line feed here is written even with
    // mEncodeUsingCR off.
    if (!o.tabs(depth) || !o.put("%s\n", any != nullptr ? pxmlStr(any->mText) : "")) return kOverflow;
  }
  return 0;
}

}  // namespace

// The children of one list at `depth`: 304 for a negative count, -1 with the
// child's "this is null" line for a slot without child, or the first child
// failure after the line naming the slot.
#define PXML_ENCODE_LIST(Name, Cls, what, depth)                                                          \
  if (countBad(m##Name##Cnt, what)) return 304;                                                           \
  for (int i = 0; i < m##Name##Cnt; ++i) {                                                                \
    Cls* child = slotAt(m##Name, i);                                                                      \
    xi32 rc = PXML_CALL(child, Cls, mEncode, outputBuf, outputBufSize, depth, outputBufLen, nullptr, uFalse, \
                        uFalse);                                                                          \
    if (rc != 0) {                                                                                        \
      PXML_ERR("[Error] m" #Name "[%d]->mEncode() Fail", i);                                              \
      return rc;                                                                                          \
    }                                                                                                     \
  }

// ---------------------------------------------------------------------------

xi32 PxmlRegEvt::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32* outputBufLen) {
  Out o{outputBuf, outputBufSize, outputBufLen};
  *outputBufLen = 0;
  // The length was just reset, so the document always starts at the buffer's first byte; the
  // declaration is written before the root is checked, so a 203 result leaves it in the buffer.
  if (on(mConf.mEncodeUsingXmlTag) && (!o.put("%s", kDecl) || !o.lineEnd())) return kOverflow;
  xi32 rc;
  // The choice picks the one root to write; each is encoded at depth 0 with isRoot uTrue, so it
  // alone may carry xmlns.
  switch (mChoice) {
    case PXMLREGEVT_TNSREGINFO_CHOOSEN: {
      PxmlTnsReginfo* root = mGetTnsReginfo();
      rc = PXML_CALL(root, PxmlTnsReginfo, mEncode, outputBuf, outputBufSize, 0, outputBufLen, nullptr, uFalse, uTrue);
      if (rc != 0) PXML_ERR("[Error] mGetTnsReginfo->mEncode() fail");
      return rc;
    }
    case PXMLREGEVT_TNSREGISTRATION_CHOOSEN: {
      PxmlTnsRegistration* root = mGetTnsRegistration();
      rc = PXML_CALL(root, PxmlTnsRegistration, mEncode, outputBuf, outputBufSize, 0, outputBufLen, nullptr, uFalse,
                     uTrue);
      if (rc != 0) PXML_ERR("[Error] mGetTnsRegistration->mEncode() fail");
      return rc;
    }
    case PXMLREGEVT_TNSCONTACT_CHOOSEN: {
      PxmlTnsContact* root = mGetTnsContact();
      rc = PXML_CALL(root, PxmlTnsContact, mEncode, outputBuf, outputBufSize, 0, outputBufLen, nullptr, uFalse, uTrue);
      if (rc != 0) PXML_ERR("[Error] mGetTnsContact->mEncode() fail");
      return rc;
    }
    // Choice 0, the state after construction, a clean or the start of a decode, has no root to
    // write.
    default:
      PXML_ERR("[Error] No root element to encode");
      return 203;
  }
}

xi32 PxmlTnsReginfo::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen, const xuc8*,
                             Boolean, Boolean isRoot) {
  PXML_TRC("[Start] PxmlTnsReginfo::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  // version is unsigned: RFC 3680 has no negative versions.
  if (!o.tabs(tabDepth) || !o.put("<reginfo") || !o.nsAttr(isRoot) ||
      !o.put(" version=\"%u\"", mGetAttrVersion()) ||
      !o.put(" state=\"%s\"", pxmlStr(mAttrState2Str(mGetAttrState()))) || !o.put(">") || !o.lineEnd()) {
    // The pieces already appended stay in the buffer; the caller learns only 501.
    return kOverflow;
  }
  // Children go one tab deeper; the empty name means a negative count's message names no element.
  PXML_ENCODE_LIST(TnsReginfo1, PxmlTnsReginfo1, "", tabDepth + 1)
  if (!o.tabs(tabDepth) || !o.put("</reginfo>") || !o.lineEnd()) return kOverflow;
  PXML_TRC("[End] PxmlTnsReginfo::mEncode");
  return 0;
}

// Writes no tag of its own: its registrations and foreign elements appear at the depth it is
// given, which the reginfo element already raised by one.
xi32 PxmlTnsReginfo1::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen, const xuc8*,
                              Boolean, Boolean) {
  PXML_TRC("[Start] PxmlTnsReginfo1::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  // All registrations come before all foreign elements, because the tree keeps them in separate
  // lists.
  PXML_ENCODE_LIST(Registration, PxmlTnsRegistration, "", tabDepth)
  xi32 rc = encodeAny(o, mAny, mAnyCnt, tabDepth);
  if (rc != 0) return rc;
  PXML_TRC("[End] PxmlTnsReginfo1::mEncode");
  return 0;
}

xi32 PxmlTnsRegistration::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen,
                                  const xuc8*, Boolean, Boolean isRoot) {
  PXML_TRC("[Start] PxmlTnsRegistration::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  // Aor, id and state are always written, as the empty text when absent.
  if (!o.tabs(tabDepth) || !o.put("<registration") || !o.nsAttr(isRoot) ||
      !o.put(" aor=\"%s\"", pxmlStr(mGetAttrAor())) || !o.put(" id=\"%s\"", pxmlStr(mGetAttrId())) ||
      !o.put(" state=\"%s\"", pxmlStr(mAttrState2Str(mGetAttrState()))) || !o.put(">") || !o.lineEnd()) {
    return kOverflow;
  }
  PXML_ENCODE_LIST(TnsRegistration1, PxmlTnsRegistration1, "", tabDepth + 1)
  if (!o.tabs(tabDepth) || !o.put("</registration>") || !o.lineEnd()) return kOverflow;
  PXML_TRC("[End] PxmlTnsRegistration::mEncode");
  return 0;
}

// Like the reginfo wrapper, it writes contacts and then foreign elements at the given depth,
// without a tag of its own.
xi32 PxmlTnsRegistration1::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen,
                                   const xuc8*, Boolean, Boolean) {
  PXML_TRC("[Start] PxmlTnsRegistration1::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  PXML_ENCODE_LIST(Contact, PxmlTnsContact, "", tabDepth)
  xi32 rc = encodeAny(o, mAny, mAnyCnt, tabDepth);
  if (rc != 0) return rc;
  PXML_TRC("[End] PxmlTnsRegistration1::mEncode");
  return 0;
}

xi32 PxmlTnsContact::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen, const xuc8*,
                             Boolean, Boolean isRoot) {
  PXML_TRC("[Start] PxmlTnsContact::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  if (!o.tabs(tabDepth) || !o.put("<contact") || !o.nsAttr(isRoot) ||
      !o.put(" state=\"%s\"", pxmlStr(mAttrState2Str(mGetAttrState()))) ||
      !o.put(" event=\"%s\"", pxmlStr(mAttrEvent2Str(mGetAttrEvent())))) {
    return kOverflow;
  }
  // State, event and id are always written; the other attributes appear only when their mIsHave
  // flag is uTrue, in this fixed order, with id between retry-after and q.
  if ((mIsHaveAttrDurationRegistered == uTrue &&
       !o.put(" duration-registered=\"%lu\"", mGetAttrDurationRegistered())) ||
      (mIsHaveAttrExpires == uTrue && !o.put(" expires=\"%lu\"", mGetAttrExpires())) ||
      (mIsHaveAttrRetryAfter == uTrue && !o.put(" retry-after=\"%lu\"", mGetAttrRetryAfter())) ||
      !o.put(" id=\"%s\"", pxmlStr(mGetAttrId())) ||
      (mIsHaveAttrQ == uTrue && !o.put(" q=\"%s\"", pxmlStr(mGetAttrQ()))) ||
      (mIsHaveAttrCallid == uTrue && !o.put(" callid=\"%s\"", pxmlStr(mGetAttrCallid()))) ||
      (mIsHaveAttrCseq == uTrue && !o.put(" cseq=\"%lu\"", mGetAttrCseq())) || !o.put(">") || !o.lineEnd()) {
    return kOverflow;
  }

  // The indentation is written before the uri is looked at, so a missing uri fails with 305 after
  // the tabs are already in the buffer.
  if (!o.tabs(tabDepth + 1)) return kOverflow;
  xuc8* uri = mGetUri();
  if (uri == nullptr) {
    PXML_ERR("[Error] Element value is NULL");
    return 305;
  }
  // A uri equal to pxscNullString is written as a self-closing element.
  if (pxscStrcmp(uri, pxscNullString) == uTrue) {
    if (!o.put("<uri/>")) return kOverflow;
  } else if (pxscIsNeedTransStr(uri) == uTrue) {
    // The escape buffer goes with the arena; a text whose entities need more
    // than 1024 extra bytes fails with 306.
    xi32 escLen = static_cast<xi32>(strlen(reinterpret_cast<const char*>(uri))) + 1025;
    // Taken from the current arena (PxmlRegEvt::mBuf) and never given back, so it stays until that
    // arena is emptied; a 20-byte uri asks for 1045 bytes, and a full arena fails with 402.
    xuc8* esc = static_cast<xuc8*>(PxmlRegEvtMalloc(escLen));
    if (esc == nullptr) return 402;
    // mEncodeUsingCdata chooses the escaped form that pxscTransStr produces.
    if (pxscTransStr(esc, escLen, uri, PxmlRegEvt::mConf.mEncodeUsingCdata) != uTrue) return 306;
    if (!o.put("<uri>%s</uri>", reinterpret_cast<const char*>(esc))) return kOverflow;
  } else if (!o.put("<uri>%s</uri>", reinterpret_cast<const char*>(uri))) {
    return kOverflow;
  }
  if (!o.lineEnd()) return kOverflow;

  // Display names, then unknown parameters, then foreign elements, each one tab inside the
  // contact.
  PXML_ENCODE_LIST(DisplayName, PxmlTnsDisplayName, "display-name", tabDepth + 1)
  PXML_ENCODE_LIST(UnknownParam, PxmlTnsUnknownParam, "unknown-param", tabDepth + 1)
  xi32 rc = encodeAny(o, mAny, mAnyCnt, tabDepth + 1);
  if (rc != 0) return rc;
  if (!o.tabs(tabDepth) || !o.put("</contact>") || !o.lineEnd()) return kOverflow;
  PXML_TRC("[End] PxmlTnsContact::mEncode");
  return 0;
}

xi32 PxmlTnsDisplayName::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen,
                                 const xuc8*, Boolean, Boolean) {
  PXML_TRC("[Start] PxmlTnsDisplayName::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  // lang appears only when mIsHaveAttrLang is uTrue; the whole element sits on one line.
  if (!o.tabs(tabDepth) || !o.put("<display-name") ||
      (mIsHaveAttrLang == uTrue && !o.put(" lang=\"%s\"", pxmlStr(mGetAttrLang()))) ||
      !o.put(">%s</display-name>", pxmlStr(mGetContent())) || !o.lineEnd()) {
    return kOverflow;
  }
  PXML_TRC("[End] PxmlTnsDisplayName::mEncode");
  return 0;
}

xi32 PxmlTnsUnknownParam::mEncode(xuc8* outputBuf, xi32 outputBufSize, xi32 tabDepth, xi32* outputBufLen,
                                  const xuc8*, Boolean, Boolean) {
  PXML_TRC("[Start] PxmlTnsUnknownParam::mEncode");
  Out o{outputBuf, outputBufSize, outputBufLen};
  // The name attribute is always written, as the empty text when absent; tags and content share
  // one line.
  if (!o.tabs(tabDepth) || !o.put("<unknown-param") || !o.put(" name=\"%s\"", pxmlStr(mGetAttrName())) ||
      !o.put(">%s</unknown-param>", pxmlStr(mGetContent())) || !o.lineEnd()) {
    return kOverflow;
  }
  PXML_TRC("[End] PxmlTnsUnknownParam::mEncode");
  return 0;
}
