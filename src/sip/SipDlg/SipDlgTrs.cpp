#include "SipDlgTrs.h"

#include <cstdint>

namespace {

// Keeps a table only when it was built whole.
template <class T>
T* sKeepValid(T* table) {
  if (table == nullptr) return nullptr;
  if (table->mIsValid != uTrue) {
    delete table;
    return nullptr;
  }
  return table;
}

}  // namespace

void sipDlgTCtxUIdGrowFn(void* table, int oldSize) {
  const SipDlgTCtxUId* uid = static_cast<const SipDlgTCtxUId*>(table);
  ULOG(L_CRIT, LIBPS, "SipDlgTrs", "[GROW] SipDlgTCtxUId (%u) -> (%u)", static_cast<unsigned>(oldSize),
       uid != nullptr ? uid->mMaxBucketNum : 0u);
}

void sipDlgTrsUIdGrowFn(void* table, int oldSize) {
  const SipDlgTrsUId* uid = static_cast<const SipDlgTrsUId*>(table);
  ULOG(L_CRIT, LIBPS, "SipDlgTrs", "[GROW] SipDlgTrsUId (%u) -> (%u)", static_cast<unsigned>(oldSize),
       uid != nullptr ? uid->mMaxBucketNum : 0u);
}

SipDlgTCtxUId* sipDlgNewTCtxUId(xui32 maxCallNum, xui32 maxSubsNum, void* dataMgr) {
  // The sum must not wrap to a small table: beyond 32 bits the table refuses
  // the size itself.
  const xui64 sum = static_cast<xui64>(maxCallNum) + maxSubsNum;
  const xui32 num = sum > UINT32_MAX ? UINT32_MAX : static_cast<xui32>(sum);
  return sKeepValid(new (std::nothrow) SipDlgTCtxUId(1, num, nullptr, -1, nullptr, dataMgr, sipDlgTCtxUIdGrowFn));
}

SipDlgTrsUId* sipDlgNewTrsUId(xui32 initTrsNum, void* dataMgr) {
  return sKeepValid(new (std::nothrow) SipDlgTrsUId(1, initTrsNum, nullptr, -1, nullptr, dataMgr, sipDlgTrsUIdGrowFn));
}
