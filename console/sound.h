// The sound device (ALSA): opened, fed samples, closed. Which sound a tone
// makes, and what stands in without a device, is the tones' choice (tone.h).
//
// The device is opened at the first tone and kept for the run. RAVLET_SOUND
// names it (an ALSA device string; "default" when unset), or "off" for none.
// For a recording, ALSA's file plugin takes the forms
//   file:FILE=/path/tone.raw,FORMAT=raw     or     file:'/path/tone.raw',raw
// (ALSA 1.2.8; a path with blanks goes in double quotes: FILE="/a b/t.raw"),
// which writes 16-bit signed little-endian mono samples at SoundRate.
#pragma once

constexpr unsigned SoundRate = 48000;  // samples per second; room for 16000 Hz
constexpr double TicksPerSecond = 18.2;
constexpr int SoundPieceFrames = 960;  // 20 ms: the caller may look for a stop between pieces

// A sine wave being played, faded in and out over its whole length.
struct SoundWave {
    int Freq = 0;
    long Frames = 0;  // its length in samples
    long Done = 0;    // samples played so far
    double Phase = 0.0;
};

// Opens the device at the first call since SoundClose; false when none
// opened (RAVLET_SOUND=off, no such device, or it went away since).
bool SoundOpen();
// Plays the next piece of wave, at most SoundPieceFrames samples, and
// returns when the device took it. False when the device failed: it is
// closed then, and stays closed until SoundClose.
bool SoundPlayPiece(SoundWave& wave);
// After the wave's last piece (or a stop that cut it short): the device
// plays out what it holds and is ready for the next tone.
void SoundEndWave();
// Closes the device (the file plugin writes its file out); the next tone opens it again.
void SoundClose();

