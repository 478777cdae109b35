/*
** mvdict_keys.h: the order in which the dictionary builder inserts index
** keys (by key bytes, then by item), shared with its benchmark so that both
** measure the same work. Header-only, like mvdict_json.h.
**
** A million keys sorted as strings spend most of their time in calls to
** compare them; here each key's first eight bytes are packed into one
** number, so most comparisons are one integer compare on a small record,
** and only keys sharing those bytes are compared whole.
*/
#ifndef MVDICT_KEYS_H
#define MVDICT_KEYS_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "mirvak_bytes.h"

/* Indexes 0..n-1 ordered by keyAt(i) (bytes compared unsigned, a prefix
** first), then by itemAt(i). */
template <class KeyAt, class ItemAt>
std::vector<uint32_t>
SortedKeyOrder(size_t n, KeyAt keyAt, ItemAt itemAt)
{
  struct Entry {
    uint64_t prefix; /* the first 8 bytes, big-endian, 0-padded */
    uint32_t index;
  };
  std::vector<Entry> e(n);
  for (size_t i = 0; i < n; i++) {
    const std::string &k = keyAt(i);
    uc head[8] = {};
    std::copy_n(k.data(), std::min<size_t>(k.size(), 8), (char *)head);
    e[i] = {GetU64BE(head), (uint32_t)i};
  }
  std::sort(e.begin(), e.end(), [&](const Entry &a, const Entry &b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int c = keyAt(a.index).compare(keyAt(b.index));
    return c != 0 ? c < 0 : itemAt(a.index) < itemAt(b.index);
  });
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; i++) order[i] = e[i].index;
  return order;
}

#endif /* MVDICT_KEYS_H */
