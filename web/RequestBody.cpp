/*
 * Turns the page's request bodies into typed requests, refusing anything but a JSON object with
 * the expected members and writing a reason a person can read into Parsed::error. Event and
 * elsewhere bodies go straight through the nlohmann parser. A save body is first scanned by
 * passwordTokens, then parsed as a copy with each password's characters replaced by 'x'. The last
 * password token is then decoded by decodedString from the original body. The parsed document and
 * the blanked copy use wiping storage, and the real password text is only ever decoded into a
 * Secret.
 */
#include "RequestBody.h"

#include "common/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace web {
namespace {

using nlohmann::json;

// A JSON document whose texts, and the parser's own buffer, are wiped when
// they are given back.
using WipedJson = nlohmann::basic_json<std::map, std::vector, cupsqueue::WipedString, bool, std::int64_t,
                                       std::uint64_t, double, cupsqueue::WipingAllocator>;

// The body as a JSON object, or the reason it is not one.
template <class Json = json>
std::optional<Json> objectOf(std::string_view body, std::string* why) {
  // The nullptr callback and false keep parse from throwing; text that is not JSON yields a
  // discarded value instead.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    *why = "the request body is not JSON";
    return std::nullopt;
  }
  if (!parsed.is_object()) {
    *why = "the request body is not a JSON object";
    return std::nullopt;
  }
  return parsed;
}

// A non-empty string member, or the reason there is none.
template <class Json>
std::optional<std::string_view> textIn(const Json& object, const char* key, std::string* why) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string() ||
      found->template get_ref<const typename Json::string_t&>().empty()) {
    *why = std::string("\"") + key + "\" must be a non-empty string";
    return std::nullopt;
  }
  return found->template get_ref<const typename Json::string_t&>();
}

std::optional<std::string> text(const json& object, const char* key, std::string* why) {
  const std::optional<std::string_view> found = textIn(object, key, why);
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::optional<int> index(const json& object, std::string* why) {
  const auto found = object.find("index");
  // A number outside int's range, such as 3000000000, is refused before get<int>. So is 1.0, which
  // the parser stores as a floating number, not an integer.
  if (found == object.end() || !found->is_number_integer() ||
      *found < std::numeric_limits<int>::min() || *found > std::numeric_limits<int>::max()) {
    *why = "\"index\" must be a whole number";
    return std::nullopt;
  }
  return found->get<int>();
}

}  // namespace

Parsed<ui::Event> parseEventBody(std::string_view body) {
  Parsed<ui::Event> parsed;
  const std::optional<json> object = objectOf(body, &parsed.error);
  if (!object) return parsed;
  // Type and target are both required before the type word is looked up, so a body without a
  // target reports the missing target even when its type is unknown.
  const std::optional<std::string> type = text(*object, "type", &parsed.error);
  if (!type) return parsed;
  std::optional<std::string> target = text(*object, "target", &parsed.error);
  if (!target) return parsed;
  const std::optional<ui::Event::Type> kind = ui::eventTypeNamed(*type);
  if (kind == ui::Event::Type::click) {
    parsed.value = ui::Event::click(std::move(*target));
  } else if (kind == ui::Event::Type::pickItem || kind == ui::Event::Type::clickCell) {
    const std::optional<int> at = index(*object, &parsed.error);
    if (!at) return parsed;
    parsed.value = kind == ui::Event::Type::pickItem ? ui::Event::pickItem(std::move(*target), *at)
                                                     : ui::Event::clickCell(std::move(*target), *at);
  } else if (kind == ui::Event::Type::slide) {
    const auto value = object->find("value");
    if (value == object->end() || !value->is_number() || !std::isfinite(value->get<double>())) {
      parsed.error = "\"value\" must be a number";
      return parsed;
    }
    parsed.value = ui::Event::slide(std::move(*target), value->get<double>());
  } else {
    // The message goes on with every word of kEventWords, each after a space.
    parsed.error = "\"type\" must be one of";
    for (const ui::EventWord& entry : ui::kEventWords) parsed.error += " " + std::string(entry.word);
  }
  return parsed;
}

Parsed<ElsewhereChange> parseElsewhereBody(std::string_view body) {
  Parsed<ElsewhereChange> parsed;
  const std::optional<json> object = objectOf(body, &parsed.error);
  if (!object) return parsed;
  std::optional<std::string> option = text(*object, "option", &parsed.error);
  if (!option) return parsed;
  std::optional<std::string> choice = text(*object, "choice", &parsed.error);
  if (!choice) return parsed;
  parsed.value = ElsewhereChange{std::move(*option), std::move(*choice)};
  return parsed;
}

// The string tokens, quotes included, of the top-level "password" members of
// a JSON object's text, found without parsing it: the parser's own copies of
// the tokens it reads are not all wiped, so the password never reaches it.
std::vector<std::pair<std::size_t, std::size_t>> passwordTokens(std::string_view body) {
  // Each pair is the offset of the opening quote and the length with both quotes. In
  // {"to":"user","password":"a\"b"} the value token starts at 24 and is 6 bytes long.
  std::vector<std::pair<std::size_t, std::size_t>> found;
  int depth = 0;
  bool afterPasswordKey = false;
  for (std::size_t at = 0; at < body.size(); ++at) {
    const char c = body[at];
    // Brackets are counted only outside strings, since each string token is skipped whole below;
    // depth 1 is the top-level object.
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (c != '"') {
      // Only a colon and whitespace may stand between a "password" key and its value; anything
      // else, such as the digit of a numeric value, cancels the match.
      if (c != ':' && c != ' ' && c != '\t' && c != '\n' && c != '\r') afterPasswordKey = false;
      continue;
    }
    std::size_t end = at + 1;
    while (end < body.size() && body[end] != '"') end += body[end] == '\\' ? 2 : 1;
    // An unterminated string stops the scan; the blanked copy still holds it, so the parser
    // refuses the body.
    if (end >= body.size()) break;
    const std::string_view token = body.substr(at, end + 1 - at);
    if (afterPasswordKey) {
      found.emplace_back(at, token.size());
      afterPasswordKey = false;
    } else {
      const std::size_t next = body.find_first_not_of(" \t\n\r", end + 1);
      // Only the exact spelling "password" at depth 1, followed by a colon, marks a key. A key
      // spelled with escapes is not found here, and parseSaveBody refuses it.
      afterPasswordKey = depth == 1 && token == "\"password\"" && next != std::string_view::npos && body[next] == ':';
    }
    at = end;
  }
  return found;
}

