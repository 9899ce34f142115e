// Traces of the binding tree: one "name = value" line per member, children
// as blocks "mName[i] {" ... "}" one tab deeper. Lines are appended by the
// runtime's appending convention; the first line that does not fit logs
// "[Error] BufferName is overflow" and the listing gives NULL, after which
// every enclosing block still writes (and fails at) its closing line. A NULL
// text member lists as the empty text. Traces change nothing in the tree.
#include <cstdarg>
#include <cstring>

#include "PxscCast.h"
#include "PxscOut.h"
#include "RegEvt.h"
#include "RegEvtLog.h"

namespace {

// Holds one block's depth; each child listing gets its own Trc one tab deeper, while the buffer
// and running length are shared with the caller.
struct Trc {
  xuc8* buf;
  xi32 cap;
  xi32* len;
  xi32 depth;

  // One line at the listing's depth.
  bool line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Tabs here ignore mEncodeUsingTab and are written on every line before the overflow check, so
    // a failing line still leaves its indentation.
    pxscPrintTab(buf, cap, depth, len);
    va_list ap;
    va_start(ap, fmt);
    pxscAppendV(buf, cap, len, fmt, ap);
    va_end(ap);
    // Same rule as the encoder: with cap 100, a running length of 100 or a negative one fails.
    if (*len >= 0 && *len < cap) return true;
    PXML_ERR("[Error] BufferName is overflow");
    return false;
  }
};

// Boolean members print through the runtime's pxscBooleanToString.
const char* flag(Boolean b) { return pxscBooleanToString(b); }

// Foreign elements: "mAny[i] = <text>" for every counted slot.
bool traceAny(Trc& t, AnyType* (&slots)[PXML_MAX_LIST], xi32 cnt) {
  // The count line comes first, even when the count is zero or negative; a negative count lists no
  // slots.
  if (!t.line("mAnyCnt = %d\n", cnt)) return false;
  // At most PXML_MAX_LIST slots are listed, whatever the count says.
  for (int i = 0; i < cnt && i < PXML_MAX_LIST; ++i) {
    if (!t.line("mAny[i] = %s\n", slots[i] != nullptr ? pxmlStr(slots[i]->mText) : "")) return false;
  }
  return true;
}

// Clears the buffer, lists at depth 0 and hands back the buffer whatever
// the listing's fate.
template <class T>
xuc8* traceCleared(T* self, xuc8* buf, xi32 bufSize, xi32* bufLen) {
  // Clears the whole capacity, not just the old length; a zero or negative size leaves the bytes
  // untouched but still resets the length.
  if (bufSize > 0) memset(buf, 0, static_cast<size_t>(bufSize));
  *bufLen = 0;
  // The result is dropped: after a failure the buffer holds the listing up to the line that did
  // not fit.
  self->mTrace(buf, bufSize, bufLen, 0);
  return buf;
}

}  // namespace

// A block per child of a list, fetched through the list's allocator (which
// gives the existing child, or NULL with its line for an index beyond the
// slots); the child's own result is not looked at.
#define PXML_TRACE_LIST(t, Name, Cls)                                     \
  for (xi32 i = 0, n = m##Name##Cnt; i < n; ++i) {                        \
    if (!(t).line("m" #Name "[%d] {\n", i)) return nullptr;               \
    Cls* child = a##Name(i);                                              \
    PXML_CALL(child, Cls, mTrace, (t).buf, (t).cap, (t).len, (t).depth + 1); \
    if (!(t).line("}\n")) return nullptr;                                 \
  }

// The child list comes before the attributes, so a child that overflows also keeps the attribute
// lines from being written.
xuc8* PxmlTnsReginfo::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsReginfo::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  // The count is printed as stored, so a negative count shows here and then lists no children.
  if (!t.line("mTnsReginfo1Cnt = %d\n", mTnsReginfo1Cnt)) return nullptr;
  PXML_TRACE_LIST(t, TnsReginfo1, PxmlTnsReginfo1)
  if (!t.line("mAttrVersion = %i\n", static_cast<int>(mGetAttrVersion())) ||
      !t.line("mAttrState = %s\n", pxmlStr(mAttrState2Str(mGetAttrState())))) {
    return nullptr;
  }
  PXML_TRC("[End] PxmlTnsReginfo::mTrace");
  return buf;
}

// The wrapper prints its registration count and blocks, then its foreign elements, all at the
// given depth.
xuc8* PxmlTnsReginfo1::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsReginfo1::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  if (!t.line("mRegistrationCnt = %d\n", mRegistrationCnt)) return nullptr;
  PXML_TRACE_LIST(t, Registration, PxmlTnsRegistration)
  if (!traceAny(t, mAny, mAnyCnt)) return nullptr;
  PXML_TRC("[End] PxmlTnsReginfo1::mTrace");
  return buf;
}

