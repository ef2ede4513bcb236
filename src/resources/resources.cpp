/*
 * Holds the dialog templates in one constant table and finds them by id. The table is built at the
 * first lookup and not changed afterwards, so a pointer from find_dialog stays valid until the
 * program ends.
 */
#include "resources/resources.h"

#include "common/version.h"
#include "resources/ids.h"

namespace res {
namespace {

using K = Kind;

const std::vector<Dialog>& dialogs() {
  // The two numbers after the controls are the opening position: the general window is 560 by 360
  // and opens at 40, 300. The product box leaves them out and so keeps -1, -1.
  static const std::vector<Dialog> table = {
      {ids::dlg_general, "Zolvo General window", 560, 360, true,
       {{K::ListBox, ids::ctl_scrollback, ""},
        {K::Entry, ids::ctl_input, ""},
        {K::HiddenDefaultButton, ids::ctl_send, "~Send"}},
       40, 300},
      {ids::dlg_chat, "", 520, 320, true,
       {{K::ListBox, ids::ctl_scrollback, ""},
        {K::Entry, ids::ctl_input, ""},
        {K::HiddenDefaultButton, ids::ctl_send, "~Send"}},
       620, 80},
      {ids::dlg_prodinfo, "Product Information", 300, 180, false,
       {{K::Bitmap, ids::ctl_prod_bitmap, ""},
        {K::Label, ids::ctl_prod_name, "Zolvo"},
        {K::Label, ids::ctl_prod_line1, "A simple and fully functional"},
        {K::Label, ids::ctl_prod_line2, std::string("IRC client for ") + product::platform},
        {K::Label, ids::ctl_prod_version, std::string("Version ") + product::version},
        {K::DefaultButton, ids::DID_OK, "~OK"}}},
  };
  return table;
}

}  // namespace

const Dialog* find_dialog(int id) {
  for (const auto& d : dialogs())
    if (d.id == id) return &d;
  return nullptr;
}

}  // namespace res
