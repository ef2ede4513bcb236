#include "lists/channel_search.h"

#include <climits>

#include "common/text.h"
#include "protocol/numerics.h"
#include "core/client.h"

namespace {

int bound(const std::string& field, int if_empty) {
  if (field.empty()) return if_empty;
  // As a decimal reading does: leading digits, 0 when there are none; huge
  // values are held at the largest count rather than wrapping.
  const long long v = text::leading_number(text::skip_blanks(field));
  return v > INT_MAX ? INT_MAX : int(v);
}

}  // namespace

void set_channel_search(Session& session, const std::string& name, const std::string& topic,
                        const std::string& min, const std::string& max) {
  session.channel_search.name.set(text::cut(name, text::name_cap));
  session.channel_search.topic.set(text::cut(topic, text::name_cap));
  session.channel_search.min_users.store(bound(min, 1));
  session.channel_search.max_users.store(bound(max, 9999));
}
