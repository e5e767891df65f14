#pragma once
// The caller on a telnet socket: a DOOR32.SYS board's inherited socket or a connection the
// door made back to a board that speaks telnet. Telnet commands are taken out of the input
// and negotiations answered; 0xFF is escaped. The door asks for the caller's window size and
// terminal type itself, so it learns them whoever negotiated the rest before it.
#include <memory>
#include <string>

#include "platform/system/hangup_signal.h"
#include "platform/line/line_backend.h"
#include "platform/line/telnet_codec.h"

namespace mm {

class TelnetLine final : public LineBackend {
 public:
  // `ownsSocket`: the door opened the connection and closes it at Close. A socket the
  // board handed over is left open (closing it could hang the caller up). `hangup`, when
  // given, drops the carrier once raised.
  TelnetLine(int fd, bool ownsSocket, std::unique_ptr<HangupSignal> hangup = nullptr);
  ~TelnetLine() override;
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  bool Receive(std::string& out) override;
  bool Send(std::string_view bytes) override;
  bool CarrierPresent() override;
  int ReadDescriptor() const override { return fd_; }
  bool Inherited() const override { return true; }
  void SetTransferMode(bool on) override {
    decoder_.SetTransferMode(on);
    transferMode_ = on;
  }
  void NoteTerminal(CallerTerminal& terminal) override;
  void Close() override;

 private:
  void Pump();
  void Decode(std::string& out);
  void SendRaw(std::string_view wire);
  bool HungUp();

  int fd_;
  bool ownsSocket_;
  std::unique_ptr<HangupSignal> hangup_;
  TelnetDecoder decoder_{true};
  std::string wire_;
  std::string arrived_;
  bool lost_ = false;
  bool closed_ = false;
  bool transferMode_ = false;
};

}  // namespace mm
