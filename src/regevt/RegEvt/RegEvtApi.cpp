// GetRegEvt: a reg-event NOTIFY body flattened into contact records.
#include "RegEvtApi.h"

#include <cstring>

#include "RegEvt.h"

namespace {

// Source name stamped on every log line of this file.
constexpr const char* kSrc = "RegEvtApi";
// Size of trcBuf, also passed to mTrace as its limit.
constexpr int kTrcBufSize = 10240;

// The document trace of the last call, for the DEB3 log line only.
xuc8 trcBuf[kTrcBufSize];

// Copies a text into a 128-byte record field; a longer text is cut to 127
// characters, so the field is never overrun.
void copyField(xc8 (&field)[128], const xuc8* text, const char* what) {
  // A NULL text counts as empty; a 200-character aor logs a MIN line, keeps its first 127
  // characters and gets the terminator at index 127.
  size_t n = text == nullptr ? 0 : strlen(reinterpret_cast<const char*>(text));
  if (n > sizeof(field) - 1) {
    ULOG(L_MIN, APP, kSrc, "GetRegEvt() :: %s(%zu characters) cut to %zu", what, n, sizeof(field) - 1);
    n = sizeof(field) - 1;
  }
  if (n > 0) memcpy(field, text, n);
  field[n] = '\0';
}

void fillRecord(RegEvtContact* rec, const xuc8* aor, PxmlTnsContact* contact) {
  copyField(rec->mAor, aor, "aor");
  copyField(rec->mUri, PXML_CALL(contact, PxmlTnsContact, mGetUri), "uri");
  // State and event are copied as decoded, so a text outside its enumeration arrives as -1.
  rec->mState = PXML_CALL(contact, PxmlTnsContact, mGetAttrState);
  rec->mEvent = PXML_CALL(contact, PxmlTnsContact, mGetAttrEvent);
}

// Fills one record per contact of `seq`, all with the registration's aor.
// true as soon as the running total reaches maxCount.
bool fillContacts(PxmlTnsRegistration* reg, PxmlTnsRegistration1* seq, RegEvtContact* list, xi32* total,
                  xi32 maxCount) {
  // The aor is read once per registration and shared by each of its records.
  const xuc8* aor = PXML_CALL(reg, PxmlTnsRegistration, mGetAttrAor);
  PxmlTnsContact** contacts = seq->mGetContact();
  int n = seq->mGetContactCnt();
  // The PXML_MAX_LIST bound keeps the read inside the slot array even if the count were larger.
  for (int i = 0; i < n && i < PXML_MAX_LIST; ++i) {
    // *total is below maxCount on entry, since the function returns as soon as it reaches it, so
    // list[*total] stays inside the caller's capacity.
    fillRecord(&list[*total], aor, contacts[i]);
    // With maxCount 2 and three contacts, the second record raises total to 2 and returns true;
    // the third contact is never read.
    if (++*total >= maxCount) return true;
  }
  return false;
}

}  // namespace

