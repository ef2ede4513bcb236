#include "dcc/registry.h"

#include "common/text.h"
#include "core/client.h"
#include "windows/registry.h"

std::string dcc_record_name(std::string_view nick) {
  return text::cut("DCC - " + std::string(nick), text::name_cap);
}

DccDialogs::~DccDialogs() {
  while (head_) {
    dcc_corr* gone = head_;
    head_ = gone->next;
    delete gone;
  }
}

dcc_corr* DccDialogs::add(std::string_view name, WindowId hwnd) {
  auto* rec = new dcc_corr;
  rec->name = text::cut(name, text::name_cap);
  rec->hwnd = hwnd;
  dcc_corr** link = &head_;
  while (*link) link = &(*link)->next;
  *link = rec;
  return rec;
}

bool DccDialogs::remove(WindowId hwnd) {
  for (dcc_corr** link = &head_; *link; link = &(*link)->next) {
    if ((*link)->hwnd != hwnd) continue;
    dcc_corr* gone = *link;
    *link = gone->next;
    delete gone;
    return true;
  }
  return false;
}

dcc_corr* add_dcc_corr(Session& session, std::string_view name, WindowId hwnd) {
  dcc_corr* rec = session.dcc_dialogs.add(name, hwnd);
  refresh_window_list();
  return rec;
}

int delete_dcc_corr(WindowId hwnd) {
  for (Session* session : client().sessions())
    if (session->dcc_dialogs.remove(hwnd)) {
      refresh_window_list();
      return 1;
    }
  return 0;
}
