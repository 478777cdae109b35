/*
** ch_clip_os.cpp: the clipboard's exchange with the desktop.
**
** Our text goes out as UTF8_STRING and as narrow text in the clipboard
** format, labelled "text/plain;charset=NAME". Coming in, it is read by its
** length (never past it): RTF when that option is on, else UTF8_STRING, else
** the narrow text of the clipboard format. Narrow text is never taken for
** UTF-16. While our own text is on the desktop's clipboard nothing is read;
** whenever another program owns it, a paste reads it afresh. A selection is
** offered as the desktop's primary selection, as other programs do.
*/
#include "text/ch_clip.h"
#include "base/ch_cfg.h"
#include "base/ch_err.h"
#include "base/ch_zinum.h"
#include "text/ch_filfo.h"
#include "text/ch_text.h"
#include "plat.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
MirvakFileFormat clipFormat = FF_UTF8;
MVBool disableUnicode = 0;
MVBool refresh = 1;
const char unicodeTarget[] = "UTF8_STRING";
const char rtfTarget[] = "text/rtf";

/* Appends zin to out as the reader keeps it: bad ones and (by option)
** noncharacters as U+FFFD, line and paragraph separators as newlines,
** carriage returns dropped. */
void
KeepZin(std::string &out, ZiNum zin)
{
  if (zin == 0x0D) return;
  if (zin == 0x2028 || zin == 0x2029) zin = '\n';
  if (zin > 0x10FFFF || (zin >= 0xD800 && zin <= 0xDFFF)) zin = 0xFFFD;
  if (ZinIsNoncharacter(zin) && CfgOptionReplaceNoncharacters(MV_ASK)) zin = 0xFFFD;
  char mbc[8];
  out.append(mbc, (size_t)ZinToMBC(zin, mbc));
}

/* One strictly decoded UTF-8 character of s[0..n); 0xFFFFFFFE and one byte
** for a sequence that is not well-formed. */
ZiNum
DecodeUTF8(const unsigned char *s, size_t n, size_t *len)
{
  unsigned char c = s[0];
  int need = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
  *len = 1;
  if (need == 0) return c;
  if (need < 0 || (size_t)need >= n) return 0xFFFFFFFE;
  ZiNum z = c & (0x3F >> need);
  for (int k = 1; k <= need; k++) {
    if ((s[k] & 0xC0) != 0x80) return 0xFFFFFFFE;
    z = (z << 6) | (s[k] & 0x3F);
  }
  static const ZiNum least[] = {0, 0x80, 0x800, 0x10000};
  if (z < least[need] || z > 0x10FFFF || (z >= 0xD800 && z <= 0xDFFF)) return 0xFFFFFFFE;
  *len = (size_t)need + 1;
  return z;
}
} /* namespace */

const char *
ClipNarrowTarget(MirvakFileFormat ff)
{
  switch (ff) {
  case FF_BIG5: return "text/plain;charset=Big5";
  case FF_GB: return "text/plain;charset=GB18030";
  case FF_UTF8: return "text/plain;charset=UTF-8";
  case FF_ASCII: return "text/plain;charset=US-ASCII";
  case FF_LATIN1: return "text/plain;charset=ISO-8859-1";
  case FF_MACROMAN: return "text/plain;charset=macintosh";
  default: return nullptr; /* UTF-16 on the list means no narrow text */
  }
}

MVBool
ClipboardMayNeedRefreshing(MVBoolOp op)
{
  MVBool flag = GetSetOrToggle(&refresh, op);
  return flag || (op == MV_ASK && !plat_clipboard_owned());
}

void
ClipSelectionToOS(const char *utf8, size_t len)
{
  plat_primary_set(utf8, len);
}

void
ClipToOS(void)
{
  refresh = 0;
  Twxt *clip = ClipGetText();
  WjPos n = clip ? TwxtNBytes(clip) : 0;
  const char *narrowTarget = ClipNarrowTarget(clipFormat);
  if (n == 0 || (disableUnicode && narrowTarget == nullptr)) return;
  std::string utf8((size_t)n + 1, '\0');
  TwxtSeekStart(clip);
  utf8.resize((size_t)TwxtRead(clip, utf8.data(), n, n + 1));
  PlatClipItem items[2];
  int count = 0;
  if (!disableUnicode) items[count++] = {unicodeTarget, utf8.data(), utf8.size()};
  std::string narrow;
  if (narrowTarget) {
    for (const char *p = utf8.c_str(); *p;) {
      ZiNum zin = ZiNumberAdvance(&p);
      char mbc[16];
      int k = FFZinToMBC(zin, mbc, clipFormat);
      if (k > 0) narrow.append(mbc, (size_t)k);
    }
    items[count++] = {narrowTarget, narrow.data(), narrow.size()};
  }
  plat_clipboard_set(items, count);
}

