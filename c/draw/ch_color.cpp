/*
** ch_color.cpp: colours.
**
** All drawing is done in colour pairs, a foreground and a background. This
** module keeps the user-interface pairs (document body, highlight, titlebar,
** toolbar, stroke drawing, the shades of drawn 3-D buttons) as module state
** with their built-in values; the options module hands saved values to the
** *FromConfig setters at start-up and writes the *ForConfig texts back at
** exit. It also reads the named colours of document markup, blends colours,
** builds the 256-step ramps that tint anti-aliased glyphs, and opens the
** desktop's colour chooser through plat_choose_color for any colour (with
** the 16 custom colours the chooser remembers). The chooser of the colour
** the Colorize command paints with is a dialog of the shell (ch_dilog).
**
** Every colour variable is a whole pair, even the single ones, so a Yanse
** handed out here can always be read at [0] and [1]. One set of colours
** serves the whole program; only the GUI thread touches it.
*/
#include "draw/ch_color.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/ch_cfg.h"
#include "base/ch_sys.h"
#include "plat.h"

#define WHITE MV_RGB(255, 255, 255)
#define BLACK MV_RGB(0, 0, 0)
#define GREY192 MV_RGB(192, 192, 192)

static MirvakRGB bodyColor[2], highlightColor[2], titlebarColor[2], toolbarColor[2];
static MirvakRGB strokingForeground[2], strokingBackground[2];
static MirvakRGB buttonTextColor[2], buttonMediumShadow[2], buttonFaceColor[2], buttonLightColor[2];
static MirvakRGB buttonHighlightColor[2], buttonDarkShadow[2], monochromePrinterColor[2];
static MirvakRGB randomColor[2];
static MVBool use3DShading = 1;
static MirvakRGB customColors[16];
static char configText[16]; /* the last *ForConfig answer */
static MVBool colorsReady;

static void
SetPair(MirvakRGB *pair, MirvakRGB fore, MirvakRGB back)
{
  pair[0] = fore;
  pair[1] = back;
}

void
ColorResetToDefaults(void)
{
  SetPair(bodyColor, BLACK, WHITE);
  SetPair(highlightColor, WHITE, MV_RGB(0, 128, 0));
  SetPair(titlebarColor, MV_RGB(255, 255, 128), MV_RGB(0, 0, 255));
  SetPair(toolbarColor, MV_RGB(0, 64, 128), MV_RGB(0, 64, 128));
  SetPair(strokingForeground, BLACK, BLACK);
  SetPair(strokingBackground, WHITE, WHITE);
  SetPair(buttonTextColor, BLACK, GREY192);
  SetPair(buttonMediumShadow, MV_RGB(128, 128, 128), GREY192);
  SetPair(buttonFaceColor, GREY192, GREY192);
  SetPair(buttonLightColor, MV_RGB(223, 223, 223), MV_RGB(223, 223, 223));
  SetPair(buttonHighlightColor, WHITE, WHITE);
  SetPair(buttonDarkShadow, BLACK, BLACK);
  SetPair(monochromePrinterColor, BLACK, WHITE);
  use3DShading = 1;
  memset(customColors, 0, sizeof customColors);
  colorsReady = 1;
}

/* The module's values start as the built-in ones without a call from
** start-up, so drawing before the options are read still has colours. */
static MirvakRGB *
Ready(MirvakRGB *pair)
{
  if (!colorsReady) ColorResetToDefaults();
  return pair;
}

Yanse BodyColor(void) { return Ready(bodyColor); }
Yanse HighlightColor(void) { return Ready(highlightColor); }
Yanse TitlebarColor(void) { return Ready(titlebarColor); }
Yanse ToolbarColor(void) { return Ready(toolbarColor); }
Yanse StrokingForeground(void) { return Ready(strokingForeground); }
Yanse StrokingBackground(void) { return Ready(strokingBackground); }
Yanse ButtonMediumShadow(void) { return Ready(buttonMediumShadow); }
Yanse ButtonLightColor(void) { return Ready(buttonLightColor); }
Yanse ButtonHighlightColor(void) { return Ready(buttonHighlightColor); }
Yanse ButtonDarkShadow(void) { return Ready(buttonDarkShadow); }
Yanse MonochromePrinterColor(void) { return Ready(monochromePrinterColor); }

Yanse
ButtonTextColor(void)
{
  Ready(bodyColor);
  return use3DShading ? buttonTextColor : bodyColor;
}

Yanse
ButtonFaceColor(void)
{
  Ready(bodyColor);
  return use3DShading ? buttonFaceColor : &bodyColor[1];
}

MVBool
Use3DShading(MVBoolOp yesNoAskToggle)
{
  Ready(bodyColor);
  return GetSetOrToggle(&use3DShading, yesNoAskToggle);
}

