/*
 * The PrintTo overloads are found by gtest through argument-dependent lookup, so they must stay in
 * the namespace of the message types. Messages with a text or a size go through the two helpers,
 * and the others print as empty braces. A message type without an overload here gets gtest's
 * default output.
 */
#pragma once
// Test output for messages: gtest names the message's type; these add its text or size instead of
// the raw bytes.

#include <ostream>

#include "platform/MessageBus.h"

namespace vq::platform::msg {

// The text is not escaped, so a quote inside it appears as it is.
inline void printText(const MessageText& text, std::ostream* os) {
  *os << "{\"" << text.view() << "\"}";
}
// Width comes first: 640 by 480 prints as {640, 480}.
inline void printSize(int32_t width, int32_t height, std::ostream* os) {
  *os << "{" << width << ", " << height << "}";
}

inline void PrintTo(const Evaluate&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const Start&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const StartGdm705&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const Playback&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const Autoscale&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const ViewResize& m, std::ostream* os) { printSize(m.width, m.height, os); }
inline void PrintTo(const XySetup& m, std::ostream* os) { printSize(m.width, m.height, os); }
inline void PrintTo(const NewSample&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const OutputError& m, std::ostream* os) { printText(m.text, os); }
inline void PrintTo(const InputError&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const WriteError&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const RateMarker&, std::ostream* os) { *os << "{}"; }
inline void PrintTo(const StatusText& m, std::ostream* os) { printText(m.text, os); }
inline void PrintTo(const StatusBox& m, std::ostream* os) { printText(m.text, os); }
inline void PrintTo(const Redraw&, std::ostream* os) { *os << "{}"; }

}  // namespace vq::platform::msg
