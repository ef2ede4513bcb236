#include "windows/ui/entry_dialog.h"

#include "common/text.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/main_frame.h"
#include "windows/ui/chat_windows.h"

std::string szNick;
std::string itext;

pm::MRESULT EntPrivProc(pm::HWND hwnd, pm::Msg& msg) {
  switch (msg.id) {
    case pm::WM_INITDLG:
      SetSysMenu(hwnd);
      pm::set_window_text(hwnd, itext);
      return 0;
    case pm::WM_COMMAND:
      switch (msg.mp1 & 0xFFFF) {
        case ids::DID_OK:
          szNick = text::cut(pm::query_dlg_item_text(hwnd, ids::ctl_entry_field), text::name_cap);
          pm::dismiss_dialog(hwnd, ids::DID_OK);
          return 0;
        case ids::DID_CANCEL:
          pm::dismiss_dialog(hwnd, ids::DID_CANCEL);
          return 0;
        default:
          return 0;
      }
    default:
      return pm::def_dlg_proc(hwnd, msg);
  }
}

bool ask_entry(const std::string& prompt) {
  itext = prompt;
  return pm::dialog_box(hwndFrame, EntPrivProc, ids::dlg_entry) == ids::DID_OK;
}
