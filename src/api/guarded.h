// What both of the C API's libraries do at their edge: every exception
// becomes a KIVORA_E_* code and a one-line message, cut to the caller's
// buffer at a character.
#pragma once

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "kivora/kivora.h"
#include "recipe/errors.h"
#include "sound/errors.h"

namespace kivora::api {

inline void PutError(char* error, std::size_t errorSize, const char* message) noexcept {
  if (error == nullptr || errorSize == 0) return;
  std::size_t length = std::min(std::strlen(message), errorSize - 1);
  // Cut at a character: never inside a UTF-8 sequence.
  if (length < std::strlen(message)) {
    while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(error, message, length);
  error[length] = '\0';
}

inline int CodeOf(sound::FailureCause cause) noexcept {
  switch (cause) {
    case sound::FailureCause::Template:
      return KIVORA_E_TEMPLATE;
    case sound::FailureCause::Format:
      return KIVORA_E_FORMAT;
    case sound::FailureCause::Render:
    case sound::FailureCause::Device:
    case sound::FailureCause::Write:
      break;
  }
  return KIVORA_E_RENDER;
}

// Runs `body`, turning whatever it throws into a code and a message.
template <typename Body>
int Guarded(char* error, std::size_t errorSize, Body&& body) noexcept {
  PutError(error, errorSize, "");
  try {
    return body();
  } catch (const std::bad_alloc&) {
    PutError(error, errorSize, "out of memory");
    return KIVORA_E_MEMORY;
  } catch (const recipe::UsageError& failure) {
    PutError(error, errorSize, failure.what());
    return KIVORA_E_RECIPE;
  } catch (const sound::SoundError& failure) {
    PutError(error, errorSize, failure.what());
    return CodeOf(failure.cause());
  } catch (const std::exception& failure) {
    PutError(error, errorSize, failure.what());
    return KIVORA_E_RENDER;
  } catch (...) {
    PutError(error, errorSize, "unknown failure");
    return KIVORA_E_RENDER;
  }
}

}  // namespace kivora::api
