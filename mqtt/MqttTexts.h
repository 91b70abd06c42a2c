#pragma once
// What the publisher says about its broker, in German and English (UTF-8, one line each).
// Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Language.h"

namespace vq::mqtt {

// "MQTT: publishing to host:port as station S"
std::string connectedText(Language lang, const std::string& endpoint, const std::string& station);
// "MQTT: connected again to host:port, delivering N queued messages"
std::string reconnectedText(Language lang, const std::string& endpoint, std::size_t queued);
// "MQTT: broker host:port not reachable (why); the measurement goes on, retrying"
std::string unreachableText(Language lang, const std::string& endpoint, const std::string& why);
// "MQTT: connection to host:port lost (why); messages are kept (at most N), retrying"
// QoS 0: `n` messages written since the broker last answered went with the lost connection.
std::string unconfirmedText(Language lang, uint64_t n);
std::string lostText(Language lang, const std::string& endpoint, const std::string& why,
                     std::size_t bound);
// "MQTT: broker host:port refused user or password; the measurement goes on, retrying"
// (`code` 4 or 5), or another refusal with the broker's reason.
std::string refusedText(Language lang, const std::string& endpoint, int code);
// "MQTT: queue full, N oldest messages dropped" (at the end of a run, or 0: nothing said).
std::string droppedText(Language lang, uint64_t dropped, std::size_t bound);
// "MQTT: N messages not delivered at the end"
std::string undeliveredText(Language lang, std::size_t undelivered);

// watch: "MQTT: broker host:port not reachable (why), trying again every second" (or "connection
// to host:port lost (why), …" once it stood).
std::string watchRetryText(Language lang, const std::string& endpoint, const std::string& why,
                           bool wasConnected);
// watch: "MQTT: broker host:port refused the user name or password" (or the code).
std::string watchRefusedText(Language lang, const std::string& endpoint, int code);

}  // namespace vq::mqtt
