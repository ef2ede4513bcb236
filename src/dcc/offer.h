#pragma once
// One DCC request handed from the parser or a menu to a DCC dialog or
// worker. Every posted request carries its own copy (in the message text),
// so a second offer arriving before the first is handled never mixes with it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class Session;

struct DccOffer {
  std::string nick;        // dccTempNick, 31 characters
  std::string file;        // dccTempFile, 127 characters
  std::uint32_t addr = 0;  // dccTempAddr, host byte order
  int port = 0;            // dccTempPort
  long long size = 0;      // dccTempSize, 0 when the offer has none
  // The network the offer came on (or goes out on); not part of the
  // encoded text. nullptr: the first network.
  Session* network = nullptr;
  // A file offer's name as the sender gave it, once `file` names the
  // target instead (a DCC RESUME repeats it); not encoded either.
  std::string offered{};
};

// Packs an offer into a message text and back.
std::string encode_offer(const DccOffer& offer);
bool decode_offer(const std::string& text, DccOffer& offer);

// Takes the file name off the front of a DCC request's words (`rest`
// keeps what follows): a name in double quotes, as irssi and HexChat send
// names with blanks, is the text between them; otherwise the next word.
std::string_view take_file_word(std::string_view& rest);

// The hand-off fields: the offer last written (by an incoming offer or a
// menu command).
DccOffer last_offer(Session& session);
void set_last_offer(Session& session, const DccOffer& offer);

// Whether an incoming offer may be acted on. An offer naming port 0, a
// port below 1024 or above 65535, or the address 0 would have the client
// connect wherever the sender chose; it is refused, and `why` receives
// the line that tells the user so.
bool offer_acceptable(const DccOffer& offer, bool is_send, std::string& why);

// The address and port an offer names, as "127.0.0.1:5000".
std::string offer_endpoint(const DccOffer& offer);

// A chat offer has the client connect where the sender chose, which also
// tells whoever listens there the user's address: the person is asked
// first. The question, and the line in the general window when the answer
// is No.
std::string chat_offer_question(const DccOffer& offer);
std::string chat_offer_declined(const DccOffer& offer);
// The line for a chat offer that arrives while another one's question is
// still open (one question at a time).
std::string chat_offer_while_asking(const DccOffer& offer);
