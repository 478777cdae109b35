/*
** The pinyin copies on everyday sentences (tests/fixtures/everyday_pinyin.tsv),
** with the prepared data folder's dictionaries: for each sentence the word
** in question reads as the fixture says in the quick copy, and the copy that
** shows readings lists the readings the fixture gives, in its order, the
** one the sentence means always among them. Skipped without a prepared
** data folder.
*/
#include "base/ch_cfg.h"
#include "base/ch_zinum.h"
#include "convert/ch_cnvrt.h"
#include "convert/ch_xform_int.h"
#include "dict/ch_dict.h"
#include "dict/ch_py.h"
#include "shell/ch_prog.h"
#include "xport_testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class PinyinCopies : public XportTest {};

std::vector<ZiNum>
Zins(const std::string &s)
{
  std::vector<ZiNum> out;
  for (const char *p = s.c_str(); *p;) out.push_back(ZiNumberAdvance(&p));
  return out;
}

/* The syllables of a reading, each in lower case with its tone mark. */
std::vector<std::string>
Syllables(const std::string &py)
{
  std::vector<std::string> out;
  for (const char *p = py.c_str(); *p;) {
    size_t len = 0;
    PySyl spy = PySpyLen(p, &len);
    char b[16] = "";
    if (spy == 0 || len == 0 || SpyPy(b, spy) != MV_OK) {
      p++;
      continue;
    }
    out.push_back(b);
    p += len;
  }
  return out;
}

/* The readings a stack copy gives the n hanzi from the at-th hanzi of its
** text, each the syllables of those hanzi joined, in lower case: several
** where the stack holds fix notation. */
std::vector<std::string>
ReadingsAt(const std::string &copy, size_t at, size_t n)
{
  static const std::string head = "\xE3\x80\x90\xE2\x97\x8E" "Fix:\xE2\x97\x8E", alt = ";\xE2\x97\x8E",
                           close = "\xE3\x80\x91";
  size_t pos = 0;
  for (size_t open = copy.find('{'); open != std::string::npos; open = copy.find('{', open + 1)) {
    size_t bar = copy.find('|', open), end = copy.find('}', open);
    if (bar == std::string::npos || end == std::string::npos) break;
    size_t hanzi = Zins(copy.substr(open + 1, bar - open - 1)).size();
    if (at >= pos + hanzi) {
      pos += hanzi;
      continue;
    }
    std::string py = copy.substr(bar + 1, end - bar - 1);
    std::vector<std::string> alts;
    if (py.compare(0, head.size(), head) == 0) {
      py = py.substr(head.size(), py.size() - head.size() - close.size());
      for (size_t from = 0;;) {
        size_t next = py.find(alt, from);
        alts.push_back(py.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos) break;
        from = next + alt.size();
      }
    } else {
      alts.push_back(py);
    }
    std::vector<std::string> out;
    for (const std::string &a : alts) {
      std::vector<std::string> s = Syllables(a);
      std::string r;
      for (size_t k = at - pos; k < at - pos + n && k < s.size(); k++) r += LowerPinyin(s[k]);
      if (s.size() != hanzi) r = "?" + a; /* a reading that does not share out over the hanzi */
      if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    return out;
  }
  return {};
}

} // namespace

TEST_F(PinyinCopies, EverydaySentencesAroundTheCharactersOfSeveralReadings)
{
  std::string data = MvTestPreparedDataFolder();
  if (data.empty()) GTEST_SKIP() << "no prepared data folder in " << MvTestBin();
  MvTestUseDataFolder(data);
  DictInitialize();
  std::ifstream f(MvTestFixtures() + "/everyday_pinyin.tsv");
  ASSERT_TRUE(f.good());
  std::string line;
  size_t count = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> col;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) col.push_back(c);
    ASSERT_EQ(col.size(), 5u) << line;
    const std::string &text = col[0], &word = col[1], &meant = col[2], &quick = col[3], &asked = col[4];
    std::vector<ZiNum> all, hz = Zins(text), w = Zins(word);
    for (ZiNum z : hz)
      if (ZinIsCJK(z) && z >= 0x3400) all.push_back(z);
    size_t at = (size_t)(std::search(all.begin(), all.end(), w.begin(), w.end()) - all.begin());
    ASSERT_LT(at, all.size()) << line;
    std::vector<std::string> q = ReadingsAt(PinyinCopyOfText(text, 1, 0), at, w.size());
    ASSERT_EQ(q.size(), 1u) << text;
    EXPECT_EQ(q[0], quick) << text << " (" << word << ")";
    std::vector<std::string> a = ReadingsAt(PinyinCopyOfText(text, 1, 1), at, w.size());
    std::string joined;
    for (const std::string &r : a) joined += (joined.empty() ? "" : ";") + r;
    EXPECT_EQ(joined, asked) << text << " (" << word << ")";
    EXPECT_NE(std::find(a.begin(), a.end(), meant), a.end()) << text << ": " << meant << " is not among " << joined;
    count++;
  }
  EXPECT_GT(count, 100u);
}
