/*
** mkbopomofo: writes the bopomofo (zhuyin) spelling of every syllable the
** pinyin codec accepts, one line "spelling=letters" each, in the order of
** the packed syllables. The spellings follow the standard correspondence of
** pinyin initials and finals to zhuyin letters; the syllables spelled with y
** and w, the ü after j, q and x, and the bare initials of zhi, chi, shi, ri,
** zi, ci and si are spelled out as the standard does.
**
**   mkbopomofo [FILE]     (standard output when no file is given)
*/
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "dict/ch_py.h"
#include "mvtool_out.h"

static const std::map<std::string, std::string> initials = {
    {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"}, {"d", "ㄉ"}, {"t", "ㄊ"}, {"n", "ㄋ"},
    {"l", "ㄌ"}, {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"}, {"j", "ㄐ"}, {"q", "ㄑ"}, {"x", "ㄒ"},
    {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
};

static const std::map<std::string, std::string> finals = {
    {"a", "ㄚ"},     {"o", "ㄛ"},     {"e", "ㄜ"},     {"ai", "ㄞ"},    {"ei", "ㄟ"},    {"ao", "ㄠ"},
    {"ou", "ㄡ"},    {"an", "ㄢ"},    {"en", "ㄣ"},    {"ang", "ㄤ"},   {"eng", "ㄥ"},   {"ong", "ㄨㄥ"},
    {"i", "ㄧ"},     {"ia", "ㄧㄚ"},  {"ie", "ㄧㄝ"},  {"io", "ㄧㄛ"},  {"iao", "ㄧㄠ"}, {"iu", "ㄧㄡ"},
    {"iou", "ㄧㄡ"}, {"ian", "ㄧㄢ"}, {"in", "ㄧㄣ"},  {"iang", "ㄧㄤ"}, {"ing", "ㄧㄥ"}, {"iong", "ㄩㄥ"},
    {"u", "ㄨ"},     {"ua", "ㄨㄚ"},  {"uo", "ㄨㄛ"},  {"uai", "ㄨㄞ"}, {"ui", "ㄨㄟ"},  {"uei", "ㄨㄟ"},
    {"uan", "ㄨㄢ"}, {"un", "ㄨㄣ"},  {"uen", "ㄨㄣ"}, {"uang", "ㄨㄤ"}, {"ueng", "ㄨㄥ"}, {"uong", "ㄨㄥ"},
    {"v", "ㄩ"},     {"ve", "ㄩㄝ"},  {"van", "ㄩㄢ"}, {"vn", "ㄩㄣ"},  {"vong", "ㄩㄥ"},
};

/* The zhuyin of one toneless spelling; "" when it has none. */
static std::string
zhuyin(const std::string &s)
{
  static const std::map<std::string, std::string> whole = {
      {"m", "ㄇ"}, {"n", "ㄋ"}, {"ng", "ㄫ"}, {"hm", "ㄏㄇ"}, {"hng", "ㄏㄫ"}, {"r", "ㄦ"}, {"er", "ㄦ"},
  };
  auto w = whole.find(s);
  if (w != whole.end()) return w->second;
  std::string init, rest = s;
  if (s.compare(0, 2, "zh") == 0 || s.compare(0, 2, "ch") == 0 || s.compare(0, 2, "sh") == 0) {
    init = s.substr(0, 2);
  } else if (initials.count(s.substr(0, 1))) {
    init = s.substr(0, 1);
  }
  rest = s.substr(init.size());
  if (s[0] == 'y') {
    rest = s.substr(1);
    if (rest[0] == 'u') rest = "v" + rest.substr(1);
    else if (rest == "ong") rest = "vong";
    else if (rest[0] != 'i') rest = "i" + rest;
  } else if (s[0] == 'w') {
    rest = s.substr(1);
    if (rest != "u") rest = "u" + rest;
  } else if ((init == "j" || init == "q" || init == "x") && rest[0] == 'u') {
    rest = "v" + rest.substr(1);
  }
  std::string out = init.empty() ? "" : initials.at(init);
  if (rest == "i" && strchr("zcsr", s[0]) != nullptr && init != "" && init != "j") return out;
  if (rest == "ue") rest = "ve";
  if (rest.empty()) return out;
  auto f = finals.find(rest);
  if (f == finals.end()) return "";
  return out + f->second;
}

int
main(int argc, char **argv)
{
  std::string out;
  int count = 0, bad = 0;
  for (unsigned v = 0; v < 0x8000; v += 8) {
    char py[8];
    if (!ValidSpy((PySyl)v) || SpyAsciiPY(py, (PySyl)v) == 0) continue;
    std::string z = zhuyin(py);
    if (z.empty()) {
      fprintf(stderr, "mkbopomofo: no zhuyin for %s\n", py);
      bad++;
      continue;
    }
    out += std::string(py) + "=" + z + "\n";
    count++;
  }
  std::string why;
  if (argc > 1) why = ToolWriteFile(argv[1], out.data(), out.size());
  else if (fwrite(out.data(), 1, out.size(), stdout) != out.size() || fflush(stdout) != 0) why = strerror(errno);
  if (!why.empty()) {
    fprintf(stderr, "mkbopomofo: %s: %s\n", argc > 1 ? argv[1] : "standard output", why.c_str());
    return 1;
  }
  fprintf(stderr, "mkbopomofo: %d syllables\n", count);
  return bad ? 1 : 0;
}
