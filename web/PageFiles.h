#pragma once
// The page's files (HTML, CSS, JavaScript), compiled into the program from
// web/page/ so that what is served is a fixed set: a request names one of
// them or gets nothing.
#include <string_view>

namespace web {

struct PageFile {
  std::string_view name;  // "index.html"
  std::string_view contentType;
  std::string_view content;
};

// The file of that name; "" is index.html. Null for any other name.
const PageFile* pageFile(std::string_view name);

}  // namespace web