MirvakRGB *
MirdowsCustomColors(void)
{
  return Ready(customColors);
}

/* ---- Option text ---------------------------------------------------------- */

/* Reads one hexadecimal number of at most 16 bits' worth (longer ones keep
** their low 16 bits, as a 16-bit conversion would) after blanks; advances *p.
** 0 when there was none. */
static int
ReadHex16(const char **p, u32 *value)
{
  const char *s = *p;
  u32 v = 0;
  int digits = 0;
  while (*s == ' ' || *s == '\t') s++;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && isxdigit((uc)s[2])) s += 2;
  for (; isxdigit((uc)*s); s++, digits++) {
    int d = isdigit((uc)*s) ? *s - '0' : (tolower((uc)*s) - 'a' + 10);
    v = ((v << 4) | (u32)d) & 0xFFFFu;
  }
  *p = s;
  *value = v;
  return digits > 0;
}

MVStatus
ReadColorFromConfig(const char *text, MirvakRGB *color)
{
  u32 ch[3];
  if (text == nullptr || color == nullptr) return MV_NOT_OK;
  const char *p = text;
  for (int i = 0; i < 3; i++) {
    if (!ReadHex16(&p, &ch[i])) return MV_NOT_OK;
  }
  *color = MV_RGB(ch[0] >> 8, ch[1] >> 8, ch[2] >> 8);
  return MV_OK;
}

const char *
WriteColorForConfig(MirvakRGB color)
{
  snprintf(configText, sizeof configText, "%X %X %X", (unsigned)MV_RGB_RED(color) * 256,
           (unsigned)MV_RGB_GREEN(color) * 256, (unsigned)MV_RGB_BLUE(color) * 256);
  return configText;
}

void SetNormalTextColorFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(bodyColor)[0]); }
void SetNormalBackgroundFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(bodyColor)[1]); }
void SetHighlightTextColorFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(highlightColor)[0]); }
void SetHighlightBackgroundFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(highlightColor)[1]); }
void SetTitlebarTextColorFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(titlebarColor)[0]); }
void SetTitlebarBackgroundFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(titlebarColor)[1]); }
void SetToolbarColorFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(toolbarColor)[0]); }
void SetStrokingForegroundFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(strokingForeground)[0]); }
void SetStrokingBackgroundFromConfig(const char *t) { ReadColorFromConfig(t, &Ready(strokingBackground)[0]); }

const char *GetNormalTextColorForConfig(void) { return WriteColorForConfig(Ready(bodyColor)[0]); }
const char *GetNormalBackgroundForConfig(void) { return WriteColorForConfig(Ready(bodyColor)[1]); }
const char *GetHighlightTextColorForConfig(void) { return WriteColorForConfig(Ready(highlightColor)[0]); }
const char *GetHighlightBackgroundForConfig(void) { return WriteColorForConfig(Ready(highlightColor)[1]); }
const char *GetTitlebarTextColorForConfig(void) { return WriteColorForConfig(Ready(titlebarColor)[0]); }
const char *GetTitlebarBackgroundForConfig(void) { return WriteColorForConfig(Ready(titlebarColor)[1]); }
const char *GetToolbarColorForConfig(void) { return WriteColorForConfig(Ready(toolbarColor)[0]); }
const char *GetStrokingForegroundForConfig(void) { return WriteColorForConfig(Ready(strokingForeground)[0]); }
const char *GetStrokingBackgroundForConfig(void) { return WriteColorForConfig(Ready(strokingBackground)[0]); }

const char *
GetMirdowsCustomColorForConfig(int index)
{
  if (index < 0 || index > 15 || Ready(customColors)[index] == BLACK) return nullptr;
  return WriteColorForConfig(customColors[index]);
}

void
SetMirdowsCustomColorColorFromConfig(int index, const char *text)
{
  if (index < 0 || index > 15) return;
  ReadColorFromConfig(text, &Ready(customColors)[index]);
}

/* ---- Connection to the options store ---------------------------------------- */

static const struct {
  const char *key;
  void (*set)(const char *);
  const char *(*get)(void);
} colorOptions[] = {
    {"colorNormal", SetNormalTextColorFromConfig, GetNormalTextColorForConfig},
    {"colorNormalBG", SetNormalBackgroundFromConfig, GetNormalBackgroundForConfig},
    {"colorHighlight", SetHighlightTextColorFromConfig, GetHighlightTextColorForConfig},
    {"colorHighlightBG", SetHighlightBackgroundFromConfig, GetHighlightBackgroundForConfig},
    {"colorTitle", SetTitlebarTextColorFromConfig, GetTitlebarTextColorForConfig},
    {"colorTitleBG", SetTitlebarBackgroundFromConfig, GetTitlebarBackgroundForConfig},
    {"colorToolbar", SetToolbarColorFromConfig, GetToolbarColorForConfig},
    {"colorStroke", SetStrokingForegroundFromConfig, GetStrokingForegroundForConfig},
    {"colorStrokeBG", SetStrokingBackgroundFromConfig, GetStrokingBackgroundForConfig},
};

