#pragma once
// The registry of open DCC dialogs. It has the shape of the chat-window
// registry so that the Window List can walk both alike. Used on the
// user-interface thread only.
#include <string>
#include <string_view>

#include "core/front_end.h"

struct dcc_corr {
  std::string name;        // "DCC - nick", at most 31 characters
  WindowId hwnd = 0;       // the dialog; the key of the list
  int line_count = 0, who_hwnd = 0, chanopt_hwnd = 0, dcc_sock = 0;  // unused here
  int width = 0, stop_scroll = 0;                                     // unused here
  dcc_corr* next = nullptr;
};

// The open DCC dialogs of one session, in the order they were opened.
class DccDialogs {
 public:
  DccDialogs() = default;
  ~DccDialogs();
  DccDialogs(const DccDialogs&) = delete;
  DccDialogs& operator=(const DccDialogs&) = delete;

  dcc_corr* head() const { return head_; }
  dcc_corr* add(std::string_view name, WindowId hwnd);
  // Removes the first record of hwnd; false when there is none.
  bool remove(WindowId hwnd);

 private:
  dcc_corr* head_ = nullptr;
};

// The records of each session, and the Window List told of each change.
// Appends a record for a dialog of `session`; returns it.
class Session;
dcc_corr* add_dcc_corr(Session& session, std::string_view name, WindowId hwnd);
// Removes the first record of hwnd; 1 when one was removed, 0 otherwise.
int delete_dcc_corr(WindowId hwnd);

// "DCC - nick", cut to a name field.
std::string dcc_record_name(std::string_view nick);
