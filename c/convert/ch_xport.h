/*
** ch_xport.h: the exports of {hanzi|pinyin} text (HTML, column, flat
** characters, Title Case, CJK-LaTeX, OpenDocument text), reached from the
** transformation dispatch. The ...Text forms work on a string alone, for
** tests, tools and benchmarks; the others read and write the run's documents.
*/
#ifndef CH_XPORT_H
#define CH_XPORT_H

#include "convert/ch_cnvrt.h"

#include <string>

void HanziPinyinToHtml(XformOptions *xf);
void HanziPinyinToColumn(XformOptions *xf);
/* From src's read position to end: the stacks' characters without their pinyin. */
void HanziPinyinFlatten(Wenjian *src, Wenjian *dst, WjPos end);
void TitleCase(XformOptions *xf);
void HanziPinyinToTeX(XformOptions *xf);
/* The tone digits of s as the pinyin package's macros or accented letters. */
void TexifyPinyinText(std::string *s);
/* The same passes over w from start through WenjianRegexReplace (which
** sets the program's search and replacement strings); MV_OK when all ran. */
MVStatus TexifyPinyin(Wenjian *w, WjPos start);
/* Asks for a name ("output.odt" proposed), writes the range as an
** OpenDocument text file and opens it; "Unable to create file." when it
** cannot be written, the old file then left as it was. */
void WriteOpenOfficeODT(XformOptions *xf);
/* content.xml for text, and the stored ZIP container around it. */
void OpenOfficeContentText(const std::string &t, std::string *out);
void OpenOfficeContainer(const std::string &content, std::string *file);
/* The ZIP writer: little-endian fields appended to *file; each entry call
** returns the bytes it added. */
void WriteLsbMsb(std::string *file, u32 value, int bytes);
u32 Zipfile_CRC(const std::string &data);
u32 ZipFileEntry(std::string *file, const char *name, const std::string *data, u32 crc);
u32 ZipDirectoryEntry(std::string *file, const char *name, u32 offset, u32 length, u32 crc);
/* The span openings for the flags set (bold, blue, italic, underline,
** strike-out, in that order), and one closing per flag set. */
void OpenOfficeStartBoldBlue(std::string *o, MVBool inBold, MVBool inBlue, MVBool inItalic, MVBool inUnderline,
                             MVBool inStrikeout);
void OpenOfficeStopBoldBlue(std::string *o, MVBool inBold, MVBool inBlue, MVBool inItalic, MVBool inUnderline,
                            MVBool inStrikeout);
/* The LyX document of the range, saved ("output.lyx" proposed) and opened. */
void LyX(XformOptions *xf);
/* The LyX text; simSun chooses the main CJK font line. */
void LyXText(const std::string &t, MVBool simSun, std::string *out);
/* A Lilypond score skeleton whose lyrics carry each syllable over its character. */
void LilypondText(const std::string &t, MVBool simple, std::string *out);
/* s with "%%" before each digit 1 to 4 (removed again by TexifyPinyin). */
void WenjianAppendStrTexDigitEscape(Wenjian *w, const char *s);

/* The whole page (head, body, script, end) of text; popups adds look-up titles. */
void HanziPinyinToHtmlText(const std::string &t, MVBool popups, std::string *out);
void HanziPinyinToColumnText(const std::string &t, std::string *out);
void HanziPinyinFlattenText(const std::string &t, std::string *out);
void TitleCaseText(const std::string &t, std::string *out);

#endif /* CH_XPORT_H */
