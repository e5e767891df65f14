#include "platform/transfer/transfer_command.h"

#include <array>

#include "platform/transfer/dos_name.h"

namespace mm {
namespace {

struct ProtocolForm {
  char letter;
  std::string_view words;     // exactly as the door writes them, blanks included
  std::string_view receiver;  // lrzsz program for the protocol
  bool nameArgument;          // XMODEM carries no name, so the receiver is told it
};

constexpr std::array kForms{
    ProtocolForm{'X', " pB4096 rx -c ", "rx", true},
    ProtocolForm{'Y', " rb -c -k ", "rb", false},
    ProtocolForm{'Z', " ha bo pB4096 estimate 0 z rz ", "rz", false},
};

constexpr std::string_view kPrefix = "dsz port ";
constexpr std::string_view kDiscard = "> NUL";

}  // namespace

std::optional<ReceiverInvocation> ReceiverArguments(std::string_view text) {
  if (!text.starts_with(kPrefix)) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);

  ReceiverInvocation call;
  if (text.ends_with(kDiscard)) {
    call.discardMessages = true;
    text.remove_suffix(kDiscard.size());
  }
  for (const ProtocolForm& form : kForms) {
    if (!text.starts_with(form.words)) continue;
    std::string_view name = text.substr(form.words.size());
    if (!IsUploadFileName(name)) return std::nullopt;
    call.protocol = form.letter;
    call.fileName = std::string(name);
    call.argv = {std::string(form.receiver), "--restricted", "--restricted"};
    if (form.nameArgument) {
      // "--" keeps a name that starts with "-" from being read as an option.
      call.argv.insert(call.argv.end(), {"-c", "--", call.fileName});
    }
    return call;
  }
  return std::nullopt;
}

}  // namespace mm
