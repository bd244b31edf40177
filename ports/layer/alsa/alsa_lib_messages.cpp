/*
 * Replaces alsa-lib's process-wide error handler with a function that discards whatever it is
 * given.
 */
#include "ports/layer/alsa/alsa_lib_messages.h"

#include <alsa/asoundlib.h>

namespace portlayer::alsa {

namespace {
void dropMessage(const char*, int, const char*, int, const char*, ...) {}
} // namespace

void silenceAlsaLibMessages()
{
    snd_lib_error_set_handler(dropMessage);
}

} // namespace portlayer::alsa
