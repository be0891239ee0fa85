// Tones through the sound device (ALSA).
//
// The device is opened at the first tone and kept for the run. RAVLET_SOUND
// names it (an ALSA device string; "default" when unset), or "off" for none.
// For a recording, ALSA's file plugin takes the forms
//   file:FILE=/path/tone.raw,FORMAT=raw     or     file:'/path/tone.raw',raw
// (ALSA 1.2.8; a path with blanks goes in double quotes: FILE="/a b/t.raw"),
// which writes 16-bit signed little-endian mono samples at SoundRate.
// Without a device that opens, the terminal bell stands in; either way a
// tone takes its full time.
#pragma once

constexpr unsigned SoundRate = 48000;  // samples per second; room for 16000 Hz
constexpr double TicksPerSecond = 18.2;

// freq hertz for ticks clock ticks, then returns; ticks <= 0 does nothing.
void SoundTone(int freq, int ticks);
// Closes the device (the file plugin writes its file out); the next tone opens it again.
void SoundClose();
// Has the device been opened since the last SoundClose (tests)?
bool SoundDeviceOpen();
// Has a tone tried to open the device since the last SoundClose (tests)?
bool SoundDeviceTried();
