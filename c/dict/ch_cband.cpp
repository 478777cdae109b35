/*
** ch_cband.cpp: the characters band's notation.
**
** The notation S[F] is examined in three steps: brackets, then slashes,
** then the forms. Each part (S, and F) is read into a list of forms, each
** form a list of indexes into the notation; a "-" of F is resolved to the
** index of S's character at the same place, which gives both the expanded
** forms and the simple/full swap from one reading. Callers: the word entry
** display (ch_ci), the gatherer of word index information (ch_lb).
*/
#include "dict/ch_cband.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

const CharBandStatusRec cbNoErr = {"OK", 0};
const CharBandStatusRec cbBadBracket = {"{A} Invalid bracket notation", 0};
const CharBandStatusRec cbBadSlash = {"{B} Invalid slash notation", 0};
const CharBandStatusRec cbTooLong = {"{C} Too long", 0};
const CharBandStatusRec cbTooShort = {"{D} Too short", 0};
const CharBandStatusRec cbTooManyVars = {"{E} Too many variants (slashes)", 0};
const CharBandStatusRec cbMemoryError = {"{F} Memory allocation error", 0};
const CharBandStatusRec cbFixBadZi = {"{G} Missing zidian entry for character", 0};
const CharBandStatusRec cbFixBadPy = {"{H} Characters don't match pinyin", 0};
const CharBandStatusRec cbBadJianFan = {"{I} Simple/full form characters do not match", 0};
const CharBandStatusRec cbFixBadJF = {"{J} Simple/full form characters need fixing to match", 0};
const CharBandStatusRec cbFixAmbig = {"{K} Simple/full form characters need clarification", 0};
const CharBandStatusRec cbMissingChar = {"{L} Missing char band", 0};
const CharBandStatusRec cbFixBothJF = {"{M} Head character can be both simple and full form", 0};
const CharBandStatusRec cbFixChanged = {"{N} Changes were made", 0};
const CharBandStatusRec cbFixFantiAmbig = {"{O} Full form character is ambiguous", 0};
const CharBandStatusRec cbFixNotBoth = {"{P} Ambiguous", 0};

const char *
CharBandMessage(CharBandStatus status)
{
  return status ? status->msg : "";
}

