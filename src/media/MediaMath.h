#pragma once
// Conversions between the players' linear volume / digital zoom scales and what mpv takes.
// Kept free of mpv so the rules are tested on their own.
#include <QtGlobal>

namespace media {

// Linear volume scale used by the player controls: 0 is silence, 10000 full level.
constexpr int kLinearVolumeMax = 10000;
// Attenuation (hundredths of a decibel) at and below which the output is silent.
constexpr int kSilentAttenuation = -10000;

// Attenuation in hundredths of a decibel for a linear volume v (clamped to 0..10000):
// Round(ln(v + 1) * 1085.73) - 10000, capped at 0.
int AttenuationFromLinear(int v);

// Amplitude gain (0..1) of an attenuation in hundredths of a decibel; silence at -10000.
double GainFromAttenuation(int hundredthsDb);

// mpv's "volume" property (0..100) giving `gain`: mpv applies (volume / 100)^3.
double MpvVolumeFromGain(double gain);

// The whole chain: linear position -> mpv volume.
double MpvVolumeFromLinear(int v);

// Digital zoom z (clamped to 0..99) shows the central (100 - z)% of the picture. mpv's
// "video-zoom" is a log2 scale factor: log2(100 / (100 - z)).
double VideoZoomFromDigitalZoom(int z);

}  // namespace media
