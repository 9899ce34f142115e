// Template analysis and expansion of the error manager.
#include "aciErrorTemplate.h"

#include <cstring>

#include "aciVa.h"
#include "acpChar.h"
#include "acpCStr.h"

const aci_err_type_info_t gAciTypeInfo[] = {
    {ACI_ERR_SCHAR, "%c", "%c", 2},     {ACI_ERR_STRING, "%s", "%s", 2},
    {ACI_ERR_SINT, "%d", "%d", 2},      {ACI_ERR_UINT, "%u", "%u", 2},
    {ACI_ERR_SLONG, "%ld", "%lld", 3},  {ACI_ERR_ULONG, "%lu", "%llu", 3},
    {ACI_ERR_VSLONG, "%vd", "%lld", 3}, {ACI_ERR_VULONG, "%vu", "%llu", 3},
    {ACI_ERR_HEX32, "%x", "%x", 2},     {ACI_ERR_HEX64, "%lx", "%llx", 3},
    {ACI_ERR_HEX_V, "%vx", "%llx", 3},  {ACI_ERR_NONE, "", "", 0}};

namespace {

// The argument number takes at most this many characters before its "%".
constexpr acp_sint32_t NUMBER_TEXT_MAX = 8;
// Room that any non-string value needs in the message.
constexpr acp_size_t VALUE_ROOM = 128;

inline bool sIsPlaceholderStart(const acp_char_t* p) { return p[0] == '<' && acpCharIsDigit(p[1]); }

// Reads the placeholder at p (which starts with "<" and a digit): its number
// and type row, and the position after its ">". False when it is malformed.
bool sReadPlaceholder(const acp_char_t* p, acp_sint32_t* aNumber, const aci_err_type_info_t** aType,
                      const acp_char_t** aNext) {
  const acp_char_t* sDigits = p + 1;
  acp_sint32_t sLength = 0;
  while (sLength < NUMBER_TEXT_MAX && sDigits[sLength] != '%' && sDigits[sLength] != '\0') {
    sLength++;
  }
  if (sDigits[sLength] != '%') {
    return false;
  }
  acp_sint32_t sSign = 1;
  acp_uint32_t sValue = 0;
  acp_char_t* sEnd = nullptr;
  if (acpCStrToInt32(sDigits, static_cast<acp_size_t>(sLength), &sSign, &sValue, 10, &sEnd) != ACP_RC_SUCCESS ||
      sSign < 0 || sEnd != sDigits + sLength || sValue > static_cast<acp_uint32_t>(ACI_MAX_ARGUMENT_NUMBER)) {
    return false;
  }
  const acp_char_t* sSpec = sDigits + sLength;
  const aci_err_type_info_t* sRow = gAciTypeInfo;
  for (; sRow->type != ACI_ERR_NONE; sRow++) {
    if (strncmp(sSpec, sRow->tmpSpecStr, sRow->len) == 0) break;
  }
  if (sRow->type == ACI_ERR_NONE || sSpec[sRow->len] != '>') {
    return false;
  }
  *aNumber = static_cast<acp_sint32_t>(sValue);
  *aType = sRow;
  *aNext = sSpec + sRow->len + 1;
  return true;
}

// Walks a template: every literal character goes to aLiteral, every
// placeholder (its number and type row) to aPlaceholder, which may stop the
// walk by returning false. False when a placeholder is malformed or the walk
// was stopped.
template <typename L, typename P>
bool sWalkTemplate(const acp_char_t* aTemplate, L aLiteral, P aPlaceholder) {
  for (const acp_char_t* p = aTemplate; *p != '\0';) {
    if (!sIsPlaceholderStart(p)) {
      aLiteral(*p);
      p++;
      continue;
    }
    acp_sint32_t sNumber = 0;
    const aci_err_type_info_t* sType = nullptr;
    if (!sReadPlaceholder(p, &sNumber, &sType, &p) || !aPlaceholder(sNumber, sType)) {
      return false;
    }
  }
  return true;
}

}  // namespace