/* The store hands a reader the value and a slot, not the key: one small
** reader per key. */
#define COLOR_READER(i) \
  static void ReadColorOption##i(const char *v, int) { colorOptions[i].set(v); }
COLOR_READER(0) COLOR_READER(1) COLOR_READER(2) COLOR_READER(3) COLOR_READER(4)
COLOR_READER(5) COLOR_READER(6) COLOR_READER(7) COLOR_READER(8)
static const CfgReadFn colorReaders[] = {ReadColorOption0, ReadColorOption1, ReadColorOption2,
                                         ReadColorOption3, ReadColorOption4, ReadColorOption5,
                                         ReadColorOption6, ReadColorOption7, ReadColorOption8};
static_assert(sizeof colorReaders / sizeof colorReaders[0] == sizeof colorOptions / sizeof colorOptions[0]);

static void
WriteColorOption(CfgStorage *cs, const char *key)
{
  for (const auto &o : colorOptions) {
    if (strcmp(o.key, key) == 0) CfgPrint(cs, key, o.get());
  }
}

static void
ReadCustomColor(const char *value, int slot)
{
  SetMirdowsCustomColorColorFromConfig(slot, value);
}

static void
WriteCustomColors(CfgStorage *cs, const char *key)
{
  for (int i = 0; i < 16; i++) {
    const char *text = GetMirdowsCustomColorForConfig(i);
    if (text != nullptr) CfgPrintSlot(cs, key, i, text);
  }
}

/* Connects the colour options to the store once; the saved values are
** handed to the setters as each key is registered. */
static void
RegisterColorOptions(void)
{
  static MVBool registered;
  if (registered) return;
  registered = 1;
  for (size_t i = 0; i < sizeof colorOptions / sizeof colorOptions[0]; i++) {
    CfgRegisterOwner(colorOptions[i].key, colorReaders[i], WriteColorOption);
  }
  CfgRegisterOwner("colorWinCustom", ReadCustomColor, WriteCustomColors);
  CfgRegisterFlag("optThreeD", Use3DShading);
}

/* ---- Desktop colours --------------------------------------------------------- */

/* At start-up (after the options are read) and whenever the desktop's colours
** change: connects the colour options on the first call, then reads the
** desktop's button colours. */
void
ColorInitialize(void)
{
  Ready(bodyColor);
  RegisterColorOptions();
  /* The shades are module values whatever the shading flag says. */
  MirvakRGB face = plat_system_color(PLAT_COLOR_BTNFACE);
  SetPair(buttonFaceColor, face, face);
  SetPair(buttonHighlightColor, plat_system_color(PLAT_COLOR_BTNHIGHLIGHT), plat_system_color(PLAT_COLOR_BTNHIGHLIGHT));
  SetPair(buttonDarkShadow, plat_system_color(PLAT_COLOR_3DDKSHADOW), plat_system_color(PLAT_COLOR_3DDKSHADOW));
  SetPair(buttonLightColor, plat_system_color(PLAT_COLOR_3DLIGHT), plat_system_color(PLAT_COLOR_3DLIGHT));
  SetPair(buttonTextColor, plat_system_color(PLAT_COLOR_BTNTEXT), face);
  SetPair(buttonMediumShadow, plat_system_color(PLAT_COLOR_BTNSHADOW), face);
}

/* ---- Markup colours ------------------------------------------------------ */

static const struct {
  const char *name;
  MirvakRGB value;
} standardColors[] = {
    {"red", MV_RGB(255, 0, 0)},       {"blue", MV_RGB(0, 0, 255)},      {"green", MV_RGB(0, 128, 0)},
    {"yellow", MV_RGB(255, 255, 0)},  {"purple", MV_RGB(128, 0, 128)},  {"black", MV_RGB(0, 0, 0)},
    {"white", MV_RGB(255, 255, 255)}, {"silver", MV_RGB(192, 192, 192)}, {"gray", MV_RGB(128, 128, 128)},
    {"maroon", MV_RGB(128, 0, 0)},    {"fuchsia", MV_RGB(255, 0, 255)}, {"lime", MV_RGB(0, 255, 0)},
    {"olive", MV_RGB(128, 128, 0)},   {"navy", MV_RGB(0, 0, 128)},      {"teal", MV_RGB(0, 128, 128)},
    {"aqua", MV_RGB(0, 255, 255)},    {"orange", MV_RGB(255, 165, 0)},
};

