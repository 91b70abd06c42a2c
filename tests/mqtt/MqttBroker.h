#pragma once
// A real mosquitto broker for tests, in a temporary folder of its own on free ports: a plain
// listener (anonymous, or with a password file made by mosquitto_passwd), optionally a TLS
// listener with a CA and a server certificate made here with openssl. Persistence is on, so a
// subscriber's session and its queued messages outlive a restart of the broker (stop, start).
// Also a subscriber on libmosquitto that collects what arrives.
//
// Header-only for the MQTT, tool and benchmark programs. Not thread-safe except Subscriber's
// getters.

#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vq::testing {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
inline int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

inline bool portAccepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline bool runQuiet(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct BrokerOptions {
  std::string user;  // non-empty: a password file with this user and `password`, no anonymous
  std::string password;
  bool tls = false;
};

class MqttBroker {
 public:
  // `extraConfig`: lines for mosquitto.conf's general part ("set_tcp_nodelay true\n").
  explicit MqttBroker(BrokerOptions options = {}, const std::string& extraConfig = "")
      : options_(std::move(options)) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vqbroker-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    port_ = freePort();
    std::string conf = "per_listener_settings false\n";
    // As root the broker would change to the user "mosquitto", who may not read this folder.
    if (const passwd* pw = ::getpwuid(::getuid()))
      conf += std::string("user ") + pw->pw_name + "\n";
    conf += "persistence true\npersistence_location " + dir_ + "/\n";
    conf += "log_dest file " + dir_ + "/broker.log\n";
    // A subscriber that falls behind in a burst (the queue after an outage) loses nothing.
    conf += "max_queued_messages 0\n";
    conf += extraConfig;
    conf += "listener " + std::to_string(port_) + " 127.0.0.1\n";
    if (options_.user.empty()) {
      conf += "allow_anonymous true\n";
    } else {
      conf += "allow_anonymous false\npassword_file " + dir_ + "/passwd\n";
      ok_ = runQuiet("mosquitto_passwd -b -c '" + dir_ + "/passwd' '" + options_.user + "' '" +
                     options_.password + "'");
      if (!ok_) return;
    }
    if (options_.tls) {
      tlsPort_ = freePort();
      ok_ = makeCertificates();
      if (!ok_) return;
      conf += "listener " + std::to_string(tlsPort_) + " 127.0.0.1\n";
      conf += "cafile " + caFile() + "\ncertfile " + dir_ + "/server.crt\nkeyfile " + dir_ +
              "/server.key\n";
    }
    std::ofstream(dir_ + "/mosquitto.conf") << conf;
    ok_ = start();
  }
  ~MqttBroker() {
    stop();
    if (!dir_.empty()) runQuiet("rm -rf '" + dir_ + "'");
  }
  MqttBroker(const MqttBroker&) = delete;
  MqttBroker& operator=(const MqttBroker&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  int tlsPort() const { return tlsPort_; }
  pid_t pid() const { return pid_; }
  std::string caFile() const { return dir_ + "/ca.crt"; }
  std::string dir() const { return dir_; }
  std::string url(const std::string& user = "") const {
    return "mqtt://" + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(port_);
  }
  std::string log() const {
    std::ifstream in(dir_ + "/broker.log"), err(dir_ + "/broker.stderr");
    return std::string(std::istreambuf_iterator<char>(in), {}) +
           std::string(std::istreambuf_iterator<char>(err), {});
  }

  // Starts the broker and waits until its listeners accept connections.
  bool start() {
    // Made before the fork: a child of a process with threads may not allocate before exec.
    const std::string conf = dir_ + "/mosquitto.conf";
    const std::string errorFile = dir_ + "/broker.stderr";
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test or run that is killed takes its broker with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // What it says before its log is open (running as root, a bad line) goes with the log.
      const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      ::execlp("mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (portAccepts(port_) && (tlsPort_ == 0 || portAccepts(tlsPort_))) return true;
      ::poll(nullptr, 0, 10);
    }
    return false;
  }
  // Ends the broker as a shutdown does (it saves its sessions) and waits for it.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  bool makeCertificates() {
    const std::string d = "'" + dir_ + "'";
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::ofstream(dir_ + "/san.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    return runQuiet("openssl req -x509 " + ec + " -days 2 -subj /CN=velquor-test-ca -keyout " + d +
                    "/ca.key -out " + d + "/ca.crt") &&
           runQuiet("openssl req " + ec + " -subj /CN=localhost -keyout " + d +
                    "/server.key -out " + d + "/server.csr") &&
           runQuiet("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.crt -CAkey " + d +
                    "/ca.key -CAcreateserial -days 2 -extfile " + d + "/san.ext -out " + d +
                    "/server.crt");
  }

  BrokerOptions options_;
  std::string dir_;
  int port_ = 0;
  int tlsPort_ = 0;
  pid_t pid_ = -1;
  bool ok_ = false;
};

struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
  std::chrono::steady_clock::time_point at;
};

// A client on the broker's plain listener that subscribes to `filter` at QoS 1 and keeps what
// arrives. With a fixed `id` its session (and what the broker queues for it) survives a restart
// of the broker.
class Subscriber {
 public:
  Subscriber(int port, const std::string& filter, const std::string& id = "",
             const std::string& user = "", const std::string& password = "")
      : filter_(filter) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(id.empty() ? nullptr : id.c_str(), id.empty(), this);
    if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      if (rc == 0)
        mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<Subscriber*>(self);
      std::lock_guard<std::mutex> lock(s->mutex_);
      s->subscribed_ = true;
      s->changed_.notify_all();
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<Subscriber*>(self);
      Received r{m->topic,
                 std::string(static_cast<const char*>(m->payload),
                             static_cast<std::size_t>(m->payloadlen)),
                 m->retain, std::chrono::steady_clock::now()};
      std::lock_guard<std::mutex> lock(s->mutex_);
      if (s->onMessage) s->onMessage(r);
      s->messages_.push_back(std::move(r));
      s->changed_.notify_all();
    });
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS)
      mosquitto_loop_start(mosq_);
  }
  ~Subscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  bool waitSubscribed(int seconds = 10) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return subscribed_; });
  }
  // Waits until `done` holds for what arrived; false after `seconds`.
  bool waitUntil(const std::function<bool(const std::vector<Received>&)>& done, int seconds = 10) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return done(messages_); });
  }
  std::vector<Received> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  // Called under the subscriber's lock on its network thread, before the message is kept.
  std::function<void(const Received&)> onMessage;

 private:
  std::string filter_;
  mosquitto* mosq_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool subscribed_ = false;
  std::vector<Received> messages_;
};

inline std::vector<Received> onTopic(const std::vector<Received>& all, const std::string& topic) {
  std::vector<Received> out;
  for (const Received& r : all)
    if (r.topic == topic) out.push_back(r);
  return out;
}

}  // namespace vq::testing
