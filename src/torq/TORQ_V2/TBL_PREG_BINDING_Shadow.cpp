// Shadow copies of binding rows: the table description announced to "DBRM"
// and the row image every insert and update carries.
#include <cstdio>
#include <cstring>

#include "TBL_PREG_BINDING.h"
#include "TorqLog.h"
#include "XdiApp.h"
#include "XdiUtil.h"

namespace {
const char kSrc[] = "TBL_PREG_BINDING";
// Every line from this file carries the table name as its source tag.
#define SHD_LOG(lev, ...) TORQ_LOG((lev), kSrc, __VA_ARGS__)
}  // namespace

// Each column entry holds the field name as text, its type, and the field's byte size and offset
// inside the shadow row type, so the description always follows the struct's real layout.
#define SHD_COL(name, type, key)                                                                              \
  {                                                                                                           \
    #name, type, static_cast<xi32>(sizeof(TBL_PREG_BINDING_SHADOW_TYPE::name)),                               \
        static_cast<xi32>(offsetof(TBL_PREG_BINDING_SHADOW_TYPE, name)), key                                  \
  }

// VCID and mRowId are marked as the shadow key and mBindId as the primary key; every other column
// is plain data.
const XdiColMeta TBL_PREG_BINDING_COL_META[TBL_PREG_BINDING_COL_CNT] = {
    SHD_COL(VCID, XDI_CT_XUI8, XDI_COL_KEY_SHADOW),
    SHD_COL(mRowId, XDI_CT_XUI32, XDI_COL_KEY_SHADOW),
    SHD_COL(mBindId, XDI_CT_XUI64, XDI_COL_KEY_PRIMARY),
    SHD_COL(mInstId, XDI_CT_XUI8, 0),
    SHD_COL(mAor, XDI_CT_XC8, 0),
    SHD_COL(mPrid, XDI_CT_XC8, 0),
    SHD_COL(mSipCallId, XDI_CT_XC8, 0),
    SHD_COL(mCanContact, XDI_CT_XC8, 0),
    SHD_COL(mContact, XDI_CT_XC8, 0),
    SHD_COL(mContactInfoFlag, XDI_CT_XUI32, 0),
    SHD_COL(mUaInfo, XDI_CT_XC8, 0),
    SHD_COL(mUEAddr, XDI_CT_USERDEF, 0),
    SHD_COL(mRmtAddr, XDI_CT_USERDEF, 0),
    SHD_COL(mExpires, XDI_CT_XI32, 0),
    SHD_COL(mServiceRte, XDI_CT_XC8, 0),
    SHD_COL(mIK, XDI_CT_XC8, 0),
    SHD_COL(mCK, XDI_CT_XC8, 0),
    SHD_COL(mBindState, XDI_CT_XUI8, 0),
    SHD_COL(mPAssocURICnt, XDI_CT_XUI8, 0),
    SHD_COL(mPAssocURI, XDI_CT_XC8, 0),
    SHD_COL(mPKTUEIP, XDI_CT_XC8, 0),
    SHD_COL(mFlags, XDI_CT_USERDEF, 0),
    SHD_COL(mBindTime, XDI_CT_USERDEF, 0),
};

// The one row image shared by insert and update: fillShadow overwrites it completely each time,
// and its address is what is sent.
TBL_PREG_BINDING_SHADOW_TYPE TBL_PREG_BINDING_SHADOW;

