#pragma once
// The registry of open DCC dialogs. It has the shape of the chat-window
// registry so that the Window List can walk both alike. Used on the
// user-interface thread only.
#include <string>
#include <string_view>

#include "core/front_end.h"

struct DccDialogRecord {
  std::string name;        // "DCC - nick", at most 31 characters
  WindowId window = 0;     // the dialog; the key of the list
  DccDialogRecord* next = nullptr;
};

// The open DCC dialogs of one session, in the order they were opened.
class DccDialogs {
 public:
  DccDialogs() = default;
  ~DccDialogs();
  DccDialogs(const DccDialogs&) = delete;
  DccDialogs& operator=(const DccDialogs&) = delete;

  DccDialogRecord* head() const { return head_; }
  DccDialogRecord* add(std::string_view name, WindowId window);
  // Removes the first record of window; false when there is none.
  bool remove(WindowId window);

 private:
  DccDialogRecord* head_ = nullptr;
};

// The records of each session, and the Window List told of each change.
// Appends a record for a dialog of `session`; returns it.
class Session;
DccDialogRecord* add_dcc_dialog(Session& session, std::string_view name, WindowId window);
// Removes the first record of window; 1 when one was removed, 0 otherwise.
int remove_dcc_dialog(WindowId window);

// "DCC - nick", cut to a name field.
std::string dcc_record_name(std::string_view nick);
