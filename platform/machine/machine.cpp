#include "platform/machine/machine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/machine/keyboard.h"
#include "platform/machine/mouse.h"
#include "platform/machine/video.h"

namespace machine {
namespace {

constexpr uint64_t kMicrosPerDay = 86400ull * 1000000ull;

class VirtualClock : public Clock {
 public:
  uint64_t Now() override { return now; }
  bool Wait(uint64_t until, int) override {
    if (until != kNoDeadline && until > now) now = until;
    return false;
  }
  bool IsVirtual() const override { return true; }
  uint64_t now = 0;
};

struct Event {
  EventId id;
  uint64_t due;
  std::function<void()> action;
};

struct Pic {
  uint8_t imr = 0xB8;  // timer, keyboard, cascade and the floppy open, as the BIOS leaves it
  uint8_t irr = 0;
  uint8_t isr = 0;
  bool readIsr = false;
};

struct MachineState {
  std::unique_ptr<Clock> clock;
  uint64_t timeOfDayAtStart = 0;  // microseconds after midnight when the clock read 0
  std::vector<Event> events;
  EventId nextEventId = 1;
  std::mutex inboxLock;
  std::vector<std::function<void()>> inbox;
  std::atomic<bool> inboxFull{false};  // inbox is not empty: looked at without the lock
  bool interruptFlag = true;
  bool delivering = false;
  Pic pic;
  InterruptHandler vectors[256] = {};
  uint8_t biosData[256] = {};
  host::Host* host = nullptr;
  bool hungUp = false;
  // Keys from the host wait here and enter the BIOS buffer as it has room, so that a paste or
  // fast type-ahead is not cut to what the buffer holds.
  std::deque<host::Input> keys;
  bool keysHeld = false;  // the host was told to hold its keys
  bool waitingForInput = false;
  uint64_t inputWishAt = kNoDeadline;
  uint64_t presentDueAt = kNoDeadline;  // a present the host was not ready for falls due
  host::Screen given{};                 // the screen the host was last given
  bool hostHasScreen = false;
  bool presentForced = false;  // the next present is forced (PresentWhenDrawn)
};

MachineState state;

// Registered port ranges; plain data so that handlers made at static start-up find it ready.
struct PortMap {
  PortHandler* handlers[64];
  int count;
};
constinit PortMap ports = {{}, 0};

struct SleepHooks {
  BeforeSleep hooks[8];
  int count;
};
constinit SleepHooks sleepHooks = {{}, 0};

uint64_t NextEventDue() {
  uint64_t due = kNoDeadline;
  for (const Event& e : state.events) due = std::min(due, e.due);
  return due;
}

// True when an event ran.
bool RunDueEvents() {
  bool ran = false;
  while (!state.events.empty()) {
    uint64_t now = state.clock->Now();
    std::size_t best = state.events.size();
    for (std::size_t i = 0; i < state.events.size(); ++i) {
      if (state.events[i].due <= now &&
          (best == state.events.size() || state.events[i].due < state.events[best].due))
        best = i;
    }
    if (best == state.events.size()) return ran;
    std::function<void()> action = std::move(state.events[best].action);
    state.events.erase(state.events.begin() + static_cast<std::ptrdiff_t>(best));
    action();
    ran = true;
  }
  return ran;
}

// True when there was work.
bool DrainInbox() {
  if (!state.inboxFull.load(std::memory_order_acquire)) return false;
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(state.inboxLock);
    work.swap(state.inbox);
    state.inboxFull.store(false, std::memory_order_relaxed);
  }
  for (auto& action : work) action();
  return !work.empty();
}

// True when a handler ran.
bool DeliverInterrupts() {
  if (state.delivering) return false;
  bool ran = false;
  state.delivering = true;
  while (state.interruptFlag) {
    auto ready = static_cast<uint8_t>(state.pic.irr & ~state.pic.imr);
    if (!ready) break;
    int irq = 0;
    while (!(ready & (1 << irq))) ++irq;
    // A request in service of the same or higher priority holds this one back.
    if (state.pic.isr & ((2 << irq) - 1)) break;
    auto bit = static_cast<uint8_t>(1 << irq);
    state.pic.irr = static_cast<uint8_t>(state.pic.irr & ~bit);
    state.pic.isr = static_cast<uint8_t>(state.pic.isr | bit);
    InterruptHandler handler = state.vectors[8 + irq];
    state.interruptFlag = false;
    ran = true;
    if (handler)
      handler();
    else
      state.pic.isr = static_cast<uint8_t>(state.pic.isr & ~bit);
    state.interruptFlag = true;  // iret
  }
  state.delivering = false;
  return ran;
}

// Keys queued beyond this hold the host's input until half of them are taken; one read
// more than fills it, so the queue never holds more than this and one read.
constexpr std::size_t kMaxQueuedKeys = 4096;

// The host reads keys while the queue has room and holds them while it is full.
void HoldKeysWhileFull() {
  bool full = state.keysHeld ? state.keys.size() > kMaxQueuedKeys / 2 : state.keys.size() >= kMaxQueuedKeys;
  if (full == state.keysHeld) return;
  state.keysHeld = full;
  if (state.host) state.host->HoldKeys(full);
}

// True when a key moved into the BIOS buffer.
bool FeedKeys() {
  bool fed = false;
  while (!state.keys.empty() && keyboard::HasRoom()) {
    keyboard::Feed(state.keys.front());
    state.keys.pop_front();
    fed = true;
  }
  if (fed) HoldKeysWhileFull();
  return fed;
}

// True when anything happened: a key taken in, work from another thread, an event, an interrupt.
bool ServiceChanged() {
  bool changed = FeedKeys();
  changed = DrainInbox() || changed;
  changed = RunDueEvents() || changed;
  changed = DeliverInterrupts() || changed;
  return changed;
}

void Dispatch(const std::vector<host::Input>& inputs) {
  for (const host::Input& in : inputs) {
    switch (in.kind) {
      case host::Input::kKey: state.keys.push_back(in); break;
      case host::Input::kMouse: mouse::Feed(in); break;
      // The host redraws for a new size when it is ready to; a screen it has not been
      // given yet goes to it as usual.
      case host::Input::kResize: Present(false); break;
      case host::Input::kHangUp: state.hungUp = true; break;
    }
  }
  FeedKeys();
  HoldKeysWhileFull();
}

// Asks the host for input when it may have some. True when any came.
bool TakeHostInput(bool readable) {
  host::Host* h = state.host;
  if (!h || state.hungUp) return false;
  int fd = h->InputDescriptor();
  bool ask = readable || state.clock->Now() >= state.inputWishAt;
  if (fd < 0) {
    ask = true;  // a host without a descriptor is asked at every wait
  } else if (!ask) {
    ask = h->InputWaiting();
  }
  if (!ask) return false;
  std::vector<host::Input> inputs;
  h->ReadInput(inputs);
  int wish = h->InputTimeoutMs();
  state.inputWishAt = wish < 0 ? kNoDeadline : state.clock->Now() + static_cast<uint64_t>(wish) * 1000;
  Dispatch(inputs);
  return !inputs.empty();
}

void PowerOn() {
  state.events.clear();
  {
    std::lock_guard<std::mutex> lock(state.inboxLock);
    state.inbox.clear();
    state.inboxFull.store(false);
  }
  state.interruptFlag = true;
  state.delivering = false;
  state.pic = Pic{};
  for (auto& v : state.vectors) v = nullptr;
  for (auto& b : state.biosData) b = 0;
  state.host = nullptr;
  state.hungUp = false;
  state.keys.clear();
  state.keysHeld = false;
  state.waitingForInput = false;
  state.inputWishAt = kNoDeadline;
  state.presentDueAt = kNoDeadline;
  state.hostHasScreen = false;
  state.presentForced = false;
  video::ResetForTests();
  keyboard::ResetForTests();
  mouse::ResetForTests();
}

// Until a program puts the host's real clock in (host::UseRealClock), time stands still.
struct StartUp {
  StartUp() {
    UseVirtualClock(0);
    PowerOn();
  }
} startUp;

}  // namespace

