#pragma once
// What the numeric replies need beyond the parser: the channel-list search
// criteria (set by the search dialog, reset by the channel menus).
#include <atomic>

#include "common/shared_text.h"

extern SharedText ChanSearch;   // empty: any channel name
extern SharedText TopicSearch;  // empty: any topic
extern std::atomic<int> Chmin, Chmax;

// Any name, any topic, 0 to 9999 users.
void clear_channel_search();
