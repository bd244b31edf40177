// The VM's test programs run on the system's MIDI, installed at start-up
// as the programs do, with a sequencer client of the program's name.

#include <errno.h> // program_invocation_short_name

#include <gtest/gtest.h>

#include "ports/layer/system_backend.h"

int main(int argc, char** argv)
{
    portlayer::installSystemBackend(program_invocation_short_name);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
