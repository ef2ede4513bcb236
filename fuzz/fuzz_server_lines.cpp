// Hostile server traffic: the input is the byte stream a server sends,
// cut into lines by the reader's line cutting and handed to the parser,
// whose lines travel the real output path into the real windows.
//
// Input: the stream, optionally followed by receive sizes. When the last
// byte is 0xF0 + k (k = 0..15), the k bytes before it are not part of the
// stream but the sizes of successive receives (byte b gives 2b + 1 bytes,
// 255 a full receive), used in turn; otherwise every receive takes as much as
// it can. Plain server text is thus a valid input as it stands.
//
// Nothing reaches a server: the client is not connected, so every reply the
// parser hands to write_to_server is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/client.h"
#include "fuzz_windows.h"
#include "protocol/connection.h"
#include "net/line_cutter.h"
#include "protocol/parser.h"

namespace {

struct Stream {
  const std::uint8_t* data;
  std::size_t size;
  std::vector<std::size_t> receive_sizes;  // empty: as much as fits
};

Stream split_input(const std::uint8_t* data, std::size_t size) {
  Stream in{data, size, {}};
  if (size == 0 || data[size - 1] < 0xF0) return in;
  const std::size_t k = std::min<std::size_t>(data[size - 1] - 0xF0, size - 1);
  in.size = size - 1 - k;
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint8_t b = data[in.size + i];
    in.receive_sizes.push_back(b == 255 ? LineCutter::receive_size : 2u * b + 1u);
  }
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::set_up(argc, argv);
  // Not connected: write_to_server refuses every reply.
  session().reader_id.store(0);
  session().socket.store(-1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Stream in = split_input(data, size);
  std::size_t at = 0;
  std::size_t receives = 0;
  LineCutter::run(
      [&](char* buf, std::size_t cap) -> int {
        if (at >= in.size) return 0;  // the server closed the connection
        std::size_t n = std::min(cap, in.size - at);
        if (!in.receive_sizes.empty())
          n = std::min(n, in.receive_sizes[receives % in.receive_sizes.size()]);
        ++receives;
        std::memcpy(buf, in.data + at, n);
        at += n;
        return static_cast<int>(n);
      },
      [](std::string& line) {
        // What the parser may rely on: at most 512 characters after any
        // tags (8191 at most), no line feed and no NUL inside.
        const std::size_t most =
            !line.empty() && line[0] == '@' ? LineCutter::max_tags + 1 + LineCutter::line_size
                                            : LineCutter::line_size;
        if (line.size() > most || line.find('\n') != std::string::npos ||
            line.find('\0') != std::string::npos)
          __builtin_trap();
        parse_msg(session(), line);
      });
  fuzz::restore();
  return 0;
}
