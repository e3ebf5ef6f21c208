#pragma once
// A listener on the game window's message bus.
//
// Implementers register in their constructor with
// GameWindow::instance->messageHandler.addListener(this) (when a window exists);
// this destructor unregisters them from the window's bus, so a listener never
// outlives its registration. Main thread only.
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class Message;

class iMessageListener {
public:
    virtual const TypeRecord* getTypeRecord() const { return &types::iMessageListener; }
    virtual ~iMessageListener();
    // Called for every message on the bus; the result is not used.
    virtual bool handleMessage(Message* message) = 0;

    static const TypeRecord* staticTypeRecord() { return &types::iMessageListener; }
};

} // namespace QZ2
