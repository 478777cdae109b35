/*
** mknewhanzi: writes the list of characters the classic flashcards suggest
** to a student ("newhanzi.mirvak") from Unihan's dictionary-like data read
** on standard input: the characters U+4E00..U+9FA5 that have a school grade
** (kGradeLevel), grade by grade, then those with only a frequency
** (kFrequency), most frequent first; within each, in code point order. Each
** group has a heading line and its characters, twenty to a line.
**
**   bzcat Unihan_DictionaryLikeData.txt.bz2 | mknewhanzi FILE
*/
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "mvtool_out.h"

static std::string
Utf8(unsigned z)
{
  std::string s;
  s += (char)(0xE0 | (z >> 12));
  s += (char)(0x80 | ((z >> 6) & 0x3F));
  s += (char)(0x80 | (z & 0x3F));
  return s;
}

int
main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: mknewhanzi FILE < Unihan_DictionaryLikeData.txt\n");
    return 2;
  }
  std::map<unsigned, int> grade, freq;
  char line[4096];
  while (fgets(line, sizeof line, stdin)) {
    unsigned cp;
    char field[64];
    int value;
    if (sscanf(line, "U+%x\t%63s\t%d", &cp, field, &value) != 3) continue;
    if (cp < 0x4E00 || cp > 0x9FA5) continue;
    if (strcmp(field, "kGradeLevel") == 0) grade[cp] = value;
    else if (strcmp(field, "kFrequency") == 0) freq[cp] = value;
  }
  /* the groups in order: grades 1..6, then frequencies 1..5 without a grade */
  std::map<std::pair<int, int>, std::vector<unsigned>> groups;
  for (auto &g : grade) groups[{0, g.second}].push_back(g.first);
  for (auto &f : freq)
    if (grade.count(f.first) == 0) groups[{1, f.second}].push_back(f.first);
  std::string out = "Characters to learn: by school grade, then by frequency (from Unicode's Unihan database).\n";
  for (auto &g : groups) {
    out += (g.first.first == 0 ? "\nGrade " : "\nFrequency ") + std::to_string(g.first.second) + "\n";
    for (size_t i = 0; i < g.second.size(); i++)
      out += Utf8(g.second[i]) + ((i % 20 == 19 || i + 1 == g.second.size()) ? "\n" : "");
  }
  if (groups.empty()) {
    fprintf(stderr, "mknewhanzi: no graded or ranked characters on standard input; %s is left as it was\n", argv[1]);
    return 1;
  }
  std::string why = ToolWriteFile(argv[1], out.data(), out.size());
  if (!why.empty()) {
    fprintf(stderr, "mknewhanzi: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  return 0;
}
