/*
 * Decides from the switches alone, without rendering, whether a setting can reach the samples, by
 * asking who uses the pitch factor f.
 */
#include "render/inputs.h"

#include "render/detail/descriptors.h"

namespace kivora::render {

bool Reads(const SoundParameters& params, Setting setting) noexcept {
  const bool phaseReadsF = detail::RowOf(WaveformOf(params)).use != detail::PhaseUse::None;
  // With PhaseUse::None and resonance on, f is still read, so Vcf counts as read, but Pitch only
  // under both bigChange and bpo.
  const bool readsF = phaseReadsF || params.resonance;
  switch (setting) {
    case Setting::Waveform:
    case Setting::Envelope:
    case Setting::WaveVariation:
    case Setting::Resonance:
      return true;
    case Setting::PitchMode:
      return readsF && !params.bigChange;
    case Setting::BigChange:
    case Setting::Vcf:
      return readsF;
    case Setting::Bpo:
      return readsF && params.bigChange;
    case Setting::Pitch:
      // Every phase is scaled by a pitch term; b.po's f reads P too.
      return phaseReadsF || (readsF && params.bigChange && params.bpo);
    case Setting::VcfLevel:
      return params.resonance || (readsF && params.vcf);
  }
  return true;
}

}  // namespace kivora::render