void UseClock(std::unique_ptr<Clock> clock, uint64_t timeOfDayUs) {
  state.clock = std::move(clock);
  state.timeOfDayAtStart = timeOfDayUs % kMicrosPerDay;
}

void UseVirtualClock(uint64_t timeOfDayUs) { UseClock(std::make_unique<VirtualClock>(), timeOfDayUs); }

bool ClockIsVirtual() { return state.clock->IsVirtual(); }

uint64_t Now() { return state.clock->Now(); }

void AdvanceClock(uint64_t microseconds) {
  auto* clock = dynamic_cast<VirtualClock*>(state.clock.get());
  if (!clock) return;
  uint64_t target = clock->now + microseconds;
  for (;;) {
    uint64_t due = NextEventDue();
    if (due > target) break;
    if (due > clock->now) clock->now = due;
    Service();
  }
  clock->now = target;
  Service();
}

uint32_t BiosTicks() {
  Service();
  uint64_t micros = (state.timeOfDayAtStart + state.clock->Now()) % kMicrosPerDay;
  return static_cast<uint32_t>(micros * 1193182ull / 65536ull / 1000000ull);
}

EventId PostEvent(uint64_t delayUs, std::function<void()> action) {
  return PostEventAt(state.clock->Now() + delayUs, std::move(action));
}