Boolean GetRegEvt(const xc8* xmlBody, xi32 xmlLen, RegEvtContact* contactList, xi32* contactCount, xi32 maxCount) {
  // A NULL body or a length of 0 or less fails without a log line.
  if (xmlBody == nullptr || xmlLen <= 0) return uFalse;
  if (contactList == nullptr || contactCount == nullptr) {
    ULOG(L_DEB2, APP, kSrc, "%s is NULL", contactList == nullptr ? "contactList" : "contactCount");
    return uFalse;
  }
  if (maxCount < 1) {
    ULOG(L_DEB2, APP, kSrc, "maxCount(%d) is invalid", maxCount);
    return uFalse;
  }

  PxmlRegEvt xmlRegEvt;
  if (xmlRegEvt.mGetInitRtn() != 0) return uFalse;  // the constructor said why
  if (xmlRegEvt.mDecode(reinterpret_cast<const xuc8*>(xmlBody), xmlLen) != 0) {
    // %.*s prints exactly xmlLen bytes, since the body need not be terminated.
    ULOG(L_DEB0, APP, kSrc, "GetRegEvt() >> FAIL at xmlRegEvt.mDecode(%.*s)", xmlLen, xmlBody);
    return uFalse;
  }
  // The trace is built only when DEB3 lines of APP are enabled, so mTrace is skipped otherwise.
  if ((g_logLev & L_DEB3) != 0 && (g_procMask & APP) != 0) {
    xi32 trcLen = 0;
    ULOG(L_DEB3, APP, kSrc, "RegEvt Trace : \n%s",
         reinterpret_cast<const char*>(xmlRegEvt.mTrace(trcBuf, kTrcBufSize, &trcLen)));
  }

  xi32 total = 0;
  switch (xmlRegEvt.mChoice) {
    case PXMLREGEVT_TNSREGINFO_CHOOSEN: {
      ULOG(L_DEB0, APP, kSrc, "GetRegEvt() >> PXMLREGEVT_TNSREGINFO_CHOOSEN");
      PxmlTnsReginfo* reginfo = xmlRegEvt.mGetTnsReginfo();
      if (reginfo == nullptr) {
        ULOG(L_DEB0, APP, kSrc, "GetRegEvt() :: reginfo is NULL");
        return uFalse;
      }
      // The decoder keeps the content sequence in slot 0 only; it is empty when reginfo had no
      // child elements, which fails the call.
      PxmlTnsReginfo1* seq = reginfo->mTnsReginfo1[0];
      if (seq == nullptr) {
        ULOG(L_DEB0, APP, kSrc, "GetRegEvt() :: reginfo->mTnsReginfo1[0] is NULL");
        return uFalse;
      }
      PxmlTnsRegistration** regs = seq->mGetRegistration();
      int nReg = seq->mGetRegistrationCnt();
      // Registrations are walked in document order; one whose slot or sequence is empty has no
      // contacts and is skipped.
      for (int i = 0; i < nReg && i < PXML_MAX_LIST; ++i) {
        PxmlTnsRegistration1* rseq = regs[i] != nullptr ? regs[i]->mTnsRegistration1[0] : nullptr;
        if (rseq == nullptr) {
          ULOG(L_DEB0, APP, kSrc, "GetRegEvt() :: mTnsRegistration1[0] is NULL(idx:%d)", i);
          continue;
        }
        if (fillContacts(regs[i], rseq, contactList, &total, maxCount)) {
          // The list is full: the remaining contacts and registrations are ignored and the count
          // is maxCount.
          ULOG(L_MAJ, APP, kSrc, "maxCount = %d", maxCount);
          *contactCount = maxCount;
          return uTrue;
        }
      }
      // Fewer contacts than maxCount: total, possibly 0, becomes the count below.
      break;
    }
    case PXMLREGEVT_TNSREGISTRATION_CHOOSEN: {
      ULOG(L_DEB0, APP, kSrc, "GetRegEvt() >> PXMLREGEVT_TNSREGISTRATION_CHOOSEN");
      PxmlTnsRegistration* regist = xmlRegEvt.mGetTnsRegistration();
      if (regist == nullptr) {
        ULOG(L_DEB0, APP, kSrc, "GetRegEvt() :: regist is NULL");
        return uFalse;
      }
      PxmlTnsRegistration1* rseq = regist->mTnsRegistration1[0];
      if (rseq == nullptr) {
        ULOG(L_DEB0, APP, kSrc, "GetRegEvt() :: regist->mTnsRegistration1[0] is NULL");
        return uFalse;
      }
      if (fillContacts(regist, rseq, contactList, &total, maxCount)) {
        ULOG(L_MAJ, APP, kSrc, "maxCount = %d", maxCount);
        *contactCount = maxCount;
        return uTrue;
      }
      break;
    }
    case PXMLREGEVT_TNSCONTACT_CHOOSEN: {
      ULOG(L_DEB0, APP, kSrc, "GetRegEvt() >> PXMLREGEVT_TNSCONTACT_CHOOSEN");
      PxmlTnsContact* contact = xmlRegEvt.mGetTnsContact();
      if (contact == nullptr) {
        ULOG(L_DEB0, APP, kSrc, "GetRegEvt() :: contact is NULL");
        return uFalse;
      }
      // A bare contact has no registration, so its aor is empty; slot 0 exists because maxCount is
      // at least 1.
      fillRecord(&contactList[0], pxscNullString, contact);
      total = 1;
      break;
    }
    default:
      // Any choice other than the three roots fails the call.
      ULOG(L_DEB0, APP, kSrc, "GetRegEvt() >> xmlRegEvt.mChoice[%d] is invalid.", xmlRegEvt.mChoice);
      return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "GetRegEvt() >> contactCount = %d", total);
  *contactCount = total;
  return uTrue;
}
