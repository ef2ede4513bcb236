#include "core/session.h"

#include "protocol/connection.h"

Session::~Session() {
  disconnect_from_server(*this);
  join_readers();
}

void Session::add_reader(std::thread thread, std::shared_ptr<std::atomic<bool>> done) {
  std::lock_guard lock(readers_mutex_);
  readers_.push_back({std::move(thread), std::move(done)});
}

void Session::reap_readers() {
  std::lock_guard lock(readers_mutex_);
  for (auto it = readers_.begin(); it != readers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = readers_.erase(it);
    } else {
      ++it;
    }
  }
}

void Session::join_readers() {
  while (true) {
    std::vector<Reader> ending;
    {
      std::lock_guard lock(readers_mutex_);
      ending.swap(readers_);
    }
    if (ending.empty()) return;
    for (Reader& r : ending) r.thread.join();
  }
}

std::string network_name(const Session& session) {
  std::string name = session.network.get();
  return name.empty() ? session.server_host.get() : name;
}
