#pragma once
// The channel search criteria as the search dialog sets them. The criteria
// themselves (ChanSearch, TopicSearch, Chmin, Chmax) live with the numeric
// replies that apply them.
#include <atomic>
#include <string>


// Sets the criteria from the dialog's four fields: texts cut to 31
// characters; an empty Min is 1, an empty Max 9999.
class Session;

void set_channel_search(Session& session, const std::string& name, const std::string& topic,
                        const std::string& min, const std::string& max);
