#pragma once

#include <stdexcept>
#include <string>

namespace kivora::render {

// An arithmetic fault that ends a render; no samples are produced.
class RenderError : public std::runtime_error {
 public:
  enum class Kind { DivisionByZero, Overflow };
  RenderError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

}  // namespace kivora::render