EventId PostEventAt(uint64_t dueUs, std::function<void()> action) {
  EventId id = state.nextEventId++;
  state.events.push_back(Event{id, dueUs, std::move(action)});
  return id;
}

void CancelEvent(EventId id) {
  for (std::size_t i = 0; i < state.events.size(); ++i) {
    if (state.events[i].id == id) {
      state.events.erase(state.events.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void PostFromAnyThread(std::function<void()> action) {
  bool first;
  {
    std::lock_guard<std::mutex> lock(state.inboxLock);
    first = state.inbox.empty();
    state.inbox.push_back(std::move(action));
    state.inboxFull.store(true, std::memory_order_release);
  }
  // Work already waiting has woken the program thread, which takes the whole inbox at once.
  if (first) Wake();
}

void Wake() { state.clock->Wake(); }

void Service() {
  DrainInbox();
  RunDueEvents();
  DeliverInterrupts();
}

void Halt(uint64_t deadline) {
  // Work handed over by another thread, a device event that fell due or an interrupt taken
  // is a change the caller must look at: like the processor's HLT, it ends the wait.
  if (ServiceChanged()) return;
  for (int i = 0; i < sleepHooks.count; ++i) sleepHooks.hooks[i]();
  Present(false);
  state.waitingForInput = deadline == kNoDeadline;
  struct Done {
    ~Done() { state.waitingForInput = false; }
  } done;
  if (TakeHostInput(false)) {
    Service();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state.inboxLock);
    if (!state.inbox.empty()) deadline = 0;
  }
  uint64_t wake = std::min(deadline, WaitDeadline());
  host::Host* h = state.host;
  int fd = (h && !state.hungUp) ? h->InputDescriptor() : -1;
  if (state.clock->IsVirtual()) {
    if (wake == kNoDeadline) throw Stalled();
    state.clock->Wait(wake, -1);
  } else if (state.clock->Wait(wake, fd)) {
    TakeHostInput(true);
  }
  Service();
}

bool WaitingForInput() { return state.waitingForInput; }

uint64_t WaitDeadline() { return std::min({NextEventDue(), state.inputWishAt, state.presentDueAt}); }

void Delay(unsigned milliseconds) {
  uint64_t deadline = state.clock->Now() + static_cast<uint64_t>(milliseconds) * 1000;
  Present(false);
  while (state.clock->Now() < deadline) Halt(deadline);
}

void AddBeforeSleep(BeforeSleep hook) {
  for (int i = 0; i < sleepHooks.count; ++i)
    if (sleepHooks.hooks[i] == hook) return;
  if (sleepHooks.count < static_cast<int>(sizeof sleepHooks.hooks / sizeof sleepHooks.hooks[0]))
    sleepHooks.hooks[sleepHooks.count++] = hook;
}

void RemoveBeforeSleep(BeforeSleep hook) {
  for (int i = 0; i < sleepHooks.count; ++i) {
    if (sleepHooks.hooks[i] != hook) continue;
    for (int j = i + 1; j < sleepHooks.count; ++j) sleepHooks.hooks[j - 1] = sleepHooks.hooks[j];
    --sleepHooks.count;
    return;
  }
}

void SetInterruptVector(uint8_t vector, InterruptHandler handler) { state.vectors[vector] = handler; }
InterruptHandler GetInterruptVector(uint8_t vector) { return state.vectors[vector]; }

bool InterruptsEnabled() { return state.interruptFlag; }
void DisableInterrupts() { state.interruptFlag = false; }
void EnableInterrupts() { state.interruptFlag = true; }

void RaiseIrq(uint8_t irq) {
  if (irq < 8) state.pic.irr = static_cast<uint8_t>(state.pic.irr | (1 << irq));
}
void LowerIrq(uint8_t irq) {
  if (irq < 8) state.pic.irr = static_cast<uint8_t>(state.pic.irr & ~(1 << irq));
}

PortHandler::PortHandler(uint16_t first, uint16_t count) : first_(first), count_(count) {
  if (ports.count < static_cast<int>(sizeof ports.handlers / sizeof ports.handlers[0]))
    ports.handlers[ports.count++] = this;
}

PortHandler::~PortHandler() {
  for (int i = 0; i < ports.count; ++i) {
    if (ports.handlers[i] == this) {
      for (int j = i + 1; j < ports.count; ++j) ports.handlers[j - 1] = ports.handlers[j];
      --ports.count;
      return;
    }
  }
}

namespace {
PortHandler* FindPort(uint16_t port) {
  // The latest registration wins, so a test's device can stand in front of a built-in one.
  for (int i = ports.count - 1; i >= 0; --i) {
    PortHandler* h = ports.handlers[i];
    if (port >= h->first() && port - h->first() < h->count()) return h;
  }
  return nullptr;
}
}  // namespace

bool PortClaimed(uint16_t port) { return port == 0x20 || port == 0x21 || FindPort(port) != nullptr; }

uint8_t PortIn(uint16_t port) {
  Service();
  if (port == 0x20) return state.pic.readIsr ? state.pic.isr : state.pic.irr;
  if (port == 0x21) return state.pic.imr;
  PortHandler* h = FindPort(port);
  return h ? h->In(port) : 0xFF;
}

void PortOut(uint16_t port, uint8_t value) {
  Service();
  if (port == 0x20) {
    if (value == 0x20) {  // non-specific EOI: the highest priority in service ends
      for (int irq = 0; irq < 8; ++irq) {
        if (state.pic.isr & (1 << irq)) {
          state.pic.isr = static_cast<uint8_t>(state.pic.isr & ~(1 << irq));
          break;
        }
      }
    } else if ((value & 0xF8) == 0x60) {  // specific EOI
      state.pic.isr = static_cast<uint8_t>(state.pic.isr & ~(1 << (value & 7)));
    } else if (value == 0x0A || value == 0x0B) {
      state.pic.readIsr = value == 0x0B;
    }
  } else if (port == 0x21) {
    state.pic.imr = value;
  } else if (PortHandler* h = FindPort(port)) {
    h->Out(port, value);
  }
  Service();
}

uint8_t* BiosDataArea() { return state.biosData; }
uint16_t BiosWord(uint16_t offset) {
  return static_cast<uint16_t>(state.biosData[offset & 0xFF] | (state.biosData[(offset + 1) & 0xFF] << 8));
}
void SetBiosWord(uint16_t offset, uint16_t value) {
  state.biosData[offset & 0xFF] = static_cast<uint8_t>(value);
  state.biosData[(offset + 1) & 0xFF] = static_cast<uint8_t>(value >> 8);
}

void SetHost(host::Host* h) {
  state.host = h;
  state.hungUp = false;
  state.keysHeld = false;
  state.inputWishAt = kNoDeadline;
  state.presentDueAt = kNoDeadline;
  state.hostHasScreen = false;
  HoldKeysWhileFull();
}
void ChangeHostView(host::Host* h) {
  bool hungUp = state.hungUp;
  SetHost(h);
  state.hungUp = hungUp;
}
host::Host* GetHost() { return state.host; }

void PresentWhenDrawn() { state.presentForced = true; }

void Present(bool force) {
  host::Host* h = state.host;
  if (!h) return;
  if (state.presentForced) {
    force = true;
    state.presentForced = false;
  }
  if (!force) {
    // The host has this screen already: nothing to take, nothing owed.
    if (state.hostHasScreen && !h->ShowsMoreThanTheScreen() && video::Shows(state.given)) {
      state.presentDueAt = kNoDeadline;
      return;
    }
    // A host not ready to draw is not given a snapshot now; the wait wakes when it is.
    int wait = h->PresentWaitMs();
    if (wait > 0) {
      state.presentDueAt =
          std::min(state.presentDueAt, state.clock->Now() + static_cast<uint64_t>(wait) * 1000);
      return;
    }
  }
  state.presentDueAt = kNoDeadline;
  video::Snapshot(state.given);
  state.hostHasScreen = true;
  h->Present(state.given, force);
  // A present the host held back must still come when its time does, even if the program
  // then only waits: wake for it.
  int wish = h->InputTimeoutMs();
  if (wish >= 0)
    state.inputWishAt = std::min(state.inputWishAt, state.clock->Now() + static_cast<uint64_t>(wish) * 1000);
}

void PollInput() {
  FeedKeys();
  Service();
  Present(false);
  host::Host* h = state.host;
  // A host without a descriptor gives input only while the program waits (Halt).
  if (h && !state.hungUp && h->InputDescriptor() >= 0) TakeHostInput(false);
  Service();
}

bool HostHungUp() { return state.hungUp; }

void ResetForTests() {
  UseVirtualClock(0);
  PowerOn();
}

}  // namespace machine
