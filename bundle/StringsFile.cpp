/*
 * Turns the raw bytes of a .strings table into a map from UTF-8 keys to UTF-8 values. The bytes
 * are first decoded into UTF-16 code units as their byte-order mark says, then Parser walks those
 * units, skipping whitespace and comments, reading quoted or plain strings and storing each entry.
 * Parser keeps a position, a line counter and the first error; every failing step sets that error,
 * and run then returns a result that holds only the error, dropping any entries already read.
 * Lines are counted from 1 at each '\n' unit.
 */
#include "StringsFile.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace resources {
namespace {

// The whole text as UTF-16 code units; a decoding failure names its line.
struct Decoded {
  std::u16string text;
  std::optional<StringsError> error;
};

// Units are copied as they come with no surrogate check; an unpaired surrogate is caught later,
// when toUtf8 converts the entry. The bytes 0x41 0x00 read little-endian give U+0041.
Decoded decodeUtf16(std::string_view bytes, bool bigEndian) {
  Decoded out;
  if (bytes.size() % 2 != 0) {
    out.error = StringsError{1, "UTF-16 text with an odd number of bytes"};
    return out;
  }
  out.text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    auto first = static_cast<unsigned char>(bytes[i]);
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    out.text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return out;
}

Decoded decodeUtf8(std::string_view bytes) {
  Decoded out;
  out.text.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  int line = 1;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT moves i past one code point and sets c negative for a malformed or truncated
    // sequence.
    U8_NEXT(data, i, length, c);
    if (c < 0) {
      out.error = StringsError{line, "text is not valid UTF-8"};
      return out;
    }
    // Counted here so that a decoding error names the line holding the bad byte.
    if (c == '\n') ++line;
    // Code points above U+FFFF become a lead and trail surrogate pair, giving the same units a
    // UTF-16 file would.
    if (U_IS_BMP(c)) {
      out.text.push_back(static_cast<char16_t>(c));
    } else {
      out.text.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.text.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  return out;
}

// The mark is removed before decoding; text without a mark is always decoded as UTF-8.
Decoded decode(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) return decodeUtf8(bytes.substr(3));
  return decodeUtf8(bytes);
}

// Preflight: the first call with no buffer reports the needed length, and the second call fills
// the string; a conversion failure, as on an unpaired surrogate, yields nullopt.
std::optional<std::string> toUtf8(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strToUTF8(nullptr, 0, &needed, text.data(), static_cast<int32_t>(text.size()), &status);
  // Preflighting an empty text succeeds with needed 0 instead of signalling overflow, so only
  // other failures stop here.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string out(static_cast<std::size_t>(needed), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), needed, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

// Characters allowed in an unquoted key or value; any other character ends the run.
bool isPlainChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'$' || c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(const std::u16string& text) : text_(text) {}

  // Each pass reads one entry; the while condition becomes false only for an unterminated comment,
  // whose error is already set.
  StringsFile run() {
    StringsFile result;
    while (skipSpaceAndComments()) {
      if (atEnd()) return result;
      // Kept so that a conversion error names the line where the entry starts, not where its ';'
      // ended.
      int entryLine = line_;
      auto key = readString("a key");
      if (!key) return failed();
      // readString and skipSpaceAndComments set error_ before they fail, so failed() only has to
      // copy it.
      if (!skipSpaceAndComments()) return failed();
      std::u16string value;
      if (peek(u';')) {
        value = *key;  // "key"; is short for "key" = "key";
      } else {
        if (!peek(u'=')) return fail("expected '=' or ';' after the key");
        ++pos_;
        if (!skipSpaceAndComments()) return failed();
        auto parsed = readString("a value");
        if (!parsed) return failed();
        value = std::move(*parsed);
        if (!skipSpaceAndComments()) return failed();
        if (!peek(u';')) return fail("expected ';' after the value");
      }
      // Consumes the ';' in both the short and the full form.
      ++pos_;
      auto keyText = toUtf8(*key);
      auto valueText = toUtf8(value);
      if (!keyText || !valueText) {
        line_ = entryLine;
        return fail("the entry holds an unpaired UTF-16 surrogate");
      }
      // A later duplicate key overwrites the earlier value.
      result.entries[std::move(*keyText)] = std::move(*valueText);
    }
    return failed();
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  bool peek(char16_t c) const { return !atEnd() && text_[pos_] == c; }

  StringsFile fail(std::string message) {
    // The error is placed at the scanner's current line.
    error_ = StringsError{line_, std::move(message)};
    return failed();
  }
  StringsFile failed() {
    StringsFile result;
    result.error = error_;
    return result;
  }

  // False (with the error set) only for an unterminated comment.
  bool skipSpaceAndComments() {
    // U+FEFF inside the text is skipped like whitespace; a leading mark has already been removed
    // by decode.
    while (!atEnd()) {
      char16_t c = text_[pos_];
      if (c == u'\n') {
        ++line_;
        ++pos_;
      } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v' ||
                 c == 0xFEFF) {
        ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'*') {
        int start = line_;
        pos_ += 2;
        while (!atEnd() && !(text_[pos_] == u'*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/')) {
          if (text_[pos_] == u'\n') ++line_;
          ++pos_;
        }
        if (atEnd()) {
          error_ = StringsError{start, "unterminated comment"};
          return false;
        }
        pos_ += 2;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
        while (!atEnd() && text_[pos_] != u'\n') ++pos_;
      } else {
        return true;
      }
    }
    return true;
  }

  // what names the expected item in error messages, such as "a key".
  std::optional<std::u16string> readString(const char* what) {
    if (atEnd()) {
      error_ = StringsError{line_, std::string("expected ") + what + ", found the end of the text"};
      return std::nullopt;
    }
    // An unquoted run such as en.title ends at the first character that is not plain, for example
    // a space or '='.
    if (text_[pos_] != u'"') {
      std::u16string plain;
      while (!atEnd() && isPlainChar(text_[pos_])) plain.push_back(text_[pos_++]);
      if (!plain.empty()) return plain;
      error_ = StringsError{line_, std::string("expected ") + what};
      return std::nullopt;
    }
    // An unterminated string is reported at the line of its opening quote.
    int start = line_;
    ++pos_;
    std::u16string out;
    while (!atEnd() && text_[pos_] != u'"') {
      char16_t c = text_[pos_++];
      if (c == u'\n') ++line_;
      if (c != u'\\') {
        out.push_back(c);
        continue;
      }
      // A backslash as the last unit breaks the loop, and the atEnd check below reports an
      // unterminated string.
      if (atEnd()) break;
      char16_t e = text_[pos_++];
      switch (e) {
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'U':
        case u'u': {
          int value = 0;
          int digits = 0;
          while (digits < 4 && !atEnd() && hexValue(text_[pos_]) >= 0) {
            value = value * 16 + hexValue(text_[pos_++]);
            ++digits;
          }
          if (digits == 0) {
            error_ = StringsError{line_, "\\U without hex digits"};
            return std::nullopt;
          }
          out.push_back(static_cast<char16_t>(value));
          break;
        }
        default:  // \" \\ \' and any other character stand for themselves
          // An escaped newline is kept in the string and still counted as a line.
          if (e == u'\n') ++line_;
          out.push_back(e);
      }
    }
    if (atEnd()) {
      error_ = StringsError{start, "unterminated string"};
      return std::nullopt;
    }
    ++pos_;
    return out;
  }

  // Holds a reference, so the decoded text must outlive the Parser; parseStrings keeps it alive
  // for the whole run.
  const std::u16string& text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::optional<StringsError> error_;
};

}  // namespace

StringsFile parseStrings(std::string_view bytes) {
  Decoded decoded = decode(bytes);
  // A decoding error is returned with no entries, as a parse error would be.
  if (decoded.error) {
    StringsFile result;
    result.error = decoded.error;
    return result;
  }
  return Parser(decoded.text).run();
}

}  // namespace resources