// Children are listed before aor, id and state.
xuc8* PxmlTnsRegistration::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsRegistration::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  if (!t.line("mTnsRegistration1Cnt = %d\n", mTnsRegistration1Cnt)) return nullptr;
  PXML_TRACE_LIST(t, TnsRegistration1, PxmlTnsRegistration1)
  if (!t.line("mAttrAor = %s\n", pxmlStr(mGetAttrAor())) || !t.line("mAttrId = %s\n", pxmlStr(mGetAttrId())) ||
      !t.line("mAttrState = %s\n", pxmlStr(mAttrState2Str(mGetAttrState())))) {
    return nullptr;
  }
  PXML_TRC("[End] PxmlTnsRegistration::mTrace");
  return buf;
}

// Same shape as the reginfo wrapper, with contacts in place of registrations.
xuc8* PxmlTnsRegistration1::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsRegistration1::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  if (!t.line("mContactCnt = %d\n", mContactCnt)) return nullptr;
  PXML_TRACE_LIST(t, Contact, PxmlTnsContact)
  if (!traceAny(t, mAny, mAnyCnt)) return nullptr;
  PXML_TRC("[End] PxmlTnsRegistration1::mTrace");
  return buf;
}

// The uri comes first, then the two lists, then every attribute; each optional value is listed
// even when its mIsHave flag is off, so the flag line tells whether the value counts.
xuc8* PxmlTnsContact::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsContact::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  if (!t.line("mUri = %s\n", pxmlStr(mGetUri()))) return nullptr;
  if (!t.line("mDisplayNameCnt = %d\n", mDisplayNameCnt)) return nullptr;
  PXML_TRACE_LIST(t, DisplayName, PxmlTnsDisplayName)
  if (!t.line("mUnknownParamCnt = %d\n", mUnknownParamCnt)) return nullptr;
  PXML_TRACE_LIST(t, UnknownParam, PxmlTnsUnknownParam)
  if (!traceAny(t, mAny, mAnyCnt) || !t.line("mAttrState = %s\n", pxmlStr(mAttrState2Str(mGetAttrState()))) ||
      !t.line("mAttrEvent = %s\n", pxmlStr(mAttrEvent2Str(mGetAttrEvent()))) ||
      !t.line("mIsHaveAttrDurationRegistered = %s\n", flag(mIsHaveAttrDurationRegistered)) ||
      !t.line("mAttrDurationRegistered = %lu\n", mGetAttrDurationRegistered()) ||
      !t.line("mIsHaveAttrExpires = %s\n", flag(mIsHaveAttrExpires)) ||
      !t.line("mAttrExpires = %lu\n", mGetAttrExpires()) ||
      !t.line("mIsHaveAttrRetryAfter = %s\n", flag(mIsHaveAttrRetryAfter)) ||
      !t.line("mAttrRetryAfter = %lu\n", mGetAttrRetryAfter()) || !t.line("mAttrId = %s\n", pxmlStr(mGetAttrId())) ||
      !t.line("mIsHaveAttrQ = %s\n", flag(mIsHaveAttrQ)) || !t.line("mAttrQ = %s\n", pxmlStr(mGetAttrQ())) ||
      !t.line("mIsHaveAttrCallid = %s\n", flag(mIsHaveAttrCallid)) ||
      !t.line("mAttrCallid = %s\n", pxmlStr(mGetAttrCallid())) ||
      !t.line("mIsHaveAttrCseq = %s\n", flag(mIsHaveAttrCseq)) || !t.line("mAttrCseq = %lu\n", mGetAttrCseq())) {
    return nullptr;
  }
  PXML_TRC("[End] PxmlTnsContact::mTrace");
  return buf;
}

