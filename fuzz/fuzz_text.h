/*
** fuzz_text.h: the input of a fuzz target as a terminated string, the form
** every text reader of the program takes (an embedded zero ends the text).
*/
#ifndef FUZZ_TEXT_H
#define FUZZ_TEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

static inline std::vector<char>
FuzzText(const uint8_t *data, size_t size)
{
  std::vector<char> s(data, data + size);
  s.push_back(0);
  return s;
}

#endif
