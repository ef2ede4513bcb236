/*
 * Closes a socket descriptor and does nothing for zero or negative values.
 */
#include "protocol/sockets.h"
// TODO(helper): implement.
#include <unistd.h>
namespace net {
void close_socket(int sock) { if (sock > 0) ::close(sock); }
}