// Writes the UTF-8 encoding of one code point; U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80
// | 0xE9 & 0x3F).
void appendUtf8(cupsqueue::Secret& text, std::uint32_t code) {
  char bytes[4];
  std::size_t size = 0;
  if (code < 0x80) {
    bytes[size++] = static_cast<char>(code);
  } else if (code < 0x800) {
    bytes[size++] = static_cast<char>(0xC0 | (code >> 6));
    bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes[size++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes[size++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[size++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes[size++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  text.append({bytes, size});
  cupsqueue::wipeBytes(bytes, sizeof bytes);
}

// Four hex digits of a \u escape at `at`.
std::optional<std::uint32_t> codeUnit(std::string_view token, std::size_t at) {
  std::uint32_t unit = 0;
  if (at + 4 > token.size()) return std::nullopt;
  const auto [end, ec] = std::from_chars(token.data() + at, token.data() + at + 4, unit, 16);
  if (ec != std::errc() || end != token.data() + at + 4) return std::nullopt;
  return unit;
}

// A JSON string token's text, as the parser would give it; nothing when it
// is not a valid one.
std::optional<cupsqueue::Secret> decodedString(std::string_view token) {
  cupsqueue::Secret text;
  const std::string_view inside = token.substr(1, token.size() - 2);
  for (std::size_t at = 0; at < inside.size(); ++at) {
    const char c = inside[at];
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      text.append({&c, 1});
      continue;
    }
    if (++at == inside.size()) return std::nullopt;
    // The two tables are parallel: an escape letter's position in kEscaped picks the character at
    // the same position in kMeant, so 'n' at 5 gives a newline.
    static constexpr std::string_view kEscaped = "\"\\/bfnrt", kMeant = "\"\\/\b\f\n\r\t";
    if (const std::size_t which = kEscaped.find(inside[at]); which != std::string_view::npos) {
      text.append(kMeant.substr(which, 1));
      continue;
    }
    if (inside[at] != 'u') return std::nullopt;
    std::optional<std::uint32_t> code = codeUnit(inside, at + 1);
    at += 4;
    if (code && *code >= 0xD800 && *code < 0xDC00) {
      const std::optional<std::uint32_t> low =
          inside.substr(at + 1, 2) == "\\u" ? codeUnit(inside, at + 3) : std::nullopt;
      if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
      code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
      at += 6;
    } else if (code && *code >= 0xDC00 && *code < 0xE000) {
      return std::nullopt;
    }
    if (!code) return std::nullopt;
    appendUtf8(text, *code);
  }
  // Bytes copied through unescaped must themselves form valid UTF-8, as the parser demands of its
  // strings.
  if (!isValidUtf8(text.view())) return std::nullopt;
  return text;
}

Parsed<SaveRequest> parseSaveBody(std::string_view body) {
  Parsed<SaveRequest> parsed;
  // The parser reads a copy with each password's text blanked out.
  const auto passwords = passwordTokens(body);
  cupsqueue::WipedString blanked(body);
  // Each password's inside becomes as many 'x's as it has bytes, so the copy keeps its length,
  // offsets and structure: "a\"b" becomes "xxxx".
  for (const auto& [at, size] : passwords) blanked.replace(at + 1, size - 2, size - 2, 'x');
  const std::optional<WipedJson> object = objectOf<WipedJson>(blanked, &parsed.error);
  if (!object) return parsed;
  const std::optional<std::string_view> to = textIn(*object, "to", &parsed.error);
  if (!to) return parsed;
  SaveRequest request;
  if (*to == "printer") {
    request.to = SaveTarget::printer;
  } else if (*to != "user") {
    parsed.error = "\"to\" must be user or printer";
    return parsed;
  }
  if (object->contains("user")) {
    const std::optional<std::string_view> user = textIn(*object, "user", &parsed.error);
    if (!user) return parsed;
    request.user.emplace(*user);
  }
  if (object->contains("password")) {
    // The blanked value is as long as the original, so an empty or non-string password is refused
    // here.
    if (!textIn(*object, "password", &parsed.error)) return parsed;
    // The parser found a "password" member that the scan did not, such as one whose key is spelled
    // with escapes.
    if (passwords.empty()) {
      parsed.error = "\"password\" must be named without escapes";
      return parsed;
    }
    // The parser keeps the last of members with the same name.
    const auto& [at, size] = passwords.back();
    request.password = decodedString(body.substr(at, size));
    if (!request.password) {
      // The blanking hid the real token's escapes from the parser, so a bad escape or invalid
      // UTF-8 found by decoding is reported as unparsable JSON.
      parsed.error = "the request body is not JSON";
      return parsed;
    }
  }
  parsed.value = std::move(request);
  return parsed;
}

}  // namespace web
