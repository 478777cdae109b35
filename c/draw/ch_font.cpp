/*
** ch_font.cpp: outline fonts and font settings (first form: nothing opens).
*/
#include "draw/ch_font.h"

MirvakFreetypeInfo pyFTInfo;
MirvakFreetypeInfo hzFTInfo;
static char settingHanzi = 's', settingPinyin = 'f';

MVStatus GetMirvakFreeTypeEngine(FT_Library *) { return MV_NOT_OK; }
MVStatus GetMirvakFreeTypeVersion(char *buf, size_t size) { if (buf && size) buf[0] = 0; return MV_NOT_OK; }
int OpenMirvakFT(MirvakFreetypeInfo *, const char *, MVBool, MVBool) { return 6; }
int OpenMirvakFTFamily(MirvakFreetypeInfo *, const char *, const char *, MVBool) { return 6; }
MVStatus UseFtHanziFont(const char *) { return MV_NOT_OK; }
MVStatus UseFtPinyinFont(const char *) { return MV_NOT_OK; }
void UseStandardPinyinFont(void) {}
void FontInitialize(void) {}
void RestoreDefaultFonts(void) {}
MVStatus DrawGlyphWithFreetype(Disco *, ZiNum, MVXYi *) { return MV_ERR_FNF; }
MVBool DrawGlyphAlwaysOverlap(MVBoolOp) { return 0; }
void ClearFreetypeCache(void) {}
void FreetypeCacheCounters(u32 *hits, u32 *renders) { if (hits) *hits = 0; if (renders) *renders = 0; }
MVBool PinyinFaceHasZin(ZiNum) { return 0; }
MVBool HanziFaceHasZin(ZiNum) { return 0; }
char GetMirvakFontSettingHanzi(void) { return settingHanzi; }
void SetMirvakFontSettingHanzi(char c) { if (c == 'b' || c == 'f' || c == 'p' || c == 's') settingHanzi = c; }
char GetMirvakFontSettingPinyin(void) { return settingPinyin; }
void SetMirvakFontSettingPinyin(char c) { if (c == 'f' || c == 'p') settingPinyin = c; }
char MirvakPinyinFontInUse(void) { return 'p'; }
MVStatus GetMirvakFreetypeNamePinyin(char *buf, size_t size) { if (buf && size) buf[0] = 0; return MV_OK; }
MVStatus GetMirvakFreetypeNameHanzi(char *buf, size_t size) { if (buf && size) buf[0] = 0; return MV_OK; }
MVStatus SetMirvakFreetypeNamePinyin(const char *) { return MV_NOT_OK; }
MVStatus SetMirvakFreetypeNameHanzi(const char *) { return MV_NOT_OK; }
const char *MirvakFreetypePathPinyin(void) { return ""; }
const char *MirvakFreetypePathHanzi(void) { return ""; }
void DoFontCommand(MVMenuCommand) {}
void DoOpenRecentPinyinFont(MirvakEvent *, int) {}
void DoOpenRecentHanziFont(MirvakEvent *, int) {}
MVStatus DoSetFontFromPath(const char *, MVBool) { return MV_NOT_OK; }
void DoSetFontZdl(MVBool, MVBool) {}
MVStatus ChooseOutlineFont(char *, size_t) { return MV_ERR_CANCELED; }
void FontResetForTests(void) {}
