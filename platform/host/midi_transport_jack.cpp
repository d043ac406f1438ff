// The cable through a JACK server (JACK's own, or PipeWire's JACK interface): vdesq is the JACK
// client "vdesq" with a MIDI in and a MIDI out port, connected to a port the user names, or by
// the user's patchbay. The cable's thread (host_cable.h) waits on the client's signal: it is
// woken only when an event came, when output that waited can go, or when the server went away
// (a lost cable, opened again at the next transfer as a device is).
#include <poll.h>

#include "platform/host/host_cable.h"
#include "platform/host/jack_client.h"
#include "platform/host/midi_transport.h"

namespace midi_transport {
namespace {

class JackCable : public HostCable {
 public:
  explicit JackCable(std::string port) : HostCable(port.empty() ? "jack" : "jack:" + port), port_(std::move(port)) {}
  ~JackCable() override { Shut(); }
  // For the settings screen: what it is connected to now.
  std::string Describe() const override { return HostCable::Describe() + ": " + client_.Connections(); }

  bool Start(std::string& error) {
    if (client_.Open(JackClientName(), error) && (port_.empty() || client_.ConnectTo(port_, error))) return true;
    client_.Close();
    return false;
  }

 private:
  int WaitDescriptor() const override { return client_.Descriptor(); }
  short WaitEvents(bool reading, bool writing) const override { return reading || writing ? POLLIN : 0; }
  void Woken() override { client_.TakeSignal(); }
  long Read(uint8_t* buffer, std::size_t size) override {
    long n = client_.Read(buffer, size);
    return n < 0 ? kHungUp : n;
  }
  long Write(const uint8_t* bytes, std::size_t size) override {
    long n = client_.Write(bytes, size);
    return n < 0 ? kBroken : n;
  }
  void CloseEnd() override { client_.Close(); }
  bool OpenAgain(std::string& why) override { return Start(why); }

  std::string port_;
  JackClient client_;
};

}  // namespace

std::unique_ptr<Transport> OpenJack(const std::string& port, std::string& error) {
  auto cable = std::make_unique<JackCable>(port);
  if (!cable->Start(error)) return nullptr;
  return cable;
}

}  // namespace midi_transport