namespace {

constexpr xi32 kRowSize = static_cast<xi32>(sizeof(TBL_PREG_BINDING_SHADOW_TYPE));

// Describes the per-cluster table: for vcid 3 the name is "TBL_PREG_BINDING_3", cut to the size of
// tblName.
void tblMeta(XdiTblMeta* t, xui32 vcid, xi32 rowSize) {
  // Zeroing first leaves rowMaxCnt and colCnt at 0 for insert, update and delete, which set
  // neither.
  memset(t, 0, sizeof(*t));
  snprintf(t->tblName, sizeof(t->tblName), "%s_%d", "TBL_PREG_BINDING", static_cast<int>(vcid));
  t->rowSize = rowSize;
}

// A row-buffer text into a shadow field: NUL-padded, or filling the field
// without a NUL when it is as long as the field.
template <size_t D, size_t S>
void putText(char (&dst)[D], const char (&src)[S]) {
  // With D 8 and S 16, room is 8, so an 8-character text fills the field with no NUL. With D 16
  // and S 8, room is 7: at most 7 characters, then zeros.
  const size_t room = D < S ? D : S - 1;
  memset(dst, 0, D);
  memcpy(dst, src, strnlen(src, room));
}

template <size_t D, class R>
void putHex(char (&dst)[D], const R& rec) {
  // A 16-byte record therefore needs a 33-character field.
  static_assert(D == 2 * sizeof(R) + 1, "hex text of the record and its NUL");
  // The record's bytes are read in place; rec itself is not changed.
  xdiBin2HexStr(reinterpret_cast<xuc8*>(const_cast<R*>(&rec)), sizeof(R), dst);
}

// The whole row, key fields included: a receiver that applies an update's
// data must find the updated binding's own key in it.
void fillShadow(const TBL_PREG_BINDING* b) {
  TBL_PREG_BINDING_SHADOW_TYPE& s = TBL_PREG_BINDING_SHADOW;
  s.VCID = b->VCID;
  s.mRowId = b->mRowId;
  s.mBindId = b->mBindId;
  s.mInstId = b->mInstId;
  putText(s.mAor, b->mAor);
  putText(s.mPrid, b->mPrid);
  putText(s.mSipCallId, b->mSipCallId);
  putText(s.mCanContact, b->mCanContact);
  putText(s.mContact, b->mContact);
  s.mContactInfoFlag = b->mContactInfoFlag;
  putText(s.mUaInfo, b->mUaInfo);
  putHex(s.mUEAddr, b->mUEAddr);
  putHex(s.mRmtAddr, b->mRmtAddr);
  s.mExpires = b->mExpires;
  putText(s.mServiceRte, b->mServiceRte);
  putText(s.mIK, b->mIK);
  putText(s.mCK, b->mCK);
  s.mBindState = b->mBindState;
  s.mPAssocURICnt = b->mPAssocURICnt;
  putText(s.mPAssocURI, b->mPAssocURI);
  putText(s.mPKTUEIP, b->mPKTUEIP);
  putHex(s.mFlags, b->mFlags);
  putHex(s.mBindTime, b->mBindTime);
}

// A failure is always logged at L_CRIT with both the numeric and the text code. A success is
// logged at L_MIN only when okLevel is L_MIN, and at L_DEB0 otherwise.
void logResult(const char* fn, const char* send, XdiRtn r, xui32 okLevel) {
  if (r != xdiRtn_SUCCESS) {
    SHD_LOG(L_CRIT, "%s> %s ERROR(%d:%s)", fn, send, static_cast<int>(r), STR_XdiRtn(r));
  } else if (okLevel == L_MIN) {
    SHD_LOG(L_MIN, "%s> %s SUCCESS(%d)", fn, send, 0);
  } else {
    SHD_LOG(L_DEB0, "%s> %s SUCCESS(%d)", fn, send, 0);
  }
}

}  // namespace

XdiRtn TBL_PREG_BINDING::mCreateShadow(xui32 vcid, xi32 rowMaxCnt) {
  XdiTblMeta t;
  tblMeta(&t, vcid, kRowSize);
  t.rowMaxCnt = rowMaxCnt;
  t.colCnt = TBL_PREG_BINDING_COL_CNT;
  XdiColMeta cols[TBL_PREG_BINDING_COL_CNT];
  // xdiCreateShadow receives this local copy of the column table, not the const table itself.
  memcpy(cols, TBL_PREG_BINDING_COL_META, sizeof(cols));
  const XdiRtn r = xdiCreateShadow(&t, cols);
  // Creating the table is logged at L_MIN on success, unlike the per-row calls.
  logResult("mCreateShadow", "xdiCreateShadow", r, L_MIN);
  return r;
}

XdiRtn TBL_PREG_BINDING::mInsertShadow(xui32 vcid) {
  XdiTblMeta t;
  tblMeta(&t, vcid, kRowSize);
  fillShadow(this);
  // The vcid argument only names the table; the row is keyed by the object's own VCID and mRowId.
  const XdiRtn r = xdiInsertShadow(&t, VCID, mRowId, &TBL_PREG_BINDING_SHADOW);
  logResult("mInsertShadow", "xdiInsertShadow", r, L_DEB0);
  return r;
}

XdiRtn TBL_PREG_BINDING::mUpdateShadow(xui32 vcid) {
  XdiTblMeta t;
  tblMeta(&t, vcid, kRowSize);
  fillShadow(this);
  // The row image is filled again, key included, so an update replaces the whole row.
  const XdiRtn r = xdiUpdateShadow(&t, VCID, mRowId, &TBL_PREG_BINDING_SHADOW);
  logResult("mUpdateShadow", "xdiUpdateShadow", r, L_DEB0);
  return r;
}

XdiRtn TBL_PREG_BINDING::mDeleteShadow(xui32 vcid) {
  XdiTblMeta t;
  // A delete sends only the key, so the row size given is that of the key type rather than the
  // full row.
  tblMeta(&t, vcid, static_cast<xi32>(sizeof(TBL_PREG_BINDING_SHADOW_KEY_TYPE)));
  const XdiRtn r = xdiDeleteShadow(&t, VCID, mRowId);
  logResult("mDeleteShadow", "xdiDeleteShadow", r, L_DEB0);
  return r;
}
