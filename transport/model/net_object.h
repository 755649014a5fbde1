// The base of everything a network package can carry. The game and the transport library both
// compile this model, and either side deletes what the other made through the virtual destructor,
// so the slot order (destructor, Clone) is fixed.
#pragma once

class NetObject {
public:
    virtual ~NetObject() = default;
    // A new deep copy, owned by the caller.
    virtual NetObject* Clone() const = 0;
};
