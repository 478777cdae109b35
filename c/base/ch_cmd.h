/*
** ch_cmd.h: the numbers of the menu commands and of the command keys, by
** name, and the numbers of the toolbar's tools.
**
** A menu command is a command number (low byte) with a parameter (high
** byte); a command key is MV_K + n. Both sets of numbers are stored outside
** the program (options files, key tables, typed command keys Ctrl+Shift+K
** n ;), so every value here is fixed: a new command takes a new number and
** no number is ever reused. The menu rows, the key tables and the command
** dispatchers name them from here; the header needs nothing but the
** program-wide types, so any area may include it.
*/
#ifndef CH_CMD_H
#define CH_CMD_H

#include "mirvak.h"

/* ---- Menu commands ---------------------------------------------------------- */

#define MENU_COMMAND(number, param) ((MVMenuCommand)(((param) << 8) | (number)))

enum MVCommandNumber : u32 {
  MV_CMD_NONE = 0,
  MV_CMD_NEW = 1,
  MV_CMD_OPEN = 2,
  MV_CMD_CLOSE = 3,
  MV_CMD_SAVE = 4,
  MV_CMD_ENABLE_EDITING = 5,
  MV_CMD_LOOKUP_WORD = 6,
  MV_CMD_FLASHCARDS = 7,
  MV_CMD_PRINT = 8,
  MV_CMD_QUIT = 9,
  MV_CMD_UNDO = 10,
  MV_CMD_COPY = 12,
  MV_CMD_PASTE = 13,
  MV_CMD_CLEAR = 14,
  MV_CMD_SELECT_ALL = 15,
  MV_CMD_CONVERT = 16,
  MV_CMD_GRAB = 17,
  MV_CMD_FIND = 18,
  MV_CMD_FIND_AGAIN = 19,
  MV_CMD_REPLACE = 20,
  MV_CMD_REPLACE_FIND_AGAIN = 21,
  MV_CMD_REPLACE_ALL = 22,
  MV_CMD_SEARCH_FILES = 23,
  MV_CMD_LIST_CHARS_BY_PINYIN = 24,
  MV_CMD_LIST_CHARS_BY_STROKES = 25,
  MV_CMD_LIST_CHARS_BY_FREQUENCY = 26,
  MV_CMD_LIST_CHARS_CONTAINING = 27,
  MV_CMD_LIST_CHARS_BY_UNICODE = 28,
  MV_CMD_LIST_WORDS_BY_FREQUENCY = 29,
  MV_CMD_LIST_ENGLISH_WORDS = 30,
  MV_CMD_SIZE = 31, /* parameter: the size index 0 to 25 */
  MV_CMD_SHOW_OPTIONS = 32,
  MV_CMD_RESTORE_OPTIONS = 34,
  MV_CMD_USERS_GUIDE_WEB = 35,
  MV_CMD_ABOUT = 36,
  MV_CMD_TRANSFORMED_COPY = 40,
  MV_CMD_OPEN_RECENT = 41, /* parameter: the item's position from 1 */
  MV_CMD_FIND_FIX = 42,
  MV_CMD_SAVE_AS = 44,
  MV_CMD_COLORS = 45,
  MV_CMD_LIST_WORDS_BY_PINYIN = 46,
  MV_CMD_LIST_WORDS_BY_SERIAL = 47,
  MV_CMD_CLIPBOARD_FORMAT = 48,
  MV_CMD_TAB_WIDTH = 51,
  MV_CMD_LIST_RADICALS_BY_NUMBER = 52,
  MV_CMD_LIST_RADICALS_BY_STROKES = 53,
  MV_CMD_PAGINATE = 54,
  MV_CMD_PAGE_SETUP = 55,
  MV_CMD_LOOKUP_SELECTION = 56,
  MV_CMD_CHOOSE_SPECIAL_KEY = 62,
  MV_CMD_FONT_PINYIN_MONOSPACE = 63,
  MV_CMD_FONT_PINYIN_FREETYPE = 64,
  MV_CMD_FONT_PINYIN_CHOOSE = 65,
  MV_CMD_FONT_HANZI_SONG = 66,
  MV_CMD_FONT_HANZI_PLAIN = 67,
  MV_CMD_FONT_HANZI_BITMAP = 68,
  MV_CMD_FONT_HANZI_FREETYPE = 69,
  MV_CMD_FONT_HANZI_CHOOSE = 70,
  MV_CMD_NEWLINES = 73,
  MV_CMD_OPT_SIMPLE_FORM = 74,
  MV_CMD_OPT_INSTANT_LOOKUP = 75,
  MV_CMD_OPT_TOOLBAR = 76,
  MV_CMD_OPT_SPECIAL_CONVERT = 77,
  MV_CMD_OPT_DIGIT_TONE = 78,
  MV_CMD_OPT_BACKUP = 79,
  MV_CMD_OPT_SHORT_BAND = 81,
  MV_CMD_OPT_REVEAL_CODES = 82,
  MV_CMD_OPT_QUIET = 83,
  MV_CMD_LIST_NUMBERS = 84,
  MV_CMD_REOPEN = 85,
  MV_CMD_OPT_SMOOTH_TEXT = 86,
  MV_CMD_OPT_OPEN_EDIT = 88,
  MV_CMD_OPT_SEPARATE_WIN = 89,
  MV_CMD_DICTIONARY_OPTIONS = 91,
  MV_CMD_PRONOUNCE = 92,
  MV_CMD_CLEAR_RECENT_FILES = 93,
  MV_CMD_ADVANCED_OPTIONS = 94,
  MV_CMD_COMBINE_WINDOWS = 95,
  MV_CMD_RECENT_WORDS = 96,
  MV_CMD_SAVE_ALL = 97,
  MV_CMD_CLOSE_ALL = 98,
  MV_CMD_RECENT_SEARCH = 99,         /* edit dialogs only; parameter: the position from 1 */
  MV_CMD_CLEAR_RECENT_SEARCHES = 100, /* edit dialogs only */
  MV_CMD_SEARCH_DICTIONARIES = 101,
  MV_CMD_ZOZ_HELP = 102,
  MV_CMD_ABBREVIATIONS = 104,
  MV_CMD_CUT = 105,
  MV_CMD_LIST_SEAL_RADICALS = 106,
  MV_CMD_SAMPLE_TEXTS = 107,
  MV_CMD_RECENT_PINYIN_FONT = 108, /* parameter: the position from 1 */
  MV_CMD_RECENT_HANZI_FONT = 109,  /* parameter: the position from 1 */
  MV_CMD_CLEAR_RECENT_PINYIN_FONTS = 110,
  MV_CMD_CLEAR_RECENT_HANZI_FONTS = 111,
  MV_CMD_TECH_INFO = 112,
  MV_CMD_USERS_GUIDE_LOCAL = 116,
  MV_CMD_REFERENCES = 117,
  MV_CMD_OPEN_DATA_FILES = 118,
  MV_CMD_OPEN_DATA_FOLDER = 119,
  MV_CMD_GRADED_WORD_LISTS = 120,
  MV_CMD_CLONE_LOOKUP = 121,
  MV_CMD_CHECK_UPDATES = 122,
  MV_CMD_CLIPBOARD_WINDOW = 124,
  MV_CMD_ADD_PINYIN = 125,
  MV_CMD_WEB_SEARCH = 126,
  MV_CMD_WEB_LINKS = 127,
  MV_CMD_DESCRIBE_WINDOW = 134,
  MV_CMD_USAGE_ROW = 135, /* parameter: the usage whose menu row it is */
  MV_CMD_OPT_HANZI_FILTER = 136, /* parameter: the filter's identifier, 0 for none */
};

