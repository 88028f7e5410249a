// An Ogg stream's serial number is drawn at random by the encoder, so the
// same sound gives other bytes on every run. Rewriting it on every page (and
// each page's checksum) gives a file that depends only on what was asked
// for: the audio packets themselves never hold the serial.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kivora::mastering {

// The page checksum Ogg uses: CRC-32, polynomial 0x04C11DB7, not reflected,
// starting from 0, over the page with its checksum field zeroed.
std::uint32_t OggPageChecksum(std::span<const std::uint8_t> page) noexcept;

// Sets every page's stream serial number to `serial` and its checksum to
// match. Returns false, changing nothing, unless the bytes are whole Ogg
// pages of one logical stream.
bool SetOggSerial(std::span<std::uint8_t> bytes, std::uint32_t serial);

// A serial number derived from the text that names the sound (its recipe,
// and the file name in a batch): FNV-1a, 32 bits.
std::uint32_t SerialFor(std::string_view text) noexcept;

}  // namespace kivora::mastering
