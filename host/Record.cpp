#include "Record.h"

namespace host {

Record Record::move(Kind kind, NamedChoice subject, std::string from, std::string fromText) {
  Record moved(kind);
  moved.subject = std::move(subject);
  moved.from = std::move(from);
  moved.fromText = std::move(fromText);
  return moved;
}

std::string_view kindName(Record::Kind kind) {
  switch (kind) {
    case Record::Kind::accepted: return "accepted";
    case Record::Kind::refused: return "refused";
    case Record::Kind::adjusted: return "adjusted";
    case Record::Kind::saved: return "saved";
    case Record::Kind::failed: return "failed";
  }
  return "failed";
}

}  // namespace host
