#pragma once

// alsa-lib prints its own error lines on standard error ("ALSA lib
// seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed", "Unknown PCM
// default" on a machine without a sound card). Our programs say in their
// own words what went wrong, so those lines only confuse: call this before
// the first ALSA call of the process. Calling it again does no harm.

namespace portlayer::alsa {

void silenceAlsaLibMessages();

} // namespace portlayer::alsa
