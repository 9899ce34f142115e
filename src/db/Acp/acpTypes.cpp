// Texts of result codes.
#include <cstring>

#include "acpPrintf.h"
#include "acpTypes.h"

const acp_char_t* acpRcText(acp_rc_t aRC) {
  // The layer's own codes lie above the errno range, so they are named here before the system is
  // asked.
  switch (aRC) {
    case ACP_RC_SUCCESS:
      return "ACP_RC_SUCCESS";
    case ACP_RC_EOF:
      return "ACP_RC_EOF";
    case ACP_RC_EDLERR:
      return "ACP_RC_EDLERR";
    case ACP_RC_ETRUNC:
      return "ACP_RC_ETRUNC";
    default:
      break;
  }
  // strerrordesc_np returns null for numbers it does not know; zero and negative codes go straight
  // to the fallback.
  const acp_char_t* sText = aRC > 0 ? strerrordesc_np(aRC) : nullptr;
  if (sText != nullptr) {
    return sText;
  }
  // The buffer is thread-local, so concurrent calls from different threads do not overwrite each
  // other's text.
  static thread_local acp_char_t sUnknown[40];
  (void)acpSnprintf(sUnknown, sizeof(sUnknown), "unknown acp_rc_t %d", aRC);
  return sUnknown;
}
