/*
** ch_color.h: the program's colours: the user-interface colour pairs and
** their options, the button shades, the named colours of document markup,
** blends and 256-step ramps, and the colour chooser.
**
** Colours are MirvakRGB, 0x00BBGGRR (red in the low byte). A Yanse points at
** a [foreground, background] pair; the accessors below hand out pairs that
** live for the whole run.
*/
#ifndef CH_COLOR_H
#define CH_COLOR_H

#include "mirvak.h"

#define MV_RGB(r, g, b) ((MirvakRGB)(((u32)(uc)(r)) | ((u32)(uc)(g) << 8) | ((u32)(uc)(b) << 16)))
#define MV_RGB_RED(c) ((uc)((c)&0xFF))
#define MV_RGB_GREEN(c) ((uc)(((c) >> 8) & 0xFF))
#define MV_RGB_BLUE(c) ((uc)(((c) >> 16) & 0xFF))

/* User-interface pairs. The single colours (toolbar, stroking, button
** shades) are pairs too; only their first value means anything. */
Yanse BodyColor(void);
Yanse HighlightColor(void);
Yanse TitlebarColor(void);
Yanse ToolbarColor(void);
Yanse StrokingForeground(void);
Yanse StrokingBackground(void);
Yanse ButtonTextColor(void);   /* the body pair without 3-D shading */
Yanse ButtonMediumShadow(void);
Yanse ButtonFaceColor(void);   /* the body background without 3-D shading */
Yanse ButtonLightColor(void);
Yanse ButtonHighlightColor(void);
Yanse ButtonDarkShadow(void);
Yanse MonochromePrinterColor(void);
MVBool Use3DShading(MVBoolOp yesNoAskToggle); /* option "optThreeD", on by default */

/* Restores every colour and the custom colours to their built-in values
** (for "Restore ALL options" and for tests). */
void ColorResetToDefaults(void);

/* Option text: "%hX %hX %hX", each channel times 256 ("FF00 FF00 FF00" is
** white). The getters answer a module buffer that the next call overwrites. */
void SetNormalTextColorFromConfig(const char *text);
void SetNormalBackgroundFromConfig(const char *text);
void SetHighlightTextColorFromConfig(const char *text);
void SetHighlightBackgroundFromConfig(const char *text);
void SetTitlebarTextColorFromConfig(const char *text);
void SetTitlebarBackgroundFromConfig(const char *text);
void SetToolbarColorFromConfig(const char *text);
void SetStrokingForegroundFromConfig(const char *text);
void SetStrokingBackgroundFromConfig(const char *text);
const char *GetNormalTextColorForConfig(void);
const char *GetNormalBackgroundForConfig(void);
const char *GetHighlightTextColorForConfig(void);
const char *GetHighlightBackgroundForConfig(void);
const char *GetTitlebarTextColorForConfig(void);
const char *GetTitlebarBackgroundForConfig(void);
const char *GetToolbarColorForConfig(void);
const char *GetStrokingForegroundForConfig(void);
const char *GetStrokingBackgroundForConfig(void);
/* MV_OK when three numbers were read into *color; else MV_NOT_OK and *color
** unchanged. */
MVStatus ReadColorFromConfig(const char *text, MirvakRGB *color);
const char *WriteColorForConfig(MirvakRGB color);
/* Custom colours of the chooser, options "colorWinCustom0".."15": the text,
** or null for black (not saved) or an index outside 0..15. */
const char *GetMirdowsCustomColorForConfig(int index);
void SetMirdowsCustomColorColorFromConfig(int index, const char *text);
MirvakRGB *MirdowsCustomColors(void); /* the 16 custom colours */

/* Connects the colour options to the options store (first call), then
** reads the desktop's button colours into the button shades. */
void ColorInitialize(void);

/* Markup colours: a name ("olive", any case), "#rrggbb" or "rrggbb". MV_OK
** and *color set, or MV_NOT_OK and *color unchanged. */
MVStatus GetColorFromTagAttribute(const char *text, MirvakRGB *color);
void SetYanseForegroundColorFromStr(Yanse pair, const char *text);
void SetYanseBackgroundColorFromStr(Yanse pair, const char *text);
void SetYanseFgBgColorFromStr(Yanse pair, const char *fgText, const char *bgText);
/* Writes "#rrggbb" (lower case) into buf; cut short only when size < 8. */
void MakeColorAttribute(char *buf, size_t size, MirvakRGB color);

/* Arithmetic. BlendTwoColors: (b x percent + a x (100 - percent)) / 100 per
** channel. BlendForegroundBackground: opacity x f + (1 - opacity) x b, cut to
** integers, opacity 0..1. MakeRGBSpectrum256: entry i runs from the
** background (0) to the foreground (255); entries are surface pixels
** 0x00RRGGBB. RandomColor: a module colour set to a random 24-bit value. */
void BlendTwoColors(MirvakRGB a, MirvakRGB b, u16 percent, MirvakRGB *out);
MirvakRGB BlendForegroundBackground(MirvakRGB fore, MirvakRGB back, double opacity);
void MakeRGBSpectrum256(u32 out[256], MirvakRGB fore, MirvakRGB back);
Yanse RandomColor(void);

/* The 16 custom colours the desktop's colour chooser offers and keeps. */
MirvakRGB *CustomColors(void);
/* The colour behind button i of the colour-scheme dialog: 0 body foreground,
** 1 body background, 2 and 3 the highlight pair, 4 and 5 the titlebar pair;
** null for any other i. */
MirvakRGB *GetColorButtonColor(int i);

/* The text the Colorize option stores for a chosen colour: a standard
** colour's name, else "#rrggbb"; size 16 holds either. */
void ColorizeColorText(MirvakRGB c, char *text, size_t size);

#endif /* CH_COLOR_H */
