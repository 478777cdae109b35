/*
** ch_printset.cpp: printing's settings (WPS, kept in the options) and the
** flag of a print job under way. The options text is outside input: its
** margins pass the same checks as margins typed in the page setup.
*/
#include "draw/ch_printset.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/ch_cfg.h"

static MirvakPrintSettings WPS = {{1.0f, 1.0f, 1.0f, 1.0f}, 1, 1, 0, 0};

MirvakPrintSettings *
GetMirvakPrintSettings(void)
{
  return &WPS;
}

static MVBool
BoolOp(MVBool *flag, MVBoolOp op)
{
  if (op == MV_SET_FALSE) *flag = 0;
  else if (op == MV_SET_TRUE) *flag = 1;
  else if (op == MV_TOGGLE) *flag = !*flag;
  return *flag;
}

MVBool FoliosArePrinted(MVBoolOp op) { return BoolOp(&WPS.printFolios, op); }
MVBool PageBreaksAreShown(MVBoolOp op) { return BoolOp(&WPS.showPageBreaks, op); }
MVBool ColorsArePrinted(MVBoolOp op) { return BoolOp(&WPS.printWithColor, op); }

static MVBool
MarginIsValid(float v)
{
  return std::isfinite(v) && v >= 0;
}

void
SetPrintMarginsFromConfig(const char *text)
{
  float m[4];
  char unit[3] = "";
  if (text == nullptr || sscanf(text, "%f %f %f %f %2s", &m[0], &m[1], &m[2], &m[3], unit) != 5) return;
  MVBool cm = unit[0] == 'c';
  for (float &v : m) {
    if (!MarginIsValid(v)) return;
    if (cm) v = (float)(v / 2.54);
  }
  memcpy(WPS.printMargin, m, sizeof m);
  WPS.centimeters = cm;
}

void
GetPrintMarginsForConfig(char *buf, size_t size)
{
  double f = WPS.centimeters ? 2.54 : 1.0;
  snprintf(buf, size, "%f %f %f %f %s", WPS.printMargin[0] * f, WPS.printMargin[1] * f, WPS.printMargin[2] * f,
           WPS.printMargin[3] * f, WPS.centimeters ? "cm" : "in");
}

void
GetPrintMarginFromString(const char *text, float *margin)
{
  float v;
  if (text == nullptr || sscanf(text, "%f", &v) != 1 || !MarginIsValid(v)) return;
  *margin = WPS.centimeters ? (float)(v / 2.54) : v;
}

static void
ReadMargins(const char *value, int)
{
  SetPrintMarginsFromConfig(value);
}

static void
WriteMargins(CfgStorage *cs, const char *key)
{
  char buf[200];
  GetPrintMarginsForConfig(buf, sizeof buf);
  CfgPrint(cs, key, buf);
}

void
PrintInitialize(void)
{
  static MVBool registered;
  if (registered) return;
  registered = 1;
  CfgRegisterFlag("printColor", ColorsArePrinted);
  CfgRegisterFlag("printPageBreak", PageBreaksAreShown);
  CfgRegisterFlag("printPageNum", FoliosArePrinted);
  CfgRegisterOwner("printMargins", ReadMargins, WriteMargins);
}

static MVBool mirdowsPrinting;

MVBool MirdowsPrinting(void) { return mirdowsPrinting; }
void SetMirdowsPrinting(MVBool printing) { mirdowsPrinting = printing; }