namespace {

typedef std::vector<int> Idx;

/* One part of the notation as read. */
struct Part {
  int start = 0, end = 0; /* indexes, end exclusive */
  int type = 0;           /* 0 no slashes, 1 single, 2 double */
  std::vector<Idx> syl;   /* single or none: each syllable's variants (indexes) */
  std::vector<Idx> forms; /* double or none: each form's characters (indexes) */
  int sylCount = 0;
  DSCount ds = {};
};

struct Reading {
  const ZiNum *in = nullptr;
  int len = 0, bra = 0, ket = 0;
  Part s, f;
  std::map<int, int> hyphen; /* index of a "-" in F -> index of S's character */
};

size_t
zinLen(const ZiNum *z)
{
  size_t n = 0;
  while (z[n]) n++;
  return n;
}

CharBandStatus
readBrackets(Reading &r)
{
  int bra = -1, ket = -1;
  for (int i = 0; i < r.len; i++) {
    if (r.in[i] == '[') {
      if (bra >= 0) return CB_BAD_BRACKET;
      bra = i;
    } else if (r.in[i] == ']') {
      if (ket >= 0) return CB_BAD_BRACKET;
      ket = i;
    }
  }
  if (bra < 0 && ket < 0) {
    r.s.start = 0, r.s.end = r.len;
    r.f.start = r.f.end = 0;
    return CB_NO_ERR;
  }
  if (bra == 0 || bra < 0 || ket < 0 || ket < bra || ket == bra + 1 || ket != r.len - 1 || ket > CB_MAX_KET_INDEX)
    return CB_BAD_BRACKET;
  r.bra = bra, r.ket = ket;
  r.s.start = 0, r.s.end = bra;
  r.f.start = bra + 1, r.f.end = ket;
  return CB_NO_ERR;
}

/* Reads the slashes of one part into syllables (single) or pieces (double). */
CharBandStatus
readSlashes(const ZiNum *in, Part &p)
{
  MVBool single = 0, dbl = 0;
  if (p.end <= p.start) return CB_NO_ERR;
  if (in[p.start] == '/' || in[p.end - 1] == '/') return CB_BAD_SLASH;
  std::vector<Idx> pieces(1);
  for (int i = p.start; i < p.end; i++) {
    if (in[i] != '/') {
      pieces.back().push_back(i);
      if (i > p.start && in[i - 1] == '/' && !(i - 2 >= p.start && in[i - 2] == '/')) {
        p.syl.back().push_back(i);
      } else {
        p.syl.push_back(Idx(1, i));
      }
      continue;
    }
    if (i + 1 < p.end && in[i + 1] == '/') {
      if (i + 2 < p.end && in[i + 2] == '/') return CB_BAD_SLASH;
      dbl = 1;
      pieces.push_back(Idx());
      i++;
    } else {
      single = 1;
    }
  }
  if (single && dbl) return CB_BAD_SLASH;
  p.type = dbl ? 2 : single ? 1 : 0;
  if (p.type == 2) {
    p.syl.clear();
    DSCount &d = p.ds;
    d.doubleSlashCount = (int)pieces.size() - 1;
    d.alphaSylCount = (int)pieces.front().size();
    d.omegaSylCount = (int)pieces.back().size();
    d.startOfs = p.start, d.endOfs = p.end;
    Idx prefix, suffix;
    if (d.alphaSylCount > d.omegaSylCount) {
      d.middleSylCount = d.omegaSylCount;
      d.prefixSylCount = d.alphaSylCount - d.omegaSylCount;
      prefix.assign(pieces.front().begin(), pieces.front().begin() + d.prefixSylCount);
      pieces.front().erase(pieces.front().begin(), pieces.front().begin() + d.prefixSylCount);
    } else {
      d.middleSylCount = d.alphaSylCount;
      d.suffixSylCount = d.omegaSylCount - d.alphaSylCount;
      suffix.assign(pieces.back().begin() + d.middleSylCount, pieces.back().end());
      pieces.back().resize((size_t)d.middleSylCount);
    }
    for (size_t j = 1; j + 1 < pieces.size(); j++)
      if ((int)pieces[j].size() != d.middleSylCount) return CB_BAD_SLASH;
    for (const Idx &piece : pieces) {
      Idx form = prefix;
      form.insert(form.end(), piece.begin(), piece.end());
      form.insert(form.end(), suffix.begin(), suffix.end());
      p.forms.push_back(form);
    }
    d.sylCount = p.sylCount = d.prefixSylCount + d.middleSylCount + d.suffixSylCount;
  } else {
    p.sylCount = (int)p.syl.size();
    if (p.type == 0) {
      Idx form;
      for (const Idx &s : p.syl) form.push_back(s[0]);
      p.forms.push_back(form);
    }
  }
  return CB_NO_ERR;
}

/* Resolves F's hyphens to S's characters at the same place. */
void
resolveHyphens(Reading &r)
{
  const ZiNum *in = r.in;
  if (r.f.end <= r.f.start) return;
  if (r.f.type == 2 || r.s.type == 2) {
    /* by form and position: F's form j reads S's form j, or its last one */
    if (r.s.forms.empty()) return;
    for (size_t j = 0; j < r.f.forms.size(); j++) {
      const Idx &sf = r.s.forms[j < r.s.forms.size() ? j : r.s.forms.size() - 1];
      const Idx &ff = r.f.forms[j];
      for (size_t k = 0; k < ff.size() && k < sf.size(); k++)
        if (in[ff[k]] == '-') r.hyphen[ff[k]] = sf[k];
    }
    return;
  }
  for (size_t k = 0; k < r.f.syl.size() && k < r.s.syl.size(); k++)
    for (size_t v = 0; v < r.f.syl[k].size(); v++) {
      const Idx &sv = r.s.syl[k];
      if (in[r.f.syl[k][v]] == '-') r.hyphen[r.f.syl[k][v]] = sv[v < sv.size() ? v : sv.size() - 1];
    }
}

CharBandStatus
readNotation(const ZiNum *in, Reading &r, int maxZiPerCi)
{
  r.in = in;
  r.len = (int)zinLen(in);
  if (r.len == 0) return CB_TOO_SHORT;
  CharBandStatus st = readBrackets(r);
  if (st != CB_NO_ERR) return st;
  if ((st = readSlashes(in, r.s)) != CB_NO_ERR || (st = readSlashes(in, r.f)) != CB_NO_ERR) return st;
  MVBool hasF = r.f.end > r.f.start;
  if (hasF && r.s.type && r.f.type && r.s.type != r.f.type) return CB_BAD_SLASH;
  int type = r.s.type ? r.s.type : r.f.type;
  if (type == 0) {
    if (r.s.sylCount > maxZiPerCi) return CB_TOO_LONG;
    if (hasF && r.f.sylCount != r.s.sylCount) return CB_BAD_BRACKET;
  } else {
    if (r.s.sylCount > maxZiPerCi) return CB_TOO_LONG;
    if (hasF && r.f.sylCount != r.s.sylCount) return CB_BAD_JIAN_FAN;
    if (type == 1)
      for (const Part *p : {&r.s, &r.f})
        for (const Idx &s : p->syl)
          if ((int)s.size() > CB_MAX_SLASHES + 1) return CB_TOO_MANY_VARS;
  }
  resolveHyphens(r);
  return CB_NO_ERR;
}

ZiNum
valueAt(const Reading &r, int idx)
{
  auto it = r.hyphen.find(idx);
  return it != r.hyphen.end() ? r.in[it->second] : r.in[idx];
}

/* Every form of a part, as code points. */
void
formsOf(const Reading &r, const Part &p, std::vector<std::vector<ZiNum>> &out)
{
  if (p.type != 1) {
    for (const Idx &f : p.forms) {
      std::vector<ZiNum> z;
      for (int i : f) z.push_back(valueAt(r, i));
      out.push_back(z);
    }
    return;
  }
  std::vector<size_t> combo(p.syl.size(), 0);
  for (;;) {
    std::vector<ZiNum> z;
    for (size_t k = 0; k < p.syl.size(); k++) z.push_back(valueAt(r, p.syl[k][combo[k]]));
    out.push_back(z);
    size_t k = p.syl.size();
    while (k > 0 && ++combo[k - 1] == p.syl[k - 1].size()) combo[--k] = 0;
    if (k == 0) break;
  }
}

double
formCount(const Part &p)
{
  if (p.end <= p.start) return 0;
  if (p.type != 1) return (double)p.forms.size();
  double n = 1;
  for (const Idx &s : p.syl) n *= (double)s.size();
  return n;
}

} // namespace

