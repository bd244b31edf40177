#pragma once

// What the stand-in does, chosen by the test through the environment:
//   WINMM_STANDIN_PORTS   number of cables, output N looped back to input N (default 2)
//   WINMM_STANDIN_RATE    "wire" (3,125 bytes/s, the default) or "instant"
//   WINMM_STANDIN_FAULT   none, drop, alter, insert (a byte of the cable's stream),
//                         remove (the device goes away), synchronous (the driver
//                         sends inside midiOutLongMsg and reports MOM_DONE there)
//   WINMM_STANDIN_FAULT_AT the byte of the stream where drop, alter, insert and
//                         remove strike (default 1000)
//   WINMM_STANDIN_PLAY    a .syx file played into input 0 when it starts

#include <cstddef>
#include <string>

namespace standin {

enum class Fault { None, Drop, Alter, Insert, Remove, Synchronous };

struct Options {
    unsigned ports = 2;
    bool instant = false;
    Fault fault = Fault::None;
    std::size_t faultAt = 1000;
    std::string playFile;
};

Options readOptions();

} // namespace standin