static int
HexDigit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  c = (char)tolower((uc)c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

/* Three two-digit hexadecimal fields, red, green, blue; MV_NOT_OK when a
** field is missing. Characters after the sixth digit are ignored. */
static MVStatus
ReadHexTriple(const char *s, MirvakRGB *color)
{
  int v[6];
  for (int i = 0; i < 6; i++) {
    if ((v[i] = HexDigit(s[i])) < 0) return MV_NOT_OK;
  }
  *color = MV_RGB(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
  return MV_OK;
}

MVStatus
GetColorFromTagAttribute(const char *text, MirvakRGB *color)
{
  if (text == nullptr || color == nullptr) return MV_NOT_OK;
  if (text[0] == '#') return ReadHexTriple(text + 1, color);
  for (const auto &c : standardColors) {
    if (strcasecmp(text, c.name) == 0) {
      *color = c.value;
      return MV_OK;
    }
  }
  return ReadHexTriple(text, color);
}

void
SetYanseForegroundColorFromStr(Yanse pair, const char *text)
{
  if (pair != nullptr) GetColorFromTagAttribute(text, &pair[0]);
}

void
SetYanseBackgroundColorFromStr(Yanse pair, const char *text)
{
  if (pair != nullptr) GetColorFromTagAttribute(text, &pair[1]);
}

void
SetYanseFgBgColorFromStr(Yanse pair, const char *fgText, const char *bgText)
{
  SetYanseForegroundColorFromStr(pair, fgText);
  SetYanseBackgroundColorFromStr(pair, bgText);
}

void
MakeColorAttribute(char *buf, size_t size, MirvakRGB color)
{
  if (buf == nullptr || size == 0) return;
  snprintf(buf, size, "#%02x%02x%02x", MV_RGB_RED(color), MV_RGB_GREEN(color), MV_RGB_BLUE(color));
}

/* ---- Arithmetic ------------------------------------------------------------ */

void
BlendTwoColors(MirvakRGB a, MirvakRGB b, u16 percent, MirvakRGB *out)
{
  u32 p = percent > 100 ? 100 : percent;
  u32 r = (MV_RGB_RED(b) * p + MV_RGB_RED(a) * (100 - p)) / 100;
  u32 g = (MV_RGB_GREEN(b) * p + MV_RGB_GREEN(a) * (100 - p)) / 100;
  u32 bl = (MV_RGB_BLUE(b) * p + MV_RGB_BLUE(a) * (100 - p)) / 100;
  *out = MV_RGB(r, g, bl);
}

static uc
MixChannel(uc f, uc b, double o)
{
  double v = o * f + (1.0 - o) * b;
  return (uc)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

MirvakRGB
BlendForegroundBackground(MirvakRGB fore, MirvakRGB back, double opacity)
{
  return MV_RGB(MixChannel(MV_RGB_RED(fore), MV_RGB_RED(back), opacity),
                MixChannel(MV_RGB_GREEN(fore), MV_RGB_GREEN(back), opacity),
                MixChannel(MV_RGB_BLUE(fore), MV_RGB_BLUE(back), opacity));
}

void
MakeRGBSpectrum256(u32 out[256], MirvakRGB fore, MirvakRGB back)
{
  const int f[3] = {MV_RGB_RED(fore), MV_RGB_GREEN(fore), MV_RGB_BLUE(fore)};
  const int b[3] = {MV_RGB_RED(back), MV_RGB_GREEN(back), MV_RGB_BLUE(back)};
  for (int i = 0; i < 256; i++) {
    u32 ch[3];
    for (int k = 0; k < 3; k++) ch[k] = (u32)(int)(b[k] + (double)(f[k] - b[k]) * i / 255.0);
    out[i] = (ch[0] << 16) | (ch[1] << 8) | ch[2];
  }
}

Yanse
RandomColor(void)
{
  /* The program's generator gives 15 bits a call: two calls make 24. */
  u32 hi = (u32)RandBetween(0, 0xFFF), lo = (u32)RandBetween(0, 0xFFF);
  randomColor[0] = randomColor[1] = (hi << 12) | lo;
  return randomColor;
}

MirvakRGB *CustomColors(void) { return Ready(customColors); }

MirvakRGB *
GetColorButtonColor(int i)
{
  if (i < 0 || i > 5) return nullptr;
  MirvakRGB *pair = i < 2 ? Ready(bodyColor) : i < 4 ? Ready(highlightColor) : Ready(titlebarColor);
  return &pair[i & 1];
}

/* ---- The Colorize colour ------------------------------------------------------ */

/* The text stored for a chosen colour: a standard colour's name, else
** "#rrggbb". */
void
ColorizeColorText(MirvakRGB c, char *text, size_t size)
{
  MakeColorAttribute(text, size, c);
  for (const auto &n : standardColors) {
    if (n.value == c) {
      snprintf(text, size, "%s", n.name);
      break;
    }
  }
}