/* ---- Command keys ----------------------------------------------------------- */

/* Command keys: MV_K + n (n 1 to 10,000). MV_K itself starts a typed
** command key. */
#define MV_K ((MVKey)3000000000u)
#define MV_KEY(n) ((MVKey)(MV_K + (MVKey)(n)))

enum MVKeyCommand : MVKey {
  MV_KEY_TYPED_COMMAND = MV_K + 0,
  /* toolbar */
  MV_KEY_TOOL_HAND = MV_K + 1,
  MV_KEY_TOOL_IBEAM = MV_K + 2,
  MV_KEY_GRAB = MV_K + 3,
  MV_KEY_BRUSH_TOOL = MV_K + 4,
  MV_KEY_TOOL_MOUTH = MV_K + 5,
  MV_KEY_FLIP_TOOLBAR = MV_K + 6,
  MV_KEY_TOOLBAR_GENDER = MV_K + 7,
  /* files and windows */
  MV_KEY_NEW = MV_K + 10,
  MV_KEY_OPEN = MV_K + 11,
  MV_KEY_REOPEN = MV_K + 12,
  MV_KEY_CLOSE = MV_K + 13,
  MV_KEY_SAVE = MV_K + 14,
  MV_KEY_SAVE_AS = MV_K + 15,
  MV_KEY_ENABLE_EDITING = MV_K + 16,
  MV_KEY_FLASHCARDS = MV_K + 17,
  MV_KEY_PAGE_SETUP = MV_K + 18,
  MV_KEY_PAGINATE = MV_K + 19,
  MV_KEY_PRINT = MV_K + 20,
  MV_KEY_QUIT = MV_K + 21,
  /* editing */
  MV_KEY_UNDO = MV_K + 30,
  MV_KEY_CUT = MV_K + 31,
  MV_KEY_COPY = MV_K + 32,
  MV_KEY_PASTE = MV_K + 33,
  MV_KEY_CLIPBOARD_FORMAT = MV_K + 40,
  MV_KEY_CLIP_FORMAT_FIRST = MV_K + 41, /* to +47: one clipboard format each */
  MV_KEY_CLIP_FORMAT_LAST = MV_K + 47,
  MV_KEY_CLIP_NO_UNICODE = MV_K + 48,
  MV_KEY_CLIP_UNICODE = MV_K + 49,
  MV_KEY_SELECT_ALL = MV_K + 60,
  MV_KEY_CONVERT = MV_K + 61,
  MV_KEY_CONVERT_SYLLABLE = MV_K + 62, /* convert a single syllable */
  MV_KEY_OTHER_HOMOPHONE = MV_K + 63,
  MV_KEY_TRANSFORMED_COPY = MV_K + 70,
  /* find and lists */
  MV_KEY_FIND = MV_K + 100,
  MV_KEY_FIND_AGAIN = MV_K + 101,
  MV_KEY_REPLACE = MV_K + 102,
  MV_KEY_REPLACE_FIND_AGAIN = MV_K + 103,
  MV_KEY_REPLACE_ALL = MV_K + 104,
  MV_KEY_FIND_FIX = MV_K + 105,
  MV_KEY_SEARCH_FILES = MV_K + 106,
  MV_KEY_SEARCH_DICTIONARIES = MV_K + 107,
  MV_KEY_LIST_CHARS_BY_PINYIN = MV_K + 110,
  MV_KEY_LIST_CHARS_BY_STROKES = MV_K + 111,
  MV_KEY_LIST_CHARS_BY_FREQUENCY = MV_K + 112,
  MV_KEY_LIST_CHARS_BY_UNICODE = MV_K + 113,
  MV_KEY_LIST_WORDS_BY_PINYIN = MV_K + 114,
  MV_KEY_LIST_WORDS_BY_FREQUENCY = MV_K + 115,
  MV_KEY_LIST_WORDS_BY_SERIAL = MV_K + 116,
  MV_KEY_LIST_ENGLISH_WORDS = MV_K + 117,
  MV_KEY_LIST_RADICALS_BY_NUMBER = MV_K + 118,
  MV_KEY_LIST_RADICALS_BY_STROKES = MV_K + 119,
  MV_KEY_LIST_NUMBERS = MV_K + 120,
  MV_KEY_LIST_CHARS_CONTAINING = MV_K + 121,
  MV_KEY_LOOKUP_WORD = MV_K + 140,
  MV_KEY_LOOKUP_SELECTION = MV_K + 141,
  /* fonts and sizes */
  MV_KEY_FONT_PINYIN_MONOSPACE = MV_K + 150,
  MV_KEY_FONT_PINYIN_FREETYPE = MV_K + 151,
  MV_KEY_FONT_PINYIN_CHOOSE = MV_K + 152,
  MV_KEY_FONT_HANZI_SONG = MV_K + 153,
  MV_KEY_FONT_HANZI_PLAIN = MV_K + 154,
  MV_KEY_FONT_HANZI_BITMAP = MV_K + 155,
  MV_KEY_FONT_HANZI_FREETYPE = MV_K + 156,
  MV_KEY_FONT_HANZI_CHOOSE = MV_K + 157,
  MV_KEY_SIZE_DOWN = MV_K + 198,
  MV_KEY_SIZE_UP = MV_K + 199,
  MV_KEY_SIZE_FIRST = MV_K + 200, /* + the size index, to +226 */
  MV_KEY_SIZE_LAST = MV_K + 226,
  /* options: base toggles, base + 1 switches on, base + 2 off */
  MV_KEY_OPT_SIMPLE_FORM = MV_K + 400,
  MV_KEY_OPT_INSTANT_LOOKUP = MV_K + 410,
  MV_KEY_OPT_TOOLBAR = MV_K + 420,
  MV_KEY_OPT_SPECIAL_CONVERT = MV_K + 430,
  MV_KEY_CHOOSE_SPECIAL_KEY = MV_K + 433,
  MV_KEY_OPT_DIGIT_TONE = MV_K + 440,
  MV_KEY_OPT_BACKUP = MV_K + 450,
  MV_KEY_OPT_QUIET = MV_K + 460,
  MV_KEY_OPT_SMOOTH_TEXT = MV_K + 470,
  MV_KEY_OPT_SHORT_BAND = MV_K + 490,
  MV_KEY_OPT_REVEAL_CODES = MV_K + 500,
  MV_KEY_OPT_INVISIBLES = MV_K + 503, /* toggle only */
  MV_KEY_COLORS = MV_K + 510,
  MV_KEY_TAB_WIDTH = MV_K + 520,
  MV_KEY_NEWLINES = MV_K + 530,
  MV_KEY_OPT_SEPARATE_WIN = MV_K + 560,
  MV_KEY_SHOW_OPTIONS = MV_K + 598,
  MV_KEY_RESTORE_OPTIONS = MV_K + 599,
  /* motion */
  MV_KEY_HELP = MV_K + 701,
  MV_KEY_LEFT = MV_K + 702,
  MV_KEY_RIGHT = MV_K + 703,
  MV_KEY_UP = MV_K + 704,
  MV_KEY_DOWN = MV_K + 705,
  MV_KEY_TOP = MV_K + 706,
  MV_KEY_BOTTOM = MV_K + 707,
  MV_KEY_HOME = MV_K + 708,
  MV_KEY_END = MV_K + 709,
  MV_KEY_PAGE_UP = MV_K + 710,
  MV_KEY_PAGE_DOWN = MV_K + 711,
  MV_KEY_TONE_0 = MV_K + 720, /* + the tone, to +724 */
  MV_KEY_TONE_4 = MV_K + 724,
  /* sub-windows */
  MV_KEY_TITLEBAR_UP = MV_K + 730,
  MV_KEY_TITLEBAR_DOWN = MV_K + 731,
  MV_KEY_NEXT_SUBWINDOW = MV_K + 732,
  MV_KEY_PREVIOUS_SUBWINDOW = MV_K + 733,
  MV_KEY_SWAP_SUBWINDOWS = MV_K + 734,
  MV_KEY_MAXIMIZE_SUBWINDOW = MV_K + 735,
  MV_KEY_CTRL_SHIFT_G = MV_K + 740, /* produced by the Ctrl table, taken by no handler */
  /* windows and marks */
  MV_KEY_DESCRIBE_WINDOW = MV_K + 901,
  MV_KEY_CLONE_LOOKUP = MV_K + 902,
  MV_KEY_COMBINE_WINDOWS = MV_K + 905,
  MV_KEY_RECENT_WORDS = MV_K + 907,
  MV_KEY_RECENT_SEARCHES = MV_K + 909,
  MV_KEY_BACK = MV_K + 910,
  MV_KEY_FORWARD = MV_K + 911,
  MV_KEY_ADD_PINYIN = MV_K + 916,
  MV_KEY_CURLY_SINGLE_QUOTES = MV_K + 920,
  MV_KEY_CURLY_DOUBLE_QUOTES = MV_K + 921,
  MV_KEY_STRAIGHT_SINGLE_QUOTES = MV_K + 922,
  MV_KEY_STRAIGHT_DOUBLE_QUOTES = MV_K + 923,
  MV_KEY_BOLD = MV_K + 950,
  MV_KEY_UNDERLINE = MV_K + 951,
  MV_KEY_COLORIZE = MV_K + 952,
  MV_KEY_NUMBER_LINES_FROM_ZERO = MV_K + 995,
};

