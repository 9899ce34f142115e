// Reg-event documents applied to the bindings (TorqRegEvt.h).
#include "TorqRegEvt.h"

#include <cstring>

#include "BcmEvt.h"
#include "BcmPcscfCTX.h"
#include "RegEvtApi.h"
#include "TorqLog.h"
#include "TorqRegBindCtrl.h"

namespace {

const char kSrc[] = "TorqRegEvt.cpp";

constexpr xi32 kStateActive = 1;      // PxmlTnsContactAttrStateActive
constexpr xi32 kStateTerminated = 2;  // PxmlTnsContactAttrStateTerminated

}  // namespace

void torqProcRegEvt(const char* xmlBody, xi32 xmlLen) {
  TorqFnLog fl(kSrc, "torqProcRegEvt");
  RegEvtContact contacts[TORQ_REGEVT_MAX_CONTACT];
  // One spare entry: the active list always ends with an empty uri.
  RegEvtContact active[TORQ_REGEVT_MAX_CONTACT + 1];
  memset(contacts, 0, sizeof(contacts));
  memset(active, 0, sizeof(active));
  xi32 count = 0;

  if (GetRegEvt(xmlBody, xmlLen, contacts, &count, TORQ_REGEVT_MAX_CONTACT) != uTrue) {
    // The body is not NUL-terminated and may be long: show its start only.
    const int shown = xmlBody == nullptr || xmlLen <= 0 ? 0 : (xmlLen < 256 ? xmlLen : 256);
    TORQ_LOG(L_MIN, kSrc, "torqProcRegEvt() FAIL at GetRegEvt(%.*s)", shown, xmlBody != nullptr ? xmlBody : "");
    return;
  }
  TORQ_LOG(L_DEB1, kSrc, "torqProcRegEvt() SUCCESS GetRegEvt()");
  // The codec's count is clamped to 0..TORQ_REGEVT_MAX_CONTACT, so both loops stay inside the
  // arrays.
  if (count < 0) count = 0;
  if (count > TORQ_REGEVT_MAX_CONTACT) count = TORQ_REGEVT_MAX_CONTACT;

  xi32 nActive = 0;
  // The active list is built before any binding is removed, so a uri reported both terminated and
  // active keeps its binding whatever their order: [A terminated, A active] gives nActive 1, and A
  // is then found.
  for (xi32 i = 0; i < count; ++i) {
    if (contacts[i].mState != kStateActive) continue;
    memcpy(active[nActive].mUri, contacts[i].mUri, sizeof(active[nActive].mUri));
    ++nActive;
  }

  for (xi32 i = 0; i < count; ++i) {
    const RegEvtContact& c = contacts[i];
    TORQ_LOG(L_DEB1, kSrc, "ContactList[%d] ==> Uri=%s, State=%d, Event=%d", i, c.mUri, c.mState, c.mEvent);
    if (c.mState != kStateTerminated) continue;
    bool stillActive = false;
    // k runs to nActive, which includes the zeroed spare entry, so a terminated contact with an
    // empty uri matches it and is kept.
    for (xi32 k = 0; k <= nActive && !stillActive; ++k) stillActive = strcmp(active[k].mUri, c.mUri) == 0;
    if (stillActive) {
      TORQ_LOG(L_DEB1, kSrc, "Uri=%s is also active: the binding stays", c.mUri);
      continue;
    }
    BcmPBindCTX_* b = nullptr;
    // A terminated contact with no binding for its (aor, uri) is skipped.
    if (torqRegFindBind_ORVEX(c.mAor, c.mUri, &b) != uTrue || b == nullptr) continue;
    TORQ_LOG(L_INFO, kSrc, "bindId:0x%lx) terminated by reg event (aor:%s uri:%s)", b->mBindId, c.mAor, c.mUri);
    // The notification reads the binding's id and remote address, so it runs before
    // torqRegDelBind; its result is ignored and the binding is removed either way.
    if (b->mFlags.mNotiReg2Sld) (void)torqNotiDeReg2Sld(bcmUtilGetClustId(b->mBindId), &b->mRmtAddr);
    torqRegDelBind(b, uFalse);
  }
}
