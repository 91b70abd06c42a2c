/*
 * Builds each status line as a whole sentence per language, so that word order can differ between
 * the two. Every function picks one of two concatenations through german() and puts in its
 * arguments as given. Nothing is remembered between calls, so the caller decides when a text is
 * due and whether it has been said already.
 */
#include "mqtt/MqttTexts.h"

namespace vq::mqtt {
namespace {

// Any language other than German gets the English text.
bool german(Language lang) { return lang == Language::German; }

}  // namespace

std::string connectedText(Language lang, const std::string& endpoint, const std::string& station) {
  return german(lang) ? "MQTT: sendet an " + endpoint + " als Station " + station
                      : "MQTT: publishing to " + endpoint + " as station " + station;
}

std::string reconnectedText(Language lang, const std::string& endpoint, std::size_t queued) {
  // The number of messages at the moment of the call; 0 still gives a sentence, "delivering 0
  // queued messages".
  const std::string n = std::to_string(queued);
  return german(lang)
             ? "MQTT: wieder verbunden mit " + endpoint + ", " + n +
                   " wartende Nachrichten werden zugestellt"
             : "MQTT: connected again to " + endpoint + ", delivering " + n + " queued messages";
}

std::string unreachableText(Language lang, const std::string& endpoint, const std::string& why) {
  // The reason is inserted untranslated, so a German line can hold an English system text.
  return german(lang) ? "MQTT: Broker " + endpoint + " nicht erreichbar (" + why +
                            "); die Messung läuft weiter, neuer Versuch folgt"
                      : "MQTT: broker " + endpoint + " not reachable (" + why +
                            "); the measurement goes on, retrying";
}

std::string lostText(Language lang, const std::string& endpoint, const std::string& why,
                     std::size_t bound) {
  // The limit of what is kept, not the number of messages waiting now.
  const std::string n = std::to_string(bound);
  return german(lang)
             ? "MQTT: Verbindung zu " + endpoint + " verloren (" + why +
                   "); Nachrichten werden aufbewahrt (höchstens " + n + "), neuer Versuch folgt"
             : "MQTT: connection to " + endpoint + " lost (" + why +
                   "); messages are kept (at most " + n + "), retrying";
}

std::string unconfirmedText(Language lang, uint64_t n) {
  const std::string count = std::to_string(n);
  // The sentence is split over adjacent literals that the compiler joins, so the blank at the end
  // of a piece is what keeps two words apart.
  return german(lang) ? "MQTT: " + count +
                            " mit QoS 0 gesendete Nachrichten seit der letzten Antwort des Brokers "
                            "sind mit der Verbindung verloren"
                      : "MQTT: " + count +
                            " messages sent at QoS 0 since the broker last answered are lost with "
                            "the connection";
}

std::string refusedText(Language lang, const std::string& endpoint, int code) {
  // In MQTT 3.1.1 return code 4 means a bad user name or password and 5 means not authorised. Both
  // send the user to the credentials, so they share one text; another code, say 3, appears as
  // "(code 3)".
  if (code == 4 || code == 5) {
    return german(lang) ? "MQTT: Broker " + endpoint +
                              " lehnt Benutzer oder Passwort ab; die Messung läuft weiter, "
                              "neuer Versuch folgt"
                        : "MQTT: broker " + endpoint +
                              " refused the user name or password; the measurement goes on, "
                              "retrying";
  }
  const std::string c = std::to_string(code);
  return german(lang) ? "MQTT: Broker " + endpoint + " lehnt die Verbindung ab (Code " + c +
                            "); die Messung läuft weiter, neuer Versuch folgt"
                      : "MQTT: broker " + endpoint + " refused the connection (code " + c +
                            "); the measurement goes on, retrying";
}

std::string droppedText(Language lang, uint64_t dropped, std::size_t bound) {
  const std::string n = std::to_string(dropped);
  const std::string b = std::to_string(bound);
  // The limit comes first and the loss second, the reverse of the parameters: dropped 12 with
  // bound 500 reads "queue full (500 messages), 12 oldest messages dropped". A loss of 0 is not
  // suppressed here.
  return german(lang) ? "MQTT: Warteschlange voll (" + b + " Nachrichten), " + n +
                            " älteste Nachrichten verworfen"
                      : "MQTT: queue full (" + b + " messages), " + n + " oldest messages dropped";
}

std::string undeliveredText(Language lang, std::size_t undelivered) {
  // As with the dropped messages, a count of 0 would still produce a line, so the caller has to
  // test for it.
  const std::string n = std::to_string(undelivered);
  return german(lang) ? "MQTT: " + n + " Nachrichten am Ende nicht zugestellt"
                      : "MQTT: " + n + " messages not delivered at the end";
}

std::string watchRetryText(Language lang, const std::string& endpoint, const std::string& why,
                           bool wasConnected) {
  if (german(lang)) {
    // The parentheses around the choice are needed: + binds tighter than ?:, so without them the
    // reason and the ending would be joined to the second alternative alone.
    return (wasConnected ? "MQTT: Verbindung zu " + endpoint + " verloren ("
                         : "MQTT: Broker " + endpoint + " nicht erreichbar (") +
           why + "), neuer Versuch jede Sekunde";
  }
  return (wasConnected ? "MQTT: connection to " + endpoint + " lost ("
                       : "MQTT: broker " + endpoint + " not reachable (") +
         why + "), trying again every second";
}

std::string watchRefusedText(Language lang, const std::string& endpoint, int code) {
  // The same split as in refusedText, but without the promise of another attempt. A change to the
  // set of codes belongs in both functions.
  if (code == 4 || code == 5) {
    return german(lang) ? "MQTT: Broker " + endpoint + " lehnt Benutzer oder Passwort ab"
                        : "MQTT: broker " + endpoint + " refused the user name or password";
  }
  const std::string c = std::to_string(code);
  return german(lang) ? "MQTT: Broker " + endpoint + " lehnt die Verbindung ab (Code " + c + ")"
                      : "MQTT: broker " + endpoint + " refused the connection (code " + c + ")";
}

}  // namespace vq::mqtt
