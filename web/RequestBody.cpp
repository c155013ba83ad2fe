#include "RequestBody.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace web {
namespace {

using nlohmann::json;

// The body as a JSON object, or the reason it is not one.
std::optional<json> objectOf(std::string_view body, std::string* why) {
  json parsed = json::parse(body, nullptr, false);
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
std::optional<std::string> text(const json& object, const char* key, std::string* why) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string() || found->get<std::string>().empty()) {
    *why = std::string("\"") + key + "\" must be a non-empty string";
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::optional<int> index(const json& object, std::string* why) {
  const auto found = object.find("index");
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
  const std::optional<std::string> type = text(*object, "type", &parsed.error);
  if (!type) return parsed;
  std::optional<std::string> target = text(*object, "target", &parsed.error);
  if (!target) return parsed;
  if (*type == "click") {
    parsed.value = ui::Event::click(std::move(*target));
  } else if (*type == "pick" || *type == "cell") {
    const std::optional<int> at = index(*object, &parsed.error);
    if (!at) return parsed;
    parsed.value = *type == "pick" ? ui::Event::pickItem(std::move(*target), *at)
                                   : ui::Event::clickCell(std::move(*target), *at);
  } else if (*type == "slide") {
    const auto value = object->find("value");
    if (value == object->end() || !value->is_number() || !std::isfinite(value->get<double>())) {
      parsed.error = "\"value\" must be a number";
      return parsed;
    }
    parsed.value = ui::Event::slide(std::move(*target), value->get<double>());
  } else {
    parsed.error = "\"type\" must be click, pick, cell or slide";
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

Parsed<SaveRequest> parseSaveBody(std::string_view body) {
  Parsed<SaveRequest> parsed;
  const std::optional<json> object = objectOf(body, &parsed.error);
  if (!object) return parsed;
  const std::optional<std::string> to = text(*object, "to", &parsed.error);
  if (!to) return parsed;
  SaveRequest request;
  if (*to == "printer") {
    request.to = SaveTarget::printer;
  } else if (*to != "user") {
    parsed.error = "\"to\" must be user or printer";
    return parsed;
  }
  for (auto [key, field] : {std::pair{"user", &request.user}, std::pair{"password", &request.password}})
    if (object->contains(key) && !(*field = text(*object, key, &parsed.error))) return parsed;
  parsed.value = std::move(request);
  return parsed;
}

}  // namespace web
