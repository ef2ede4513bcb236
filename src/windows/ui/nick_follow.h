#pragma once
// A private window follows its partner's new nickname: its record, title
// and target change, and the change shows there and in every channel
// window whose membership names the person.
#include <string>

// User-interface thread; `old_new` is "old new".
class Session;
void apply_nick_change(Session& session, const std::string& old_new);
