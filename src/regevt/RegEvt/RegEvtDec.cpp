// Decoding reginfo documents into the binding tree.
//
// The document decode parses the bytes into the parse arena, picks the root
// by its name, creates the root object in the (emptied) decode arena and
// hands the root element to that object's decoder. Every element decoder
// follows one pattern:
//   1. attributes in schema order, all read before the element is examined,
//      even before a NULL element is refused (211 for a missing required
//      one; a number that does not convert gives -1; an enumeration text
//      that is none of its values is kept as -1);
//   2. no text beside child elements (-1), then the element's name (204;
//      the text elements compare with the name their parent matched, 207);
//   3. children in document order, matched by name group by group in schema
//      order with no step back; an element out of its place or beyond its
//      group's limit is kept raw as foreign content, at most 10, and one more
//      gives 213.
// `num`, when given, grows by the sibling elements a decoder consumed: 1 for
// an element decoder, members plus foreign elements for a content sequence,
// which is how the element decoder knows how many children its sequence took.
// The first failure ends the decode and travels up unchanged; what was stored
// before it stays in the decode arena and is not used.
#include <cstring>

#include "GenSList.h"
#include "PxscCast.h"
#include "PxscOut.h"
#include "RegEvt.h"
#include "RegEvtLog.h"

namespace {

constexpr int kForeignBufSize = 2048;

const xuc8* u(const char* s) { return reinterpret_cast<const xuc8*>(s); }

bool named(pxscNode* node, const char* name) { return pxscStrcmp(pxscGetEleName(node), u(name)) == uTrue; }

xuc8* readAttr(pxscNode* node, const char* name) {
  xuc8* v = pxscGetAttrVal(node, name);
  PXML_TRC("Read attribute %s=%s;", name, v != nullptr ? reinterpret_cast<const char*>(v) : "NULL");
  return v;
}

int missing(const char* name) {
  PXML_ERR("[Errror] attirbute(%s) is required", name);
  return 211;
}

// An element with element content may hold blanks between its children but
// no text of its own.
int checkNoContent(pxscNode* node) {
  xuc8* text = pxscGetContent(node, uTrue);
  if (text == pxscNullString) return 0;
  PXML_ERR("%s can't have content(%s)", pxmlStr(pxscGetEleName(node)), pxmlStr(text));
  return -1;
}

int checkName(pxscNode* node, const char* want) {
  if (named(node, want)) return 0;
  PXML_ERR("[Error] invalid curNode (valid:%s, input:%s)", want, node != nullptr ? pxmlStr(pxscGetEleName(node)) : "NULL");
  return 204;
}

void traceChild(pxscNode* node) { PXML_TRC("curNodeType = %s", pxmlStr(pxscGetEleName(node))); }

// Reads a number attribute into `out`; 1 when present, 0 when absent, -1
// when its text does not convert.
template <class T>
int readNumber(pxscNode* node, const char* name, T* out) {
  xuc8* v = readAttr(node, name);
  if (v == nullptr) return 0;
  if (pxscCastDataType(out, v) != 0) {
    PXML_ERR("pxscCastDataType() Fail");
    return -1;
  }
  return 1;
}

// Keeps a foreign element as its name and serialised text (cut at 2048
// bytes) in the owner's next foreign slot; 0 or -1.
template <class Owner>
int storeForeign(Owner* owner, pxscNode* el, const char* failLine) {
  xuc8 text[kForeignBufSize];
  memset(text, 0, sizeof(text));
  xi32 len = 0;
  pxscNodeDumpMemory(el, text, kForeignBufSize, &len, nullptr);
  if (owner->mSetAny(pxscGetEleName(el), text, owner->mAnyCnt) != 0) {
    PXML_ERR("%s", failLine);
    return -1;
  }
  return 0;
}

// Text children accept the reginfo namespace, or (display-name,
// unknown-param) none at all.
bool nsAllowed(pxscNode* node, bool noneAllowed) {
  if (PxmlRegEvt::mConf.mDecodeUsingNs != uTrue) return true;
  const xuc8* ns = pxscGetNodeNs(node);
  if (pxscStrcmp(ns, PXML_REGINFO_NS) == uTrue) return true;
  return noneAllowed && *ns == '\0';
}

xuc8* textOf(pxscNode* node) {
  xuc8* text = nullptr;
  pxscCastDataType(&text, pxscGetContent(node, uFalse));
  return text;
}

// The first `n` element siblings from `node` on are consumed; the next one.
pxscNode* skipElements(pxscNode* node, xi32 n) {
  for (xi32 i = 0; i < n && node != nullptr; ++i) node = pxscGetNextSiblingEle(node);
  return node;
}

// The content sequence of `element` (reginfo, registration): nothing to do
// without child elements; 213 when the first child is not the sequence's
// first member or when children are left after the sequence; otherwise the
// sequence decoder's result after `failLine`.
template <class Owner, class Seq>
xi32 decodeContent(Owner* self, pxscNode* element, const char* firstName, Seq* (Owner::*take)(int),
                   const char* seqFn, const char* failLine, const char* noChildTrace) {
  pxscNode* first = pxscGetChildEle(element);
  if (first == nullptr) {
    PXML_TRC("%s", noChildTrace);
    return 0;
  }
  if (!named(first, firstName)) {
    PXML_ERR("[Error] that exist extra element");
    return 213;
  }
  Seq* seq = (self->*take)(0);
  xi32 used = 0;
  xi32 rc = seq != nullptr ? seq->mDecode(first, first, nullptr, uFalse, &used) : pxmlNullObj<xi32>(seqFn);
  if (rc != 0) {
    PXML_ERR("%s", failLine);
    return rc;
  }
  if (skipElements(first, used) != nullptr) {
    PXML_ERR("[Error] that exist extra element");
    return 213;
  }
  return 0;
}

// A content sequence from `node` on: up to ten members named `memberName`,
// each into the next slot of its list, then up to ten foreign elements.
// `num` grows by every sibling consumed.
template <class Owner, class Member>
xi32 decodeMembers(Owner* self, pxscNode* node, const char* memberName, Member* (Owner::*take)(int),
                   xi32 Owner::*count, const char* memberFn, const char* failLine, const char* anyFail, xi32* num) {
  xi32 used = 0;
  for (int members = 0; node != nullptr && members < PXML_MAX_LIST && named(node, memberName); ++members) {
    traceChild(node);
    Member* m = (self->*take)(self->*count);
    xi32 own = 0;
    xi32 rc = m != nullptr ? m->mDecode(node, node, pxscGetEleName(node), uFalse, &own) : pxmlNullObj<xi32>(memberFn);
    if (rc != 0) {
      PXML_ERR("%s", failLine);
      return rc;
    }
    ++used;
    node = pxscGetNextSiblingEle(node);
  }
  for (int foreign = 0; node != nullptr && foreign < PXML_MAX_LIST; ++foreign) {
    traceChild(node);
    if (storeForeign(self, node, anyFail) != 0) return -1;
    ++used;
    node = pxscGetNextSiblingEle(node);
  }
  if (num != nullptr) *num += used;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Documents

xi32 PxmlRegEvt::mDecode(const xuc8* inputBuf, xi32 inputBufSize) {
  mEmptyArena(mParseBuf);  // zeroed before libxml2 reuses it (pxscStartMem only empties)
  if (pxscStartMem(mParseBuf) != uTrue) {
    PXML_ERR("pxscStartMem fail");
    return 201;
  }
  pxscDocPtr doc = pxscReadXmlMemory(reinterpret_cast<const char*>(inputBuf), inputBufSize);
  if (doc == nullptr) {
    PXML_ERR("XML token parsing error");
    return 201;
  }
  pxscNode* root = pxscGetDocRootEle(doc);
  if (root == nullptr) {
    PXML_ERR("XML get root element fail.");
    pxscFreeXmlDoc(doc);
    return 202;
  }
  xi32 rc = mDecodeRoot(root);
  pxscFreeXmlDoc(doc);
  return rc;
}

xi32 PxmlRegEvt::mDecode(pxscNode* _curNode) { return mDecodeRoot(_curNode); }

xi32 PxmlRegEvt::mDecodeRoot(pxscNode* root) {
  mBuf = mDecodeBuf;
  mEmptyArena(mDecodeBuf);
  switch (mChoice) {
    case PXMLREGEVT_TNSREGINFO_CHOOSEN:
      mCleanTnsReginfo();
      break;
    case PXMLREGEVT_TNSREGISTRATION_CHOOSEN:
      mCleanTnsRegistration();
      break;
    case PXMLREGEVT_TNSCONTACT_CHOOSEN:
      mCleanTnsContact();
      break;
    default:
      break;
  }
  u.mTnsReginfo = nullptr;
  mChoice = 0;

  xi32 rc;
  if (root != nullptr && named(root, "reginfo")) {
    PxmlTnsReginfo* r = aTnsReginfo();
    rc = PXML_CALL(r, PxmlTnsReginfo, mDecode, root, root, nullptr, uFalse, nullptr);
    if (rc != 0) PXML_ERR("[Error] aTnsReginfo->mDecode() fail");
  } else if (root != nullptr && named(root, "registration")) {
    PxmlTnsRegistration* r = aTnsRegistration();
    rc = PXML_CALL(r, PxmlTnsRegistration, mDecode, root, root, nullptr, uFalse, nullptr);
    if (rc != 0) PXML_ERR("[Error] aTnsRegistration->mDecode() fail");
  } else if (root != nullptr && named(root, "contact")) {
    PxmlTnsContact* r = aTnsContact();
    rc = PXML_CALL(r, PxmlTnsContact, mDecode, root, root, nullptr, uFalse, nullptr);
    if (rc != 0) PXML_ERR("[Error] aTnsContact->mDecode() fail");
  } else {
    PXML_ERR("[Error] Can't decode root element(%s)", root != nullptr ? pxmlStr(pxscGetEleName(root)) : "NULL");
    return 203;
  }
  if (rc == 0) mBuf = mEncodeBuf;
  return rc;
}

// ---------------------------------------------------------------------------
// reginfo and its content

xi32 PxmlTnsReginfo::mDecode(pxscNode* _curNode, pxscNode*, const xuc8*, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsReginfo::mDecode");
  xui32 version = 0;
  int got = readNumber(_curNode, "version", &version);
  if (got == 0) return missing("version");
  if (got < 0) return -1;
  mSetAttrVersion(version);
  xuc8* v = readAttr(_curNode, "state");
  if (v == nullptr) return missing("state");
  mSetAttrState(mStr2AttrState(v));
  PXML_TRC("Read attribute state=%s (%d);", pxmlStr(v), static_cast<int>(mAttrState));

  if (_curNode == nullptr) {
    PXML_ERR("[Error] PxmlTnsReginfo::mDecode() _curNode is NULL");
    return -1;
  }
  int rc;
  if ((rc = checkNoContent(_curNode)) != 0) return rc;
  if ((rc = checkName(_curNode, "reginfo")) != 0) return rc;
  rc = decodeContent(this, _curNode, "registration", &PxmlTnsReginfo::aTnsReginfo1, "PxmlTnsReginfo1::mDecode",
                     "aTnsReginfo1() or mDecode() Fail", "PxmlTnsReginfo::mDecode() curNode is NULL");
  if (rc != 0) return rc;
  if (num != nullptr) ++*num;
  PXML_TRC("[End] PxmlTnsReginfo::mDecode");
  return 0;
}

xi32 PxmlTnsReginfo1::mDecode(pxscNode* _curNode, pxscNode*, const xuc8*, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsReginfo1::mDecode");
  if (_curNode == nullptr) {
    PXML_TRC("PxmlTnsReginfo1::mDecode() curNode is NULL");
    return 0;
  }
  xi32 rc = decodeMembers(this, _curNode, "registration", &PxmlTnsReginfo1::aRegistration,
                          &PxmlTnsReginfo1::mRegistrationCnt, "PxmlTnsRegistration::mDecode",
                          "aRegistration() or mDecode() Fail", "[Error] PxmlTnsReginfo1::mSetAny() fail", num);
  if (rc != 0) return rc;
  PXML_TRC("[End] PxmlTnsReginfo1::mDecode");
  return 0;
}

// ---------------------------------------------------------------------------
// registration and its content

xi32 PxmlTnsRegistration::mDecode(pxscNode* _curNode, pxscNode*, const xuc8*, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsRegistration::mDecode");
  int rc;
  xuc8* v = readAttr(_curNode, "aor");
  if (v == nullptr) return missing("aor");
  if ((rc = mSetAttrAor(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsRegistration::mSetAttrAor() Fail");
    return rc;
  }
  if ((v = readAttr(_curNode, "id")) == nullptr) return missing("id");
  if ((rc = mSetAttrId(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsRegistration::mSetAttrId() Fail");
    return rc;
  }
  if ((v = readAttr(_curNode, "state")) == nullptr) return missing("state");
  mSetAttrState(mStr2AttrState(v));
  PXML_TRC("Read attribute state=%s (%d);", pxmlStr(v), static_cast<int>(mAttrState));

  if (_curNode == nullptr) {
    PXML_ERR("[Error] PxmlTnsRegistration::mDecode() _curNode is NULL");
    return -1;
  }
  if ((rc = checkNoContent(_curNode)) != 0) return rc;
  if ((rc = checkName(_curNode, "registration")) != 0) return rc;
  rc = decodeContent(this, _curNode, "contact", &PxmlTnsRegistration::aTnsRegistration1,
                     "PxmlTnsRegistration1::mDecode", "aTnsRegistration1() or mDecode() Fail",
                     "PxmlTnsRegistration::mDecode() curNode is NULL");
  if (rc != 0) return rc;
  if (num != nullptr) ++*num;
  PXML_TRC("[End] PxmlTnsRegistration::mDecode");
  return 0;
}

xi32 PxmlTnsRegistration1::mDecode(pxscNode* _curNode, pxscNode*, const xuc8*, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsRegistration1::mDecode");
  if (_curNode == nullptr) {
    PXML_TRC("PxmlTnsRegistration1::mDecode() curNode is NULL");
    return 0;
  }
  xi32 rc = decodeMembers(this, _curNode, "contact", &PxmlTnsRegistration1::aContact,
                          &PxmlTnsRegistration1::mContactCnt, "PxmlTnsContact::mDecode",
                          "aContact() or mDecode() Fail", "[Error] PxmlTnsRegistration1::mSetAny() fail", num);
  if (rc != 0) return rc;
  PXML_TRC("[End] PxmlTnsRegistration1::mDecode");
  return 0;
}

// ---------------------------------------------------------------------------
// contact and its text children

xi32 PxmlTnsContact::mDecode(pxscNode* _curNode, pxscNode*, const xuc8*, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsContact::mDecode");
  int rc;
  xuc8* v = readAttr(_curNode, "state");
  if (v == nullptr) return missing("state");
  mSetAttrState(mStr2AttrState(v));
  PXML_TRC("Read attribute state=%s (%d);", pxmlStr(v), static_cast<int>(mAttrState));
  if ((v = readAttr(_curNode, "event")) == nullptr) return missing("event");
  mSetAttrEvent(mStr2AttrEvent(v));
  PXML_TRC("Read attribute event=%s (%d);", pxmlStr(v), static_cast<int>(mAttrEvent));

  unsigned long long n = 0;
  if ((rc = readNumber(_curNode, "duration-registered", &n)) < 0) return -1;
  if (rc > 0) mSetAttrDurationRegistered(n);
  if ((rc = readNumber(_curNode, "expires", &n)) < 0) return -1;
  if (rc > 0) mSetAttrExpires(n);
  if ((rc = readNumber(_curNode, "retry-after", &n)) < 0) return -1;
  if (rc > 0) mSetAttrRetryAfter(n);
  if ((v = readAttr(_curNode, "id")) == nullptr) return missing("id");
  if ((rc = mSetAttrId(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsContact::mSetAttrId() Fail");
    return rc;
  }
  if ((v = readAttr(_curNode, "q")) != nullptr && (rc = mSetAttrQ(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsContact::mSetAttrQ() Fail");
    return rc;
  }
  if ((v = readAttr(_curNode, "callid")) != nullptr && (rc = mSetAttrCallid(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsContact::mSetAttrCallid() Fail");
    return rc;
  }
  if ((rc = readNumber(_curNode, "cseq", &n)) < 0) return -1;
  if (rc > 0) mSetAttrCseq(n);

  if (_curNode == nullptr) {
    PXML_ERR("[Error] PxmlTnsContact::mDecode() _curNode is NULL");
    return -1;
  }
  if ((rc = checkNoContent(_curNode)) != 0) return rc;
  if ((rc = checkName(_curNode, "contact")) != 0) return rc;

  // uri: required and first.
  pxscNode* child = pxscGetChildEle(_curNode);
  if (child == nullptr) {
    PXML_ERR("[Error] PxmlTnsContact::mDecode() _curNode is NULL");
    return -1;
  }
  traceChild(child);
  if (!named(child, "uri")) {
    PXML_ERR("[Error] Element is not processed");
    return 205;
  }
  if (!nsAllowed(child, false)) {
    PXML_ERR("[Error] invalid target namespace, define element(uri) ns(urn:ietf:params:xml:ns:reginfo), "
             "current element ns(%s)",
             pxmlStr(pxscGetNodeNs(child)));
    return -1;
  }
  if (mSetUri(textOf(child)) != 0) {
    PXML_ERR("[Error] PxmlTnsContact::mSetUri() fail");
    return -1;
  }
  child = pxscGetNextSiblingEle(child);

  for (int i = 0; child != nullptr && i < PXML_MAX_SEQ && named(child, "display-name"); ++i) {
    traceChild(child);
    PxmlTnsDisplayName* dn = aDisplayName(i);
    rc = PXML_CALL(dn, PxmlTnsDisplayName, mDecode, child, child, pxscGetEleName(child), uFalse, nullptr);
    if (rc != 0) {
      PXML_ERR("aDisplayName() or mDecode() Fail");
      return rc;
    }
    child = pxscGetNextSiblingEle(child);
  }
  for (int i = 0; child != nullptr && i < PXML_MAX_LIST && named(child, "unknown-param"); ++i) {
    traceChild(child);
    PxmlTnsUnknownParam* up = aUnknownParam(i);
    rc = PXML_CALL(up, PxmlTnsUnknownParam, mDecode, child, child, pxscGetEleName(child), uFalse, nullptr);
    if (rc != 0) {
      PXML_ERR("aUnknownParam() or mDecode() Fail");
      return rc;
    }
    child = pxscGetNextSiblingEle(child);
  }
  for (int foreign = 0; child != nullptr; ++foreign) {
    traceChild(child);
    if (foreign >= PXML_MAX_LIST) {
      PXML_ERR("[Error] that exist extra element");
      return 213;
    }
    if (storeForeign(this, child, "[Error] PxmlTnsContact::mSetAny() fail") != 0) return -1;
    child = pxscGetNextSiblingEle(child);
  }
  if (num != nullptr) ++*num;
  PXML_TRC("[End] PxmlTnsContact::mDecode");
  return 0;
}

// The two text elements differ only in their attribute; written once.
namespace {

template <class T>
xi32 decodeText(T* self, pxscNode* node, const xuc8* nameVal, xi32* num, const char* cls) {
  if (pxscStrcmp(pxscGetEleName(node), nameVal) != uTrue) {
    PXML_ERR("[Error] some element didn't exist");
    return 207;
  }
  if (!nsAllowed(node, true)) {
    PXML_ERR("[Error] invalid target namespace, define element() ns(urn:ietf:params:xml:ns:reginfo), "
             "current element ns(%s)",
             pxmlStr(pxscGetNodeNs(node)));
    return -1;
  }
  if (self->mSetContent(textOf(node)) != 0) {
    PXML_ERR("[Error] %s::mSetContent() fail", cls);
    return -1;
  }
  if (num != nullptr) ++*num;
  return 0;
}

}  // namespace

xi32 PxmlTnsDisplayName::mDecode(pxscNode* _curNode, pxscNode*, const xuc8* nameVal, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsDisplayName::mDecode");
  int rc;
  xuc8* v = readAttr(_curNode, "lang");
  if (v != nullptr && (rc = mSetAttrLang(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsDisplayName::mSetAttrLang() Fail");
    return rc;
  }
  if (_curNode == nullptr) {
    PXML_ERR("[Error] PxmlTnsDisplayName::mDecode() _curNode is NULL");
    return -1;
  }
  if ((rc = decodeText(this, _curNode, nameVal, num, "PxmlTnsDisplayName")) != 0) return rc;
  PXML_TRC("[End] PxmlTnsDisplayName::mDecode");
  return 0;
}

xi32 PxmlTnsUnknownParam::mDecode(pxscNode* _curNode, pxscNode*, const xuc8* nameVal, Boolean, xi32* num) {
  PXML_TRC("[Start] PxmlTnsUnknownParam::mDecode");
  int rc;
  xuc8* v = readAttr(_curNode, "name");
  if (v == nullptr) return missing("name");
  if ((rc = mSetAttrName(v)) != 0) {
    PXML_ERR("[Error] PxmlTnsUnknownParam::mSetAttrName() Fail");
    return rc;
  }
  if (_curNode == nullptr) {
    PXML_ERR("[Error] PxmlTnsUnknownParam::mDecode() _curNode is NULL");
    return -1;
  }
  if ((rc = decodeText(this, _curNode, nameVal, num, "PxmlTnsUnknownParam")) != 0) return rc;
  PXML_TRC("[End] PxmlTnsUnknownParam::mDecode");
  return 0;
}
