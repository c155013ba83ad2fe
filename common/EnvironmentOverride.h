#pragma once
// An environment variable set until the end of a scope, then restored. libcups picks
// the language of a PPD's texts from the environment when it opens the file, and keeps
// only that language's translations. setenv is not thread-safe: no other thread may
// read the environment meanwhile.

#include <cstdlib>
#include <optional>
#include <string>

class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
