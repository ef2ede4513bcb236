// Host names in hostile lines (the own WHO and WHOIS replies) are looked up
// for the local DCC address. Fuzzing must not send a stream of made-up names
// to the name server, so in every fuzz target that drives a session only
// numeric addresses resolve.
#include <dlfcn.h>
#include <netdb.h>

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** res) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  addrinfo numeric{};
  if (hints) numeric = *hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  return real ? real(node, service, &numeric, res) : EAI_FAIL;
}