/* An option key: base toggles, base + 1 switches on, base + 2 off. */
#define MV_KEY_OPT_ON(base) ((MVKey)((base) + 1))
#define MV_KEY_OPT_OFF(base) ((MVKey)((base) + 2))

/* ---- Tools ------------------------------------------------------------------ */

/* The tools of the toolbar by number. The hand, I-beam and grabber are modes
** that decide what a press in text does (text/ch_point); the numbers are
** stored in the options (the toolbar's order and the current tool), so they
** are fixed like the command numbers. */
typedef int32_t MVToolId;
#define TOOLBAR_GENDER (-3)  /* the voice letter beside the mouth tool */
#define TOOLBAR_DRAGGER (-2) /* a grip */
#define TOOLBAR_NOTHING (-1)
#define TOOLBAR_HAND 0
#define TOOLBAR_IBEAM 1
#define TOOLBAR_GRAB 2
#define TOOLBAR_BRUSH 3
#define TOOLBAR_MOUTH 4
#define TOOLBAR_BIGGER 5
#define TOOLBAR_SMALLER 6
#define TOOLBAR_INSTANT 7
#define TOOLBAR_LOOKUP 8
#define TOOLBAR_ZIFREQ 9
#define TOOLBAR_CIPY 10
#define TOOLBAR_ENGABC 11
#define TOOLBAR_ARROW_LEFT 12
#define TOOLBAR_ARROW_RIGHT 13
#define TOOLBAR_REVEAL 14
#define TOOLBAR_BLUE 15
#define TOOLBAR_GREEN 16
#define TOOLBAR_RED 17
#define TOOLBAR_PURPLE 18
#define TOOLBAR_JUMP 19

#endif /* CH_CMD_H */
