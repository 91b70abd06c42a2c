/*
 * Creates a libmosquitto instance and applies the options that must stand before it connects,
 * giving up with a text in `error` at the first step that fails. The caller owns the instance it
 * gets; on a TLS failure it is destroyed here.
 */
#include "mqtt/MosquittoSetup.h"

#include <mosquitto.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vq::mqtt {

mosquitto* newMosquitto(const MosquittoSettings& s, void* self, std::string& error) {
  // libmosquitto keeps process-wide state (its TLS library) that is set up once.
  static const int once = mosquitto_lib_init();
  (void)once;
  if (!s.caFile.empty() && ::access(s.caFile.c_str(), R_OK) != 0) {
    error = "the CA file " + s.caFile + " cannot be read: " + std::strerror(errno);
    return nullptr;
  }
  // The `true` asks for a clean session, which libmosquitto requires when the client id is null.
  mosquitto* m = mosquitto_new(s.clientId.empty() ? nullptr : s.clientId.c_str(), true, self);
  if (m == nullptr) {
    error = std::string("no MQTT client: ") + std::strerror(errno);
    return nullptr;
  }
  mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, s.tcpNoDelay ? 1 : 0);
  if (!s.url.user.empty()) mosquitto_username_pw_set(m, s.url.user.c_str(), s.password.c_str());
  if (s.url.tls) {
    const char* caFile = s.caFile.empty() ? nullptr : s.caFile.c_str();
    // mosquitto_tls_set needs a file or a directory; with both null it fails.
    const char* caPath = caFile == nullptr ? "/etc/ssl/certs" : nullptr;
    const int rc = mosquitto_tls_set(m, caFile, caPath, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      error = std::string("TLS cannot be set up: ") + mosquitto_strerror(rc);
      mosquitto_destroy(m);
      return nullptr;
    }
  }
  return m;
}

}  // namespace vq::mqtt
