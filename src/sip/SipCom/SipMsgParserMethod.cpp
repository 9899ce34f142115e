// Method rule: the method of a request line, of CSeq and RAck values and of
// the "method=" URI parameter.
//
// Known names match only in upper case and as prefixes: "DOG" yields DO and
// leaves "G" for the enclosing rule, which then fails; "invite" is an
// extension method.
#include "SipMsgParserRule.h"

xui16 _xdSipMsgParser_FS_Method_1(ApGlb* g, FS_Method* v) {
  int k = apGenDecWord(g, g_sipWordsMethod);
  if (k < 0) return 1;
  v->choice = FS_Method_mBaseMethod_chosen;
  v->u.mBaseMethod = static_cast<FS_BaseMethod>(k);
  return 0;
}

xui16 sipMsgParserMethodOrToken(ApGlb* g, FS_Method* v) {
  return apGenDecWordOrText(g, g_sipWordsMethod, _tokSipMsgParser_Token_P_1.m, &v->choice,
                            &v->u.mBaseMethod, &v->u.mExtMethod);
}

xui16 _xeSipMsgParser_FS_Method(ApGlb* g, const FS_Method* v) {
  return apGenEncWordOrText(g, g_sipWordsMethod, "Method", v->choice, v->u.mBaseMethod,
                            v->choice == FS_Method_mExtMethod_chosen ? v->u.mExtMethod : nullptr);
}

xui16 _xtSipMsgParser_FS_Method(ApGlb* g, const FS_Method* v, xui16 indent) {
  return apGenTrcWordOrText(g, g_sipWordsMethod, "Method", indent, "mMethod", v->choice,
                            v->u.mBaseMethod, "mExtMethod",
                            v->choice == FS_Method_mExtMethod_chosen ? v->u.mExtMethod : nullptr);
}