void
ClipFromOS(void)
{
  refresh = 0;
  if (plat_clipboard_owned()) return; /* our own text is current */
  Twxt *clip = ClipGetText();
  if (clip == nullptr) return;
  const char *narrowTarget = ClipNarrowTarget(clipFormat);
  const char *target = nullptr;
  if (CfgOptionRtfClipboard(MV_ASK) && plat_clipboard_offers(rtfTarget)) target = rtfTarget;
  else if (!disableUnicode && plat_clipboard_offers(unicodeTarget)) target = unicodeTarget;
  else if (narrowTarget && plat_clipboard_offers(narrowTarget)) target = narrowTarget;
  if (target == nullptr) return;
  char *data = nullptr;
  size_t len = 0;
  if (plat_clipboard_get(target, &data, &len) != MV_OK) return;
  TwxtWipe(clip);
  MVStatus st = MV_OK;
  if (target == rtfTarget) {
    st = GetRtfClip(clip, data, len);
  } else {
    std::string out;
    const unsigned char *s = (const unsigned char *)data;
    if (target == unicodeTarget) {
      for (size_t i = 0, k; i < len && s[i]; i += k) {
        ZiNum zin = DecodeUTF8(s + i, len - i, &k);
        KeepZin(out, zin);
      }
    } else {
      /* the data ends in a NUL byte past its length, so the decoder stops */
      for (size_t i = 0; i < len && s[i];) {
        int k = 0;
        int32_t zin = FFGetRAMXlatToUnicode(data + i, &k, clipFormat);
        if (k <= 0 || zin < 0 || zin > 0x10FFFF) break; /* an illegal code ends the reading */
        KeepZin(out, (ZiNum)zin);
        i += (size_t)k;
      }
    }
    st = TwxtAppend(clip, out.data(), (WjPos)out.size());
  }
  free(data);
  if (st != MV_OK && st != MV_ERR_PARAM) {
    /* The store could not take the whole text (a full disk): no cut-short
    ** copy is pasted; the next paste reads the desktop's text again. */
    TwxtWipe(clip);
    refresh = 1;
    SorryDiskFull(3413);
  }
}

MirvakFileFormat GetMirvakClipboardFormat(void) { return clipFormat; }
MVBool GetMirvakClipboardDisableUnicode(void) { return disableUnicode; }
void SetMirvakClipboardDisableUnicode(MVBool disable) { disableUnicode = disable ? 1 : 0; }

void
SetMirvakClipboardFormatFromCfgName(const char *name)
{
  for (const MirvakFileFormat *f = FFListForClipboard(); name && *f; f++)
    if (strcmp(name, FFDescriptionString(*f, FF_CONTEXT_MINIMAL)) == 0) {
      SetMirvakClipboardFormat(*f);
      return;
    }
}

const char *
GetMirvakClipboardFormatNameForCfg(void)
{
  return FFDescriptionString(GetMirvakClipboardFormat(), FF_CONTEXT_MINIMAL);
}

static void readClipFormat(const char *value, int) { SetMirvakClipboardFormatFromCfgName(value); }
static void writeClipFormat(CfgStorage *cs, const char *key) { CfgPrint(cs, key, GetMirvakClipboardFormatNameForCfg()); }

/* Stored as a flag: on unless the value starts with "0". */
static void readDisableUni(const char *value, int) { SetMirvakClipboardDisableUnicode(value[0] != '0'); }
static void writeDisableUni(CfgStorage *cs, const char *key) { CfgPrint(cs, key, disableUnicode ? "1" : "0"); }

void
ClipRegisterOptions(void)
{
  static MVBool done;
  if (done) return;
  done = 1;
  CfgRegisterOwner("editClipFormat", readClipFormat, writeClipFormat);
  CfgRegisterOwner("editClipDisableUni", readDisableUni, writeDisableUni);
}

void
SetMirvakClipboardFormat(MirvakFileFormat ff)
{
  if (ff == 0 || ff == clipFormat) return;
  for (const MirvakFileFormat *f = FFListForClipboard(); *f; f++)
    if (*f == ff) {
      clipFormat = ff;
      refresh = 1;
    }
}

MirvakFileFormat
GetMirvakClipboardFormatAndDisableUnicode(MVBool *disabled)
{
  if (disabled) *disabled = disableUnicode;
  return clipFormat;
}

void
SetMirvakClipboardFormatAndDisableUnicode(MirvakFileFormat ff, MVBool disable)
{
  SetMirvakClipboardFormat(ff);
  SetMirvakClipboardDisableUnicode(disable);
}