ACI_RC aciGetArgumentInfo(const acp_char_t* aTemplate, aci_arg_info_t* aArgInfo, va_list* aArgs) {
  memset(aArgInfo, 0, sizeof(aci_arg_info_t) * ACI_ARGUMENT_SLOTS);
  acp_sint32_t sHighest = -1;
  const bool sWellFormed = sWalkTemplate(
      aTemplate, [](acp_char_t) {},
      [&](acp_sint32_t aNumber, const aci_err_type_info_t* aType) {
        aArgInfo[aNumber].type_info = aType;
        if (aNumber > sHighest) sHighest = aNumber;
        return true;
      });
  if (!sWellFormed) {
    return ACI_FAILURE;
  }
  // Arguments are fetched in number order: a number left out would make
  // every later fetch read the wrong argument.
  for (acp_sint32_t i = 0; i <= sHighest; i++) {
    if (aArgInfo[i].type_info == nullptr) {
      return ACI_FAILURE;
    }
  }
  for (acp_sint32_t i = 0; i <= sHighest; i++) {
    switch (aArgInfo[i].type_info->type) {
      case ACI_ERR_SCHAR:
        aArgInfo[i].data.mChar = static_cast<acp_sint8_t>(va_arg(*aArgs, int));
        break;
      case ACI_ERR_SINT:
      case ACI_ERR_UINT:
      case ACI_ERR_HEX32:
        aArgInfo[i].data.mUInt32 = va_arg(*aArgs, acp_uint32_t);
        break;
      case ACI_ERR_STRING:
        aArgInfo[i].data.mPointer = va_arg(*aArgs, const void*);
        break;
      default:
        aArgInfo[i].data.mUInt64 = va_arg(*aArgs, unsigned long long);
        break;
    }
  }
  return ACI_SUCCESS;
}

ACI_RC aciConcatErrorArg(acp_char_t* aOutput, const acp_char_t* aTemplate, const aci_arg_info_t* aArgInfo) {
  const acp_size_t sLimit = ACI_MAX_FORMAT_LEN - 1;
  acp_size_t sLength = strlen(aOutput);
  auto sLiteral = [&](acp_char_t aChar) {
    if (sLength < sLimit) {
      aOutput[sLength++] = aChar;
      aOutput[sLength] = '\0';
    }
  };
  // Appends one argument when it fits; a formatter failure stops the walk.
  auto sArgument = [&](acp_sint32_t aNumber, const aci_err_type_info_t*) {
    const aci_arg_info_t& sArg = aArgInfo[aNumber];
    const acp_char_t* sSpec = sArg.type_info->realSpecStr;
    acp_sint32_t sResult = 0;
    if (sArg.type_info->type == ACI_ERR_STRING) {
      const acp_char_t* sText = static_cast<const acp_char_t*>(sArg.data.mPointer);
      const acp_size_t sTextLength = sText == nullptr ? strlen("(null)") : strlen(sText);
      if (sTextLength + sLength > sLimit) return true;
      sResult = aciVaAppendFormat(aOutput, ACI_MAX_FORMAT_LEN, sSpec, sText);
    } else {
      if (sLength + VALUE_ROOM >= ACI_MAX_FORMAT_LEN) return true;
      switch (sArg.type_info->type) {
        case ACI_ERR_SCHAR:
          sResult = aciVaAppendFormat(aOutput, ACI_MAX_FORMAT_LEN, sSpec, sArg.data.mChar);
          break;
        case ACI_ERR_SINT:
        case ACI_ERR_UINT:
        case ACI_ERR_HEX32:
          sResult = aciVaAppendFormat(aOutput, ACI_MAX_FORMAT_LEN, sSpec, sArg.data.mUInt32);
          break;
        default:
          sResult = aciVaAppendFormat(aOutput, ACI_MAX_FORMAT_LEN, sSpec, sArg.data.mUInt64);
          break;
      }
    }
    if (sResult < 0) return false;
    sLength = static_cast<acp_size_t>(sResult);
    return true;
  };
  return sWalkTemplate(aTemplate, sLiteral, sArgument) ? ACI_SUCCESS : ACI_FAILURE;
}

acp_uint32_t aciCountPlaceholders(const acp_char_t* aTemplate) {
  acp_uint32_t sCount = 0;
  for (const acp_char_t* p = aTemplate; *p != '\0'; p++) {
    if (!sIsPlaceholderStart(p)) continue;
    sCount++;
    while (*p != '\0' && *p != '>') p++;
    if (*p == '\0') break;
  }
  return sCount;
}
