#pragma once
// The tracer engine's side of the message handler.

namespace Orbalog {

class TTracerEngine;

// Called as a tracer goes: when it takes Qt's messages, the handler is
// uninstalled, once no other thread's message is being traced into it.
void ForgetMessageTracer(const TTracerEngine *Tracer) noexcept;

} // namespace Orbalog
