#pragma once

namespace vpub {

// "Let pending window events run": keeps the editor responsive while the program waits.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void processEvents();
};

}  // namespace vpub
