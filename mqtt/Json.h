#pragma once
// A small JSON reader for what stations publish (the meta payload): a value tree, strict about
// the syntax, bounded in depth. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq::mqtt {

struct JsonValue {
  enum Type { Null, Bool, Number, String, Array, Object };
  Type type = Null;
  bool boolean = false;
  double number = 0;
  std::string text;                                        // String (UTF-8)
  std::vector<JsonValue> items;                            // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in their order

  // The member `key` of an object; null when there is none or this is no object.
  const JsonValue* find(std::string_view key) const;
  bool isInteger() const;
};

// Nothing for text that is not one JSON value (with blanks around it), nests deeper than 16
// levels, or has a string with a control character or a broken escape.
std::optional<JsonValue> parseJson(std::string_view text);

}  // namespace vq::mqtt
