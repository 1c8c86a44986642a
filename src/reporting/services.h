#pragma once

namespace vpub {

class EventPump;
class MessageService;
class Reporter;
class SystemEnv;

// The process's services, handed down to the code that talks to people, waits or reports.
// Non-owning: main() (or a test) owns the objects.
struct Services {
    MessageService* messages = nullptr;
    EventPump* pump = nullptr;
    const SystemEnv* system = nullptr;
    Reporter* reporter = nullptr;
};

}  // namespace vpub
