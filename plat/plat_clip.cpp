/*
** plat_clip.cpp: the desktop's clipboard, shared by both back ends.
**
** Our own forms are kept here, so the GTK back end can hand them out when
** another program asks, and so reading while we own the clipboard never
** goes through the desktop. The headless back end keeps what "another
** program" put there (tests fill it); the GTK one reads the CLIPBOARD
** selection. Data is always held and handed over with its length.
*/
#include "plat.h"
#include "plat_int.h"
#include "plat_test.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Forms;
Forms own;          /* our forms, while or since we owned the clipboard */
Forms foreign;      /* headless: what another program put there */
std::string primary; /* the primary selection we offered last */
bool owned = false;
u32 serial = 0;

const std::string *
Find(const Forms &forms, const char *target)
{
  for (const auto &f : forms)
    if (f.first == target) return &f.second;
  return nullptr;
}

bool
Gtk(void)
{
  return plat_backend() == PLAT_BACKEND_GTK;
}

} /* namespace */

MVStatus
plat_clipboard_set(const PlatClipItem *items, int n)
{
  if (items == nullptr || n <= 0) return MV_ERR_PARAM;
  Forms forms;
  for (int i = 0; i < n; i++) {
    if (items[i].target == nullptr || (items[i].data == nullptr && items[i].len)) return MV_ERR_PARAM;
    forms.emplace_back(items[i].target, std::string((const char *)items[i].data, items[i].len));
  }
  own = std::move(forms);
  if (Gtk()) {
    std::vector<const char *> targets;
    for (const auto &f : own) targets.push_back(f.first.c_str());
    if (!plat_gtk_clipboard_claim(targets.data(), (int)targets.size())) return MV_ERR_WRITE;
  }
  owned = true;
  serial++;
  return MV_OK;
}

MVStatus
plat_clipboard_get(const char *target, char **data, size_t *len)
{
  if (target == nullptr || data == nullptr || len == nullptr) return MV_ERR_PARAM;
  *data = nullptr;
  *len = 0;
  std::string bytes;
  if (owned) {
    const std::string *s = Find(own, target);
    if (s == nullptr) return MV_ERR_FNF;
    bytes = *s;
  } else if (Gtk()) {
    if (plat_gtk_clipboard_read(target, &bytes) != MV_OK) return MV_ERR_FNF;
  } else {
    const std::string *s = Find(foreign, target);
    if (s == nullptr) return MV_ERR_FNF;
    bytes = *s;
  }
  char *out = (char *)malloc(bytes.size() + 1);
  if (out == nullptr) return MV_ERR_MEM_FULL;
  memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = 0;
  *data = out;
  *len = bytes.size();
  return MV_OK;
}

static std::vector<std::string>
Targets(void)
{
  std::vector<std::string> out;
  if (owned) {
    for (const auto &f : own) out.push_back(f.first);
  } else if (Gtk()) {
    plat_gtk_clipboard_targets(&out);
  } else {
    for (const auto &f : foreign) out.push_back(f.first);
  }
  return out;
}

MVBool
plat_clipboard_offers(const char *target)
{
  if (target == nullptr) return 0;
  for (const auto &t : Targets())
    if (t == target) return 1;
  return 0;
}

int
plat_clipboard_targets(char *buf, size_t bufSize)
{
  std::string all;
  std::vector<std::string> t = Targets();
  for (const auto &s : t) all += s + "\n";
  if (buf && bufSize) {
    size_t n = all.size() < bufSize - 1 ? all.size() : bufSize - 1;
    memcpy(buf, all.data(), n);
    buf[n] = 0;
  }
  return (int)t.size();
}

MVStatus
plat_primary_set(const char *utf8, size_t len)
{
  if (utf8 == nullptr && len) return MV_ERR_PARAM;
  primary.assign(utf8 ? utf8 : "", len);
  if (Gtk() && !plat_gtk_primary_set(primary.data(), primary.size())) return MV_ERR_WRITE;
  return MV_OK;
}

size_t
plat_test_primary(char *buf, size_t bufSize)
{
  if (buf && bufSize) {
    size_t n = primary.size() < bufSize - 1 ? primary.size() : bufSize - 1;
    memcpy(buf, primary.data(), n);
    buf[n] = 0;
  }
  return primary.size();
}

MVBool plat_clipboard_owned(void) { return owned ? 1 : 0; }
u32 plat_clipboard_serial(void) { return serial; }

MVBool
plat_core_clipboard_item(unsigned i, const char **target, const std::string **data)
{
  if (i >= own.size()) return 0;
  *target = own[i].first.c_str();
  *data = &own[i].second;
  return 1;
}

void
plat_core_clipboard_lost(void)
{
  owned = false;
}

void
plat_core_clipboard_changed(void)
{
  serial++;
}

void
plat_headless_clipboard_foreign(const PlatClipItem *items, int n)
{
  foreign.clear();
  for (int i = 0; items && i < n; i++)
    foreign.emplace_back(items[i].target, std::string((const char *)items[i].data, items[i].len));
  owned = false;
  serial++;
}
