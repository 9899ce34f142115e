// Writing texts into application buffers: see ulnDataWrite.h.
#include "ulnDataWrite.h"

#include <cstring>

#include "ulnError.h"

// Without a buffer the function returns before touching aOutLength, so the caller gets no length
// either.
acp_sint32_t ulnDataWriteStringToUserBuffer(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint32_t aLength,
                                            acp_char_t* aBuffer, acp_sint32_t aBufferLength,
                                            acp_sint16_t* aOutLength) {
  if (aBuffer == nullptr) {
    return 0;
  }
  if (aText == nullptr) {
    aText = "";
    aLength = 0;
  }
  // A negative length measures the text up to its NUL; "ABC" with -1 gives 3.
  acp_sint32_t sLength = aLength < 0 ? static_cast<acp_sint32_t>(std::strlen(aText)) : aLength;
  if (aOutLength != nullptr) {
    *aOutLength = static_cast<acp_sint16_t>(sLength);
  }
  if (aBufferLength <= 0) {
    return ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
  }
  // The NUL needs a byte too: a 5-character text in a 5-byte buffer copies 4 characters and then
  // terminates.
  if (sLength >= aBufferLength) {
    std::memcpy(aBuffer, aText, static_cast<acp_size_t>(aBufferLength - 1));
    aBuffer[aBufferLength - 1] = '\0';
    return ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
  }
  std::memcpy(aBuffer, aText, static_cast<acp_size_t>(sLength));
  aBuffer[sLength] = '\0';
  return 0;
}
