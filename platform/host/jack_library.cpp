#include "platform/host/jack_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace midi_transport {
namespace {

constexpr const char* kDefaultLibrary = "libjack.so.0";

struct Loaded {
  bool tried = false;
  std::string file;  // the library tried
  JackApi api{};
  std::string error;
};
Loaded loaded;

// libjack writes what goes wrong (a server that is not there, ...) on standard error, where
// the screen is: the cable says it once in its own words instead.
void Quiet(const char*) {}

template <typename F>
bool Find(void* library, const char* name, F& into, std::string& missing) {
  into = reinterpret_cast<F>(dlsym(library, name));
  if (!into && missing.empty()) missing = name;
  return into != nullptr;
}

bool Load(const std::string& file, JackApi& api, std::string& error) {
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Short enough for the second row of the start-up report.
    error = "No JACK library: " + file + " cannot be loaded.";
    return false;
  }
  std::string missing;
  Find(library, "jack_client_open", api.client_open, missing);
  Find(library, "jack_client_close", api.client_close, missing);
  Find(library, "jack_get_client_name", api.get_client_name, missing);
  Find(library, "jack_port_register", api.port_register, missing);
  Find(library, "jack_port_name", api.port_name, missing);
  Find(library, "jack_set_process_callback", api.set_process_callback, missing);
  Find(library, "jack_on_info_shutdown", api.on_info_shutdown, missing);
  Find(library, "jack_activate", api.activate, missing);
  Find(library, "jack_deactivate", api.deactivate, missing);
  Find(library, "jack_port_get_buffer", api.port_get_buffer, missing);
  Find(library, "jack_midi_get_event_count", api.midi_get_event_count, missing);
  Find(library, "jack_midi_event_get", api.midi_event_get, missing);
  Find(library, "jack_midi_clear_buffer", api.midi_clear_buffer, missing);
  Find(library, "jack_midi_max_event_size", api.midi_max_event_size, missing);
  Find(library, "jack_midi_event_reserve", api.midi_event_reserve, missing);
  Find(library, "jack_get_ports", api.get_ports, missing);
  Find(library, "jack_free", api.free, missing);
  Find(library, "jack_connect", api.connect, missing);
  Find(library, "jack_port_by_name", api.port_by_name, missing);
  Find(library, "jack_port_flags", api.port_flags, missing);
  Find(library, "jack_port_get_all_connections", api.port_get_all_connections, missing);
  Find(library, "jack_set_error_function", api.set_error_function, missing);
  Find(library, "jack_set_info_function", api.set_info_function, missing);
  if (!missing.empty()) {
    error = "The JACK library " + file + " lacks " + missing + ".";
    return false;
  }
  api.set_error_function(Quiet);
  api.set_info_function(Quiet);
  return true;
}

}  // namespace

const JackApi* LoadJack(std::string& error) {
  const char* chosen = std::getenv("VDESQ_JACK_LIBRARY");
  std::string file = chosen && *chosen ? chosen : kDefaultLibrary;
  if (!loaded.tried || file != loaded.file) {
    loaded.tried = true;
    loaded.file = file;
    loaded.error.clear();
    if (!Load(file, loaded.api, loaded.error)) loaded.api = JackApi{};
  }
  if (!loaded.api.client_open) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace midi_transport