CharBandStatus
ExpandCharBand(const ZiNum *in, ZiNum *out, int maxZiPerCi, int maxCiVars, int *sylCountP, int *ciVarCountP)
{
  if (sylCountP) *sylCountP = 0;
  if (ciVarCountP) *ciVarCountP = 0;
  if (in == nullptr) return CB_TOO_SHORT;
  Reading r;
  CharBandStatus st = readNotation(in, r, maxZiPerCi);
  if (st != CB_NO_ERR) return st;
  int type = r.s.type ? r.s.type : r.f.type;
  if (type != 0 && formCount(r.s) + formCount(r.f) > maxCiVars) return CB_TOO_MANY_VARS;
  std::vector<std::vector<ZiNum>> forms, kept;
  formsOf(r, r.s, forms);
  if (r.f.end > r.f.start) formsOf(r, r.f, forms);
  for (auto &f : forms) {
    MVBool dup = 0;
    if (type != 0)
      for (auto &k : kept) dup = dup || k == f;
    if (!dup) kept.push_back(f);
  }
  if ((int)kept.size() > maxCiVars) return CB_TOO_MANY_VARS;
  for (size_t i = 0; out && i < kept.size(); i++) {
    ZiNum *o = out + i * (size_t)(maxZiPerCi + 1);
    memcpy(o, kept[i].data(), kept[i].size() * sizeof(ZiNum));
    o[kept[i].size()] = 0;
  }
  if (sylCountP) *sylCountP = r.s.sylCount;
  if (ciVarCountP) *ciVarCountP = (int)kept.size();
  return CB_NO_ERR;
}

