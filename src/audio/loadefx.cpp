/*
 * Defines the EFX entry points as process-wide pointers, null at first, and fills them from
 * alGetProcAddress the first time a device is offered, logging that device's extension string.
 * Each pointer is looked up under its own variable name, so the names must stay those of the EFX
 * functions. Once filled, the pointers serve every later device unchanged.
 */
#include "loadefx.h"

#include "core/logging.h"

#include <atomic>

namespace audio
{
LPALGENEFFECTS alGenEffects = nullptr;
LPALDELETEEFFECTS alDeleteEffects = nullptr;
LPALISEFFECT alIsEffect = nullptr;
LPALEFFECTI alEffecti = nullptr;
LPALEFFECTIV alEffectiv = nullptr;
LPALEFFECTF alEffectf = nullptr;
LPALEFFECTFV alEffectfv = nullptr;
LPALGETEFFECTI alGetEffecti = nullptr;
LPALGETEFFECTIV alGetEffectiv = nullptr;
LPALGETEFFECTF alGetEffectf = nullptr;
LPALGETEFFECTFV alGetEffectfv = nullptr;
LPALGENFILTERS alGenFilters = nullptr;
LPALDELETEFILTERS alDeleteFilters = nullptr;
LPALISFILTER alIsFilter = nullptr;
LPALFILTERI alFilteri = nullptr;
LPALFILTERIV alFilteriv = nullptr;
LPALFILTERF alFilterf = nullptr;
LPALFILTERFV alFilterfv = nullptr;
LPALGETFILTERI alGetFilteri = nullptr;
LPALGETFILTERIV alGetFilteriv = nullptr;
LPALGETFILTERF alGetFilterf = nullptr;
LPALGETFILTERFV alGetFilterfv = nullptr;
LPALGENAUXILIARYEFFECTSLOTS alGenAuxiliaryEffectSlots = nullptr;
LPALDELETEAUXILIARYEFFECTSLOTS alDeleteAuxiliaryEffectSlots = nullptr;
LPALISAUXILIARYEFFECTSLOT alIsAuxiliaryEffectSlot = nullptr;
LPALAUXILIARYEFFECTSLOTI alAuxiliaryEffectSloti = nullptr;
LPALAUXILIARYEFFECTSLOTIV alAuxiliaryEffectSlotiv = nullptr;
LPALAUXILIARYEFFECTSLOTF alAuxiliaryEffectSlotf = nullptr;
LPALAUXILIARYEFFECTSLOTFV alAuxiliaryEffectSlotfv = nullptr;
LPALGETAUXILIARYEFFECTSLOTI alGetAuxiliaryEffectSloti = nullptr;
LPALGETAUXILIARYEFFECTSLOTIV alGetAuxiliaryEffectSlotiv = nullptr;
LPALGETAUXILIARYEFFECTSLOTF alGetAuxiliaryEffectSlotf = nullptr;
LPALGETAUXILIARYEFFECTSLOTFV alGetAuxiliaryEffectSlotfv = nullptr;

namespace
{
// Set only after all pointers are loaded, so a call that stops at a failed assertion leaves it
// false.
std::atomic<bool> loaded{false};
} // namespace

// #name stringizes the variable, giving the symbol to look up; the cast turns the untyped address
// alGetProcAddress returns into the pointer's own function type, and a null result fails the
// assertion.
#define QE_LOAD_EFX(name)                                                                                              \
  name = reinterpret_cast<decltype(name)>(alGetProcAddress(#name));                                                    \
  gsl_Assert((name) != nullptr)

void loadALExtFunctions(const gsl_lite::not_null<ALCdevice*>& device)
{
  // Later calls return here without looking at the device given, even when it differs from the
  // first.
  if(loaded)
    return;

  // Used only for the log; a null string is logged as empty.
  const ALCchar* extensions = alcGetString(device, ALC_EXTENSIONS);
  BOOST_LOG_TRIVIAL(info) << "OpenAL device extensions: " << (extensions != nullptr ? extensions : "");

  QE_LOAD_EFX(alGenEffects);
  QE_LOAD_EFX(alDeleteEffects);
  QE_LOAD_EFX(alIsEffect);
  QE_LOAD_EFX(alEffecti);
  QE_LOAD_EFX(alEffectiv);
  QE_LOAD_EFX(alEffectf);
  QE_LOAD_EFX(alEffectfv);
  QE_LOAD_EFX(alGetEffecti);
  QE_LOAD_EFX(alGetEffectiv);
  QE_LOAD_EFX(alGetEffectf);
  QE_LOAD_EFX(alGetEffectfv);
  QE_LOAD_EFX(alGenFilters);
  QE_LOAD_EFX(alDeleteFilters);
  QE_LOAD_EFX(alIsFilter);
  QE_LOAD_EFX(alFilteri);
  QE_LOAD_EFX(alFilteriv);
  QE_LOAD_EFX(alFilterf);
  QE_LOAD_EFX(alFilterfv);
  QE_LOAD_EFX(alGetFilteri);
  QE_LOAD_EFX(alGetFilteriv);
  QE_LOAD_EFX(alGetFilterf);
  QE_LOAD_EFX(alGetFilterfv);
  QE_LOAD_EFX(alGenAuxiliaryEffectSlots);
  QE_LOAD_EFX(alDeleteAuxiliaryEffectSlots);
  QE_LOAD_EFX(alIsAuxiliaryEffectSlot);
  QE_LOAD_EFX(alAuxiliaryEffectSloti);
  QE_LOAD_EFX(alAuxiliaryEffectSlotiv);
  QE_LOAD_EFX(alAuxiliaryEffectSlotf);
  QE_LOAD_EFX(alAuxiliaryEffectSlotfv);
  QE_LOAD_EFX(alGetAuxiliaryEffectSloti);
  QE_LOAD_EFX(alGetAuxiliaryEffectSlotiv);
  QE_LOAD_EFX(alGetAuxiliaryEffectSlotf);
  QE_LOAD_EFX(alGetAuxiliaryEffectSlotfv);

  // Only reached when every one of the 33 lookups passed its assertion.
  loaded = true;
}

#undef QE_LOAD_EFX
} // namespace audio
