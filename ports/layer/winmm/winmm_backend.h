#pragma once

// The backend over the Windows multimedia MIDI services (winmm.dll): every
// layer call goes to the winmm function of the same name, on the device of
// the same number. Windows' own contracts are looser than ours in places;
// this backend keeps ours there:
//
// - Callbacks. winmm may call back inside the caller's call (MOM_OPEN in
//   midiOutOpen, MIM_LONGDATA in midiInReset) and forbids nearly every
//   multimedia call inside a callback. Our callbacks run on a thread of this
//   backend, never inside the caller's call, and may call the layer again
//   (midiInAddBuffer, midiInUnprepareHeader, midiInReset, midiInClose):
//   winmm's callback only records what happened, and the backend's thread
//   passes it on.
// - Headers. The layer checks them and keeps their prepared mark, as for
//   every backend; this one marks them queued, and done when they come
//   back. Ours are not winmm's layout: each prepared header has a winmm
//   twin over the same bytes (no copy). While an input buffer is queued the
//   backend copies the twin's recorded count into ours every few
//   milliseconds, so a SysEx in progress shows (on drivers that fill the
//   buffer as bytes arrive, as Wine's does).
// - midiInReset returns every queued buffer, and its callback has run, when
//   the call returns (within 500 ms; from inside a callback, right after).
//   midiInClose and midiOutClose succeed with buffers still queued: they
//   are given back first, where winmm answers MIDIERR_STILLPLAYING.
// - Long output messages: each goes to midiOutLongMsg whole (drivers, Wine's
//   among them, take every long message as a SysEx of its own), and MOM_DONE
//   comes, and midiOutUnprepareHeader stops answering MIDIERR_STILLPLAYING,
//   only once the driver has given the message back AND its bytes have had
//   their time on the MIDI wire (3,125 bytes per second, counted from the
//   hand-over behind what went before). Drivers of real interfaces report
//   done when the bytes are out; Wine's reports done at once, having
//   handed the whole message to the ALSA sequencer.
// - Port names: winmm's wide names, in UTF-8, 31 characters at most as
//   winmm's field holds them (the ANSI names would lose what the code page
//   lacks).
// - Error texts: winmm's own (midiOutGetErrorTextW, midiInGetErrorTextW),
//   in UTF-8.
// - MOM_OPEN/MOM_CLOSE and MIM_OPEN/MIM_CLOSE are reported by this backend
//   once each, on its own thread; winmm's are not passed on.
// - A device that goes away (unplugged): winmm answers MMSYSERR_NODRIVER,
//   and its driver hands back what it held as if it were done. So whenever
//   winmm gives a header back, the backend asks for the device's
//   capabilities by handle; MMSYSERR_NODRIVER there, from any call, or a
//   close report of winmm's before ours, gives the layer's vanished-port
//   reports: the message in flight back with no bytes known to have left,
//   every input buffer back, then MOM_CLOSE / MIM_CLOSE.
// - No winmm call is made with the backend's lock held where a driver may
//   take its time (midiOutLongMsg may send the whole message before it
//   returns): input and the other ports' reports go on meanwhile.

#include <memory>

#include "ports/layer/port_layer.h"

namespace portlayer {

// The programs get it through makeSystemBackend (system_backend.h).
std::unique_ptr<Backend> makeWinmmBackend();

} // namespace portlayer