// lang is listed whatever mIsHaveAttrLang says.
xuc8* PxmlTnsDisplayName::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsDisplayName::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  if (!t.line("mContent = %s\n", pxmlStr(mGetContent())) || !t.line("mIsHaveAttrLang = %s\n", flag(mIsHaveAttrLang)) ||
      !t.line("mAttrLang = %s\n", pxmlStr(mGetAttrLang()))) {
    return nullptr;
  }
  PXML_TRC("[End] PxmlTnsDisplayName::mTrace");
  return buf;
}

// Content first, then name, as two lines at the given depth.
xuc8* PxmlTnsUnknownParam::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlTnsUnknownParam::mTrace");
  Trc t{buf, bufSize, bufLen, tabDepth};
  if (!t.line("mContent = %s\n", pxmlStr(mGetContent())) || !t.line("mAttrName = %s\n", pxmlStr(mGetAttrName()))) {
    return nullptr;
  }
  PXML_TRC("[End] PxmlTnsUnknownParam::mTrace");
  return buf;
}

// Gives each element class the three-argument mTrace, which clears the buffer and lists the
// element at depth 0.
#define PXML_TRACE_CLEARED(Cls) \
  xuc8* Cls::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen) { return traceCleared(this, buf, bufSize, bufLen); }
PXML_TRACE_CLEARED(PxmlTnsReginfo)
PXML_TRACE_CLEARED(PxmlTnsReginfo1)
PXML_TRACE_CLEARED(PxmlTnsRegistration)
PXML_TRACE_CLEARED(PxmlTnsRegistration1)
PXML_TRACE_CLEARED(PxmlTnsContact)
PXML_TRACE_CLEARED(PxmlTnsDisplayName)
PXML_TRACE_CLEARED(PxmlTnsUnknownParam)

// ---------------------------------------------------------------------------
// Documents

xuc8* PxmlRegEvt::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen, xi32 tabDepth) {
  PXML_TRC("[Start] PxmlRegEvt::mTrace");
  // r starts as buf, so with choice 0 nothing is listed and the buffer comes back untouched,
  // without an error line.
  xuc8* r = buf;
  switch (mChoice) {
    case PXMLREGEVT_TNSREGINFO_CHOOSEN: {
      PxmlTnsReginfo* root = mGetTnsReginfo();
      // A nullptr result is logged and passed back; the lines already written stay in the buffer.
      if ((r = PXML_CALL(root, PxmlTnsReginfo, mTrace, buf, bufSize, bufLen, tabDepth)) == nullptr) {
        PXML_ERR("[Error] mGetTnsReginfo->mTrace() fail");
      }
      break;
    }
    case PXMLREGEVT_TNSREGISTRATION_CHOOSEN: {
      PxmlTnsRegistration* root = mGetTnsRegistration();
      if ((r = PXML_CALL(root, PxmlTnsRegistration, mTrace, buf, bufSize, bufLen, tabDepth)) == nullptr) {
        PXML_ERR("[Error] mGetTnsRegistration->mTrace() fail");
      }
      break;
    }
    case PXMLREGEVT_TNSCONTACT_CHOOSEN: {
      PxmlTnsContact* root = mGetTnsContact();
      if ((r = PXML_CALL(root, PxmlTnsContact, mTrace, buf, bufSize, bufLen, tabDepth)) == nullptr) {
        PXML_ERR("[Error] mGetTnsContact->mTrace() fail");
      }
      break;
    }
    default:
      break;
  }
  // The end line is logged only on success; a failure has already logged its own line.
  if (r != nullptr) PXML_TRC("[End] PxmlRegEvt::mTrace");
  return r;
}

// Clears the caller's buffer and lists the chosen root at depth 0 through the four-argument
// overload.
xuc8* PxmlRegEvt::mTrace(xuc8* buf, xi32 bufSize, xi32* bufLen) { return traceCleared(this, buf, bufSize, bufLen); }

xuc8* PxmlRegEvt::mTrace() {
  // The size is taken from the member array on every call, and each call overwrites the previous
  // listing; mTraceBuf comes back even when the listing stopped early.
  mTraceBufSize = static_cast<int>(sizeof(mTraceBuf));
  traceCleared(this, mTraceBuf, mTraceBufSize, &mTraceBufLen);
  return mTraceBuf;
}
