#include "windows/ui/chat_comforts.h"

#include <QLineEdit>

#include <cstdint>

#include "config/settings.h"
#include "core/client.h"
#include "model/casemapping.h"
#include "resources/ids.h"
#include "windows/registry.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/find_bar.h"
#include "windows/ui/input_spelling.h"
#include "windows/ui/pm_qt.h"
#include "windows/ui/scrollback_view.h"

namespace {

// The window's network as nickname colours need it: who the person is
// there and how it folds names. The window's record is found once (the
// window is made before its record names it); the network by its id
// after that, so a network replaced since is never touched.
ColourDelegate::Speakers speakers_of(pm::HWND hwnd, std::uint32_t& session_id) {
  ColourDelegate::Speakers who;
  who.colour = settings().nick_colours.load() == 1;
  if (!who.colour) return who;
  Session* session = session_id != 0 ? client().session_by_id(session_id) : nullptr;
  if (!session) {
    Conversation* rec = conversation_of_window(hwnd);
    if (!rec) return who;
    session = &rec->session;
    session_id = session->id();
  }
  who.mapping = session->model.casemapping();
  who.own_folded = model::fold(who.mapping, session->nick.get());
  return who;
}

void colour_speakers(pm::HWND hwnd) {
  auto* view = qobject_cast<ScrollbackView*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_scrollback)));
  auto* delegate = view ? dynamic_cast<ColourDelegate*>(view->itemDelegate()) : nullptr;
  if (!delegate) return;
  delegate->set_speakers([hwnd, session_id = std::uint32_t(0)]() mutable {
    return speakers_of(hwnd, session_id);
  });
}

// The people of the window: its channel's members, the other party of a
// private window, the person themself.
bool is_name_here(pm::HWND hwnd, const QString& word) {
  Conversation* rec = conversation_of_window(hwnd);
  if (!rec) return false;
  const std::string name = word.toStdString();
  const model::NetworkModel& model = rec->session.model;
  if (model.same_name(name, rec->session.nick.get())) return true;
  if (rec->is_channel()) return model.is_member(rec->name, name);
  return !rec->name.empty() && model.same_name(name, rec->name);
}

void check_spelling(pm::HWND hwnd) {
  auto* input = qobject_cast<QLineEdit*>(pm::widget_of(pm::window_from_id(hwnd, ids::ctl_input)));
  if (!input) return;
  InputSpelling::Hooks hooks;
  hooks.is_name = [hwnd](const QString& word) { return is_name_here(hwnd, word); };
  hooks.paste = [hwnd] { paste_to_input(hwnd); };
  new InputSpelling(input, std::move(hooks));
}

}  // namespace

void add_chat_comforts(pm::HWND hwnd) {
  colour_speakers(hwnd);
  add_find_bar(hwnd);
  check_spelling(hwnd);
}
