#include "dcc/registry.h"

#include "common/text.h"
#include "windows/registry.h"

dcc_corr* dcc_corr_head = nullptr;

std::string dcc_record_name(std::string_view nick) {
  return text::cut("DCC - " + std::string(nick), text::name_cap);
}

dcc_corr* add_dcc_corr(std::string_view name, pm::HWND hwnd) {
  auto* rec = new dcc_corr;
  rec->name = text::cut(name, text::name_cap);
  rec->hwnd = hwnd;
  dcc_corr** link = &dcc_corr_head;
  while (*link) link = &(*link)->next;
  *link = rec;
  refresh_window_list();
  return rec;
}

int delete_dcc_corr(pm::HWND hwnd) {
  for (dcc_corr** link = &dcc_corr_head; *link; link = &(*link)->next) {
    if ((*link)->hwnd != hwnd) continue;
    dcc_corr* gone = *link;
    *link = gone->next;
    delete gone;
    refresh_window_list();
    return 1;
  }
  return 0;
}
