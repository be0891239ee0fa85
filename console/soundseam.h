// Test seam: what a test asks the sound device (sound.h).
#pragma once

// Has the device been opened since the last SoundClose?
bool SoundDeviceOpen();
// Has a tone tried to open the device since the last SoundClose?
bool SoundDeviceTried();
