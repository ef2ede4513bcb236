#include "windows/ui/chat_comforts.h"

#include <QLineEdit>

#include <cstdint>

#include "config/settings.h"
#include "core/client.h"
#include "model/casemapping.h"
#include "windows/registry.h"
#include "windows/ui/clipboard.h"
#include "windows/ui/colour_delegate.h"
#include "windows/ui/input_spelling.h"
#include "windows/ui/chat_window.h"
#include "windows/ui/scrollback_view.h"

namespace {

// The window's network as nickname colours need it: who the person is
// there and how it folds names. The window's record is found once (the
// window is made before its record names it); the network by its id
// after that, so a network replaced since is never touched.
ColourDelegate::Speakers speakers_of(WindowId window, std::uint32_t& session_id) {
  ColourDelegate::Speakers who;
  who.colour = settings().nick_colours.load() == 1;
  if (!who.colour) return who;
  Session* session = session_id != 0 ? client().session_by_id(session_id) : nullptr;
  if (!session) {
    Conversation* rec = conversation_of_window(window);
    if (!rec) return who;
    session = &rec->session;
    session_id = session->id();
  }
  who.mapping = session->model.casemapping();
  who.own_folded = model::fold(who.mapping, session->nick.get());
  return who;
}

void colour_speakers(ChatWindow& window) {
  auto* delegate = dynamic_cast<ColourDelegate*>(window.scrollback()->itemDelegate());
  if (!delegate) return;
  delegate->set_speakers([id = window.id(), session_id = std::uint32_t(0)]() mutable {
    return speakers_of(id, session_id);
  });
}

// The people of the window: its channel's members, the other party of a
// private window, the person themself.
bool is_name_here(WindowId window, const QString& word) {
  Conversation* rec = conversation_of_window(window);
  if (!rec) return false;
  const std::string name = word.toStdString();
  const model::NetworkModel& model = rec->session.model;
  if (model.same_name(name, rec->session.nick.get())) return true;
  if (rec->is_channel()) return model.is_member(rec->name, name);
  return !rec->name.empty() && model.same_name(name, rec->name);
}

void check_spelling(ChatWindow& window) {
  InputSpelling::Hooks hooks;
  const WindowId id = window.id();
  hooks.is_name = [id](const QString& word) { return is_name_here(id, word); };
  hooks.paste = [id] { paste_to_input(id); };
  new InputSpelling(window.input(), std::move(hooks));
}

}  // namespace

void add_chat_comforts(ChatWindow& window) {
  colour_speakers(window);
  check_spelling(window);
}