size_t
SwapCharBandJiantiFanti(ZiNum *s, size_t sLen)
{
  if (s == nullptr || sLen < 2) return sLen;
  std::vector<ZiNum> copy(s, s + sLen);
  copy.push_back(0);
  Reading r;
  if (readNotation(copy.data(), r, 1 << 20) != CB_NO_ERR || r.bra == 0) return sLen;
  std::vector<ZiNum> full, simple;
  std::vector<char> hyphenS(sLen, 0);
  for (auto &h : r.hyphen) hyphenS[h.second] = 1;
  for (int i = r.f.start; i < r.f.end; i++) full.push_back(valueAt(r, i));
  MVBool onlyMarks = 1;
  for (int i = r.s.start; i < r.s.end; i++) {
    ZiNum z = hyphenS[i] ? '-' : copy[i];
    simple.push_back(z);
    if (z != '-' && z != '/' && z != ',') onlyMarks = 0;
  }
  std::vector<ZiNum> res = full;
  if (!onlyMarks) {
    res.push_back('[');
    res.insert(res.end(), simple.begin(), simple.end());
    res.push_back(']');
  }
  memcpy(s, res.data(), res.size() * sizeof(ZiNum));
  if (res.size() < sLen) s[res.size()] = 0;
  return res.size();
}

/* The first form of S or of F (F resolved from S; without brackets, S). */
static MVBool
firstForm(const ZiNum *from, MVBool simple, std::vector<ZiNum> &form)
{
  Reading r;
  if (readNotation(from, r, 1 << 20) != CB_NO_ERR) return 0;
  const Part &p = simple || r.f.end <= r.f.start ? r.s : r.f;
  if (p.type == 1) {
    for (const Idx &syl : p.syl) form.push_back(valueAt(r, syl[0]));
  } else if (!p.forms.empty()) {
    for (int i : p.forms[0]) form.push_back(valueAt(r, i));
  }
  return 1;
}

CharBandStatus
GetCharBandNoBracketsNoVariants(ZiNum *to, size_t toSize, const ZiNum *from, size_t fromLen, MVBool preferSimple)
{
  if (to == nullptr || toSize == 0) return CB_TOO_LONG;
  to[0] = 0;
  std::vector<ZiNum> notation(from, from + fromLen), form;
  notation.push_back(0);
  if (!firstForm(notation.data(), preferSimple, form)) {
    /* not valid notation: the text before any bracket, slashes left out */
    for (size_t i = 0; i < fromLen && from[i] != '['; i++)
      if (from[i] != '/') form.push_back(from[i]);
  }
  if (form.size() + 1 > toSize) return CB_TOO_LONG;
  memcpy(to, form.data(), form.size() * sizeof(ZiNum));
  to[form.size()] = 0;
  return CB_NO_ERR;
}

size_t
GetCharBandJiantiFantiNoVariants(ZiNum *to, size_t nZi, const ZiNum *from, MVBool simplify)
{
  std::vector<ZiNum> form;
  if (to == nullptr) return 0;
  if (from == nullptr || !firstForm(from, simplify, form)) form.clear();
  size_t n = form.size() < nZi ? form.size() : nZi;
  memcpy(to, form.data(), n * sizeof(ZiNum));
  to[n] = 0;
  return n;
}

/* ---- The kept record ---------------------------------------------------- */

static CharBandStatus
examineKept(CharBandInfo *cb)
{
  Reading r;
  CharBandStatus st = readNotation(cb->in, r, cb->maxZiPerCi);
  if (st != CB_NO_ERR) return st;
  cb->sylCount = r.s.sylCount;
  cb->bra = r.bra, cb->ket = r.ket;
  cb->slashType = r.s.type ? r.s.type : r.f.type;
  cb->jiantiVarCount = (int)formCount(r.s);
  cb->fantiVarCount = (int)formCount(r.f);
  cb->jds = r.s.ds, cb->fds = r.f.ds;
  memset(cb->jSlashes, 0, sizeof cb->jSlashes);
  memset(cb->fSlashes, 0, sizeof cb->fSlashes);
  for (size_t k = 0; k < r.s.syl.size() && k < CB_MAX_SYLLABLES; k++) cb->jSlashes[k] = (uc)(r.s.syl[k].size() - 1);
  for (size_t k = 0; k < r.f.syl.size() && k < CB_MAX_SYLLABLES; k++) cb->fSlashes[k] = (uc)(r.f.syl[k].size() - 1);
  return CB_NO_ERR;
}

