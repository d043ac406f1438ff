#pragma once
// libjack, loaded when a JACK cable is asked for (dlopen), so that the programs start and work
// on a machine without it, with whichever libjack the desktop provides: JACK's own, or
// PipeWire's (pw-jack puts it first in the library path). VDESQ_JACK_LIBRARY names another file.
// Only the calls the JACK cable makes, declared here as libjack defines them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace midi_transport {

struct JackClientHandle;  // jack_client_t
struct JackPortHandle;    // jack_port_t

struct JackMidiEvent {  // jack_midi_event_t
  uint32_t time;
  std::size_t size;
  uint8_t* buffer;
};

inline constexpr int kJackNoStartServer = 0x01;
inline constexpr int kJackPortIsInput = 0x1;
inline constexpr int kJackPortIsOutput = 0x2;
inline constexpr int kJackServerFailed = 0x10;
inline constexpr const char* kJackMidiType = "8 bit raw midi";

struct JackApi {
  JackClientHandle* (*client_open)(const char* name, int options, int* status, ...);
  int (*client_close)(JackClientHandle*);
  const char* (*get_client_name)(JackClientHandle*);
  JackPortHandle* (*port_register)(JackClientHandle*, const char* name, const char* type, unsigned long flags,
                                   unsigned long bufferSize);
  const char* (*port_name)(const JackPortHandle*);
  int (*set_process_callback)(JackClientHandle*, int (*)(uint32_t frames, void* arg), void* arg);
  void (*on_info_shutdown)(JackClientHandle*, void (*)(int code, const char* reason, void* arg), void* arg);
  int (*activate)(JackClientHandle*);
  int (*deactivate)(JackClientHandle*);
  void* (*port_get_buffer)(JackPortHandle*, uint32_t frames);
  uint32_t (*midi_get_event_count)(void* buffer);
  int (*midi_event_get)(JackMidiEvent* event, void* buffer, uint32_t index);
  void (*midi_clear_buffer)(void* buffer);
  std::size_t (*midi_max_event_size)(void* buffer);
  uint8_t* (*midi_event_reserve)(void* buffer, uint32_t time, std::size_t size);
  const char** (*get_ports)(JackClientHandle*, const char* namePattern, const char* typePattern, unsigned long flags);
  void (*free)(void*);
  int (*connect)(JackClientHandle*, const char* source, const char* destination);
  JackPortHandle* (*port_by_name)(JackClientHandle*, const char* name);
  int (*port_flags)(const JackPortHandle*);
  // The server's own view: a connection just made is in it at once.
  const char** (*port_get_all_connections)(const JackClientHandle*, const JackPortHandle*);
  void (*set_error_function)(void (*)(const char*));
  void (*set_info_function)(void (*)(const char*));
};

// The library's calls, loaded at the first call (libjack stays loaded; another one is loaded
// when VDESQ_JACK_LIBRARY names another): null, with a line for
// the user in `error`, when there is no libjack or it lacks one of them. libjack's own messages
// are kept off the terminal.
const JackApi* LoadJack(std::string& error);

}  // namespace midi_transport
