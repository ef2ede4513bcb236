/*
 * Keeps each session's DCC dialogs in a singly linked list that owns its records. The DccDialogs
 * methods touch only the list; the free functions also refresh the window list afterwards.
 */
#include "dcc/registry.h"

#include "common/text.h"
#include "core/client.h"
#include "windows/registry.h"

std::string dcc_record_name(std::string_view nick) {
  return text::cut("DCC - " + std::string(nick), text::name_cap);
}

DccDialogs::~DccDialogs() {
  while (head_) {
    DccDialogRecord* gone = head_;
    head_ = gone->next;
    delete gone;
  }
}

DccDialogRecord* DccDialogs::add(std::string_view name, WindowId window) {
  auto* rec = new DccDialogRecord;
  rec->name = text::cut(name, text::name_cap);
  rec->window = window;
  // Walking the address of each next pointer makes an empty list and an append one case.
  DccDialogRecord** link = &head_;
  while (*link) link = &(*link)->next;
  *link = rec;
  return rec;
}

bool DccDialogs::remove(WindowId window) {
  for (DccDialogRecord** link = &head_; *link; link = &(*link)->next) {
    if ((*link)->window != window) continue;
    DccDialogRecord* gone = *link;
    *link = gone->next;
    // Pointers that add returned for this record dangle from here on.
    delete gone;
    return true;
  }
  return false;
}

DccDialogRecord* add_dcc_dialog(Session& session, std::string_view name, WindowId window) {
  DccDialogRecord* rec = session.dcc_dialogs.add(name, window);
  refresh_window_list();
  return rec;
}

int remove_dcc_dialog(WindowId window) {
  for (Session* session : client().sessions())
    if (session->dcc_dialogs.remove(window)) {
      refresh_window_list();
      return 1;
    }
  return 0;
}