CharBandStatus
CreateCharBandInfo(const ZiNum *in, CharBandInfo **charBandP, int maxZiPerCi, int maxCiVars)
{
  *charBandP = nullptr;
  size_t n = in ? zinLen(in) : 0;
  CharBandInfo *cb = (CharBandInfo *)calloc(1, sizeof *cb);
  ZiNum *copy = (ZiNum *)calloc(2 * n + 4, sizeof(ZiNum));
  if (cb == nullptr || copy == nullptr) {
    free(cb);
    free(copy);
    return CB_MEMORY_ERROR;
  }
  if (n) memcpy(copy, in, n * sizeof(ZiNum));
  cb->in = copy;
  cb->inSize = 2 * n + 4;
  cb->maxZiPerCi = maxZiPerCi;
  cb->maxCiVars = maxCiVars;
  CharBandStatus st = examineKept(cb);
  if (st != CB_NO_ERR) {
    DestroyCharBandInfo(cb);
    return st;
  }
  *charBandP = cb;
  return CB_NO_ERR;
}

void
DestroyCharBandInfo(CharBandInfo *cb)
{
  if (cb == nullptr) return;
  free(cb->in);
  free(cb);
}

MVBool CharBandHasBrackets(const CharBandInfo *cb) { return cb->bra != 0; }
int CharBandSyllableCount(const CharBandInfo *cb) { return cb->sylCount; }

int
CharBandNumberOfVariantsInSyllable(const CharBandInfo *cb, int jorf, int syl)
{
  if (cb->slashType != 1 || syl < 0 || syl >= CB_MAX_SYLLABLES) return 1;
  return (jorf ? cb->fSlashes[syl] : cb->jSlashes[syl]) + 1;
}

unsigned
CharBandJiantiOrFantiOffset(const CharBandInfo *cb, int jorf, int syl, int var)
{
  Reading r;
  if (readNotation(cb->in, r, cb->maxZiPerCi) != CB_NO_ERR) return 0xFFFF;
  const Part &p = jorf ? r.f : r.s;
  if (p.type == 2 || syl < 0 || var < 0 || (size_t)syl >= p.syl.size() || (size_t)var >= p.syl[syl].size())
    return 0xFFFF;
  return (unsigned)p.syl[syl][var];
}

CharBandStatus
CharBandAddBrackets(CharBandInfo *cb, size_t zinBufSize)
{
  size_t n = zinLen(cb->in);
  if (2 * n + 2 >= zinBufSize || 2 * n + 3 > cb->inSize) return CB_TOO_LONG;
  cb->in[n] = '[';
  for (size_t i = 0; i < n; i++) cb->in[n + 1 + i] = cb->in[i] == ',' || cb->in[i] == '/' ? cb->in[i] : '-';
  cb->in[2 * n + 1] = ']';
  cb->in[2 * n + 2] = 0;
  return examineKept(cb);
}

CharBandStatus
SubstituteHyphensIfNeeded(CharBandInfo *cb)
{
  Reading r;
  if (cb->bra == 0 || readNotation(cb->in, r, cb->maxZiPerCi) != CB_NO_ERR || cb->slashType == 2) return CB_NO_ERR;
  ZiNum *in = cb->in;
  MVBool changed = 0;
  auto hyphenate = [&](int fi, int si) {
    ZiNum z = in[fi];
    if (z != '-' && z != '(' && z != ')' && z != ',' && z == in[si]) in[fi] = '-', changed = 1;
  };
  for (size_t k = 0; k < r.s.syl.size() && k < r.f.syl.size(); k++) {
    const Idx &sv = r.s.syl[k], &fv = r.f.syl[k];
    if (sv.size() == 1) {
      for (int fi : fv)
        if (in[fi] == in[sv[0]]) {
          hyphenate(fi, sv[0]);
          break;
        }
    } else if (fv.size() == 1) {
      for (int si : sv) hyphenate(fv[0], si);
    } else if (fv.size() == sv.size()) {
      for (size_t v = 0; v < sv.size(); v++) hyphenate(fv[v], sv[v]);
    }
  }
  if (changed) examineKept(cb);
  return changed ? CB_FIX_CHANGED : CB_NO_ERR;
}
